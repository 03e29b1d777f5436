/*
 * Keeps a chart in step with a growing file or MQTT topics. Open makes one of the two feeds and
 * must succeed before CreateChart, which lays out the tags known so far, starts following and sets
 * a timer. Each tick reaches Poll through a map from timer id to view; Poll takes new samples,
 * lays out again when the number of tags changed, updates the value ranges and refreshes the
 * title. On their way in, samples pass BreakGaps as the feed's append filter, while problems and
 * connection changes go through Tell to the message sink and the title.
 */
#include "tools/plotvia/LiveView.h"

#include "kvsamples/KvMemorySampleSource.h"
#include "kvtime/KvTimeZone.h"
#include "look/TrendGaps.h"
#include "look/ViewInteraction.h"
#include "platform/sys/WideText.h"
#include "platform/win/WinUser.h"
#include "plotvia/ComApi.h"
#include "plotvia/IKvChartFollow.h"
#include "plotvia/PlotviaHost.h"
#include "sources/KvCsvFollower.h"
#include "sources/KvMqttFeed.h"

#include <chrono>
#include <cstdlib>
#include <map>

namespace {

constexpr UINT kPollMs = 50; // what arrives shows within this (and a paint)

// The views a timer belongs to: thread timers carry no pointer of their own.
std::map<UINT_PTR, LiveView*>& Views() {
    static std::map<UINT_PTR, LiveView*> views;
    return views;
}

// A steady clock, so that changes to the system time do not disturb the file's polling.
std::uint64_t SteadyMs() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

KvCsvReader::Options ReaderOptions(const RenderOptions& o) {
    KvCsvReader::Options options;
    options.tags = o.tags;
    options.timeFormat = o.timeFormat;
    options.quality = o.quality;
    options.uncertainAsBad = o.uncertainAsBad;
    options.strict = o.strict;
    options.encoding = o.encoding;
    // Zero means no choice was made and leaves the reader's own default.
    if (o.decimal != 0)
        options.decimal =
            o.decimal == ',' ? KvCsvReader::Decimal::Comma : KvCsvReader::Decimal::Point;
    return options;
}

// A file's problem without the file's path (the title names the file already).
std::string Short(const std::string& problem, const std::string& path) {
    if (problem.rfind(path + ":", 0) == 0)
        return "line " + problem.substr(path.size() + 1);
    return problem;
}

} // namespace

LiveView::LiveView(const RenderOptions& options)
    : m_options(options), m_layout(options), m_ranges(options) {}

LiveView::~LiveView() {
    // With its map entry gone, a tick that still arrives finds no view and does nothing.
    if (m_timer != 0) {
        KillTimer(nullptr, m_timer);
        Views().erase(m_timer);
    }
}

KvTagSources& LiveView::Tags() {
    // One of the feeds must exist, so this may be called only after Open has made it.
    return m_mqtt ? m_mqtt->Tags() : m_file->Tags();
}

// The same rule as a file's chart: the first samples broken as a whole, later ones where they
// leave an outage after the samples held. The spacing is measured again as a tag's samples grow
// by a quarter, not for every batch.
void LiveView::BreakGaps(std::size_t tag, const KvSampleRecords& held, KvSampleRecords& batch) {
    if (m_options.gaps == TrendGaps::kNone)
        return;
    // Fewer than two held samples have no interval to measure, so the batch is judged together
    // with them. The held ones are already in place, so only what follows them goes back into
    // batch.
    if (held.size() < 2) {
        KvTagSamples whole;
        whole.records = held;
        whole.records.insert(whole.records.end(), batch.begin(), batch.end());
        const std::size_t before = held.size();
        TrendGaps::Break(whole, m_options.gaps, m_options.stepped);
        batch.assign(whole.records.begin() + static_cast<std::ptrdiff_t>(before),
                     whole.records.end());
        return;
    }
    if (m_spacing.size() <= tag)
        m_spacing.resize(tag + 1);
    Spacing& spacing = m_spacing[tag];
    // Measured at 100 samples, the interval is taken again once more than 125 are held. This keeps
    // the cost of scanning all held samples from recurring with every batch.
    if (spacing.measured == 0 || held.size() > spacing.measured + spacing.measured / 4) {
        spacing.measured = held.size();
        spacing.typical = TrendGaps::TypicalInterval(held);
    }
    // A gap length given in the options is used as it is; only the automatic setting depends on
    // the measured interval.
    const LONGLONG threshold = m_options.gaps != TrendGaps::kAutomatic
                                   ? m_options.gaps
                                   : spacing.typical * TrendGaps::kTypicalIntervals;
    // The last held sample goes along so that an outage between it and the start of the batch is
    // found too.
    TrendGaps::BreakAppended(&held.back(), batch, threshold, spacing.typical, m_options.stepped);
}

