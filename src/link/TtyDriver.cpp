#include "link/TtyDriver.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace lumo::link {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDefaultPortDescription = "Lumo configurator v2";
constexpr std::uint32_t kOptionLocationBase = 0xFF000000;

std::string readLine(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
        line.pop_back();
    return line;
}

// "ttyUSB12" -> 12; -1 for other names.
long ttyUsbNumber(const std::string& name)
{
    static constexpr std::string_view prefix = "ttyUSB";
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return -1;
    long n = 0;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return -1;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

std::uint32_t makeLocation(unsigned bus, const std::string& devpath, unsigned interfaceNumber)
{
    std::uint32_t loc = (bus & 0xFFu) << 24;
    int shift = 20;
    std::size_t pos = 0;
    while (pos <= devpath.size() && shift >= 4) {
        const std::size_t dot = devpath.find('.', pos);
        const std::string part = devpath.substr(pos, dot == std::string::npos ? std::string::npos : dot - pos);
        unsigned port = 0;
        for (char c : part)
            if (c >= '0' && c <= '9')
                port = port * 10 + static_cast<unsigned>(c - '0');
        loc |= (std::min(port, 15u) & 0xFu) << shift;
        shift -= 4;
        if (dot == std::string::npos)
            break;
        pos = dot + 1;
    }
    return loc | (interfaceNumber & 0xFu);
}

std::optional<TtyPort> describeTty(const fs::path& classDir, const std::string& name, const std::string& devRoot)
{
    std::error_code ec;
    const fs::path portDir = fs::canonical(classDir / name / "device", ec);
    if (ec)
        return std::nullopt;
    // Only the FTDI chips' kernel driver: other USB-serial bridges are not configurators.
    const fs::path driver = fs::read_symlink(portDir / "driver", ec);
    if (ec || driver.filename() != "ftdi_sio")
        return std::nullopt;
    // Up from the serial port: the USB interface, then the USB device with its bus
    // number and port path.
    fs::path interfaceDir, usbDir;
    for (fs::path p = portDir.parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path()) {
        if (fs::exists(p / "busnum", ec) && fs::exists(p / "devpath", ec)) {
            usbDir = p;
            break;
        }
        interfaceDir = p;
    }
    if (usbDir.empty())
        return std::nullopt;
    TtyPort port;
    port.path = devRoot + "/" + name;
    port.description = readLine(usbDir / "product");
    unsigned bus = 0, iface = 0;
    try {
        bus = static_cast<unsigned>(std::stoul(readLine(usbDir / "busnum")));
        if (!interfaceDir.empty())
            iface = static_cast<unsigned>(std::stoul(readLine(interfaceDir / "bInterfaceNumber"), nullptr, 16));
    } catch (const std::exception&) {
        // Unreadable numbers: the location just has zeros there.
    }
    port.location = makeLocation(bus, readLine(usbDir / "devpath"), iface);
    port.sysfsDevice = portDir.string();
    return port;
}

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
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

} // namespace

