/*
 * Loads the USB driver library at run time and passes each FtDriver call on to it. load tries
 * library names in order, opening each with dlopen or LoadLibrary and resolving twelve entry
 * points into a Functions table. The first library that provides all of them is kept, and the
 * driver owns it until it is destroyed. Each wrapper converts the program's types into the
 * library's (handles to void*, 32-bit counts to Dword, the unsigned long status to FtStatus) and
 * copies outputs back, most only on success. Every call goes through m_fn, so it needs a driver
 * returned by load.
 */
#include "link/D2xxDriver.h"

#ifdef _WIN32
#include <windows.h>
#define LUMO_FTAPI WINAPI
#else
#include <dlfcn.h>
#define LUMO_FTAPI
#endif

#include <algorithm>
#include <cstdint>

namespace lumo::link {

namespace {
// The library's own integer types: DWORD is 32-bit everywhere; ULONG (the status and a
// few arguments) is the platform's unsigned long (32-bit on Windows, 64 on Linux).
using Dword = std::uint32_t;
using Ulong = unsigned long;
using Handle = void*;

// Flag bits for listDevices. The two list flags choose between asking only for the count and
// asking about one device by index, and are ORed with one of the open-by values to choose what
// comes back. The same open-by values tell openEx how to read its first argument.
constexpr Dword kListNumberOnly = 0x80000000;
constexpr Dword kListByIndex = 0x40000000;
constexpr Dword kOpenBySerialNumber = 1;
constexpr Dword kOpenByDescription = 2;
constexpr Dword kOpenByLocation = 4;

// Returns the loaded library, or null. On failure it fills error with one line; on success error
// is left untouched.
void* openLibrary(const std::string& name, std::string& error)
{
#ifdef _WIN32
    HMODULE h = ::LoadLibraryA(name.c_str());
    if (!h)
        error = name + ": cannot be loaded (error " + std::to_string(::GetLastError()) + ")";
    return reinterpret_cast<void*>(h);
#else
    // RTLD_NOW resolves every symbol at load, so a library with unresolvable dependencies fails
    // here and not at a later call. RTLD_LOCAL keeps its symbols from resolving other libraries.
    void* h = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* e = ::dlerror();
        // dlerror may return null, so the name alone is the fallback.
        error = e ? e : name + ": cannot be loaded";
    }
    return h;
#endif
}

// Null when the library lacks the name; load relies on that to detect missing functions.
void* symbol(void* library, const char* name)
{
#ifdef _WIN32
    return reinterpret_cast<void*>(::GetProcAddress(reinterpret_cast<HMODULE>(library), name));
#else
    return ::dlsym(library, name);
#endif
}

void closeLibrary(void* library)
{
#ifdef _WIN32
    ::FreeLibrary(reinterpret_cast<HMODULE>(library));
#else
    ::dlclose(library);
#endif
}

// FtHandle is the program's opaque handle; these casts carry it unchanged to and from the
// library's void* handle.
Handle toHandle(FtHandle h) { return reinterpret_cast<Handle>(h); }
// The library's status number passes through unchanged as an FtStatus.
FtStatus status(Ulong s) { return static_cast<FtStatus>(s); }
// Calls that take an index or location carry it in a pointer-typed argument. The 32-bit value
// widens through uintptr_t, so index 3 becomes the pointer value 3.
void* indexArg(std::uint32_t v) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(v)); }
} // namespace

