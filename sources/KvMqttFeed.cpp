/*
 * Runs an MQTT client on libmosquitto's own thread and turns what it hears into tag samples on the
 * caller's. Start configures the client, connects and starts the thread; the static callbacks then
 * pack each event into an Arrival and queue it under m_lock. Poll takes the whole queue and works
 * through it in order of arrival, sending messages through Record and connection events to the
 * status sink. Only m_queue is shared between the threads, so tags, detectors and connection flags
 * are touched without a lock and belong to the thread that calls Poll.
 */
#include "sources/KvMqttFeed.h"

#include "plotvia/ComApi.h"
#include "sources/KvMqttPayload.h"

#include <mosquitto.h>

#include <cerrno>
#include <mutex>
#include <random>
#include <system_error>
#include <unistd.h>

namespace {

constexpr int kKeepAlive = 30; // seconds
// No sample needs more: a longer payload is refused without being kept.
constexpr int kLongestPayload = 64 * 1024;

void InitLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

LONGLONG Now() {
    FILETIME ft;
    CoFileTimeNow(&ft);
    return static_cast<LONGLONG>((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) |
                                 ft.dwLowDateTime);
}

// A broker drops the older connection when a second client comes with the same id. The process id
// and a random number keep feeds apart, also several in one process.
std::string ClientId() {
    std::random_device random;
    return "plotvia-" + std::to_string(::getpid()) + "-" + std::to_string(random() % 1000000);
}

// The library's error in words. MOSQ_ERR_ERRNO stands for the system's error of the moment, which
// only the thread that met it can read.
std::string Reason(int code) {
    if (code == MOSQ_ERR_ERRNO)
        return std::error_code(errno, std::generic_category()).message();
    return mosquitto_strerror(code);
}

} // namespace

KvMqttFeed::KvMqttFeed(KvMqttUrl url, Options options)
    : m_url(std::move(url)), m_options(std::move(options)) {}

KvMqttFeed::~KvMqttFeed() {
    if (m_client == nullptr)
        return;
    // The thread has to end before the client is destroyed and the members go, since its callbacks
    // reach this object through the self pointer. After a Start that failed there is no thread,
    // only a client to destroy.
    if (m_started) {
        mosquitto_disconnect(m_client);
        // Forced: a thread waiting on a broker that does not answer would not end by itself.
        mosquitto_loop_stop(m_client, true);
    }
    mosquitto_destroy(m_client);
}

std::string KvMqttFeed::Where() const {
    return m_url.host + ":" + std::to_string(m_url.port);
}

bool KvMqttFeed::Start() {
    InitLibrary();
    // The clean session (true) makes the broker forget subscriptions when the connection ends;
    // this comes back to the callbacks as self.
    m_client = mosquitto_new(ClientId().c_str(), true, this);
    if (m_client == nullptr) {
        m_error = "cannot make an MQTT client";
        return false;
    }
    // The callbacks are set before the network thread starts, so that it cannot meet an event
    // without them.
    mosquitto_connect_callback_set(m_client, &KvMqttFeed::OnConnect);
    mosquitto_disconnect_callback_set(m_client, &KvMqttFeed::OnDisconnect);
    mosquitto_message_callback_set(m_client, &KvMqttFeed::OnMessage);
    mosquitto_subscribe_callback_set(m_client, &KvMqttFeed::OnSubscribe);
    mosquitto_log_callback_set(m_client, &KvMqttFeed::OnLog);
    mosquitto_reconnect_delay_set(m_client, 1, 30, true);
    if (!m_options.user.empty() || !m_options.password.empty()) {
        const char* user = m_options.user.empty() ? nullptr : m_options.user.c_str();
        const char* password = m_options.password.empty() ? nullptr : m_options.password.c_str();
        if (mosquitto_username_pw_set(m_client, user, password) != MOSQ_ERR_SUCCESS) {
            m_error = "cannot use the MQTT user name";
            return false;
        }
    }
    if (m_url.tls) {
        int rc = MOSQ_ERR_SUCCESS;
        if (m_options.caFile.empty())
            rc = mosquitto_int_option(m_client, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        else
            rc = mosquitto_tls_set(m_client, m_options.caFile.c_str(), nullptr, nullptr, nullptr,
                                   nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            m_error = std::string("cannot set up TLS: ") + mosquitto_strerror(rc);
            return false;
        }
    }
    // A refused first attempt is not the end: the network thread tries again.
    const int rc = mosquitto_connect_async(m_client, m_url.host.c_str(), m_url.port, kKeepAlive);
    // Put into words at once, because the calls below may overwrite errno.
    const std::string reason = Reason(rc);
    // Invalid parameters stay invalid however often they are tried, so this alone ends Start;
    // other failures are left to the retries.
    if (rc == MOSQ_ERR_INVAL) {
        m_error = "cannot connect to " + Where() + ": " + mosquitto_strerror(rc);
        return false;
    }
    if (mosquitto_loop_start(m_client) != MOSQ_ERR_SUCCESS) {
        m_error = "cannot start the MQTT network thread";
        return false;
    }
    m_started = true;
    if (rc != MOSQ_ERR_SUCCESS) {
        // No callback is relied on to tell of this first failure, so it is queued here and the
        // next Poll reports it like any other loss.
        Queue(Arrival{Arrival::Kind::Lost, {}, {}, Now(), rc, false, false, {}, reason});
        mosquitto_reconnect_async(m_client);
    }
    return true;
}

// ---- the network thread ------------------------------------------------------------------------

void KvMqttFeed::Queue(Arrival arrival) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_queue.push_back(std::move(arrival));
}

