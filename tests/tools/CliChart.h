// A chart built as `plotvia render` builds it, from a small CSV file and the command's options,
// in a headless window, for tests that look at what the chart then holds and shows. Local time
// is Europe/Berlin while it lives.
#pragma once

#include "tools/plotvia/ChartSetup.h"

#include "control/KvPlotvia.h"
#include "kvtime/KvTimeFormat.h"
#include "platform/gdi/PixelSurface.h"
#include "platform/sys/RegistryStore.h"
#include "platform/sys/WideText.h"
#include "plotvia/PlotviaHost.h"
#include "plotvia/PlotviaPtr.h"
#include "render/KvGraphic.h"
#include "render/KvPointTextPrimitive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

class CliChart : public ::testing::Test {
protected:
    void SetUp() override {
        RegistryStore::Instance().UseMemory();
        if (const char* tz = std::getenv("TZ"))
            m_oldTz = tz;
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
        // The process in the name: test runs of several builds on one machine never share it.
        dir = std::filesystem::temp_directory_path() /
              ("plotvia-cli-" + std::to_string(::getpid()) + "-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir);
        ASSERT_TRUE(PlotviaStart("headless"));
    }
    void TearDown() override {
        Close();
        PlotviaStop();
        KvTimeFormat::SetCurrentFormat(u"");
        KvTimeFormat::SetCurrentZone("");
        std::filesystem::remove_all(dir);
        if (m_oldTz)
            setenv("TZ", m_oldTz->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    // Builds the chart of the CSV text with the options (after "DATA.csv -o x.png"); the
    // previous chart is closed first. Null with error set when the command would refuse.
    KvPlotvia* Open(const std::string& name, const std::string& csv,
                    std::vector<std::string> options = {}) {
        Close();
        const std::string data = (dir / (name + ".csv")).string();
        std::ofstream(data) << csv;
        std::vector<std::string> args = {data, "-o", "unused.png"};
        args.insert(args.end(), options.begin(), options.end());
        m_options = RenderOptions();
        error.clear();
        if (!m_options.Parse(args, error))
            return nullptr;
        ChartSetup setup(m_options);
        if (!setup.Load()) {
            error = setup.Error();
            return nullptr;
        }
        m_host = PlotviaCreateHostWindow(m_options.width, m_options.height);
        m_control = setup.CreateChart(m_host);
        EXPECT_NE(m_control, nullptr) << setup.Error();
        if (m_control == nullptr)
            return nullptr;
        PlotviaPumpMessages();
        return static_cast<KvPlotvia*>(CCmdTarget::FromIDispatch(m_control));
    }
    void Close() {
        if (m_control != nullptr)
            PlotviaReleaseControl(m_control);
        m_control = nullptr;
        if (m_host != nullptr)
            DestroyWindow(m_host);
        m_host = nullptr;
    }
    PlotviaPtr<IKvPlotvia> Chart() const { return PlotviaPtr<IKvPlotvia>::Query(m_control); }
    // The painted chart.
    PixelSurface Picture() {
        const std::string path = (dir / "picture.png").string();
        PixelSurface picture;
        EXPECT_TRUE(PlotviaSaveWindowPng(PlotviaGetControlWindow(m_control), path));
        EXPECT_TRUE(PixelSurface::LoadImageFile(path, &picture));
        return picture;
    }
    // The texts of one of the chart's nine areas (kvcChartAreaEnum), with their colours.
    struct AreaText {
        std::string text;
        COLORREF color = 0;
    };
    static std::vector<AreaText> AreaTexts(KvPlotvia* chart, int area) {
        std::vector<AreaText> texts;
        KvGraphic* graphic = chart->GetAreaObject(area)->GetGraphic();
        for (int i = 0; i < graphic->GetCount(); ++i)
            if (auto* text = dynamic_cast<KvPointTextPrimitive*>(graphic->GetAt(i)))
                texts.push_back({Utf8FromWide(text->GetText()), text->GetColor() & 0xFFFFFF});
        return texts;
    }
    static std::vector<std::string> Utf8(const std::vector<std::u16string>& texts) {
        std::vector<std::string> out;
        for (const std::u16string& text : texts)
            out.push_back(Utf8FromWide(text));
        return out;
    }

    std::filesystem::path dir;
    std::string error;

private:
    RenderOptions m_options;
    HWND m_host = nullptr;
    IUnknown* m_control = nullptr;
    std::optional<std::string> m_oldTz;
};