// Defined only in this file. The header sees it as incomplete, which unique_ptr<Functions> allows
// because the destructor is defined here. LUMO_FTAPI gives every pointer the library's calling
// convention on Windows.
struct D2xxDriver::Functions {
    Ulong(LUMO_FTAPI* listDevices)(void* arg1, void* arg2, Dword flags);
    Ulong(LUMO_FTAPI* openEx)(void* arg1, Dword flags, Handle* handle);
    Ulong(LUMO_FTAPI* close)(Handle);
    Ulong(LUMO_FTAPI* read)(Handle, void* buffer, Dword count, Dword* got);
    Ulong(LUMO_FTAPI* write)(Handle, void* buffer, Dword count, Dword* written);
    Ulong(LUMO_FTAPI* setBaudRate)(Handle, Ulong baud);
    Ulong(LUMO_FTAPI* setDataCharacteristics)(Handle, std::uint8_t wordLength, std::uint8_t stopBits,
                                             std::uint8_t parity);
    Ulong(LUMO_FTAPI* setFlowControl)(Handle, std::uint16_t flow, std::uint8_t xon, std::uint8_t xoff);
    Ulong(LUMO_FTAPI* purge)(Handle, Ulong mask);
    Ulong(LUMO_FTAPI* setTimeouts)(Handle, Ulong readMs, Ulong writeMs);
    Ulong(LUMO_FTAPI* getStatus)(Handle, Dword* rx, Dword* tx, Dword* event);
    Ulong(LUMO_FTAPI* setLatencyTimer)(Handle, std::uint8_t ms);
};

std::vector<std::string> DefaultD2xxLibraryNames()
{
#if defined(_WIN64)
    // A library of the wrong width fails to load, and the next name is tried.
    return {"ftd2xx64.dll", "ftd2xx.dll"};
#elif defined(_WIN32)
    return {"ftd2xx.dll"};
#else
    return {"libftd2xx.so"};
#endif
}

// Each failed name replaces error with its own reason, so on total failure error tells why the
// last name failed. error is cleared first, so success leaves it empty.
std::unique_ptr<D2xxDriver> D2xxDriver::load(const std::vector<std::string>& names, std::string& error)
{
    error.clear();
    for (const std::string& name : names) {
        std::string why;
        void* lib = openLibrary(name, why);
        if (!lib) {
            error = why;
            continue;
        }
        auto fn = std::make_unique<Functions>();
        const char* missing = nullptr;
        // bind resolves every symbol even after one is missing and remembers only the first
        // missing name for the message. A missing slot holds null, but the table is then
        // discarded.
        auto bind = [&](auto& slot, const char* symbolName) {
            void* p = symbol(lib, symbolName);
            if (!p && !missing)
                missing = symbolName;
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(p);
        };
        bind(fn->listDevices, "FT_ListDevices");
        bind(fn->openEx, "FT_OpenEx");
        bind(fn->close, "FT_Close");
        bind(fn->read, "FT_Read");
        bind(fn->write, "FT_Write");
        bind(fn->setBaudRate, "FT_SetBaudRate");
        bind(fn->setDataCharacteristics, "FT_SetDataCharacteristics");
        bind(fn->setFlowControl, "FT_SetFlowControl");
        bind(fn->purge, "FT_Purge");
        bind(fn->setTimeouts, "FT_SetTimeouts");
        bind(fn->getStatus, "FT_GetStatus");
        bind(fn->setLatencyTimer, "FT_SetLatencyTimer");
        // The library is closed before the next name is tried, so at most one library stays
        // loaded.
        if (missing) {
            error = name + ": " + missing + " is missing";
            closeLibrary(lib);
            continue;
        }
        // Uses new rather than make_unique, because the constructor is private and make_unique
        // cannot reach it.
        std::unique_ptr<D2xxDriver> driver(new D2xxDriver);
        driver->m_library = lib;
        driver->m_libraryName = name;
        driver->m_fn = std::move(fn);
        return driver;
    }
    // Only an empty names list can leave error empty here.
    if (error.empty())
        error = "no library name to try";
    return nullptr;
}

D2xxDriver::~D2xxDriver()
{
    if (m_library)
        closeLibrary(m_library);
}

FtStatus D2xxDriver::listDeviceCount(std::uint32_t& count)
{
    Dword n = 0;
    // With kListNumberOnly the first argument receives the count and the second is unused. count
    // is written only on success, so a failure leaves the caller's value as it was.
    const FtStatus s = status(m_fn->listDevices(&n, nullptr, kListNumberOnly));
    if (s == ftOk)
        count = n;
    return s;
}

FtStatus D2xxDriver::listDescription(std::uint32_t index, char* buffer)
{
    // The library writes the description of device index straight into the caller's buffer.
    return status(m_fn->listDevices(indexArg(index), buffer, kListByIndex | kOpenByDescription));
}

