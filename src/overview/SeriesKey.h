#pragma once
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumo::base {
struct NameTables;
} // namespace lumo::base

namespace lumo::overview {

// One value series of the bus: who sends it, in which kind of message, under which ID
// (ByteID, DoubleID, LongID, or the EID of an Extended message).
struct SeriesKey {
    std::uint8_t sender = 0;
    std::uint8_t kind = 0;
    std::uint16_t id = 0;

    auto operator<=>(const SeriesKey&) const = default;
    // One number for hashing and ordering.
    std::uint32_t packed() const { return (std::uint32_t{sender} << 24) | (std::uint32_t{kind} << 16) | id; }
};

// "SENDER:KIND:ID" in the log's spelling: the sender as two hex digits, the kind's name,
// the ID as two hex digits (four for Extended): "21:Double:01", "40:Extended:0003".
std::string formatSeriesSpec(const SeriesKey& key);

// The inverse of formatSeriesSpec. Hex digits may be upper or lower case and fewer than
// the full width; the kind must be Byte, Double, Long or Extended, spelled exactly.
// Nothing (and a Czech reason in *error) when the text is not such a key.
std::optional<SeriesKey> parseSeriesSpec(std::string_view text, std::string* error = nullptr);

// The key followed by what the name tables tell: the Extended entry's name and value
// name, e.g. "40:Extended:0003 Teplota [°C]".
std::string seriesTitle(const SeriesKey& key, const base::NameTables& tables);

} // namespace lumo::overview
