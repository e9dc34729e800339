#include "support/PtyPeer.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

namespace lumo::test {

PtyPeer::~PtyPeer()
{
    stop();
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
}

bool PtyPeer::start(std::string& path)
{
    // Close-on-exec: a program the test starts must not keep the terminal alive.
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0)
        return false;
    char name[256] = {};
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0 || ::ptsname_r(m_master, name, sizeof name) != 0)
        return false;
    // Our own slave descriptor in raw mode: nothing is echoed or translated before the
    // host has set the port up, and the terminal lives until we hang up.
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0)
        return false;
    termios t{};
    if (::tcgetattr(m_slave, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(m_slave, TCSANOW, &t);
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    path = name;
    m_thread = std::thread([this] { run(); });
    return true;
}

void PtyPeer::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

PtyPeer::Bytes PtyPeer::received()
{
    stop();
    return m_received;
}

void PtyPeer::run()
{
    using Steady = std::chrono::steady_clock;
    const auto start = Steady::now();
    Bytes out;
    std::size_t outAt = 0;
    while (!m_stop) {
        pollfd p{m_master, POLLIN, 0};
        ::poll(&p, 1, 1);
        Bytes in;
        std::uint8_t buf[4096];
        for (;;) {
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n <= 0)
                break;
            in.insert(in.end(), buf, buf + n);
        }
        m_received.insert(m_received.end(), in.begin(), in.end());
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - start).count();
        // A flood is only asked for more while the terminal keeps up.
        if (out.size() - outAt < 65536 || !in.empty()) {
            Turn turn = m_script(in, ms);
            if (outAt == out.size()) {
                out.clear();
                outAt = 0;
            }
            out.insert(out.end(), turn.send.begin(), turn.send.end());
            if (turn.hangUp) {
                // The far end goes: the host's reads end in a hang-up from now on.
                ::close(m_master);
                m_master = -1;
                ::close(m_slave);
                m_slave = -1;
                return;
            }
        }
        while (outAt < out.size()) {
            const ssize_t n = ::write(m_master, out.data() + outAt, out.size() - outAt);
            if (n <= 0)
                break;
            outAt += static_cast<std::size_t>(n);
        }
    }
}

std::vector<PtyPeer::Bytes> PtyPeer::splitPackets(Bytes& pending, const Bytes& more)
{
    pending.insert(pending.end(), more.begin(), more.end());
    std::vector<Bytes> packets;
    std::size_t at = 0;
    while (pending.size() - at >= 2) {
        const std::size_t length = pending[at + 1] < 2 ? 2 : pending[at + 1];
        if (pending.size() - at < length)
            break;
        packets.emplace_back(pending.begin() + static_cast<std::ptrdiff_t>(at),
                             pending.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    }
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(at));
    return packets;
}

} // namespace lumo::test
