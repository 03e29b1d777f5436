// An MQTT subscription as live sample sources: each topic that matches the filter becomes a tag
// the first time a message arrives on it. libmosquitto's network thread only queues what
// arrives (messages with their arrival time, connections lost and made); Poll, on the thread
// that owns the sources and the chart, turns the queue into samples. A lost connection is tried
// again with a growing delay (1 s doubling to 30 s), and every tag's line breaks where the
// connection was lost, so that an outage shows as a gap; samples received before stay.
#pragma once

#include "kvsamples/KvQuality.h"
#include "sources/KvMqttUrl.h"
#include "sources/KvTagSources.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

struct mosquitto;
struct mosquitto_message;

class KvMqttFeed {
public:
    struct Options {
        std::string user{};     // none when empty
        std::string password{}; // with the user (or alone); never written anywhere
        std::string caFile{};   // TLS: trust this CA; empty: the system's certificates
        KvQuality::Convention quality = KvQuality::Convention::Automatic;
        bool uncertainAsBad = false;
    };

    KvMqttFeed(KvMqttUrl url, Options options);
    ~KvMqttFeed(); // disconnects and stops the network thread
    KvMqttFeed(const KvMqttFeed&) = delete;
    KvMqttFeed& operator=(const KvMqttFeed&) = delete;

    // Told each problem (a bad payload, once per topic until a good one comes) and each change
    // of the connection, as one line of text.
    void SetProblemSink(std::function<void(const std::string&)> sink) {
        m_problems = std::move(sink);
    }
    void SetStatusSink(std::function<void(const std::string&)> sink) { m_status = std::move(sink); }
    // Starts connecting (in the background; a broker that is not there yet is tried again).
    // False with Error() when the client cannot be set up (TLS files, out of memory).
    bool Start();
    // Turns what arrived into samples; true when samples or tags came.
    bool Poll();
    KvTagSources& Tags() { return m_tags; }
    const std::string& Error() const { return m_error; }
    // Connected and subscribed (as Poll last heard).
    bool Connected() const { return m_connected; }
    // "host:port" as the status lines name it.
    std::string Where() const;

private:
    struct Arrival {
        enum class Kind { Message, Connected, Lost } kind = Kind::Message;
        std::string topic;
        std::string payload;
        LONGLONG time = 0;    // arrival (file time)
        int code = 0;         // of a connection made or lost
        bool refused = false; // code is the broker's answer to connecting
        bool tooLong = false; // a payload beyond any sample's, not kept
        std::string why{};    // a lost connection's reason in the library's words
        std::string detail{}; // what code means, read on the thread that met it (errno)
    };
    static void OnConnect(mosquitto*, void* self, int code);
    static void OnSubscribe(mosquitto*, void* self, int mid, int count, const int* granted);
    static void OnDisconnect(mosquitto*, void* self, int code);
    static void OnMessage(mosquitto*, void* self, const mosquitto_message* message);
    // libmosquitto's errors: a connection that fails before the broker answers (TLS, say) is
    // heard of only here.
    static void OnLog(mosquitto*, void* self, int level, const char* text);
    void Queue(Arrival arrival);
    // A message as a record of its topic's tag; false for a bad payload (reported).
    bool Record(const Arrival& message, std::size_t& tag, tagSampleStruct& record);

    KvMqttUrl m_url;
    Options m_options;
    mosquitto* m_client = nullptr;
    bool m_started = false;
    std::mutex m_lock; // guards m_queue, which the network thread fills
    std::vector<Arrival> m_queue;
    KvTagSources m_tags;
    std::map<std::string, KvQuality::Detector> m_detectors; // of topics with quality numbers
    std::set<std::string> m_badTopics;                      // reported until a good payload
    bool m_connected = false;
    bool m_refused = false;   // the last try was refused by the broker
    std::string m_lastStatus; // said once until it changes
    std::function<void(const std::string&)> m_problems;
    std::function<void(const std::string&)> m_status;
    std::string m_error;
};
