#include "sim/PtyServer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <stdlib.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace lumo::sim {

PtyServer::PtyServer(SimulatedConfigurator& device) : m_device(device) {}

PtyServer::~PtyServer()
{
    hangUp();
    if (m_slave >= 0)
        ::close(m_slave);
}

bool PtyServer::open(std::string& error)
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0) {
        error = std::string("posix_openpt: ") + std::strerror(errno);
        return false;
    }
    char name[256] = {};
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0 || ::ptsname_r(m_master, name, sizeof name) != 0) {
        error = std::string("pseudo-terminal set-up: ") + std::strerror(errno);
        hangUp();
        return false;
    }
    m_slavePath = name;
    // Our own slave descriptor keeps the terminal alive between hosts, and raw mode stops
    // the line discipline from echoing or translating the configurator's bytes before a
    // host has set the port up.
    m_slave = ::open(name, O_RDWR | O_NOCTTY);
    if (m_slave < 0) {
        error = std::string("open ") + name + ": " + std::strerror(errno);
        hangUp();
        return false;
    }
    termios t{};
    if (::tcgetattr(m_slave, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(m_slave, TCSANOW, &t);
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    // Packet mode: every read from the master starts with a status byte, which also tells
    // when the host purges its queues (tcflush), as a configurator's chip would see it.
    int on = 1;
    if (::ioctl(m_master, TIOCPKT, &on) != 0) {
        error = std::string("TIOCPKT: ") + std::strerror(errno);
        hangUp();
        return false;
    }
    return true;
}

void PtyServer::pump(int timeoutMs)
{
    if (m_master < 0)
        return;
    // An answer due sooner is written when it is due, not on the next round: the host
    // waiting for it would otherwise lose up to a round per answer.
    std::int64_t waitUs = static_cast<std::int64_t>(timeoutMs) * 1000;
    if (m_pendingOut.empty()) {
        const std::int64_t due = m_device.hostReadableInUs();
        if (due >= 0)
            waitUs = std::min(waitUs, due);
    }
    const timespec wait{static_cast<time_t>(waitUs / 1'000'000), static_cast<long>(waitUs % 1'000'000) * 1000};
    pollfd p{m_master, POLLIN | POLLPRI, 0};
    if (::ppoll(&p, 1, &wait, nullptr) > 0 && (p.revents & (POLLIN | POLLPRI))) {
        std::uint8_t buf[4096];
        for (;;) {
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n <= 0)
                break;
            if (buf[0] == TIOCPKT_DATA) {
                m_device.hostWrite(buf + 1, static_cast<std::size_t>(n - 1));
                continue;
            }
            // A status report alone. The host dropped what it had not read yet, and with
            // it whatever the terminal had not taken from us.
            if (buf[0] & TIOCPKT_FLUSHREAD) {
                m_pendingOut.clear();
                m_device.purgeToHost();
            }
            if (buf[0] & TIOCPKT_FLUSHWRITE)
                m_device.purgeFromHost();
        }
    }
    const std::size_t ready = m_device.hostAvailable();
    if (ready > 0) {
        const std::size_t at = m_pendingOut.size();
        m_pendingOut.resize(at + ready);
        m_pendingOut.resize(at + m_device.hostRead(m_pendingOut.data() + at, ready));
    }
    while (!m_pendingOut.empty()) {
        const ssize_t n = ::write(m_master, m_pendingOut.data(), m_pendingOut.size());
        if (n <= 0)
            break; // the terminal is full: the rest goes next round
        m_pendingOut.erase(m_pendingOut.begin(), m_pendingOut.begin() + n);
    }
}

void PtyServer::hangUp()
{
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
}

void PtyServer::unplug()
{
    m_device.unplug();
    hangUp();
    if (m_slave >= 0) {
        ::close(m_slave);
        m_slave = -1;
    }
    m_pendingOut.clear();
}

bool PtyServer::replug(std::string& error)
{
    if (plugged())
        return true;
    if (!open(error))
        return false;
    m_device.replug();
    return true;
}

} // namespace lumo::sim