std::vector<PlotviaPtr<IKvSampleSource>> LiveView::Sources() {
    std::vector<PlotviaPtr<IKvSampleSource>> sources;
    for (std::size_t i = 0; i < Tags().Count(); ++i) {
        IKvSampleSource* source = Tags().Source(i);
        source->AddRef();
        sources.emplace_back(source);
    }
    return sources;
}

// Lists the units in the same tag order as Sources, as the two are handed to the value ranges side
// by side.
std::vector<std::string> LiveView::Units() {
    std::vector<std::string> units;
    for (std::size_t i = 0; i < Tags().Count(); ++i)
        units.push_back(Tags().Unit(i));
    return units;
}

void LiveView::Tell(const std::string& message, bool problem) {
    // A problem stays in the title until the next one replaces it, while the sink gets the message
    // with its path. The sinks can call this during Open, before there is a title; ShowState then
    // returns at once.
    if (problem)
        m_problem = Short(message, m_options.dataPath);
    else
        m_connection = message;
    if (m_messages)
        m_messages(message);
    ShowState();
}

bool LiveView::Open() {
    // Set ahead so that every failing return below reports wrong input; only the end of a
    // successful Open clears it.
    m_badInput = true;
    if (m_options.IsMqtt()) {
        KvMqttUrl url;
        if (!KvMqttUrl::Parse(m_options.dataPath, url, m_error))
            return false;
        KvMqttFeed::Options feed;
        feed.user = m_options.mqttUser;
        if (const char* password = std::getenv("PLOTVIA_MQTT_PASSWORD"))
            feed.password = password;
        feed.caFile = m_options.mqttCaFile;
        feed.quality = m_options.quality;
        feed.uncertainAsBad = m_options.uncertainAsBad;
        m_mqtt = std::make_unique<KvMqttFeed>(url, feed);
        m_mqtt->SetProblemSink([this](const std::string& p) { Tell(p, true); });
        m_mqtt->SetStatusSink([this](const std::string& s) { Tell(s, false); });
        // The filter is in place before Start, so the first samples pass through it as well.
        m_mqtt->Tags().SetAppendFilter(
            [this](std::size_t t, const KvSampleRecords& held, KvSampleRecords& batch) {
                BreakGaps(t, held, batch);
            });
        m_connection = "connecting to " + m_mqtt->Where();
        if (!m_mqtt->Start()) {
            m_error = m_mqtt->Error();
            return false;
        }
    } else {
        // The zone holds only while the file is read; Poll sets it again, so that later lines get
        // their times by the same zone.
        KvTimeZone::ScopedProcessZone zone(m_options.zone);
        m_file = std::make_unique<KvCsvFollower>(m_options.dataPath, ReaderOptions(m_options));
        m_file->SetProblemSink([this](const std::string& p) { Tell(p, true); });
        m_file->Tags().SetAppendFilter(
            [this](std::size_t t, const KvSampleRecords& held, KvSampleRecords& batch) {
                BreakGaps(t, held, batch);
            });
        if (!m_file->Open()) {
            m_error = m_file->Error();
            return false;
        }
    }
    m_badInput = false;
    return true;
}

// The time axis is planned for the window shown: its steps and labels suit that width.
HRESULT LiveView::LayOut() {
    auto chart = PlotviaPtr<IKvPlotvia>::Query(m_control);
    PlotviaPtr<IKvChartTimeScale> time;
    FILETIME shownFrom{}, shownTo{};
    // The shown range is read before Fill plans a new one. If the chart was laid out with no tags,
    // m_laidOut is still 0 and the first tag gets the planned window instead of an old range.
    const bool again = m_laidOut > 0 && chart && SUCCEEDED(chart->get_TimeScale(time.Out())) &&
                       SUCCEEDED(time->get_StartFileTime(&shownFrom)) &&
                       SUCCEEDED(time->get_StopFileTime(&shownTo));
    KvTagSources& tags = Tags();
    std::vector<ChartTrends::HeldTag> held;
    for (std::size_t i = 0; i < tags.Count(); ++i)
        held.push_back(ChartTrends::HeldTag{tags.Name(i), tags.Unit(i), &tags.Memory(i), true});
    // File times count 100 ns units, so a window of 60 seconds becomes 600,000,000.
    m_layout.PlanFollow(held, static_cast<LONGLONG>(m_options.windowSeconds * 1e7),
                        m_options.followClock);
    HRESULT hr = m_layout.Fill(m_control, held);
    // Noted whatever Fill returned, so Poll asks for another layout only when the number of tags
    // changes again.
    m_laidOut = tags.Count();
    if (SUCCEEDED(hr) && again) {
        // Laid out again for a new tag: every trend shows what was shown.
        PlotviaPtr<IKvTrends> trends;
        LONG count = 0;
        if (SUCCEEDED(hr = time->SetFileTimeRange(shownFrom, shownTo)) &&
            SUCCEEDED(hr = chart->get_Trends(trends.Out())))
            hr = trends->get_Count(&count);
        // Trends have time scales of their own, so setting the chart's alone would not restore
        // them. Items count from 1.
        for (LONG i = 1; SUCCEEDED(hr) && i <= count; ++i) {
            PlotviaPtr<IKvTrend> trend;
            PlotviaPtr<IKvChartTimeScale> own;
            if (SUCCEEDED(hr = trends->Item(i, trend.Out())) &&
                SUCCEEDED(hr = trend->get_TimeScale(own.Out())))
                hr = own->SetFileTimeRange(shownFrom, shownTo);
        }
    }
    return hr;
}

