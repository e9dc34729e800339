#pragma once
#include "bus/CaptureFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Captures as pcapng, the file format of the common bus and network analysers, so that
// a capture opens there with packaging/wireshark/lumo.lua as its dissector. The layout
// is written down in docs/capture-format.md ("pcapng"). Every number is written
// little-endian (the section header's byte-order mark says so), whatever the host.
//
// One section with two interfaces:
//  0  the bus: link type 147 (LINKTYPE_USER0), one Enhanced Packet Block per message, its
//     bytes exactly as received (a damaged or cut message too); the configurator's time
//     report before it as the packet comment "HWDelta=<n>", as the log's time line says it;
//  1  the link's own events: link type 148 (LINKTYPE_USER1), one packet per status line
//     or link failure, its data the capture line's kind and text ("link Buffer full",
//     "lost Chyba FTDI"), UTF-8.
// Times are the PC's UTC time in microseconds (the interfaces' default resolution).
namespace lumo::capture {

inline constexpr std::uint16_t kPcapngBusLinkType = 147;
inline constexpr std::uint16_t kPcapngEventLinkType = 148;
inline constexpr std::uint32_t kPcapngBusInterface = 0;
inline constexpr std::uint32_t kPcapngEventInterface = 1;
inline constexpr std::string_view kPcapngExtension = ".pcapng";
// Packet comment of a message with a time report: this, then the report in decimal.
inline constexpr std::string_view kPcapngHwDeltaComment = "HWDelta=";

// Block types and option codes the writer uses (and the tests read back).
inline constexpr std::uint32_t kPcapngSectionHeader = 0x0A0D0D0A;
inline constexpr std::uint32_t kPcapngInterfaceDescription = 0x00000001;
inline constexpr std::uint32_t kPcapngEnhancedPacket = 0x00000006;
inline constexpr std::uint32_t kPcapngByteOrderMagic = 0x1A2B3C4D;
inline constexpr std::uint16_t kPcapngOptComment = 1;

// The section header and both interface descriptions. application: the program writing
// (shb_userappl); configurator: names the bus interface (if_description), "" for none.
void appendPcapngHeader(std::string& out, std::string_view application, std::string_view configurator);
// One bus message: nothing for an empty one, more than 255 bytes cut to 255 (as a
// capture line). hwDelta 0..65535 becomes the comment, anything else none.
void appendPcapngMessage(std::string& out, std::int64_t utcUs, const std::uint8_t* bytes, std::size_t count,
                         std::int32_t hwDelta);
// A status line (Status) or link failure (LinkLost) on the event interface; nothing for
// an empty text.
void appendPcapngText(std::string& out, bus::CaptureEvent::Kind kind, std::int64_t utcUs, std::string_view text);
// Any event; a recording's start (Start) is no packet and writes nothing.
void appendPcapngEvent(std::string& out, const bus::CaptureEvent& event);

// What `lumo-cli pcapng` and "Uložit záznam jako pcapng…" report.
struct PcapngExport {
    bool isCapture = false;        // a header of this version was seen
    std::uint64_t messages = 0;    // bus messages written
    std::uint64_t events = 0;      // status lines and link failures written
    std::uint64_t problemCount = 0; // capture lines skipped as unreadable
    std::vector<bus::CaptureProblem> problems; // the first of them
    bool cutShort = false;         // the capture's last line was cut and left out
};

// Writes the capture at inPath as pcapng to outPath (created or replaced), in file order.
// Throws base::FileError when either file cannot be read or written; a half-written
// output is removed then.
PcapngExport exportPcapng(const std::string& inPath, const std::string& outPath, std::string_view application,
                          std::string_view configurator);

} // namespace lumo::capture