// Connected counts once the subscription stands, so that nothing published after is missed.
void KvMqttFeed::OnConnect(mosquitto* client, void* self, int code) {
    auto* feed = static_cast<KvMqttFeed*>(self);
    // Subscribing here, not once in Start, renews the subscription after each reconnect. The
    // Connected arrival is left to OnSubscribe.
    if (code == 0)
        mosquitto_subscribe(client, nullptr, feed->m_url.filter.c_str(), 0);
    else
        feed->Queue(Arrival{Arrival::Kind::Lost, {}, {}, Now(), code, true});
}

void KvMqttFeed::OnSubscribe(mosquitto*, void* self, int, int, const int*) {
    static_cast<KvMqttFeed*>(self)->Queue(
        Arrival{Arrival::Kind::Connected, {}, {}, Now(), 0, false});
}

void KvMqttFeed::OnDisconnect(mosquitto*, void* self, int code) {
    const std::string reason = Reason(code);
    static_cast<KvMqttFeed*>(self)->Queue(
        Arrival{Arrival::Kind::Lost, {}, {}, Now(), code, false, false, {}, reason});
}

void KvMqttFeed::OnLog(mosquitto*, void* self, int level, const char* text) {
    if ((level & MOSQ_LOG_ERR) == 0 || text == nullptr)
        return;
    // A filled why marks this arrival as coming from the log, which Poll uses to ignore it while
    // connected.
    Arrival lost;
    lost.kind = Arrival::Kind::Lost;
    lost.time = Now();
    lost.why = text;
    static_cast<KvMqttFeed*>(self)->Queue(std::move(lost));
}

void KvMqttFeed::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
    Arrival arrival;
    arrival.topic = message->topic != nullptr ? message->topic : "";
    arrival.tooLong = message->payloadlen > kLongestPayload;
    // The bytes are copied because the library frees the message once the callback returns.
    if (message->payload != nullptr && message->payloadlen > 0 && !arrival.tooLong)
        arrival.payload.assign(static_cast<const char*>(message->payload),
                               static_cast<size_t>(message->payloadlen));
    arrival.time = Now();
    static_cast<KvMqttFeed*>(self)->Queue(std::move(arrival));
}

// ---- the owner's thread ------------------------------------------------------------------------

