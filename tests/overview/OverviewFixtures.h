#pragma once
#include "base/NameTables.h"
#include "bus/BusMessage.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace lumo::overview::fixtures {

using Bytes = std::vector<std::uint8_t>;

// A whole bus message: header, parameters, the right length byte and check sum.
inline Bytes message(std::uint8_t kind, std::uint8_t odkud, std::initializer_list<std::uint8_t> params,
                     std::uint8_t komu = 0xFE)
{
    Bytes m;
    m.reserve(6 + params.size());
    for (std::uint8_t b : {kind, komu, odkud, std::uint8_t{0}, std::uint8_t{0}})
        m.push_back(b);
    for (std::uint8_t b : params)
        m.push_back(b);
    m[bus::posDelka] = static_cast<std::uint8_t>(m.size() + 1);
    m.push_back(bus::MessageCheckSum(m));
    return m;
}

// A Double value message: DoubleID, then the single low byte first.
inline Bytes doubleMessage(std::uint8_t odkud, std::uint8_t id, float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return message(bus::kindDouble, odkud,
                   {id, std::uint8_t(bits), std::uint8_t(bits >> 8), std::uint8_t(bits >> 16), std::uint8_t(bits >> 24)});
}

// Made-up tables: device types, and Extended entries 1..5 of every value type.
inline base::NameTables sampleTables()
{
    base::NameTables t;
    t.devTypes = {{0x0010, "Termostat"}, {0x0020, "Rele"}, {0x0010, "Termostat II"}};
    const std::vector<std::pair<std::uint8_t, std::string>> ext = {
        {0, "rezerva"},       // 0: describes no message
        {3, "Jas;Procenta"},  // 1: one byte
        {11, "Teplota;°C"},   // 2: single
        {13, "Citac"},        // 3: unsigned 32-bit, value name defaults
        {4, "Pole;A;B"},      // 4: array, not a number
        {7, "Jine"},          // 5: no parameters
    };
    for (const auto& [type, d] : ext) {
        t.extendedTypes.push_back(type);
        t.extendedDescriptions.push_back(d);
    }
    return t;
}

} // namespace lumo::overview::fixtures
