#include "link/TtyDriver.h"

#include "base/Utf8Path.h"

#include <windows.h>

#include <algorithm>
#include <filesystem>

namespace lumo::link {

namespace {

HANDLE portHandle(const void* file) { return const_cast<HANDLE>(file); }

// Why a port could not be opened.
FtStatus openStatus(DWORD e)
{
    switch (e) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return ftDeviceNotFound;
    default: // in use (access denied), refused
        return ftDeviceNotOpened;
    }
}

// COM10 and above are reachable only through the device namespace; "\\.\COM3" works
// for every number, so short names get the prefix.
std::string devicePath(const std::string& path)
{
    if (path.rfind("\\\\", 0) == 0)
        return path;
    return "\\\\.\\" + path;
}

// Reads the port's settings, lets change() edit them and writes them back; refused when
// the port's driver will not take them. A port that fails otherwise is gone: I/O error.
template <typename Change>
FtStatus changeState(HANDLE h, FtStatus refused, Change change)
{
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(h, &dcb))
        return ftIoError;
    change(dcb);
    if (!::SetCommState(h, &dcb))
        return ::GetLastError() == ERROR_INVALID_PARAMETER ? refused : ftIoError;
    return ftOk;
}

// The driver's time-outs: a read returns when count bytes have arrived or readMs have
// passed (0: at once with what is there); a write time-out of 0 waits as long as it takes.
bool applyTimeouts(HANDLE h, std::uint32_t readMs, std::uint32_t writeMs)
{
    COMMTIMEOUTS t{};
    if (readMs == 0) {
        t.ReadIntervalTimeout = MAXDWORD;
    } else {
        // MAXDWORD as a total constant would mean "return at once" to some drivers.
        t.ReadTotalTimeoutConstant = std::min<DWORD>(readMs, MAXDWORD - 1);
    }
    t.WriteTotalTimeoutConstant = writeMs;
    return ::SetCommTimeouts(h, &t) != 0;
}

} // namespace

