#pragma once
#include "base/Clock.h"
#include "base/Prompter.h"
#include "link/FtDriver.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumo::link {

constexpr std::size_t kTransferBufferSize = 65536;
constexpr std::size_t kMaxErrorTextBytes = 255;
constexpr std::size_t kMaxDescriptionChars = kDescriptionBufferSize - 1;

// Status text appended to the operation name for statuses 1..17; empty otherwise.
std::string_view DriverStatusText(FtStatus status);

enum class PortProfile {
    Configurator, // 57 600 Bd 8N1, no flow control, latency 2 ms, time-outs read 1 / write 0
    RfidReader,   // 9 600 Bd 8N1, no flow control, time-outs read 1 / write 0, latency untouched
};

// The single connection to the configurator: the open device, the driver error state and
// the two fixed transfer buffers. Every driver call goes through here and reports its
// status to ReportDriverError. The host packet protocol (HostProtocol.h) works on top.
//
// Operation names follow the program's established names; each returns the driver status
// (0 = success) unless said otherwise.
class ConfiguratorLink {
public:
    ConfiguratorLink(FtDriver& driver, base::Prompter& prompter, base::Clock& clock);
    ConfiguratorLink(const ConfiguratorLink&) = delete;
    ConfiguratorLink& operator=(const ConfiguratorLink&) = delete;

    // ---- Error state ---------------------------------------------------------------
    // When true, ReportDriverError shows every failed call in an error box at once.
    bool ReportDriverErrors = true;
    // Operation name + status text of the last failed call, at most 255 bytes.
    std::string LastErrorText;
    // Status of the last ReadDevice / WriteDevice (0 = success).
    FtStatus LastTransferStatus = 0;

    // ---- Values shared by the response readers (host protocol, receive loop, renderer)
    // Last hardware time delta (response 26); -1 = none.
    int HWDelta = -1;
    // Set when a response 7 (configurator buffer overflow) was consumed by PrectiPrikaz.
    bool BufferFullPending = false;

    // A response whose payload did not arrive in full within its wait: its code, the
    // payload bytes that came and those the code (or its count byte) announced. Set by
    // PrectiPrikaz when it reads such a response; code -1 until then and after
    // clearShortResponse.
    struct ShortResponse {
        int code = -1;
        int got = 0;
        int expected = 0;
    };
    ShortResponse LastShortResponse;
    void clearShortResponse() { LastShortResponse = {}; }

    // When true, the driver's own account of a failure (the device path and the
    // system's reason, where the driver knows them) follows the status text in
    // LastErrorText: "FT_Read - General IO error... (/dev/ttyUSB0: Input/output error)".
    // The window keeps the plain texts; the command line turns this on.
    bool AddSystemReason = false;

    // On a non-zero status from 1 to 17: LastErrorText = operation + status text; then,
    // while ReportDriverErrors, shows LastErrorText in an error box (OK). Statuses above
    // 17 leave the text as it was. Every non-zero status counts in driverErrorCount.
    void ReportDriverError(std::string_view operation, FtStatus status);
    // Failed driver calls since the link was made: loops that poll the driver compare it
    // with its value at their start and end at the first failure instead of repeating
    // it on every turn.
    std::uint64_t driverErrorCount() const { return m_driverErrors; }

    // ---- Listing ---------------------------------------------------------------------
    FtStatus GetFTDeviceCount();                       // sets deviceCount()
    FtStatus GetFTDeviceDescription(std::uint32_t index); // sets deviceDescription()
    FtStatus GetFTDeviceLocation(std::uint32_t index);    // sets deviceLocation()
    std::uint32_t deviceCount() const { return m_deviceCount; }
    // Bytes of the driver's description up to its first zero, at most 63.
    const std::string& deviceDescription() const { return m_deviceDescription; }
    std::uint32_t deviceLocation() const { return m_deviceLocation; }

    // ---- Device ------------------------------------------------------------------------
    // Sets the handle on success. Does not close a device already open.
    FtStatus Open_USB_Device_By_Device_Location(std::uint32_t location);
    // Closes the driver handle; the handle field itself stays (see markClosed / CloseLink).
    FtStatus CloseDevice();
    FtHandle handle() const { return m_handle; }
    // Forgets the handle (zero): the link counts as closed.
    void markClosed() { m_handle = 0; }

