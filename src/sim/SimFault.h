#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumo::sim {

// How one answer of the simulated configurator (or of its bootloader) is spoilt.
enum class FaultKind {
    Drop,     // not sent at all
    Delay,    // sent delayMs later
    Corrupt,  // byte byteIndex of the answer XOR xorMask
    CutShort, // only the first keepBytes bytes are sent
};
struct Fault {
    FaultKind kind = FaultKind::Drop;
    std::int64_t delayMs = 0;
    std::size_t byteIndex = 0;
    std::uint8_t xorMask = 0xFF;
    std::size_t keepBytes = 0;
};

// Applies the fault to an answer due at atUs. False when nothing is to be sent.
inline bool applyFault(const Fault& f, std::vector<std::uint8_t>& bytes, std::int64_t& atUs)
{
    switch (f.kind) {
    case FaultKind::Drop:
        return false;
    case FaultKind::Delay:
        atUs += f.delayMs * 1000;
        break;
    case FaultKind::Corrupt:
        if (f.byteIndex < bytes.size())
            bytes[f.byteIndex] ^= f.xorMask;
        break;
    case FaultKind::CutShort:
        if (f.keepBytes < bytes.size())
            bytes.resize(f.keepBytes);
        break;
    }
    return true;
}

} // namespace lumo::sim