IUnknown* LiveView::CreateChart(HWND host) {
    m_badInput = false;
    m_control = PlotviaCreateControl(host);
    if (m_control == nullptr) {
        m_error = "cannot make the chart";
        return nullptr;
    }
    // Properties are loaded before the layout, so what LayOut sets comes on top of them. A bad
    // property file is the one failure here that counts as wrong input.
    if (!m_options.propertiesPath.empty() &&
        FAILED(PlotviaLoadControlProperties(m_control, m_options.propertiesPath, &m_error))) {
        m_badInput = true;
        PlotviaReleaseControl(m_control);
        return m_control = nullptr;
    }
    auto follow = PlotviaPtr<IKvChartFollow>::Query(m_control);
    HRESULT hr = LayOut();
    if (SUCCEEDED(hr))
        hr = m_ranges.Update(PlotviaPtr<IKvPlotvia>::Query(m_control).Get(), Sources(), Units());
    if (SUCCEEDED(hr))
        hr = follow ? follow->Follow(m_options.windowSeconds,
                                     m_options.followClock ? VARIANT_TRUE : VARIANT_FALSE)
                    : E_NOINTERFACE;
    // The control is released and m_control nulled together, since Poll takes a null control as
    // nothing to update.
    if (FAILED(hr)) {
        m_error = "cannot lay the chart out";
        PlotviaReleaseControl(m_control);
        return m_control = nullptr;
    }
    // The timer starts last, so no tick meets a chart that is half made. Without a window the
    // system chooses the id, and the one returned is the key OnTimer looks up.
    m_timer = SetTimer(nullptr, 0, kPollMs, &LiveView::OnTimer);
    Views()[m_timer] = this;
    return m_control;
}

void LiveView::ShowIn(ViewInteraction* interaction, std::u16string base) {
    m_interaction = interaction;
    m_base = std::move(base);
    ShowState();
}

void LiveView::ShowState() {
    if (m_interaction == nullptr)
        return;
    std::string state = "following";
    VARIANT_BOOL paused = VARIANT_FALSE;
    if (auto follow = PlotviaPtr<IKvChartFollow>::Query(m_control);
        follow && SUCCEEDED(follow->get_IsPaused(&paused)) && paused != VARIANT_FALSE)
        state = "paused, End follows again";
    // While MQTT is not connected, the connection's state replaces "following" or "paused"; the
    // last problem is added after either.
    if (m_mqtt && !m_mqtt->Connected())
        state = m_connection;
    if (!m_problem.empty())
        state += " - " + m_problem;
    m_interaction->SetTitle(m_base + u" - " + WideFromUtf8(state));
}

void LiveView::OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
    const auto found = Views().find(id);
    if (found != Views().end())
        found->second->Poll();
}

void LiveView::Poll() {
    if (m_control == nullptr)
        return;
    bool came = false;
    {
        KvTimeZone::ScopedProcessZone zone(m_options.zone);
        came = m_mqtt ? m_mqtt->Poll() : m_file->Poll(SteadyMs());
    }
    // New tags must be on the chart before the ranges are updated for all sources below.
    if (came && Tags().Count() != m_laidOut)
        LayOut();
    if (came)
        m_ranges.Update(PlotviaPtr<IKvPlotvia>::Query(m_control).Get(), Sources(), Units());
    // Refreshed even when nothing came, because pausing or losing the connection changes the title
    // without any sample.
    ShowState();
}
