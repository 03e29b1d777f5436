// The live part of `plotvia view`: a feed (a CSV file still being written, or MQTT topics) whose
// tags the chart shows as trends that follow their sources. The chart is laid out as the view
// lays out a file, with the time axis planned for the window it follows; tags that appear later
// join as trends, value axes widen as values need, and the title says what is going on
// (following or paused, the connection, the last bad line). A timer of the window system takes
// what the feed brought every 50 ms.
#pragma once

#include "kvsamples/KvSampleTypes.h"
#include "look/ChartLayout.h"
#include "look/LiveValueRanges.h"
#include "tools/plotvia/RenderOptions.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class KvCsvFollower;
class KvMqttFeed;
class KvTagSources;
class ViewInteraction;

class LiveView {
public:
    explicit LiveView(const RenderOptions& options);
    ~LiveView(); // stops the timer and the feed
    LiveView(const LiveView&) = delete;
    LiveView& operator=(const LiveView&) = delete;

    // Told each problem (a bad line, a bad payload) and each change of the connection, once.
    void SetMessageSink(std::function<void(const std::string&)> sink) {
        m_messages = std::move(sink);
    }
    // Reads the file as it stands, or starts connecting. False with Error(); the input is wrong
    // (not the system) when BadInput().
    bool Open();
    // A control in host laid out with the feed's tags, following the newest data; null with
    // Error() (BadInput() for a wrong property file).
    IUnknown* CreateChart(HWND host);
    // The chart made by CreateChart as data (ChartDescription).
    std::string Describe(IUnknown* control) const { return m_layout.Describe(control); }
    // The title is kept by interaction (zoom levels) from base on.
    void ShowIn(ViewInteraction* interaction, std::u16string base);
    // Takes what the feed brought (the timer calls it).
    void Poll();
    const std::string& Error() const { return m_error; }
    bool BadInput() const { return m_badInput; }

private:
    static void OnTimer(HWND, UINT, UINT_PTR id, DWORD);
    KvTagSources& Tags();
    std::vector<std::string> Units();
    std::vector<PlotviaPtr<IKvSampleSource>> Sources();
    HRESULT LayOut(); // every tag again, the shown time range kept
    void Tell(const std::string& message, bool problem);
    // Breaks a tag's line at outages (the look's rule) in samples about to join it.
    void BreakGaps(std::size_t tag, const KvSampleRecords& held, KvSampleRecords& batch);
    void ShowState();

    const RenderOptions& m_options;
    std::unique_ptr<KvCsvFollower> m_file;
    std::unique_ptr<KvMqttFeed> m_mqtt;
    ChartLayout m_layout;
    LiveValueRanges m_ranges;
    IUnknown* m_control = nullptr; // the view's; not released here
    std::size_t m_laidOut = 0;     // tags on the chart
    UINT_PTR m_timer = 0;
    ViewInteraction* m_interaction = nullptr;
    std::u16string m_base;
    // By tag: the typical interval of its samples and how many it held when it was measured.
    struct Spacing {
        std::size_t measured = 0;
        LONGLONG typical = 0;
    };
    std::vector<Spacing> m_spacing;
    std::string m_connection; // the last word on it, for the title
    std::string m_problem;    // the last problem, for the title
    std::function<void(const std::string&)> m_messages;
    std::string m_error;
    bool m_badInput = false;
};