FtStatus TtyDriver::openPort(Open& open)
{
    HANDLE h = ::CreateFileA(devicePath(open.port.path).c_str(), GENERIC_READ | GENERIC_WRITE,
                             0 /* exclusive: a second program would steal our bytes */, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return openStatus(::GetLastError());
    // Raw 8N1 without handshake or character translation until the profile says more.
    const FtStatus s = changeState(h, ftDeviceNotOpened, [](DCB& dcb) {
        dcb.fBinary = TRUE;
        dcb.fParity = FALSE;
        dcb.fOutxCtsFlow = FALSE;
        dcb.fOutxDsrFlow = FALSE;
        dcb.fDtrControl = DTR_CONTROL_ENABLE;
        dcb.fDsrSensitivity = FALSE;
        dcb.fOutX = FALSE;
        dcb.fInX = FALSE;
        dcb.fErrorChar = FALSE;
        dcb.fNull = FALSE;
        dcb.fRtsControl = RTS_CONTROL_ENABLE;
        dcb.fAbortOnError = FALSE;
        dcb.ByteSize = 8;
        dcb.Parity = NOPARITY;
        dcb.StopBits = ONESTOPBIT;
    });
    if (s != ftOk || !applyTimeouts(h, 0, 0)) {
        ::CloseHandle(h);
        return s != ftOk ? s : ftDeviceNotOpened;
    }
    open.file = h;
    return ftOk;
}

FtStatus TtyDriver::closePort(Open& open)
{
    const BOOL ok = ::CloseHandle(portHandle(open.file));
    open.file = nullptr;
    return ok ? ftOk : ftIoError;
}

FtStatus TtyDriver::read(FtHandle handle, std::uint8_t* buffer, std::uint32_t count, std::uint32_t& bytesRead)
{
    bytesRead = 0;
    Open* o = find(handle);
    if (!o)
        return ftInvalidHandle;
    DWORD got = 0;
    if (!::ReadFile(portHandle(o->file), buffer, count, &got, nullptr))
        return ftIoError;
    bytesRead = got;
    return ftOk;
}

FtStatus TtyDriver::write(FtHandle handle, const std::uint8_t* buffer, std::uint32_t count,
                          std::uint32_t& bytesWritten)
{
    bytesWritten = 0;
    Open* o = find(handle);
    if (!o)
        return ftInvalidHandle;
    DWORD written = 0;
    if (!::WriteFile(portHandle(o->file), buffer, count, &written, nullptr))
        return ftIoError;
    bytesWritten = written;
    return ftOk;
}

FtStatus TtyDriver::setBaudRate(FtHandle handle, std::uint32_t baud)
{
    Open* o = find(handle);
    if (!o)
        return ftInvalidHandle;
    if (baud == 0)
        return ftInvalidBaudRate;
    return changeState(portHandle(o->file), ftInvalidBaudRate, [baud](DCB& dcb) { dcb.BaudRate = baud; });
}

FtStatus TtyDriver::setDataCharacteristics(FtHandle handle, std::uint8_t wordLength, std::uint8_t stopBits,
                                           std::uint8_t parity)
{
    Open* o = find(handle);
    if (!o)
        return ftInvalidHandle;
    if (wordLength < 5 || wordLength > 8 || (stopBits != kStopBits1 && stopBits != kStopBits2) ||
        parity > kParitySpace)
        return ftInvalidParameter;
    // The driver's parity values 0..4 are Windows' NOPARITY..SPACEPARITY.
    return changeState(portHandle(o->file), ftInvalidParameter, [&](DCB& dcb) {
        dcb.ByteSize = wordLength;
        dcb.StopBits = stopBits == kStopBits2 ? TWOSTOPBITS : ONESTOPBIT;
        dcb.Parity = parity;
        dcb.fParity = parity != kParityNone;
    });
}

FtStatus TtyDriver::setFlowControl(FtHandle handle, std::uint16_t flow, std::uint8_t xon, std::uint8_t xoff)
{
    Open* o = find(handle);
    if (!o)
        return ftInvalidHandle;
    if (flow != kFlowNone && flow != kFlowRtsCts && flow != kFlowDtrDsr && flow != kFlowXonXoff)
        return ftInvalidParameter;
    return changeState(portHandle(o->file), ftInvalidParameter, [&](DCB& dcb) {
        dcb.fOutxCtsFlow = flow == kFlowRtsCts;
        dcb.fRtsControl = flow == kFlowRtsCts ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
        dcb.fOutxDsrFlow = flow == kFlowDtrDsr;
        dcb.fDtrControl = flow == kFlowDtrDsr ? DTR_CONTROL_HANDSHAKE : DTR_CONTROL_ENABLE;
        dcb.fOutX = flow == kFlowXonXoff;
        dcb.fInX = flow == kFlowXonXoff;
        dcb.XonChar = static_cast<char>(xon);
        dcb.XoffChar = static_cast<char>(xoff);
    });
}

FtStatus TtyDriver::purge(FtHandle handle, std::uint32_t mask)
{
    Open* o = find(handle);
    if (!o)
        return ftInvalidHandle;
    DWORD flags = 0;
    if (mask & kPurgeRx)
        flags |= PURGE_RXCLEAR | PURGE_RXABORT;
    if (mask & kPurgeTx)
        flags |= PURGE_TXCLEAR | PURGE_TXABORT;
    if (flags == 0)
        return ftOk;
    return ::PurgeComm(portHandle(o->file), flags) ? ftOk : ftIoError;
}

FtStatus TtyDriver::setTimeouts(FtHandle handle, std::uint32_t readMs, std::uint32_t writeMs)
{
    Open* o = find(handle);
    if (!o)
        return ftInvalidHandle;
    if (!applyTimeouts(portHandle(o->file), readMs, writeMs))
        return ftIoError;
    o->readTimeoutMs = readMs;
    o->writeTimeoutMs = writeMs;
    return ftOk;
}

FtStatus TtyDriver::getStatus(FtHandle handle, std::uint32_t& rxQueue, std::uint32_t& txQueue,
                              std::uint32_t& eventStatus)
{
    Open* o = find(handle);
    if (!o)
        return ftInvalidHandle;
    DWORD errors = 0;
    COMSTAT stat{};
    if (!::ClearCommError(portHandle(o->file), &errors, &stat))
        return ftIoError;
    rxQueue = stat.cbInQue;
    txQueue = stat.cbOutQue;
    eventStatus = 0;
    return ftOk;
}

FtStatus TtyDriver::setLatencyTimer(FtHandle handle, std::uint8_t)
{
    // The chip's latency timer of a COM port is a setting of the vendor's port driver
    // (the port's advanced properties); the serial API does not reach it.
    if (!find(handle))
        return ftInvalidHandle;
    m_lastLatencyMethod = "none";
    return ftOk;
}

bool PortPathMissing(const std::string& path)
{
    if (path.rfind("\\\\", 0) == 0 || path.find_first_of("/\\") == std::string::npos)
        return false; // a device name
    std::error_code ec;
    return !std::filesystem::exists(base::pathFromUtf8(path), ec);
}

} // namespace lumo::link
