/*
 * Routes each driver call of the configurator link through this class. Each method calls the
 * driver with the stored handle or port fields, keeps the results in members only on success, and
 * passes the status to ReportDriverError. ReportDriverError counts failures, builds LastErrorText
 * and may show a box. Transfers go through the two fixed 65 536-byte buffers: ReadBytes and
 * WriteBytes clamp the count and copy between them and the caller. ReadBytesWithin swaps the read
 * time-out for one call, using the time-outs last set with success. applyPortProfile fills the
 * port fields first, because the setters read them.
 */
#include "link/ConfiguratorLink.h"

#include "base/Utf8Text.h"

#include <algorithm>
#include <cstring>

namespace lumo::link {

std::string_view DriverStatusText(FtStatus status)
{
    // Indexed by status. Entry 0 is empty because success never gets a text.
    static constexpr std::string_view texts[] = {
        "",
        " - Invalid handle...",
        " - Device not found...",
        " - Device not opened...",
        " - General IO error...",
        " - Insufficient resources...",
        " - Invalid parameter...",
        " - Invalid baud rate...",
        " Device not opened for erase...",
        " Device not opened for write...",
        " - Failed to write...",
        " - EEPROM read failed...",
        " - EEPROM write failed...",
        " - EEPROM erase failed...",
        " - EEPROM not present...",
        " - EEPROM not programmed...",
        " - Invalid arguments...",
        " - Other error ...",
    };
    // Status 0 and any status from 18 up give an empty view, which leaves LastErrorText unchanged.
    return status < std::size(texts) ? texts[status] : std::string_view{};
}

ConfiguratorLink::ConfiguratorLink(FtDriver& driver, base::Prompter& prompter, base::Clock& clock)
    : m_driver(driver), m_prompter(prompter), m_clock(clock)
{
}

void ConfiguratorLink::ReportDriverError(std::string_view operation, FtStatus status)
{
    if (status == ftOk)
        return;
    // The count grows even when no text is built and no box is shown.
    ++m_driverErrors;
    const std::string_view text = DriverStatusText(status);
    if (!text.empty()) {
        LastErrorText.assign(operation);
        LastErrorText.append(text);
        if (AddSystemReason) {
            if (const std::string reason = m_driver.lastErrorDetail(); !reason.empty())
                LastErrorText.append(" (").append(reason).append(")");
        }
        // The cut goes back through utf8CharStart so that the text fits in 255 bytes without
        // breaking a multi-byte character.
        if (LastErrorText.size() > kMaxErrorTextBytes)
            LastErrorText.resize(base::utf8CharStart(LastErrorText, kMaxErrorTextBytes));
    }
    // With no status text, the box shows LastErrorText as it was left by an earlier failure.
    if (ReportDriverErrors)
        m_prompter.message(base::PromptKind::Error, LastErrorText, base::PromptButtons::Ok);
}

FtStatus ConfiguratorLink::GetFTDeviceCount()
{
    std::uint32_t count = 0;
    const FtStatus s = m_driver.listDeviceCount(count);
    if (s == ftOk)
        m_deviceCount = count;
    ReportDriverError("GetFTDeviceCount", s);
    return s;
}

FtStatus ConfiguratorLink::GetFTDeviceDescription(std::uint32_t index)
{
    // Zero-filling first means a driver that writes nothing still leaves a terminated, empty text.
    m_descriptionBuffer.fill(0);
    const FtStatus s = m_driver.listDescription(index, m_descriptionBuffer.data());
    if (s == ftOk) {
        // The driver's text ends at its first zero; never read past the buffer.
        const char* begin = m_descriptionBuffer.data();
        const char* end = std::find(begin, begin + kMaxDescriptionChars, '\0');
        m_deviceDescription.assign(begin, end);
    }
    ReportDriverError("GetFTDeviceDescription", s);
    return s;
}

FtStatus ConfiguratorLink::GetFTDeviceLocation(std::uint32_t index)
{
    std::uint32_t location = 0;
    const FtStatus s = m_driver.listLocation(index, location);
    if (s == ftOk)
        m_deviceLocation = location;
    ReportDriverError("GetFTDeviceLocation", s);
    return s;
}

FtStatus ConfiguratorLink::Open_USB_Device_By_Device_Location(std::uint32_t location)
{
    FtHandle handle = 0;
    const FtStatus s = m_driver.openByLocation(location, handle);
    if (s == ftOk)
        m_handle = handle;
    ReportDriverError("Open_USB_Device_By_Device_Location", s);
    return s;
}

FtStatus ConfiguratorLink::CloseDevice()
{
    // The handle is passed as stored. It stays set after the close until markClosed.
    const FtStatus s = m_driver.close(m_handle);
    ReportDriverError("FT_Close", s);
    return s;
}

std::uint32_t ConfiguratorLink::ReadDevice(std::uint32_t count)
{
    // The clamp keeps the driver from writing past the 65 536-byte read buffer.
    count = std::min<std::uint32_t>(count, kTransferBufferSize);
    std::uint32_t got = 0;
    LastTransferStatus = m_driver.read(m_handle, m_readBuffer.data(), count, got);
    ReportDriverError("FT_Read", LastTransferStatus);
    // A driver that claims more than was asked for is not believed.
    return LastTransferStatus == ftOk ? std::min(got, count) : 0;
}

std::uint32_t ConfiguratorLink::WriteDevice(std::uint32_t count)
{
    count = std::min<std::uint32_t>(count, kTransferBufferSize);
    std::uint32_t written = 0;
    LastTransferStatus = m_driver.write(m_handle, m_writeBuffer.data(), count, written);
    ReportDriverError("FT_Write", LastTransferStatus);
    return LastTransferStatus == ftOk ? std::min(written, count) : 0;
}

FtStatus ConfiguratorLink::SetDeviceBaudRate()
{
    const FtStatus s = m_driver.setBaudRate(m_handle, baudRate);
    ReportDriverError("FT_SetBaudRate", s);
    return s;
}

FtStatus ConfiguratorLink::SetDeviceDataCharacteristics()
{
    const FtStatus s = m_driver.setDataCharacteristics(m_handle, wordLength, stopBits, parity);
    ReportDriverError("FT_SetDataCharacteristics", s);
    return s;
}

FtStatus ConfiguratorLink::SetDeviceFlowControl()
{
    const FtStatus s = m_driver.setFlowControl(m_handle, flowControl, xonChar, xoffChar);
    ReportDriverError("FT_SetFlowControl", s);
    return s;
}

FtStatus ConfiguratorLink::PurgeDeviceReceive()
{
    const FtStatus s = m_driver.purge(m_handle, kPurgeRx);
    ReportDriverError("FT_Purge RX", s);
    return s;
}

FtStatus ConfiguratorLink::PurgeDeviceTransmit()
{
    const FtStatus s = m_driver.purge(m_handle, kPurgeTx);
    ReportDriverError("FT_Purge TX", s);
    return s;
}

FtStatus ConfiguratorLink::SetDeviceTimeouts(std::uint32_t readMs, std::uint32_t writeMs)
{
    const FtStatus s = m_driver.setTimeouts(m_handle, readMs, writeMs);
    ReportDriverError("FT_SetTimeouts", s);
    if (s == ftOk) {
        m_readTimeoutMs = readMs;
        m_writeTimeoutMs = writeMs;
    }
    return s;
}

FtStatus ConfiguratorLink::GetDeviceStatus()
{
    std::uint32_t rx = 0, tx = 0, ev = 0;
    const FtStatus s = m_driver.getStatus(m_handle, rx, tx, ev);
    if (s == ftOk) {
        m_rxQueue = rx;
        m_txQueue = tx;
        m_eventStatus = ev;
    } else {
        // Zeroing on failure makes BytesWaiting and BytesToSend return 0 after a failed status
        // call.
        m_rxQueue = m_txQueue = m_eventStatus = 0;
    }
    ReportDriverError("FT_GetStatus", s);
    return s;
}

FtStatus ConfiguratorLink::SetDeviceLatency(std::uint8_t ms)
{
    const FtStatus s = m_driver.setLatencyTimer(m_handle, ms);
    ReportDriverError("FT_SetLatencyTimer ", s);
    return s;
}

std::uint32_t ConfiguratorLink::BytesWaiting()
{
    GetDeviceStatus();
    return m_rxQueue;
}

std::uint32_t ConfiguratorLink::BytesToSend()
{
    GetDeviceStatus();
    return m_txQueue;
}

namespace {
// Examples: n = -5 gives 0, n = 100 gives 100, and n = 70 000 gives 65 536.
std::uint32_t limitCount(int n)
{
    if (n <= 0)
        return 0;
    return std::min<std::uint32_t>(static_cast<std::uint32_t>(n), kTransferBufferSize);
}
} // namespace

int ConfiguratorLink::WriteBytes(const std::uint8_t* source, int n)
{
    const std::uint32_t count = limitCount(n);
    // With a count of 0 nothing is copied, so source is not touched. The driver is still called
    // with 0.
    if (count > 0)
        std::memcpy(m_writeBuffer.data(), source, count);
    return static_cast<int>(WriteDevice(count));
}

int ConfiguratorLink::ReadBytes(std::uint8_t* destination, int n)
{
    const std::uint32_t got = ReadDevice(limitCount(n));
    if (got > 0)
        std::memcpy(destination, m_readBuffer.data(), got);
    return static_cast<int>(got);
}

int ConfiguratorLink::ReadBytesWithin(std::uint8_t* destination, int n, std::uint32_t timeoutMs)
{
    const std::uint32_t readMs = m_readTimeoutMs;
    const std::uint32_t writeMs = m_writeTimeoutMs;
    // When the wanted time-out is already in force, no time-out calls are made.
    if (timeoutMs == readMs)
        return ReadBytes(destination, n);
    // If the change fails, nothing is read and the stored time-outs stay as before.
    if (SetDeviceTimeouts(timeoutMs, writeMs) != ftOk)
        return 0;
    const int got = ReadBytes(destination, n);
    // The result of restoring is ignored. If the restore fails, the stored read time-out stays at
    // timeoutMs, because only a successful set updates it.
    SetDeviceTimeouts(readMs, writeMs);
    return got;
}

FtStatus ConfiguratorLink::applyPortProfile(PortProfile profile)
{
    baudRate = profile == PortProfile::Configurator ? 57600 : 9600;
    wordLength = kBits8;
    stopBits = kStopBits1;
    parity = kParityNone;
    flowControl = kFlowNone;
    xonChar = 0x11;
    xoffChar = 0x13;

    // Holds the first failure. Later steps still run and cannot overwrite it.
    FtStatus first = ftOk;
    auto keep = [&first](FtStatus s) {
        if (first == ftOk)
            first = s;
    };
    keep(SetDeviceBaudRate());
    keep(SetDeviceDataCharacteristics());
    keep(SetDeviceFlowControl());
    if (profile == PortProfile::Configurator)
        keep(SetDeviceLatency(2));
    // Time-outs are set last. On success they become the stored read 1 / write 0 that
    // ReadBytesWithin restores.
    keep(SetDeviceTimeouts(1, 0));
    return first;
}

} // namespace lumo::link
