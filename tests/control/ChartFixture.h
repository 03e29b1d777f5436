// A headless host window of 800 x 600 with a chart control of default properties in it.
#pragma once

#include "control/KvPlotvia.h"
#include "platform/gdi/PixelSurface.h"
#include "platform/ole/CCmdTarget.h"
#include "platform/sys/Locale.h"
#include "platform/sys/RegistryStore.h"
#include "platform/win/Platform.h"
#include "plotvia/ComApi.h"
#include "plotvia/PlotviaHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

struct ChartFixture : ::testing::Test {
    static constexpr int W = 800, H = 600;

    // The time labels of the default chart show "now": fix it, with its zone and locale, so that
    // the picture is the same on every machine.
    static constexpr LONGLONG kNow = 134129520000000000LL; // 2026-01-15 12:00:00 UTC

    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        SetLocaleOverride("en_US.UTF-8");
        SetCoFileTimeNowHook([] {
            return FILETIME{static_cast<DWORD>(kNow), static_cast<DWORD>(kNow >> 32)};
        });
        RegistryStore::Instance().UseMemory();
        ASSERT_TRUE(PlotviaStart("headless"));
        host = PlotviaCreateHostWindow(W, H);
        ASSERT_NE(host, nullptr);
    }
    void TearDown() override {
        if (unknown)
            PlotviaReleaseControl(unknown);
        PlotviaStop();
        SetCoFileTimeNowHook({});
    }
    KvPlotvia* CreateChart(const RECT* rect = nullptr) {
        unknown = PlotviaCreateControl(host, rect);
        chart = static_cast<KvPlotvia*>(CCmdTarget::FromIDispatch(unknown));
        PlotviaPumpMessages();
        return chart;
    }
    // The painted control window as pixels (0x00RRGGBB).
    PixelSurface Capture(HWND window) const {
        std::string path = std::string(PLOTVIA_BINARY_DIR) + "/capture-" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png";
        PixelSurface s;
        EXPECT_TRUE(PlotviaSaveWindowPng(window, path));
        EXPECT_TRUE(PixelSurface::LoadImageFile(path, &s));
        return s;
    }

    HWND host = nullptr;
    IUnknown* unknown = nullptr;
    KvPlotvia* chart = nullptr;
};

// Device colour to the surface's 0x00RRGGBB.
inline std::uint32_t Rgb(COLORREF c) {
    return PixelSurface::FromColorref(c);
}

inline int ChannelDistance(std::uint32_t a, std::uint32_t b) {
    int worst = 0;
    for (int shift : {0, 8, 16}) {
        int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        worst = std::max(worst, d < 0 ? -d : d);
    }
    return worst;
}
