/*
 * Builds whole bus messages around a parameter list using the bus model's frame length and check
 * sum, and checks that given bytes form exactly one intact message.
 */
#include "sim/VirtualBusDevice.h"

#include "bus/BusMessage.h"
#include "bus/MessageValues.h"

#include <algorithm>

namespace lumo::sim {

Bytes buildBusMessage(std::uint8_t kind, std::uint8_t komu, std::uint8_t odkud, std::uint8_t uid,
                      const Bytes& params)
{
    // The header and the check sum around the parameters.
    constexpr std::size_t frame = bus::kMinMessageLength;
    // Parameters past the maximum message length are dropped, so the length byte always equals
    // paramCount plus the frame.
    const std::size_t paramCount = std::min(params.size(), bus::kMaxMessageLength - frame);
    Bytes m;
    m.reserve(paramCount + frame);
    for (std::uint8_t b : {kind, komu, odkud, static_cast<std::uint8_t>(paramCount + frame), uid})
        m.push_back(b);
    for (std::size_t i = 0; i < paramCount; ++i)
        m.push_back(params[i]);
    m.push_back(bus::MessageCheckSum(m.data(), m.size()));
    return m;
}

bool isValidBusMessage(const Bytes& message)
{
    // Besides the bus model's intactness check, the length field must equal the byte count, so
    // trailing extra bytes make it invalid.
    return bus::isIntactMessage(message.data(), message.size()) && message[bus::posDelka] == message.size();
}

} // namespace lumo::sim
