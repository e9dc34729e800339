/*
 * Implements the Linux half of the tty driver on kernel tty device nodes. openPort opens the node
 * non-blocking, takes an exclusive flock() and the TIOCEXCL flag, and switches the line to raw
 * mode; closePort hands the flag back. Every per-handle call clears m_lastError, looks the handle
 * up and then works through termios or ioctl. Failures go through failed() or inUse(), which leave
 * a "path: reason" text for lastErrorDetail and return a status. read and write loop on the
 * non-blocking descriptor and wait in poll() against a deadline built from the time-outs that
 * setTimeouts stores.
 */
#include "link/TtyDriver.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace lumo::link {

namespace fs = std::filesystem;

namespace {

// Codes not listed yield the caller's fallback, so the same errno can end differently: ETIMEDOUT
// gives ftIoError from read but ftDeviceNotOpened from openPort.
FtStatus statusFromErrno(int e, FtStatus fallback)
{
    switch (e) {
    case ENOENT:
    case ENXIO:
        return ftDeviceNotFound;
    case EACCES:
    case EPERM:
    case EBUSY:
        return ftDeviceNotOpened;
    case EIO:
    case ENODEV:
        return ftIoError;
    default:
        return fallback;
    }
}

// Only the standard termios rates are accepted; any other value, e.g. 250000, sets ok to false and
// returns B0, which setBaudRate turns into ftInvalidBaudRate.
speed_t speedFor(std::uint32_t baud, bool& ok)
{
    ok = true;
    switch (baud) {
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    default: ok = false; return B0;
    }
}

// Hang-up, error or a descriptor that is no longer valid: the device is gone.
bool hungUp(int fd)
{
    pollfd p{fd, POLLIN, 0};
    // A zero time-out only samples the state; POLLIN without error bits counts as alive.
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

// The name of process `pid` ("lumo-cli (pid 1234)"), or "pid 1234" when it cannot be read.
std::string processText(long pid)
{
    std::string name;
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    // getline drops the trailing newline of comm; a process that has exited leaves the stream
    // unopened and name empty, so only the pid is shown.
    std::getline(comm, name);
    const std::string id = "pid " + std::to_string(pid);
    return name.empty() ? id : name + " (" + id + ")";
}

// Who holds the port open at `path`, as far as the system tells: the process with a lock
// on it in /proc/locks, else the processes with it open in /proc/*/fd (only the
// superuser sees other users' descriptors). Empty when nothing says.
std::string portHolders(const std::string& path)
{
    struct stat port {};
    // If the node cannot be stat-ed there is no key to match, so nothing is reported.
    if (::stat(path.c_str(), &port) != 0)
        return {};
    char key[64];
    // Builds the key /proc/locks prints, major and minor in hex and the inode in decimal: device
    // 0:26 with inode 3 gives "00:1a:3".
    std::snprintf(key, sizeof key, "%02x:%02x:%llu", ::major(port.st_dev), ::minor(port.st_dev),
                  static_cast<unsigned long long>(port.st_ino));
    // "1: FLOCK  ADVISORY  WRITE 1234 00:1a:3 0 EOF"; waiters have "->" after the number.
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, pid, where;
        fields >> number >> kind;
        // Waiter lines carry "->" where the lock kind stands, so skipping them keeps a waiting
        // process from being named as the holder.
        if (kind == "->")
            continue;
        fields >> mode >> access >> pid >> where;
        // The first FLOCK entry on the port wins; a POSIX lock on it is not matched.
        if (kind == "FLOCK" && where == key)
            return processText(std::strtol(pid.c_str(), nullptr, 10));
    }
    std::string holders;
    std::error_code ec;
    // Fallback scan: each all-digit /proc entry is a process, and each of its fd links is followed
    // by stat() and compared on st_rdev, so another node for the same character device also
    // matches. Unreadable directories only set the error codes and add nothing.
    for (const auto& process : fs::directory_iterator("/proc", ec)) {
        const std::string pidText = process.path().filename().string();
        if (pidText.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code fdEc;
        for (const auto& fd : fs::directory_iterator(process.path() / "fd", fdEc)) {
            struct stat target {};
            if (::stat(fd.path().c_str(), &target) == 0 && S_ISCHR(target.st_mode) && target.st_rdev == port.st_rdev) {
                holders += (holders.empty() ? "" : ", ") + processText(std::strtol(pidText.c_str(), nullptr, 10));
                // One match per process is enough, so a process holding several descriptors is
                // listed once.
                break;
            }
        }
    }
    return holders;
}

} // namespace

FtStatus TtyDriver::inUse(const std::string& path)
{
    const std::string who = portHolders(path);
    // The text names the holders when portHolders found any, otherwise it says only that another
    // program has the port.
    m_lastError = path + ": port je obsazen" + (who.empty() ? " jiným programem" : ", používá ho " + who);
    return ftDeviceNotOpened;
}

FtStatus TtyDriver::failed(const std::string& path, int e, FtStatus fallback)
{
    // The errno value is passed in because later calls can overwrite errno before it is read here.
    m_lastError = path + ": " + std::strerror(e);
    return statusFromErrno(e, fallback);
}

FtStatus TtyDriver::openPort(Open& open)
{
    // O_NONBLOCK keeps open from waiting on modem lines and makes an empty read return EAGAIN;
    // O_NOCTTY keeps the port from becoming the controlling terminal.
    const int fd = ::open(open.port.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (errno == EBUSY) // the exclusive flag of another program
            return inUse(open.port.path);
        return failed(open.port.path, errno, ftDeviceNotOpened);
    }
    // Exclusive use: a second program opening the port would steal our bytes. The lock is
    // the one serial tools take (the superuser passes the exclusive flag, not the lock);
    // it goes with the descriptor.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved before close(), which may change errno.
        const int e = errno;
        ::close(fd);
        // EWOULDBLOCK means another descriptor already holds the flock.
        if (e == EWOULDBLOCK)
            return inUse(open.port.path);
        return failed(open.port.path, e, ftDeviceNotOpened);
    }
    if (::ioctl(fd, TIOCEXCL) != 0) {
        const int e = errno;
        ::close(fd);
        return failed(open.port.path, e, ftDeviceNotOpened);
    }
    termios t{};
    if (::tcgetattr(fd, &t) != 0) {
        const int e = errno;
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        return failed(open.port.path, e, ftDeviceNotOpened);
    }
    ::cfmakeraw(&t);
    // CLOCAL ignores the modem control lines and CREAD enables the receiver, which cfmakeraw does
    // not set.
    t.c_cflag |= CLOCAL | CREAD;
    // With O_NONBLOCK and VMIN 1 an empty queue reads as EAGAIN, so that a read of 0
    // bytes only means end of file (hung up). poll() does the waiting.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &t);
    open.fd = fd;
    return ftOk;
}