FtStatus D2xxDriver::listLocation(std::uint32_t index, std::uint32_t& location)
{
    Dword loc = 0;
    // location is written only on success.
    const FtStatus s = status(m_fn->listDevices(indexArg(index), &loc, kListByIndex | kOpenByLocation));
    if (s == ftOk)
        location = loc;
    return s;
}

PortInfo D2xxDriver::listPortInfo(std::uint32_t index)
{
    // The library writes a zero-terminated serial number of at most 16 characters; the
    // buffer has room to spare and its last byte stays zero whatever it writes.
    char buffer[kDescriptionBufferSize + 1] = {};
    PortInfo info;
    if (status(m_fn->listDevices(indexArg(index), buffer, kListByIndex | kOpenBySerialNumber)) == ftOk)
        info.serial.assign(buffer, std::find(buffer, buffer + kDescriptionBufferSize, '\0'));
    return info;
}

FtStatus D2xxDriver::openByLocation(std::uint32_t location, FtHandle& handle)
{
    // The location itself travels in the pointer argument.
    Handle h = nullptr;
    const FtStatus s = status(m_fn->openEx(indexArg(location), kOpenByLocation, &h));
    if (s == ftOk)
        handle = reinterpret_cast<FtHandle>(h);
    return s;
}

FtStatus D2xxDriver::close(FtHandle handle) { return status(m_fn->close(toHandle(handle))); }

FtStatus D2xxDriver::read(FtHandle handle, std::uint8_t* buffer, std::uint32_t count, std::uint32_t& bytesRead)
{
    Dword got = 0;
    const FtStatus s = status(m_fn->read(toHandle(handle), buffer, count, &got));
    // bytesRead is set even when the call fails, so the caller sees the library's count alongside
    // any failure status.
    bytesRead = got;
    return s;
}

FtStatus D2xxDriver::write(FtHandle handle, const std::uint8_t* buffer, std::uint32_t count,
                           std::uint32_t& bytesWritten)
{
    Dword written = 0;
    // The library's write is declared with a non-const buffer, hence the cast.
    const FtStatus s = status(m_fn->write(toHandle(handle), const_cast<std::uint8_t*>(buffer), count, &written));
    bytesWritten = written;
    return s;
}

FtStatus D2xxDriver::setBaudRate(FtHandle handle, std::uint32_t baud)
{
    return status(m_fn->setBaudRate(toHandle(handle), baud));
}

FtStatus D2xxDriver::setDataCharacteristics(FtHandle handle, std::uint8_t wordLength, std::uint8_t stopBits,
                                            std::uint8_t parity)
{
    return status(m_fn->setDataCharacteristics(toHandle(handle), wordLength, stopBits, parity));
}

FtStatus D2xxDriver::setFlowControl(FtHandle handle, std::uint16_t flow, std::uint8_t xon, std::uint8_t xoff)
{
    return status(m_fn->setFlowControl(toHandle(handle), flow, xon, xoff));
}

FtStatus D2xxDriver::purge(FtHandle handle, std::uint32_t mask) { return status(m_fn->purge(toHandle(handle), mask)); }

FtStatus D2xxDriver::setTimeouts(FtHandle handle, std::uint32_t readMs, std::uint32_t writeMs)
{
    return status(m_fn->setTimeouts(toHandle(handle), readMs, writeMs));
}

FtStatus D2xxDriver::getStatus(FtHandle handle, std::uint32_t& rxQueue, std::uint32_t& txQueue,
                               std::uint32_t& eventStatus)
{
    Dword rx = 0, tx = 0, ev = 0;
    const FtStatus s = status(m_fn->getStatus(toHandle(handle), &rx, &tx, &ev));
    // Unlike read and write, the outputs keep their old values on failure.
    if (s == ftOk) {
        rxQueue = rx;
        txQueue = tx;
        eventStatus = ev;
    }
    return s;
}

FtStatus D2xxDriver::setLatencyTimer(FtHandle handle, std::uint8_t ms)
{
    return status(m_fn->setLatencyTimer(toHandle(handle), ms));
}

} // namespace lumo::link
