#include "sim/VirtualBusDevice.h"

#include "bus/BusMessage.h"

#include <algorithm>

namespace lumo::sim {

Bytes BuildBusMessage(std::uint8_t kind, std::uint8_t komu, std::uint8_t odkud, std::uint8_t uid,
                      const Bytes& params)
{
    const std::size_t paramCount = std::min<std::size_t>(params.size(), 255 - 6);
    Bytes m;
    m.reserve(paramCount + 6);
    for (std::uint8_t b : {kind, komu, odkud, static_cast<std::uint8_t>(paramCount + 6), uid})
        m.push_back(b);
    for (std::size_t i = 0; i < paramCount; ++i)
        m.push_back(params[i]);
    m.push_back(bus::MessageCheckSum(m.data(), m.size()));
    return m;
}

bool IsValidBusMessage(const Bytes& message)
{
    if (message.size() < 6 || message.size() > 255 || message[3] != message.size())
        return false;
    return bus::MessageCheckSum(message.data(), message.size() - 1) == message.back();
}

} // namespace lumo::sim