FtStatus TtyDriver::closePort(Open& open)
{
    // The exclusive flag outlives our descriptor when someone else keeps the terminal
    // open (lumo-sim does): give it back.
    ::ioctl(open.fd, TIOCNXCL);
    const int r = ::close(open.fd);
    // errno is read right after close and only used when r is non-zero.
    const int e = errno;
    open.fd = -1;
    return r == 0 ? ftOk : failed(open.port.path, e, ftIoError);
}

FtStatus TtyDriver::read(FtHandle handle, std::uint8_t* buffer, std::uint32_t count, std::uint32_t& bytesRead)
{
    m_lastError.clear();
    bytesRead = 0;
    Open* o = find(handle);
    if (!o)
        return ftInvalidHandle;
    using Steady = std::chrono::steady_clock;
    // The deadline is fixed once, so the time-out bounds the whole call rather than each chunk;
    // with readTimeoutMs 0 it reads what is queued once and returns.
    const auto deadline = Steady::now() + std::chrono::milliseconds(o->readTimeoutMs);
    while (bytesRead < count) {
        // Returns ftOk with fewer bytes when the deadline passes, e.g. 3 of 10 bytes, so callers
        // must check bytesRead.
        const ssize_t n = ::read(o->fd, buffer + bytesRead, count - bytesRead);
        if (n > 0) {
            bytesRead += static_cast<std::uint32_t>(n);
            continue;
        }
        // A read of 0 without a hang-up falls through to the wait.
        if (n == 0 && hungUp(o->fd))
            return hangUp(o->port.path); // end of file on a terminal
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return failed(o->port.path, errno, ftIoError);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now()).count();
        if (left <= 0)
            break;
        pollfd p{o->fd, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno != EINTR)
            return failed(o->port.path, errno, ftIoError);
        // A hang-up is only reported when nothing is readable, so bytes still queued are read
        // first.
        if (r > 0 && !(p.revents & POLLIN) && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
            return hangUp(o->port.path);
    }
    return ftOk;
}