    // Reads up to count bytes (at most 65 536) into the read buffer; returns the number
    // read and sets LastTransferStatus.
    std::uint32_t ReadDevice(std::uint32_t count);
    // Writes count bytes (at most 65 536) from the write buffer; returns the number
    // written and sets LastTransferStatus.
    std::uint32_t WriteDevice(std::uint32_t count);

    FtStatus SetDeviceBaudRate();            // the baud rate field
    FtStatus SetDeviceDataCharacteristics(); // word length, stop bits, parity fields
    FtStatus SetDeviceFlowControl();         // flow control, XON, XOFF fields
    FtStatus PurgeDeviceReceive();
    FtStatus PurgeDeviceTransmit();
    FtStatus SetDeviceTimeouts(std::uint32_t readMs, std::uint32_t writeMs);
    // Refreshes the three queue fields. On failure they become 0, so that loops waiting
    // on a queue end instead of spinning on stale counts.
    FtStatus GetDeviceStatus();
    FtStatus SetDeviceLatency(std::uint8_t ms);

    std::uint32_t rxQueueCount() const { return m_rxQueue; }
    std::uint32_t txQueueCount() const { return m_txQueue; }
    std::uint32_t eventStatus() const { return m_eventStatus; }

    // ---- Composite operations ------------------------------------------------------
    std::uint32_t BytesWaiting(); // GetDeviceStatus, then the receive queue count
    std::uint32_t BytesToSend();  // GetDeviceStatus, then the transmit queue count
    // Copies n bytes into the write buffer and writes them; returns the count written.
    // n below 0 counts as 0 and n above 65 536 as 65 536: no such count reaches the driver.
    int WriteBytes(const std::uint8_t* source, int n);
    // Reads up to n bytes and copies what was read to destination; returns that count.
    // n is limited as for WriteBytes.
    int ReadBytes(std::uint8_t* destination, int n);
    // ReadBytes under a read time-out of timeoutMs for this call alone: the driver returns
    // as soon as n bytes are there or the time is up, then the time-outs set before are
    // set again. The way to wait for an answer without polling.
    int ReadBytesWithin(std::uint8_t* destination, int n, std::uint32_t timeoutMs);

    // Sets the port fields of the profile, then SetDeviceBaudRate,
    // SetDeviceDataCharacteristics, SetDeviceFlowControl, then the rest of the profile in
    // its order. Returns the first non-zero status (every step runs regardless).
    FtStatus applyPortProfile(PortProfile profile);

    // ---- Port fields (what the Set* operations pass) ---------------------------------
    std::uint32_t baudRate = 0;
    std::uint8_t wordLength = 0;
    std::uint8_t stopBits = 0;
    std::uint8_t parity = 0;
    std::uint16_t flowControl = 0;
    std::uint8_t xonChar = 0x11;
    std::uint8_t xoffChar = 0x13;

    FtDriver& driver() { return m_driver; }
    base::Prompter& prompter() { return m_prompter; }
    base::Clock& clock() { return m_clock; }

private:
    FtDriver& m_driver;
    base::Prompter& m_prompter;
    base::Clock& m_clock;

    FtHandle m_handle = 0;
    std::uint64_t m_driverErrors = 0;
    std::uint32_t m_rxQueue = 0;
    std::uint32_t m_txQueue = 0;
    std::uint32_t m_eventStatus = 0;
    // The time-outs last set with success, ms; ReadBytesWithin sets them back.
    std::uint32_t m_readTimeoutMs = 0;
    std::uint32_t m_writeTimeoutMs = 0;
    std::uint32_t m_deviceCount = 0;
    std::array<char, kDescriptionBufferSize> m_descriptionBuffer{};
    std::string m_deviceDescription;
    std::uint32_t m_deviceLocation = 0;

    std::array<std::uint8_t, kTransferBufferSize> m_readBuffer{};
    std::array<std::uint8_t, kTransferBufferSize> m_writeBuffer{};
};

} // namespace lumo::link
