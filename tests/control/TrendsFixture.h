// A chart of 800 x 600 with two trends over two hours: "flow", interpolated, a ramp from 10 to
// 130 with a sample every 10 minutes (its fifth sample has no value), and "level", stepped,
// alternating between 20 and 60 every 20 minutes. Both the chart and the trends show the two
// hours. Input goes through the headless input driver; events are recorded through a sink
// connected to the control's event connection point.
#pragma once

#include "ChartFixture.h"

#include "platform/ole/CDispatchEventSink.h"
#include "platform/win/InputDriver.h"
#include "plots/KvScooters.h"
#include "plotvia/OleAuto.h"
#include "plotvia/PlotviaPtr.h"
#include "scales/KvTimeScale.h"

#include <cmath>
#include <string>
#include <vector>

// One event as the host received it: its DISPID and its arguments in declaration order, each
// converted to a double.
struct RecordedEvent {
    DISPID id;
    std::vector<double> args;
    bool operator==(const RecordedEvent&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const RecordedEvent& e) {
    out << "event " << e.id << "(";
    for (double a : e.args)
        out << a << " ";
    return out << ")";
}

struct TrendsFixture : ChartFixture {
    static constexpr double kStart = 1772409600.0; // 2026-03-02 00:00:00 UTC, Unix seconds
    static constexpr double kHours = 2.0;
    static constexpr COLORREF kFlowColour = RGB(0, 90, 200);
    static constexpr COLORREF kLevelColour = RGB(200, 30, 30);

    void SetUp() override {
        ChartFixture::SetUp();
        CreateChart();
        control = PlotviaPtr<IKvPlotvia>::Query(unknown);
        window = PlotviaGetControlWindow(unknown);
        ASSERT_EQ(control->get_Trends(trends.Out()), S_OK);
        std::vector<double> t, flow, level;
        for (int minute = 0; minute <= 120; minute += 10) {
            t.push_back(kStart + minute * 60.0);
            flow.push_back(minute == 40 ? NAN : 10.0 + minute);
            level.push_back((minute / 20) % 2 == 0 ? 20.0 : 60.0);
        }
        AddTrend(t, flow, kFlowColour, false);
        AddTrend(t, level, kLevelColour, true);
        PlotviaPtr<IKvChartTimeScale> time;
        ASSERT_EQ(control->get_TimeScale(time.Out()), S_OK);
        ASSERT_EQ(time->SetTimeRange(Date(0), Date(kHours * 3600)), S_OK);
        ASSERT_EQ(control->get_Scooters(scooters.Out()), S_OK);
        ConnectSink();
        PlotviaPumpMessages();
    }
    void TearDown() override {
        if (point)
            point->Unadvise(cookie);
        if (sink)
            sink->Release();
        point = {};
        scooters = {};
        trends = {};
        control = {};
        ChartFixture::TearDown();
    }

    static DATE Date(double secondsAfterStart) {
        return PlotviaDateFromUnixSeconds(kStart + secondsAfterStart);
    }

    void AddTrend(const std::vector<double>& t, const std::vector<double>& v, COLORREF colour,
                  bool stepped) {
        PlotviaPtr<IKvTrend> trend;
        PlotviaPtr<IKvChartTimeScale> time;
        PlotviaPtr<IKvTrendMarkers> markers;
        PlotviaPtr<IKvSampleSource> source(PlotviaCreateSampleSource(t.data(), v.data(), t.size()));
        ASSERT_EQ(trends->Add(0, trend.Out()), S_OK);
        ASSERT_EQ(trend->put_ForeColor(colour), S_OK);
        ASSERT_EQ(trend->put_Stepped(stepped ? VARIANT_TRUE : VARIANT_FALSE), S_OK);
        ASSERT_EQ(trend->get_Markers(markers.Out()), S_OK);
        ASSERT_EQ(markers->put_IsVisible(VARIANT_FALSE), S_OK);
        ASSERT_EQ(trend->get_TimeScale(time.Out()), S_OK);
        ASSERT_EQ(time->SetTimeRange(Date(0), Date(kHours * 3600)), S_OK);
        ASSERT_EQ(trend->Autoscale(VARIANT_TRUE), S_OK);
        ASSERT_EQ(trend->InitFromSamples(source.Get()), S_OK);
    }