FtStatus TtyDriver::write(FtHandle handle, const std::uint8_t* buffer, std::uint32_t count,
                          std::uint32_t& bytesWritten)
{
    m_lastError.clear();
    bytesWritten = 0;
    Open* o = find(handle);
    if (!o)
        return ftInvalidHandle;
    using Steady = std::chrono::steady_clock;
    // Unused when writeTimeoutMs is 0, since the wait below is then unbounded.
    const auto deadline = Steady::now() + std::chrono::milliseconds(o->writeTimeoutMs);
    while (bytesWritten < count) {
        const ssize_t n = ::write(o->fd, buffer + bytesWritten, count - bytesWritten);
        if (n > 0) {
            bytesWritten += static_cast<std::uint32_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return failed(o->port.path, errno, ftIoError);
        // Write time-out 0: wait as long as it takes (the device drains at line rate).
        int wait = -1;
        if (o->writeTimeoutMs > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now()).count();
            if (left <= 0)
                break;
            wait = static_cast<int>(left);
        }
        pollfd p{o->fd, POLLOUT, 0};
        const int r = ::poll(&p, 1, wait);
        if (r < 0 && errno != EINTR)
            return failed(o->port.path, errno, ftIoError);
        // Unlike read, any error bit ends the write at once, even after part of the data went out.
        if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
            return hangUp(o->port.path);
    }
    return ftOk;
}

FtStatus TtyDriver::setBaudRate(FtHandle handle, std::uint32_t baud)
{
    m_lastError.clear();
    Open* o = find(handle);
    if (!o)
        return ftInvalidHandle;
    bool ok = false;
    const speed_t speed = speedFor(baud, ok);
    if (!ok)
        return ftInvalidBaudRate;
    termios t{};
    if (::tcgetattr(o->fd, &t) != 0)
        return failed(o->port.path, errno, ftIoError);
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    return ::tcsetattr(o->fd, TCSANOW, &t) == 0 ? ftOk : failed(o->port.path, errno, ftIoError);
}

FtStatus TtyDriver::setDataCharacteristics(FtHandle handle, std::uint8_t wordLength, std::uint8_t stopBits,
                                           std::uint8_t parity)
{
    m_lastError.clear();
    Open* o = find(handle);
    if (!o)
        return ftInvalidHandle;
    tcflag_t size = 0;
    switch (wordLength) {
    case 5: size = CS5; break;
    case 6: size = CS6; break;
    case 7: size = CS7; break;
    case 8: size = CS8; break;
    default: return ftInvalidParameter;
    }
    // Any stop-bit value other than these two is refused before the port is touched.
    if (stopBits != kStopBits1 && stopBits != kStopBits2)
        return ftInvalidParameter;
    tcflag_t parityFlags = 0;
    switch (parity) {
    case kParityNone: break;
    case kParityOdd: parityFlags = PARENB | PARODD; break;
    case kParityEven: parityFlags = PARENB; break;
    // CMSPAR makes the parity bit constant: 1 with PARODD (mark), 0 without it (space).
    case kParityMark: parityFlags = PARENB | PARODD | CMSPAR; break;
    case kParitySpace: parityFlags = PARENB | CMSPAR; break;
    default: return ftInvalidParameter;
    }
    termios t{};
    if (::tcgetattr(o->fd, &t) != 0)
        return failed(o->port.path, errno, ftIoError);
    // All fields are cleared first so an earlier setting, e.g. odd parity, does not survive a
    // switch to none.
    t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
    t.c_cflag |= size | parityFlags | (stopBits == kStopBits2 ? CSTOPB : 0);
    return ::tcsetattr(o->fd, TCSANOW, &t) == 0 ? ftOk : failed(o->port.path, errno, ftIoError);
}

FtStatus TtyDriver::setFlowControl(FtHandle handle, std::uint16_t flow, std::uint8_t xon, std::uint8_t xoff)
{
    m_lastError.clear();
    Open* o = find(handle);
    if (!o)
        return ftInvalidHandle;
    if (flow != kFlowNone && flow != kFlowRtsCts && flow != kFlowXonXoff)
        return ftInvalidParameter; // DTR/DSR handshake has no termios equivalent
    termios t{};
    if (::tcgetattr(o->fd, &t) != 0)
        return failed(o->port.path, errno, ftIoError);
    // Both kinds of flow control are cleared before one is set, so a new mode replaces the old
    // one.
    t.c_cflag &= ~CRTSCTS;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (flow == kFlowRtsCts)
        t.c_cflag |= CRTSCTS;
    if (flow == kFlowXonXoff)
        t.c_iflag |= IXON | IXOFF;
    // The start and stop characters are stored in every mode but only take effect with IXON/IXOFF.
    t.c_cc[VSTART] = xon;
    t.c_cc[VSTOP] = xoff;
    return ::tcsetattr(o->fd, TCSANOW, &t) == 0 ? ftOk : failed(o->port.path, errno, ftIoError);
}

