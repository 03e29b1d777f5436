// A real MQTT broker for the tests (Debian's mosquitto), started on a free port of the loopback
// interface and stopped with the test, and a publisher that sends to it.
#pragma once

#include <mosquitto.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs mosquitto as a child process of the test and publishes to it through libmosquitto. The
// constructor only makes the folder and picks a port; nothing listens until Start writes the
// configuration, forks and polls until a TCP connect succeeds. Stop ends the process but keeps
// folder and port, so after it Start can bring the broker back at the same address. The publisher
// shares only the port number with the broker and connects in its constructor, so Start must have
// returned true by then.
class MqttBroker {
public:
    // extra: lines added to the broker's configuration (a password file, TLS files).
    explicit MqttBroker(std::string extra = "allow_anonymous true\n") : m_extra(std::move(extra)) {
        // The process id keeps test programs running side by side apart, the counter several
        // brokers within one program.
        m_dir = std::filesystem::temp_directory_path() /
                ("plotvia-broker-" + std::to_string(::getpid()) + "-" + std::to_string(Next()));
        std::filesystem::create_directories(m_dir);
        m_port = FreePort();
    }
    ~MqttBroker() {
        Stop();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    MqttBroker(const MqttBroker&) = delete;
    MqttBroker& operator=(const MqttBroker&) = delete;

    int Port() const { return m_port; }
    const std::filesystem::path& Dir() const { return m_dir; }

    // Starts the broker (again, on the same port) and waits until it takes connections.
    bool Start() {
        const auto conf = m_dir / "mosquitto.conf";
        // The unnamed stream closes at the end of this statement, so the file is complete before
        // the child reads it.
        std::ofstream(conf) << "listener " << m_port << " 127.0.0.1\nlog_dest none\n" << m_extra;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::execl("/usr/sbin/mosquitto", "mosquitto", "-c", conf.c_str(), nullptr);
            ::_exit(127);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (Accepts())
                return true;
            int status = 0;
            // With WNOHANG this gives 0 while the child runs and its pid once it has ended, for
            // instance with 127 when execl failed. The child is reaped here, so the pid is
            // forgotten too: Stop must not signal a number the system may hand out again.
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    void Stop() {
        // Makes a second Stop harmless, and keeps -1 away from kill, where it would mean every
        // process the user may signal.
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

private:
    static int Next() {
        static int n = 0;
        return ++n;
    }
    static int FreePort() {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // Port 0 in the zeroed address let the kernel choose a port at bind; getsockname reads the
        // choice back.
        socklen_t length = sizeof address;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(s);
        return ntohs(address.sin_port);
    }
    bool Accepts() const {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(m_port));
        const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(s);
        return ok;
    }

    std::string m_extra;
    std::filesystem::path m_dir;
    int m_port = 0;
    pid_t m_pid = -1;
};

// Sends messages to a broker and waits until they are out.
class MqttPublisher {
public:
    explicit MqttPublisher(int port, const char* user = nullptr, const char* password = nullptr) {
        mosquitto_lib_init();
        m_client = mosquitto_new(nullptr, true, nullptr);
        if (user != nullptr)
            mosquitto_username_pw_set(m_client, user, password);
        // Success means that the connection was made and the CONNECT packet sent. The broker's
        // answer, such as a refused password, is read only by a later mosquitto_loop.
        m_connected = mosquitto_connect(m_client, "127.0.0.1", port, 30) == MOSQ_ERR_SUCCESS;
    }
    ~MqttPublisher() {
        mosquitto_disconnect(m_client);
        mosquitto_destroy(m_client);
    }
    bool Connected() const { return m_connected; }
    bool Send(const std::string& topic, const std::string& payload) {
        int mid = 0;
        if (mosquitto_publish(m_client, &mid, topic.c_str(), static_cast<int>(payload.size()),
                              payload.data(), 1, false) != MOSQ_ERR_SUCCESS)
            return false;
        // QoS 1: out once the broker has acknowledged it.
        for (int i = 0; i < 200 && mosquitto_want_write(m_client); ++i)
            mosquitto_loop(m_client, 10, 1);
        // No network thread runs, so these calls do the socket work: up to five more turns of 10
        // ms for what the broker sends back.
        for (int i = 0; i < 5; ++i)
            mosquitto_loop(m_client, 10, 1);
        return true;
    }

private:
    mosquitto* m_client = nullptr;
    bool m_connected = false;
};