bool KvMqttFeed::Record(const Arrival& message, std::size_t& tag, tagSampleStruct& record) {
    KvMqttPayload payload;
    // This text serves the too-long case, where Parse is not called.
    std::string problem = "longer than 64 KB";
    if (message.tooLong || !KvMqttPayload::Parse(message.payload, payload, problem)) {
        // insert tells whether the topic is new to the set, so a run of bad payloads is reported
        // once; the erase below arms the report again.
        if (m_badTopics.insert(message.topic).second && m_problems)
            m_problems("bad payload on " + message.topic + ": " + problem);
        return false;
    }
    m_badTopics.erase(message.topic);
    // Reached only with a payload that parsed, so a topic that has sent nothing but bad ones gets
    // no tag.
    tag = m_tags.Find(message.topic);
    if (tag == KvTagSources::npos)
        tag = m_tags.Add(message.topic, "");
    record = tagSampleStruct{};
    // The sender's own time wins over the arrival time.
    record.time = payload.hasTime ? payload.time : message.time;
    if (payload.hasValue) {
        record.value.vt = VT_R8;
        record.value.dblVal = payload.value;
    }
    KvQuality::Severity severity = KvQuality::Severity::Good;
    LONG raw = KV_QUALITY_GOOD;
    if (payload.hasQuality && payload.qualityWord) {
        severity = payload.word;
        raw = severity == KvQuality::Severity::Good        ? KV_QUALITY_GOOD
              : severity == KvQuality::Severity::Uncertain ? KvQuality::kUncertainWord
                                                           : KvQuality::kBadWord;
    } else if (payload.hasQuality) {
        KvQuality::Convention convention = m_options.quality;
        if (convention == KvQuality::Convention::Automatic) {
            // Each topic has its own detector, kept from one Poll to the next, so one topic's
            // numbers do not sway how another's are read.
            KvQuality::Detector& detector = m_detectors[message.topic];
            detector.Add(payload.quality);
            convention = detector.Decide();
        }
        raw = payload.quality;
        severity = KvQuality::Classify(raw, convention);
    }
    KvQuality::Mark(record, raw, severity, payload.hasValue, m_options.uncertainAsBad);
    return true;
}

bool KvMqttFeed::Poll() {
    std::vector<Arrival> arrived;
    {
        // The swap keeps the lock short; what arrives during the work below waits for the next
        // Poll.
        std::lock_guard<std::mutex> hold(m_lock);
        arrived.swap(m_queue);
    }
    if (arrived.empty())
        return false;
    const std::size_t tagsBefore = m_tags.Count();
    bool samples = false;
    std::map<std::size_t, KvSampleRecords> batches;
    // Samples are gathered per tag and appended together. A connection event flushes first, so
    // that BreakAll finds the samples received before the loss already in their tags.
    auto flush = [&] {
        for (auto& [tag, records] : batches)
            m_tags.Append(tag, records);
        samples |= !batches.empty();
        batches.clear();
    };
    for (const Arrival& a : arrived) {
        if (a.kind == Arrival::Kind::Message) {
            std::size_t tag = 0;
            tagSampleStruct record;
            if (Record(a, tag, record))
                batches[tag].push_back(record);
            continue;
        }
        // m_connected is the state after the arrivals handled so far, not that of the moment.
        if (!a.why.empty() && m_connected)
            continue; // the library's error while connected says nothing of the connection
        if (a.kind == Arrival::Kind::Lost && !a.refused && a.code == MOSQ_ERR_CONN_REFUSED &&
            m_refused)
            continue; // the close after a refusal: the broker's reason says more
        m_refused = a.refused;
        flush();
        const bool connected = a.kind == Arrival::Kind::Connected;
        // Only the step from connected to lost breaks the lines; failed retries after it add no
        // further breaks.
        if (!connected && m_connected)
            m_tags.BreakAll(a.time); // the outage shows as a gap
        std::string line = "connected to " + Where();
        // The most specific reason wins: the library's log text, then the broker's answer, then
        // the text read on the thread that failed, then the bare code's.
        if (!connected)
            line = "no connection to " + Where() + " (" +
                   (!a.why.empty()      ? a.why
                    : a.refused         ? std::string(mosquitto_connack_string(a.code))
                    : !a.detail.empty() ? a.detail
                                        : std::string(mosquitto_strerror(a.code))) +
                   "), trying again";
        // Retries that fail for the same reason give the same line, which is said once.
        if (line != m_lastStatus && m_status)
            m_status(line);
        m_lastStatus = line;
        m_connected = connected;
    }
    // Messages after the last connection event are still in the batches.
    flush();
    return samples || m_tags.Count() != tagsBefore;
}