FtStatus TtyDriver::purge(FtHandle handle, std::uint32_t mask)
{
    m_lastError.clear();
    Open* o = find(handle);
    if (!o)
        return ftInvalidHandle;
    // Mask bits other than Rx and Tx are ignored; a mask with neither does nothing.
    const bool rx = mask & kPurgeRx, tx = mask & kPurgeTx;
    if (!rx && !tx)
        return ftOk;
    const int which = rx && tx ? TCIOFLUSH : rx ? TCIFLUSH : TCOFLUSH;
    return ::tcflush(o->fd, which) == 0 ? ftOk : failed(o->port.path, errno, ftIoError);
}

FtStatus TtyDriver::setTimeouts(FtHandle handle, std::uint32_t readMs, std::uint32_t writeMs)
{
    m_lastError.clear();
    Open* o = find(handle);
    if (!o)
        return ftInvalidHandle;
    // poll() takes an int of milliseconds.
    o->readTimeoutMs = std::min<std::uint32_t>(readMs, 0x7FFFFFFF);
    // 0xFFFFFFFF becomes 2147483647 ms, so the cast to int before poll() in read and write stays
    // positive.
    o->writeTimeoutMs = std::min<std::uint32_t>(writeMs, 0x7FFFFFFF);
    return ftOk;
}

FtStatus TtyDriver::getStatus(FtHandle handle, std::uint32_t& rxQueue, std::uint32_t& txQueue,
                              std::uint32_t& eventStatus)
{
    m_lastError.clear();
    Open* o = find(handle);
    if (!o)
        return ftInvalidHandle;
    // Checked first so a device that is gone reports a hang-up rather than an ioctl failure.
    if (hungUp(o->fd))
        return hangUp(o->port.path);
    int rx = 0, tx = 0;
    if (::ioctl(o->fd, FIONREAD, &rx) != 0 || ::ioctl(o->fd, TIOCOUTQ, &tx) != 0)
        return failed(o->port.path, errno, ftIoError);
    // Negative queue counts are clamped to 0; eventStatus is always 0 here.
    rxQueue = static_cast<std::uint32_t>(std::max(rx, 0));
    txQueue = static_cast<std::uint32_t>(std::max(tx, 0));
    eventStatus = 0;
    return ftOk;
}

FtStatus TtyDriver::setLatencyTimer(FtHandle handle, std::uint8_t ms)
{
    m_lastError.clear();
    Open* o = find(handle);
    if (!o)
        return ftInvalidHandle;
    // The chip's latency timer as the kernel driver exposes it.
    std::error_code ec;
    const fs::path latencyFile = fs::path(o->port.sysfsDevice) / "latency_timer";
    // Opening with in|out does not create or truncate the file, so a port without the attribute
    // fails here and falls through to the flag.
    if (!o->port.sysfsDevice.empty() && fs::is_regular_file(latencyFile, ec)) {
        std::ofstream out(latencyFile, std::ios::in | std::ios::out);
        if (out && (out << static_cast<unsigned>(ms) << '\n') && out.flush()) {
            m_lastLatencyMethod = "sysfs";
            return ftOk;
        }
    }
    serial_struct ss{};
    // The flag takes no value, so ms is used only by the sysfs path.
    if (::ioctl(o->fd, TIOCGSERIAL, &ss) == 0) {
        ss.flags |= ASYNC_LOW_LATENCY;
        if (::ioctl(o->fd, TIOCSSERIAL, &ss) == 0) {
            m_lastLatencyMethod = "low-latency flag";
            return ftOk;
        }
    }
    // Neither (a pseudo-terminal, or no permission): the port works, only slower.
    m_lastLatencyMethod = "none";
    // Always ftOk: a port without latency control still transfers data.
    return ftOk;
}

bool PortPathMissing(const std::string& path)
{
    std::error_code ec;
    // With the error_code overload a path that cannot be checked counts as missing.
    return !fs::exists(path, ec);
}

} // namespace lumo::link