    void ConnectSink() {
        auto container = PlotviaPtr<IConnectionPointContainer>::Query(unknown);
        ASSERT_TRUE(container);
        ASSERT_EQ(container->FindConnectionPoint(IID_IKvPlotviaEvents, point.Out()), S_OK);
        sink = new CDispatchEventSink(IID_IKvPlotviaEvents, [this](DISPID id, DISPPARAMS* p) {
            RecordedEvent e{id, {}};
            // Arguments arrive last first.
            for (UINT i = p->cArgs; i-- > 0;) {
                VARIANT d{};
                VariantChangeType(&d, &p->rgvarg[i], 0, VT_R8);
                e.args.push_back(d.dblVal);
            }
            events.push_back(e);
            if (onEvent)
                onEvent(e);
            return S_OK;
        });
        ASSERT_EQ(point->Advise(sink, &cookie), S_OK);
    }

    // The recorded events with the given DISPID.
    std::vector<RecordedEvent> EventsOf(DISPID id) const {
        std::vector<RecordedEvent> out;
        for (const RecordedEvent& e : events)
            if (e.id == id)
                out.push_back(e);
        return out;
    }

    // ---- where things are on the screen -------------------------------------------------------
    RECT PlotRect() {
        RECT r;
        chart->GetPlotArea()->GetClientRect(r);
        return r;
    }
    // The client x of a time (seconds after the start) on the plot.
    int XOfTime(double seconds) {
        const RECT r = PlotRect();
        return r.left +
               static_cast<int>(std::lround((r.right - 1 - r.left) * seconds / (kHours * 3600)));
    }
    int MidY() {
        const RECT r = PlotRect();
        return (r.top + r.bottom) / 2;
    }
    KvVertScooterMgrObject& Manager() { return chart->GetScooters()->GetManager(); }
    KvScooterPrimitive* ScooterAt(int index) {
        LONG handle = -1;
        return Manager().GetScooterHandle(index, handle) ? Manager().FindScooter(handle) : nullptr;
    }
    std::vector<std::u16string> BubbleTexts(int index) {
        std::vector<std::u16string> texts;
        if (KvScooterPrimitive* s = ScooterAt(index))
            s->GetPositionAndTexts(nullptr, &texts, nullptr);
        return texts;
    }

    // ---- input ---------------------------------------------------------------------------------
    InputDriver& In() { return InputDriver::Get(); }
    void DoubleClickAt(int x, int y) {
        In().MoveToClient(window, x, y);
        In().DoubleClick();
        PlotviaPumpMessages();
        In().Wait(600); // the next press is no double click
        PlotviaPumpMessages();
    }
    void Drag(int fromX, int toX, int y, bool escape = false) {
        In().MoveToClient(window, fromX, y);
        In().ButtonDown();
        In().MoveToClient(window, (fromX + toX) / 2, y);
        In().MoveToClient(window, toX, y);
        if (escape)
            In().Key(VK_ESCAPE);
        In().ButtonUp();
        PlotviaPumpMessages();
        In().Wait(600);
        PlotviaPumpMessages();
    }

    PlotviaPtr<IKvPlotvia> control;
    PlotviaPtr<IKvTrends> trends;
    PlotviaPtr<IKvScooters> scooters;
    PlotviaPtr<IConnectionPoint> point;
    CDispatchEventSink* sink = nullptr;
    DWORD cookie = 0;
    HWND window = nullptr;
    std::vector<RecordedEvent> events;
    std::function<void(const RecordedEvent&)> onEvent;
};
