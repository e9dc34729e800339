// A fake of the USB driver library for the loader tests: two devices, loop-back data,
// and FakeD2xx_Probe to read back what was set. Declared here as the loader expects the
// library's functions: DWORD 32-bit, ULONG the platform's unsigned long.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {
using Dword = std::uint32_t;
using Ulong = unsigned long;

// Per-device state: the open flag, the loop-back byte queue, and the last values each setter
// received. flow starts at 0xFFFF, so a probe returns 0xFFFF until FT_SetFlowControl has run.
struct Device {
    Device(std::string d, Dword l) : description(std::move(d)), location(l) {}
    std::string description;
    Dword location;
    bool open = false;
    std::vector<std::uint8_t> loop;
    Ulong baud = 0, readTimeout = 0, writeTimeout = 0, purges = 0;
    std::uint8_t bits = 0, stop = 0, parity = 0, latency = 0, xon = 0, xoff = 0;
    std::uint16_t flow = 0xFFFF;
};

// Two devices with fixed locations. The second description is 70 characters, longer than the
// 64-byte buffer that FT_ListDevices fills.
Device g_devices[2] = {{"Lumo configurator v2", 0x2111}, {std::string(70, 'A'), 0x2112}};

// Turns a handle back into a device only if it points into g_devices and that device is open.
// Every call after opening goes through here, so a closed or foreign handle gets status 1.
Device* device(void* handle)
{
    for (auto& d : g_devices)
        if (&d == handle && d.open)
            return &d;
    return nullptr;
}
} // namespace

extern "C" {

// Flag 0x80000000 writes the device count through arg1. Any other flag reads arg1 as an index, not
// a pointer, and writes through arg2. An index of 2 or more returns 2, and an unknown flag returns
// 16.
Ulong FT_ListDevices(void* arg1, void* arg2, Dword flags)
{
    if (flags == 0x80000000u) {
        *static_cast<Dword*>(arg1) = 2;
        return 0;
    }
    const auto index = reinterpret_cast<std::uintptr_t>(arg1);
    if (index >= 2)
        return 2;
    if (flags == 0x40000002u) {
        // Fills the 64-byte buffer; a long description gets no terminator.
        const std::string& d = g_devices[index].description;
        // A 20-character description copies 21 bytes, terminator included. The 70-character one
        // copies only 64.
        const std::size_t n = d.size() < 64 ? d.size() + 1 : 64;
        std::memcpy(arg2, d.c_str(), n);
        return 0;
    }
    if (flags == 0x40000004u) {
        *static_cast<Dword*>(arg2) = g_devices[index].location;
        return 0;
    }
    return 16;
}

// Opens by location only: arg1 carries the location value itself, and any flags other than 4
// return 6. Opening clears the queue, so bytes from an earlier session never come back. An unknown
// location returns 2.
Ulong FT_OpenEx(void* arg1, Dword flags, void** handle)
{
    if (flags != 4)
        return 6;
    for (auto& d : g_devices) {
        if (d.location == reinterpret_cast<std::uintptr_t>(arg1)) {
            d.open = true;
            d.loop.clear();
            *handle = &d;
            return 0;
        }
    }
    return 2;
}

Ulong FT_Close(void* h)
{
    Device* d = device(h);
    if (!d)
        return 1;
    d->open = false;
    return 0;
}

Ulong FT_Read(void* h, void* buffer, Dword count, Dword* got)
{
    Device* d = device(h);
    if (!d)
        return 1;
    // Reads at most what is queued. Asking for 10 with 3 queued gives 3 and empties the queue, and
    // an empty queue gives 0 with status 0 rather than waiting.
    const Dword n = count < d->loop.size() ? count : static_cast<Dword>(d->loop.size());
    std::memcpy(buffer, d->loop.data(), n);
    d->loop.erase(d->loop.begin(), d->loop.begin() + n);
    *got = n;
    return 0;
}

Ulong FT_Write(void* h, void* buffer, Dword count, Dword* written)
{
    Device* d = device(h);
    if (!d)
        return 1;
    const auto* b = static_cast<const std::uint8_t*>(buffer);
    // Written bytes join the queue that FT_Read drains, so writes read back in order.
    d->loop.insert(d->loop.end(), b, b + count);
    *written = count;
    return 0;
}

Ulong FT_SetBaudRate(void* h, Ulong baud)
{
    Device* d = device(h);
    if (!d)
        return 1;
    d->baud = baud;
    return 0;
}

Ulong FT_SetDataCharacteristics(void* h, std::uint8_t bits, std::uint8_t stop, std::uint8_t parity)
{
    Device* d = device(h);
    if (!d)
        return 1;
    d->bits = bits;
    d->stop = stop;
    d->parity = parity;
    return 0;
}

Ulong FT_SetFlowControl(void* h, std::uint16_t flow, std::uint8_t xon, std::uint8_t xoff)
{
    Device* d = device(h);
    if (!d)
        return 1;
    d->flow = flow;
    d->xon = xon;
    d->xoff = xoff;
    return 0;
}

Ulong FT_Purge(void* h, Ulong mask)
{
    Device* d = device(h);
    if (!d)
        return 1;
    // Only bit 0 of the mask clears the queue. purges adds up every mask passed, so two calls with
    // 3 leave 6.
    if (mask & 1)
        d->loop.clear();
    d->purges += mask;
    return 0;
}

Ulong FT_SetTimeouts(void* h, Ulong readMs, Ulong writeMs)
{
    Device* d = device(h);
    if (!d)
        return 1;
    d->readTimeout = readMs;
    d->writeTimeout = writeMs;
    return 0;
}

// The received count is whatever the queue holds, so a write shows up here at once.
Ulong FT_GetStatus(void* h, Dword* rx, Dword* tx, Dword* event)
{
    Device* d = device(h);
    if (!d)
        return 1;
    *rx = static_cast<Dword>(d->loop.size());
    *tx = 0;
    *event = 0;
    return 0;
}

#ifndef FAKE_D2XX_INCOMPLETE
// Compiled only when FAKE_D2XX_INCOMPLETE is undefined; otherwise this symbol is absent.
Ulong FT_SetLatencyTimer(void* h, std::uint8_t ms)
{
    Device* d = device(h);
    if (!d)
        return 1;
    d->latency = ms;
    return 0;
}
#endif

// What was set on device 0.
Ulong FakeD2xx_Probe(const char* what)
{
    // Reads device 0 whether or not it is open, so values set before FT_Close can still be read.
    // Any name not listed returns 0xDEAD.
    const Device& d = g_devices[0];
    const std::string w = what;
    if (w == "baud") return d.baud;
    if (w == "bits") return d.bits;
    if (w == "stop") return d.stop;
    if (w == "parity") return d.parity;
    if (w == "flow") return d.flow;
    if (w == "xon") return d.xon;
    if (w == "xoff") return d.xoff;
    if (w == "latency") return d.latency;
    if (w == "readTimeout") return d.readTimeout;
    if (w == "writeTimeout") return d.writeTimeout;
    if (w == "purges") return d.purges;
    return 0xDEAD;
}
}
