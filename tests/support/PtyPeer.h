#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace lumo::test {

// A device played by a thread on the far end of a pseudo-terminal, for trying the tty
// backend and the programs against peers that flood, answer short or hang up.
//
// Every millisecond or so the script gets what the host has written since its last
// turn and the time since start; it answers with bytes to send (queued and written as
// the terminal takes them) and may hang up (the terminal's far end is closed for good).
class PtyPeer {
public:
    using Bytes = std::vector<std::uint8_t>;
    struct Turn {
        Bytes send;
        bool hangUp = false;
    };
    using Script = std::function<Turn(const Bytes& fromHost, std::int64_t msSinceStart)>;

    explicit PtyPeer(Script script) : m_script(std::move(script)) {}
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;
    ~PtyPeer();

    // Opens the terminal (raw) and starts the thread; path is what the host opens.
    bool start(std::string& path);
    // Ends the peer's thread (the terminal stays as it is until the peer goes).
    void stop();
    // Everything the host wrote; stops the peer first.
    Bytes received();

    // Host packets (code, total length, payload) split from a byte stream; the bytes of
    // a packet not yet complete stay in pending.
    static std::vector<Bytes> splitPackets(Bytes& pending, const Bytes& more);

private:
    void run();

    Script m_script;
    int m_master = -1;
    int m_slave = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    Bytes m_received;
};

} // namespace lumo::test
