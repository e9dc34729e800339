#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace lumo::link {

// Status number of a driver call, as the USB-serial driver library reports it.
using FtStatus = std::uint32_t;

enum FtStatusCode : FtStatus {
    ftOk = 0,
    ftInvalidHandle = 1,
    ftDeviceNotFound = 2,
    ftDeviceNotOpened = 3,
    ftIoError = 4,
    ftInsufficientResources = 5,
    ftInvalidParameter = 6,
    ftInvalidBaudRate = 7,
    ftDeviceNotOpenedForErase = 8,
    ftDeviceNotOpenedForWrite = 9,
    ftFailedToWriteDevice = 10,
    ftEepromReadFailed = 11,
    ftEepromWriteFailed = 12,
    ftEepromEraseFailed = 13,
    ftEepromNotPresent = 14,
    ftEepromNotProgrammed = 15,
    ftInvalidArgs = 16,
    ftOtherError = 17,
};

// Handle of an open device; 0 means none. Kept at pointer width, as the library's
// handle is a pointer.
using FtHandle = std::uintptr_t;

// Size of the description buffer the driver fills (zero-terminated text).
constexpr std::size_t kDescriptionBufferSize = 64;

// What a listing knows of a port beyond its description and location: where the user
// reaches it and what stays the same when the configurator is unplugged and plugged back
// (a USB socket, and with it the location and a ttyUSB number, may change).
struct PortInfo {
    std::string path;       // device node or COM name ("/dev/ttyUSB0"); empty when the driver lists no paths
    std::string serial;     // the USB serial number; empty when unknown
    bool namedByPath = false; // the user named this path (--port): the path is what stays the same

    bool operator==(const PortInfo&) const = default;
};

// Purge masks.
constexpr std::uint32_t kPurgeRx = 1;
constexpr std::uint32_t kPurgeTx = 2;

// Driver values of the data characteristics and flow control.
constexpr std::uint8_t kBits8 = 8;
constexpr std::uint8_t kBits7 = 7;
constexpr std::uint8_t kStopBits1 = 0;
constexpr std::uint8_t kStopBits2 = 2;
constexpr std::uint8_t kParityNone = 0;
constexpr std::uint8_t kParityOdd = 1;
constexpr std::uint8_t kParityEven = 2;
constexpr std::uint8_t kParityMark = 3;
constexpr std::uint8_t kParitySpace = 4;
constexpr std::uint16_t kFlowNone = 0x0000;
constexpr std::uint16_t kFlowRtsCts = 0x0100;
constexpr std::uint16_t kFlowDtrDsr = 0x0200;
constexpr std::uint16_t kFlowXonXoff = 0x0400;

// The device driver seam, shaped after the USB-serial driver library the program was
// designed for: every call returns a status number (FtStatusCode) and fills its output
// arguments only on success. Implementations: TtyDriver (Linux kernel tty devices),
// D2xxDriver (the vendor library loaded at run time), CompositeDriver (several of them
// as one list) and sim::SimulatedDriver.
//
// Indices run from 0 to count - 1 of the last listDeviceCount. A location identifies one
// device port for as long as it stays plugged in the same place.
class FtDriver {
public:
    virtual ~FtDriver() = default;

    virtual FtStatus listDeviceCount(std::uint32_t& count) = 0;
    // Fills all kDescriptionBufferSize bytes' worth at most, zero-terminated.
    virtual FtStatus listDescription(std::uint32_t index, char* buffer) = 0;
    virtual FtStatus listLocation(std::uint32_t index, std::uint32_t& location) = 0;
    virtual FtStatus openByLocation(std::uint32_t location, FtHandle& handle) = 0;
    virtual FtStatus close(FtHandle handle) = 0;

    // Waits until count bytes have arrived or the read time-out has passed; bytesRead
    // is what was stored in buffer.
    virtual FtStatus read(FtHandle handle, std::uint8_t* buffer, std::uint32_t count,
                          std::uint32_t& bytesRead) = 0;
    virtual FtStatus write(FtHandle handle, const std::uint8_t* buffer, std::uint32_t count,
                           std::uint32_t& bytesWritten) = 0;

    virtual FtStatus setBaudRate(FtHandle handle, std::uint32_t baud) = 0;
    virtual FtStatus setDataCharacteristics(FtHandle handle, std::uint8_t wordLength,
                                            std::uint8_t stopBits, std::uint8_t parity) = 0;
    virtual FtStatus setFlowControl(FtHandle handle, std::uint16_t flow, std::uint8_t xon,
                                    std::uint8_t xoff) = 0;
    virtual FtStatus purge(FtHandle handle, std::uint32_t mask) = 0;
    // Milliseconds; a read time-out of 0 returns at once with what is there.
    virtual FtStatus setTimeouts(FtHandle handle, std::uint32_t readMs, std::uint32_t writeMs) = 0;
    virtual FtStatus getStatus(FtHandle handle, std::uint32_t& rxQueue, std::uint32_t& txQueue,
                               std::uint32_t& eventStatus) = 0;
    virtual FtStatus setLatencyTimer(FtHandle handle, std::uint8_t ms) = 0;

    // The port of a listed device (after listDeviceCount); nothing known by default.
    // Outside the calls of the driver library: it reports no status and shows no box.
    virtual PortInfo listPortInfo(std::uint32_t index)
    {
        (void)index;
        return {};
    }

    // What the driver knows about why its last failed call failed, beyond the status:
    // "PATH: system reason" for a device node. Empty when it knows nothing more (or the
    // last call succeeded).
    virtual std::string lastErrorDetail() const { return {}; }
};

} // namespace lumo::link
