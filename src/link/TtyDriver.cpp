/*
 * Lists the ttyUSB serial ports bound to the ftdi_sio kernel driver through sysfs, adds ports
 * named by options, and serves them through FTDI-style list and open calls. Each listed port gets
 * a description, a serial and a location packed from the bus number, port path and interface
 * number. The count call refreshes the list, and the description, location and info calls index
 * into the list as last refreshed. Opening matches a location exactly and issues a new handle,
 * which is kept in a map until close or destruction.
 */
#include "link/TtyDriver.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

namespace lumo::link {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDefaultPortDescription = "Lumo configurator v2";
// Option ports get this base plus their position among the options, so the third option is base +
// 2.
constexpr std::uint32_t kOptionLocationBase = 0xFF000000;

std::string readLine(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    // Trailing CR, LF and spaces are trimmed; a file that cannot be read yields an empty string.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
        line.pop_back();
    return line;
}

// "ttyUSB12" -> 12; -1 for other names.
long ttyUsbNumber(const std::string& name)
{
    static constexpr std::string_view prefix = "ttyUSB";
    // A bare "ttyUSB" and any name with a non-digit after the prefix give -1.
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

// Bus in the top byte, then up to five port numbers of the devpath in nibbles from bit 20 down to
// bit 4, each capped at 15, and the interface in the low nibble. For example, bus 1, devpath "1.4"
// and interface 0 give 0x01140000.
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
    // The last directory passed before the one holding busnum and devpath is the interface; if the
    // port's parent is already the USB device, the interface stays empty and counts as 0.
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
    port.serial = readLine(usbDir / "serial");
    unsigned bus = 0, iface = 0;
    try {
        // busnum is decimal, while bInterfaceNumber is parsed as hexadecimal.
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
} // namespace

std::vector<TtyPort> EnumerateTtyPorts(const std::string& sysfsRoot, const std::string& devRoot)
{
    const fs::path classDir = fs::path(sysfsRoot) / "class" / "tty";
    std::vector<std::pair<long, std::string>> names;
    std::error_code ec;
    // A missing class directory or an iteration error just ends the listing, so the result may be
    // empty.
    for (fs::directory_iterator it(classDir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const long n = ttyUsbNumber(name);
        if (n >= 0)
            names.emplace_back(n, name);
    }
    // Sorting by the parsed number puts ttyUSB2 before ttyUSB10, which plain name order would not.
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
        port.namedByPath = true;
        if (eq != std::string::npos) {
            port.description = option.substr(eq + 1);
        } else {
            // Sysfs is listed at most once, and only when some option has no description of its
            // own.
            if (!usbListed && !sysfsRoot.empty()) {
                usb = EnumerateTtyPorts(sysfsRoot);
                usbListed = true;
            }
            const std::string name = fs::path(port.path).filename().string();
            auto it = std::find_if(usb.begin(), usb.end(),
                                   [&](const TtyPort& p) { return fs::path(p.path).filename() == name; });
            // A listed port counts as a match by file name alone; a match with an empty
            // description falls back to the default one.
            if (it != usb.end() && !it->description.empty()) {
                port.description = it->description;
                port.sysfsDevice = it->sysfsDevice;
                port.serial = it->serial;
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
    for (auto& [handle, open] : m_open)
        closePort(open);
}

FtStatus TtyDriver::hangUp(const std::string& path)
{
    m_lastError = path + ": the other end hung up";
    return ftIoError;
}

TtyDriver::Open* TtyDriver::find(FtHandle handle)
{
    auto it = m_open.find(handle);
    return it == m_open.end() ? nullptr : &it->second;
}

FtStatus TtyDriver::refreshPorts()
{
    // Sysfs ports come first, so the indices of the extra ports follow them.
    m_ports = m_sysfsRoot.empty() ? std::vector<TtyPort>{} : EnumerateTtyPorts(m_sysfsRoot, m_devRoot);
    m_ports.insert(m_ports.end(), m_extraPorts.begin(), m_extraPorts.end());
    return ftOk;
}

FtStatus TtyDriver::listDeviceCount(std::uint32_t& count)
{
    m_lastError.clear();
    refreshPorts();
    // Always refreshes the list, which is what the index-based calls rely on afterwards.
    count = static_cast<std::uint32_t>(m_ports.size());
    return ftOk;
}

FtStatus TtyDriver::listDescription(std::uint32_t index, char* buffer)
{
    m_lastError.clear();
    if (index >= m_ports.size())
        return ftDeviceNotFound;
    const std::string& d = m_ports[index].description;
    // At most kDescriptionBufferSize - 1 bytes are copied, followed by a terminator, so the buffer
    // must hold kDescriptionBufferSize bytes.
    const std::size_t n = std::min(d.size(), kDescriptionBufferSize - 1);
    std::memcpy(buffer, d.data(), n);
    buffer[n] = '\0';
    return ftOk;
}

PortInfo TtyDriver::listPortInfo(std::uint32_t index)
{
    // An index out of range gives an empty PortInfo instead of an error status.
    if (index >= m_ports.size())
        return {};
    const TtyPort& p = m_ports[index];
    return {p.path, p.serial, p.namedByPath};
}

FtStatus TtyDriver::listLocation(std::uint32_t index, std::uint32_t& location)
{
    m_lastError.clear();
    if (index >= m_ports.size())
        return ftDeviceNotFound;
    location = m_ports[index].location;
    return ftOk;
}

FtStatus TtyDriver::openByLocation(std::uint32_t location, FtHandle& handle)
{
    m_lastError.clear();
    // An open with no prior listing refreshes once so that the location can still be found.
    if (m_ports.empty())
        refreshPorts();
    auto it = std::find_if(m_ports.begin(), m_ports.end(), [&](const TtyPort& p) { return p.location == location; });
    if (it == m_ports.end())
        return ftDeviceNotFound;
    // A path already open under another handle of this driver is refused.
    for (const auto& [h, open] : m_open)
        if (open.port.path == it->path)
            return ftDeviceNotOpened; // ours already

    Open open;
    open.port = *it;
    if (const FtStatus s = openPort(open); s != ftOk)
        return s;
    handle = m_nextHandle++;
    m_open.emplace(handle, std::move(open));
    return ftOk;
}

FtStatus TtyDriver::close(FtHandle handle)
{
    m_lastError.clear();
    Open* o = find(handle);
    if (!o)
        return ftInvalidHandle;
    const FtStatus s = closePort(*o);
    // The entry is erased even when closing the port fails; that status is still returned.
    m_open.erase(handle);
    return s;
}

} // namespace lumo::link