std::vector<TtyPort> EnumerateTtyPorts(const std::string& sysfsRoot, const std::string& devRoot)
{
    const fs::path classDir = fs::path(sysfsRoot) / "class" / "tty";
    std::vector<std::pair<long, std::string>> names;
    std::error_code ec;
    for (fs::directory_iterator it(classDir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const long n = ttyUsbNumber(name);
        if (n >= 0)
            names.emplace_back(n, name);
    }
    std::sort(names.begin(), names.end());
    std::vector<TtyPort> ports;
    for (const auto& [n, name] : names)
        if (auto port = describeTty(classDir, name, devRoot))
            ports.push_back(std::move(*port));
    return ports;
}

std::vector<TtyPort> PortsFromOptions(const std::vector<std::string>& options, const std::string& sysfsRoot)
{
    std::vector<TtyPort> ports;
    std::vector<TtyPort> usb;
    bool usbListed = false;
    for (const std::string& option : options) {
        TtyPort port;
        const std::size_t eq = option.find('=');
        port.path = option.substr(0, eq);
        port.location = kOptionLocationBase + static_cast<std::uint32_t>(ports.size());
        if (eq != std::string::npos) {
            port.description = option.substr(eq + 1);
        } else {
            if (!usbListed && !sysfsRoot.empty()) {
                usb = EnumerateTtyPorts(sysfsRoot);
                usbListed = true;
            }
            const std::string name = fs::path(port.path).filename().string();
            auto it = std::find_if(usb.begin(), usb.end(),
                                   [&](const TtyPort& p) { return fs::path(p.path).filename() == name; });
            if (it != usb.end() && !it->description.empty()) {
                port.description = it->description;
                port.sysfsDevice = it->sysfsDevice;
            } else {
                port.description = kDefaultPortDescription;
            }
        }
        ports.push_back(std::move(port));
    }
    return ports;
}

TtyDriver::TtyDriver(std::string sysfsRoot, std::vector<TtyPort> extraPorts, std::string devRoot)
    : m_sysfsRoot(std::move(sysfsRoot)), m_devRoot(std::move(devRoot)), m_extraPorts(std::move(extraPorts))
{
}

TtyDriver::~TtyDriver()
{
    for (auto& [handle, open] : m_open) {
        ::ioctl(open.fd, TIOCNXCL);
        ::close(open.fd);
    }
}

TtyDriver::Open* TtyDriver::find(FtHandle handle)
{
    auto it = m_open.find(handle);
    return it == m_open.end() ? nullptr : &it->second;
}

FtStatus TtyDriver::refreshPorts()
{
    m_ports = m_sysfsRoot.empty() ? std::vector<TtyPort>{} : EnumerateTtyPorts(m_sysfsRoot, m_devRoot);
    m_ports.insert(m_ports.end(), m_extraPorts.begin(), m_extraPorts.end());
    return ftOk;
}

FtStatus TtyDriver::listDeviceCount(std::uint32_t& count)
{
    refreshPorts();
    count = static_cast<std::uint32_t>(m_ports.size());
    return ftOk;
}

FtStatus TtyDriver::listDescription(std::uint32_t index, char* buffer)
{
    if (index >= m_ports.size())
        return ftDeviceNotFound;
    const std::string& d = m_ports[index].description;
    const std::size_t n = std::min(d.size(), kDescriptionBufferSize - 1);
    std::memcpy(buffer, d.data(), n);
    buffer[n] = '\0';
    return ftOk;
}

FtStatus TtyDriver::listLocation(std::uint32_t index, std::uint32_t& location)
{
    if (index >= m_ports.size())
        return ftDeviceNotFound;
    location = m_ports[index].location;
    return ftOk;
}

FtStatus TtyDriver::openByLocation(std::uint32_t location, FtHandle& handle)
{
    if (m_ports.empty())
        refreshPorts();
    auto it = std::find_if(m_ports.begin(), m_ports.end(), [&](const TtyPort& p) { return p.location == location; });
    if (it == m_ports.end())
        return ftDeviceNotFound;
    for (const auto& [h, open] : m_open)
        if (open.port.path == it->path)
            return ftDeviceNotOpened; // ours already

    const int fd = ::open(it->path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return statusFromErrno(errno, ftDeviceNotOpened);
    // Exclusive use: a second program opening the port would steal our bytes.
    if (::ioctl(fd, TIOCEXCL) != 0) {
        const int e = errno;
        ::close(fd);
        return statusFromErrno(e, ftDeviceNotOpened);
    }
    termios t{};
    if (::tcgetattr(fd, &t) != 0) {
        const int e = errno;
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        return statusFromErrno(e, ftDeviceNotOpened);
    }
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    // With O_NONBLOCK and VMIN 1 an empty queue reads as EAGAIN, so that a read of 0
    // bytes only means end of file (hung up). poll() does the waiting.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &t);

    Open open;
    open.fd = fd;
    open.port = *it;
    handle = m_nextHandle++;
    m_open.emplace(handle, std::move(open));
    return ftOk;
}

FtStatus TtyDriver::close(FtHandle handle)
{
    Open* o = find(handle);
    if (!o)
        return ftInvalidHandle;
    // The exclusive flag outlives our descriptor when someone else keeps the terminal
    // open (lumo-sim does): give it back.
    ::ioctl(o->fd, TIOCNXCL);
    const int r = ::close(o->fd);
    const int e = errno;
    m_open.erase(handle);
    return r == 0 ? ftOk : statusFromErrno(e, ftIoError);
}

FtStatus TtyDriver::read(FtHandle handle, std::uint8_t* buffer, std::uint32_t count, std::uint32_t& bytesRead)
{
    bytesRead = 0;
    Open* o = find(handle);
    if (!o)
        return ftInvalidHandle;
    using Steady = std::chrono::steady_clock;
    const auto deadline = Steady::now() + std::chrono::milliseconds(o->readTimeoutMs);
    while (bytesRead < count) {
        const ssize_t n = ::read(o->fd, buffer + bytesRead, count - bytesRead);
        if (n > 0) {
            bytesRead += static_cast<std::uint32_t>(n);
            continue;
        }
        if (n == 0 && hungUp(o->fd))
            return ftIoError; // end of file on a terminal: hung up
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return statusFromErrno(errno, ftIoError);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now()).count();
        if (left <= 0)
            break;
        pollfd p{o->fd, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno != EINTR)
            return statusFromErrno(errno, ftIoError);
        if (r > 0 && !(p.revents & POLLIN) && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
            return ftIoError;
    }
    return ftOk;
}

FtStatus TtyDriver::write(FtHandle handle, const std::uint8_t* buffer, std::uint32_t count,
                          std::uint32_t& bytesWritten)
{
    bytesWritten = 0;
    Open* o = find(handle);
    if (!o)
        return ftInvalidHandle;
    using Steady = std::chrono::steady_clock;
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
            return statusFromErrno(errno, ftIoError);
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
            return statusFromErrno(errno, ftIoError);
        if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
            return ftIoError;
    }
    return ftOk;
}

FtStatus TtyDriver::setBaudRate(FtHandle handle, std::uint32_t baud)
{
    Open* o = find(handle);
    if (!o)
        return ftInvalidHandle;
    bool ok = false;
    const speed_t speed = speedFor(baud, ok);
    if (!ok)
        return ftInvalidBaudRate;
    termios t{};
    if (::tcgetattr(o->fd, &t) != 0)
        return statusFromErrno(errno, ftIoError);
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    return ::tcsetattr(o->fd, TCSANOW, &t) == 0 ? ftOk : statusFromErrno(errno, ftIoError);
}

FtStatus TtyDriver::setDataCharacteristics(FtHandle handle, std::uint8_t wordLength, std::uint8_t stopBits,
                                           std::uint8_t parity)
{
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
    if (stopBits != kStopBits1 && stopBits != kStopBits2)
        return ftInvalidParameter;
    tcflag_t parityFlags = 0;
    switch (parity) {
    case kParityNone: break;
    case kParityOdd: parityFlags = PARENB | PARODD; break;
    case kParityEven: parityFlags = PARENB; break;
    case kParityMark: parityFlags = PARENB | PARODD | CMSPAR; break;
    case kParitySpace: parityFlags = PARENB | CMSPAR; break;
    default: return ftInvalidParameter;
    }
    termios t{};
    if (::tcgetattr(o->fd, &t) != 0)
        return statusFromErrno(errno, ftIoError);
    t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
    t.c_cflag |= size | parityFlags | (stopBits == kStopBits2 ? CSTOPB : 0);
    return ::tcsetattr(o->fd, TCSANOW, &t) == 0 ? ftOk : statusFromErrno(errno, ftIoError);
}

FtStatus TtyDriver::setFlowControl(FtHandle handle, std::uint16_t flow, std::uint8_t xon, std::uint8_t xoff)
{
    Open* o = find(handle);
    if (!o)
        return ftInvalidHandle;
    if (flow != kFlowNone && flow != kFlowRtsCts && flow != kFlowXonXoff)
        return ftInvalidParameter; // DTR/DSR handshake has no termios equivalent
    termios t{};
    if (::tcgetattr(o->fd, &t) != 0)
        return statusFromErrno(errno, ftIoError);
    t.c_cflag &= ~CRTSCTS;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (flow == kFlowRtsCts)
        t.c_cflag |= CRTSCTS;
    if (flow == kFlowXonXoff)
        t.c_iflag |= IXON | IXOFF;
    t.c_cc[VSTART] = xon;
    t.c_cc[VSTOP] = xoff;
    return ::tcsetattr(o->fd, TCSANOW, &t) == 0 ? ftOk : statusFromErrno(errno, ftIoError);
}

FtStatus TtyDriver::purge(FtHandle handle, std::uint32_t mask)
{
    Open* o = find(handle);
    if (!o)
        return ftInvalidHandle;
    const bool rx = mask & kPurgeRx, tx = mask & kPurgeTx;
    if (!rx && !tx)
        return ftOk;
    const int which = rx && tx ? TCIOFLUSH : rx ? TCIFLUSH : TCOFLUSH;
    return ::tcflush(o->fd, which) == 0 ? ftOk : statusFromErrno(errno, ftIoError);
}

FtStatus TtyDriver::setTimeouts(FtHandle handle, std::uint32_t readMs, std::uint32_t writeMs)
{
    Open* o = find(handle);
    if (!o)
        return ftInvalidHandle;
    // poll() takes an int of milliseconds.
    o->readTimeoutMs = std::min<std::uint32_t>(readMs, 0x7FFFFFFF);
    o->writeTimeoutMs = std::min<std::uint32_t>(writeMs, 0x7FFFFFFF);
    return ftOk;
}

FtStatus TtyDriver::getStatus(FtHandle handle, std::uint32_t& rxQueue, std::uint32_t& txQueue,
                              std::uint32_t& eventStatus)
{
    Open* o = find(handle);
    if (!o)
        return ftInvalidHandle;
    if (hungUp(o->fd))
        return ftIoError;
    int rx = 0, tx = 0;
    if (::ioctl(o->fd, FIONREAD, &rx) != 0 || ::ioctl(o->fd, TIOCOUTQ, &tx) != 0)
        return statusFromErrno(errno, ftIoError);
    rxQueue = static_cast<std::uint32_t>(std::max(rx, 0));
    txQueue = static_cast<std::uint32_t>(std::max(tx, 0));
    eventStatus = 0;
    return ftOk;
}

FtStatus TtyDriver::setLatencyTimer(FtHandle handle, std::uint8_t ms)
{
    Open* o = find(handle);
    if (!o)
        return ftInvalidHandle;
    // The chip's latency timer as the kernel driver exposes it.
    std::error_code ec;
    const fs::path latencyFile = fs::path(o->port.sysfsDevice) / "latency_timer";
    if (!o->port.sysfsDevice.empty() && fs::is_regular_file(latencyFile, ec)) {
        std::ofstream out(latencyFile, std::ios::in | std::ios::out);
        if (out && (out << static_cast<unsigned>(ms) << '\n') && out.flush()) {
            m_lastLatencyMethod = "sysfs";
            return ftOk;
        }
    }
    serial_struct ss{};
    if (::ioctl(o->fd, TIOCGSERIAL, &ss) == 0) {
        ss.flags |= ASYNC_LOW_LATENCY;
        if (::ioctl(o->fd, TIOCSSERIAL, &ss) == 0) {
            m_lastLatencyMethod = "low-latency flag";
            return ftOk;
        }
    }
    // Neither (a pseudo-terminal, or no permission): the port works, only slower.
    m_lastLatencyMethod = "none";
    return ftOk;
}

} // namespace lumo::link
