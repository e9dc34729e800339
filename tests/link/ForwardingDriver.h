/*
 * Wraps link::FtDriver for tests. ForwardingDriver passes each call unchanged to an inner driver
 * it holds by reference, so subclasses override only the calls they alter. HookAfterWrite runs a
 * one-shot callback after a write whose first byte matches a code. This lets a test change the
 * simulated world, such as unplugging a device, between a query and its answer.
 */
#pragma once
#include "link/FtDriver.h"

#include <functional>

namespace lumo::test {

// A driver that passes every call on to another; tests override the calls they spoil.
class ForwardingDriver : public link::FtDriver {
public:
    // It holds only a reference, so the inner driver must outlive this wrapper.
    explicit ForwardingDriver(link::FtDriver& inner) : m_inner(inner) {}

    link::FtStatus listDeviceCount(std::uint32_t& c) override { return m_inner.listDeviceCount(c); }
    link::FtStatus listDescription(std::uint32_t i, char* b) override { return m_inner.listDescription(i, b); }
    link::FtStatus listLocation(std::uint32_t i, std::uint32_t& l) override { return m_inner.listLocation(i, l); }
    link::FtStatus openByLocation(std::uint32_t l, link::FtHandle& h) override { return m_inner.openByLocation(l, h); }
    link::FtStatus close(link::FtHandle h) override { return m_inner.close(h); }
    link::FtStatus read(link::FtHandle h, std::uint8_t* b, std::uint32_t n, std::uint32_t& r) override
    {
        return m_inner.read(h, b, n, r);
    }
    link::FtStatus write(link::FtHandle h, const std::uint8_t* b, std::uint32_t n, std::uint32_t& w) override
    {
        return m_inner.write(h, b, n, w);
    }
    link::FtStatus setBaudRate(link::FtHandle h, std::uint32_t b) override { return m_inner.setBaudRate(h, b); }
    link::FtStatus setDataCharacteristics(link::FtHandle h, std::uint8_t w, std::uint8_t s, std::uint8_t p) override
    {
        return m_inner.setDataCharacteristics(h, w, s, p);
    }
    link::FtStatus setFlowControl(link::FtHandle h, std::uint16_t f, std::uint8_t on, std::uint8_t off) override
    {
        return m_inner.setFlowControl(h, f, on, off);
    }
    link::FtStatus purge(link::FtHandle h, std::uint32_t m) override { return m_inner.purge(h, m); }
    link::FtStatus setTimeouts(link::FtHandle h, std::uint32_t r, std::uint32_t w) override
    {
        return m_inner.setTimeouts(h, r, w);
    }
    link::FtStatus getStatus(link::FtHandle h, std::uint32_t& rx, std::uint32_t& tx, std::uint32_t& ev) override
    {
        return m_inner.getStatus(h, rx, tx, ev);
    }
    link::FtStatus setLatencyTimer(link::FtHandle h, std::uint8_t ms) override { return m_inner.setLatencyTimer(h, ms); }

protected:
    // It is protected so that subclasses can reach the inner driver directly, bypassing their own
    // overrides.
    link::FtDriver& m_inner;
};

// Runs a hook once a write whose first byte is code has gone through (say, the device
// vanishes right after it was asked something).
class HookAfterWrite final : public ForwardingDriver {
public:
    HookAfterWrite(link::FtDriver& inner, std::uint8_t code, std::function<void()> hook)
        : ForwardingDriver(inner), m_code(code), m_hook(std::move(hook))
    {
    }
    link::FtStatus write(link::FtHandle h, const std::uint8_t* b, std::uint32_t n, std::uint32_t& w) override
    {
        // The inner write runs first and its status is returned unchanged, so the hook always acts
        // after the bytes have gone out.
        const link::FtStatus s = m_inner.write(h, b, n, w);
        // n > 0 keeps an empty write from reading b[0]; the hook fires whatever the status, even
        // after a failed write.
        if (n > 0 && b[0] == m_code && m_hook) {
            // The hook is moved out and cleared before it runs, so it fires once only, and a write
            // made from inside the hook does not trigger it again.
            auto hook = std::move(m_hook);
            m_hook = nullptr;
            hook();
        }
        return s;
    }

private:
    std::uint8_t m_code;
    std::function<void()> m_hook;
};

} // namespace lumo::test
