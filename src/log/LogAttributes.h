#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace lumo::log {

// Colour attributes of the log. Plain is the views' plain-text attribute (the start
// value of LastAttribute); the nine named ones follow in their registration order, then
// the program's own two.
enum class Attr : std::uint8_t {
    Plain = 0,
    Status,
    Time,
    Prikaz,
    ID,
    Delka,
    UID,
    Params,
    Data,
    CRC,
    Sent,   // the head of a line this program sent ("Vysláno … ×5")
    BadCRC, // the check field of a damaged message ("CRC=00≠0F")
};
constexpr std::size_t kAttrCount = 12;

struct AttrStyle {
    std::string_view name;
    std::uint32_t rgb; // 0xRRGGBB
    bool bold;
    bool italic;
};

// Indexed by Attr.
constexpr std::array<AttrStyle, kAttrCount> kAttrStyles{{
    {"Plain", 0x000000, false, false},
    {"fmtStatus", 0x008000, false, true},
    {"fmtTime", 0x808080, false, false},
    {"fmtPrikaz", 0xFF0000, true, false},
    {"fmtID", 0x0000FF, true, false},
    {"fmtDelka", 0x800080, true, false},
    {"fmtUID", 0x808080, true, false},
    {"fmtParams", 0x000080, true, false},
    {"fmtData", 0x000000, true, false},
    {"fmtCRC", 0x008000, true, false},
    {"fmtSent", 0x008B8B, true, true},
    {"fmtCRCBad", 0xE65C00, true, false},
}};

constexpr const AttrStyle& styleOf(Attr a) { return kAttrStyles[static_cast<std::size_t>(a)]; }

} // namespace lumo::log
