/*
 * Decodes a whole pcapng file held in a string: readPcapng checks each block's framing, records
 * its type, and decodes section headers, interface descriptions and enhanced packets, passing
 * their option lists to readPcapngOptions. Both functions write failures into one shared error
 * string, which readPcapng checks after each block.
 */
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A small, strict pcapng reader for the tests: walks every block, checks that each
// block's two length fields agree and are multiples of 4, and collects the interface
// descriptions and the enhanced packets. Little-endian sections only (the writer's).
namespace lumo::test {

struct PcapngOption {
    std::uint16_t code = 0;
    std::string value;
};

struct PcapngInterface {
    std::uint16_t linkType = 0;
    std::vector<PcapngOption> options;
};

struct PcapngPacket {
    std::uint32_t interface = 0;
    std::uint64_t timestamp = 0; // in the interface's resolution
    std::uint32_t capturedLength = 0;
    std::uint32_t originalLength = 0;
    std::vector<std::uint8_t> data;
    std::vector<PcapngOption> options;
};

struct PcapngContent {
    std::vector<std::uint32_t> blockTypes;
    std::vector<PcapngOption> sectionOptions;
    std::vector<PcapngInterface> interfaces;
    std::vector<PcapngPacket> packets;
};

// Bytes 01 02 03 04 give 0x04030201: the loop shifts in the highest-addressed byte first.
inline std::uint32_t pcapngLe32(const std::string& s, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(s[at + i]);
    return v;
}

inline std::uint16_t pcapngLe16(const std::string& s, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(s[at]) | static_cast<std::uint8_t>(s[at + 1]) << 8);
}

// Options from at up to end; error set when they run over or lack their end.
inline std::vector<PcapngOption> readPcapngOptions(const std::string& s, std::size_t at, std::size_t end,
                                                   std::string& error)
{
    std::vector<PcapngOption> out;
    while (at < end) {
        if (at + 4 > end) {
            error = "option header past the block";
            return out;
        }
        const std::uint16_t code = pcapngLe16(s, at);
        const std::uint16_t length = pcapngLe16(s, at + 2);
        // Code 0 is opt_endofopt; it must have length 0 and end exactly at the block's trailing
        // length field.
        if (code == 0) {
            if (length != 0 || at + 4 != end)
                error = "opt_endofopt is not the block's last option";
            return out;
        }
        // Values are padded to 4 bytes: a length of 5 takes 8 bytes, so the next option starts at
        // at + 12.
        const std::size_t padded = (length + 3u) & ~3u;
        if (at + 4 + padded > end) {
            error = "option value past the block";
            return out;
        }
        out.push_back({code, s.substr(at + 4, length)});
        at += 4 + padded;
    }
    // Reached also when at == end on entry, so a block with no options at all is reported here.
    error = "options without opt_endofopt";
    return out;
}

// The file's content, or nothing with error set.
inline std::optional<PcapngContent> readPcapng(const std::string& s, std::string& error)
{
    PcapngContent c;
    std::size_t at = 0;
    while (at < s.size()) {
        if (at + 12 > s.size()) {
            error = "block header past the end at " + std::to_string(at);
            return std::nullopt;
        }
        const std::uint32_t type = pcapngLe32(s, at);
        const std::uint32_t total = pcapngLe32(s, at + 4);
        // Twelve bytes is the smallest block (type and two lengths), and the trailing length must
        // repeat the leading one.
        if (total < 12 || total % 4 != 0 || at + total > s.size() || pcapngLe32(s, at + total - 4) != total) {
            error = "bad block length at " + std::to_string(at);
            return std::nullopt;
        }
        c.blockTypes.push_back(type);
        const std::size_t body = at + 8;
        const std::size_t end = at + total - 4;
        if (type == 0x0A0D0D0A) {
            // Magic, two 2-byte versions and an 8-byte section length precede the options: 12 + 16
            // = 28.
            if (total < 28 || pcapngLe32(s, body) != 0x1A2B3C4D) {
                error = "section header without little-endian magic";
                return std::nullopt;
            }
            c.sectionOptions = readPcapngOptions(s, body + 16, end, error);
        } else if (type == 1) {
            // Link type, two reserved bytes and a 4-byte snap length come first: 20 = 12 + 8,
            // options from body + 8.
            if (total < 20) {
                error = "short interface description";
                return std::nullopt;
            }
            c.interfaces.push_back({pcapngLe16(s, body), readPcapngOptions(s, body + 8, end, error)});
        } else if (type == 6) {
            PcapngPacket p;
            p.interface = pcapngLe32(s, body);
            // The timestamp is stored high word first, each word little-endian.
            p.timestamp = (std::uint64_t{pcapngLe32(s, body + 4)} << 32) | pcapngLe32(s, body + 8);
            p.capturedLength = pcapngLe32(s, body + 12);
            p.originalLength = pcapngLe32(s, body + 16);
            const std::size_t data = body + 20;
            // A 5-byte packet fills 8 bytes, and its 3 padding bytes must be zero.
            const std::size_t padded = (p.capturedLength + 3u) & ~3u;
            if (data + padded > end) {
                error = "packet data past the block";
                return std::nullopt;
            }
            p.data.assign(s.begin() + static_cast<std::ptrdiff_t>(data),
                          s.begin() + static_cast<std::ptrdiff_t>(data + p.capturedLength));
            for (std::size_t i = data + p.capturedLength; i < data + padded; ++i)
                if (s[i] != '\0') {
                    error = "packet padding is not zero";
                    return std::nullopt;
                }
            if (data + padded < end)
                p.options = readPcapngOptions(s, data + padded, end, error);
            // Only interfaces described by earlier blocks count, so a description that comes after
            // its packets fails here.
            if (p.interface >= c.interfaces.size()) {
                error = "packet of an interface not described";
                return std::nullopt;
            }
            c.packets.push_back(std::move(p));
        }
        // Also set by readPcapngOptions for any block above; an error string not empty on entry
        // therefore ends the read after the first block.
        if (!error.empty())
            return std::nullopt;
        at += total;
    }
    return c;
}

// The first option with that code; an empty string both when it is absent and when its value is
// empty.
inline std::string pcapngOption(const std::vector<PcapngOption>& options, std::uint16_t code)
{
    for (const auto& o : options)
        if (o.code == code)
            return o.value;
    return {};
}

} // namespace lumo::test
