#pragma once
#include "link/FtDriver.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lumo::link {

// One serial port the tty backend offers.
struct TtyPort {
    std::string path;        // device node, e.g. /dev/ttyUSB0
    std::string description; // what the driver lists for it
    std::uint32_t location = 0;
    std::string sysfsDevice; // sysfs directory of the tty's device (latency file), may be empty
    std::string serial{};    // the USB device's serial number, may be empty
    bool namedByPath = false; // given by --port: known by its path
};

// Ports of the kernel's ftdi_sio driver under sysfsRoot (/sys/class/tty/ttyUSB*), in
// number order. Description: the USB device's product string; serial: its serial
// number string. Location:
//   bits 31..24 bus number, 23..4 the port path (devpath "1.4.2" -> nibbles 1,4,2 from
//   the top), 3..0 the interface number;
// so a device keeps its location while it stays in the same socket.
std::vector<TtyPort> EnumerateTtyPorts(const std::string& sysfsRoot, const std::string& devRoot = "/dev");

// "--port PATH[=Description]": the path and the text after the first "=". Without a
// description the sysfs product string is used when the path is a USB tty, otherwise
// "Lumo configurator v2". Locations 0xFF000000 + position in the list.
std::vector<TtyPort> PortsFromOptions(const std::vector<std::string>& options,
                                      const std::string& sysfsRoot = "/sys");

// Whether a --port path names nothing that exists. A Windows device name ("COM3",
// "\\.\COM12") is never reported missing: such a port is only known by opening it.
bool PortPathMissing(const std::string& path);

// Serial ports by path. On Linux the real hardware path: kernel tty devices, raw 8N1,
// poll() for the read time-out, FIONREAD/TIOCOUTQ for the queues, tcflush for purge;
// errno maps to statuses: ENOENT/ENXIO -> 2, EACCES/EBUSY -> 3, EIO/ENODEV/hang-up -> 4.
// An open port is held with TIOCEXCL and an exclusive flock(); a port another program
// holds is "device not opened", its detail naming that program where the system says.
// On Windows the paths are COM ports ("COM3", "\\.\COM12"), opened exclusively through
// the Win32 serial API; not found -> 2, in use or refused -> 3, failed transfer -> 4.
// An unknown handle is 1 on both.
class TtyDriver final : public FtDriver {
public:
    // sysfsRoot empty: no enumeration, only the extra ports.
    explicit TtyDriver(std::string sysfsRoot = "/sys", std::vector<TtyPort> extraPorts = {},
                       std::string devRoot = "/dev");
    ~TtyDriver() override;

    FtStatus listDeviceCount(std::uint32_t& count) override;
    FtStatus listDescription(std::uint32_t index, char* buffer) override;
    FtStatus listLocation(std::uint32_t index, std::uint32_t& location) override;
    FtStatus openByLocation(std::uint32_t location, FtHandle& handle) override;
    FtStatus close(FtHandle handle) override;
    FtStatus read(FtHandle handle, std::uint8_t* buffer, std::uint32_t count, std::uint32_t& bytesRead) override;
    FtStatus write(FtHandle handle, const std::uint8_t* buffer, std::uint32_t count,
                   std::uint32_t& bytesWritten) override;
    FtStatus setBaudRate(FtHandle handle, std::uint32_t baud) override;
    FtStatus setDataCharacteristics(FtHandle handle, std::uint8_t wordLength, std::uint8_t stopBits,
                                    std::uint8_t parity) override;
    FtStatus setFlowControl(FtHandle handle, std::uint16_t flow, std::uint8_t xon, std::uint8_t xoff) override;
    FtStatus purge(FtHandle handle, std::uint32_t mask) override;
    FtStatus setTimeouts(FtHandle handle, std::uint32_t readMs, std::uint32_t writeMs) override;
    FtStatus getStatus(FtHandle handle, std::uint32_t& rxQueue, std::uint32_t& txQueue,
                       std::uint32_t& eventStatus) override;
    FtStatus setLatencyTimer(FtHandle handle, std::uint8_t ms) override;
    PortInfo listPortInfo(std::uint32_t index) override;
    // "PATH: strerror text" of the last call's failure.
    std::string lastErrorDetail() const override { return m_lastError; }

    // The ports of the last listDeviceCount.
    const std::vector<TtyPort>& ports() const { return m_ports; }
    // How the last setLatencyTimer took effect: "sysfs", "low-latency flag" or "none"
    // (a pseudo-terminal has neither).
    std::string lastLatencyMethod() const { return m_lastLatencyMethod; }

private:
    struct Open {
#ifdef _WIN32
        void* file = nullptr; // the port's HANDLE
#else
        int fd = -1;
#endif
        TtyPort port;
        std::uint32_t readTimeoutMs = 0;
        std::uint32_t writeTimeoutMs = 0;
    };
    Open* find(FtHandle handle);
    // The platform's half: open.port is set; opens and sets up the port in raw mode.
    FtStatus openPort(Open& open);
    FtStatus closePort(Open& open);
    FtStatus refreshPorts();
    // Notes "path: reason" for lastErrorDetail and maps errno to a status.
    FtStatus failed(const std::string& path, int e, FtStatus fallback);
    // Another program has the port: notes who, where the system says, and returns
    // "device not opened".
    FtStatus inUse(const std::string& path);
    FtStatus hangUp(const std::string& path);

    std::string m_sysfsRoot;
    std::string m_devRoot;
    std::vector<TtyPort> m_extraPorts;
    std::vector<TtyPort> m_ports;
    std::map<FtHandle, Open> m_open;
    FtHandle m_nextHandle = 1;
    std::string m_lastLatencyMethod = "none";
    std::string m_lastError;
};

} // namespace lumo::link
