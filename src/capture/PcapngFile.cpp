/*
 * Builds pcapng bytes into strings. Small put helpers write little-endian integers, beginBlock and
 * endBlock frame each block and patch in its length afterwards, and putInterface and putPacket
 * build the interface and packet blocks on top of them. The public append functions write the
 * header, a bus message or a text event. exportPcapng reads a capture with bus::CaptureReader,
 * converts each event, writes the output in 256 KiB chunks and deletes it if writing fails.
 */
#include "capture/PcapngFile.h"

#include "base/FileError.h"
#include "base/Utf8Path.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace lumo::capture {

namespace {

// Options end on this code; option and packet data are padded to 4 bytes.
constexpr std::uint16_t kOptEnd = 0;
constexpr std::uint16_t kOptShbUserAppl = 4;
constexpr std::uint16_t kOptIfName = 2;
constexpr std::uint16_t kOptIfDescription = 3;
constexpr std::uint16_t kOptIfTsResol = 9;
constexpr std::uint8_t kMicroseconds = 6; // if_tsresol: 10^-6 s
// The longest option value: its length field is 16 bits and the block's stays small.
constexpr std::size_t kMaxOptionBytes = 4096;

// Least significant byte first: 0x0102 is written as 02 01.
void put16(std::string& out, std::uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void put32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Overwrites four bytes already in out, so at + 3 must lie inside it.
void set32(std::string& out, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Pads relative to from, not to the start of out: 5 bytes appended after from get 3 zero bytes.
void pad4(std::string& out, std::size_t from)
{
    while ((out.size() - from) % 4 != 0)
        out.push_back('\0');
}

void putOption(std::string& out, std::uint16_t code, std::string_view value)
{
    // Truncating keeps the length within 16 bits and the block small.
    if (value.size() > kMaxOptionBytes)
        value = value.substr(0, kMaxOptionBytes);
    put16(out, code);
    // The length field holds the unpadded length; the padding follows the value.
    put16(out, static_cast<std::uint16_t>(value.size()));
    const std::size_t from = out.size();
    out.append(value);
    pad4(out, from);
}

// A block: type, total length, body (filled by the caller between begin and end),
// total length again.
std::size_t beginBlock(std::string& out, std::uint32_t type)
{
    // The 0 is a placeholder for the total length, which endBlock patches in.
    const std::size_t at = out.size();
    put32(out, type);
    put32(out, 0);
    return at;
}

void endBlock(std::string& out, std::size_t at)
{
    // The +4 counts the trailing length field that is not yet written: an empty body gives 4 + 4 +
    // 4 = 12.
    const auto total = static_cast<std::uint32_t>(out.size() - at + 4);
    put32(out, total);
    set32(out, at + 4, total);
}

void putInterface(std::string& out, std::uint16_t linkType, std::string_view name, std::string_view description)
{
    const std::size_t at = beginBlock(out, kPcapngInterfaceDescription);
    put16(out, linkType);
    put16(out, 0);  // reserved
    put32(out, 0);  // snap length: none
    putOption(out, kOptIfName, name);
    if (!description.empty())
        putOption(out, kOptIfDescription, description);
    // The resolution option's value is the single byte 6, padded to 4 bytes.
    putOption(out, kOptIfTsResol, std::string_view(reinterpret_cast<const char*>(&kMicroseconds), 1));
    // One 32-bit zero writes both the end-of-options code and its zero length.
    put32(out, kOptEnd); // code 0, length 0
    endBlock(out, at);
}

void putPacket(std::string& out, std::uint32_t interface, std::int64_t utcUs, const char* data, std::size_t count,
               std::string_view comment)
{
    // Negative times are clamped to 0 because the timestamp is unsigned; it is split into a high
    // and a low 32-bit word, high first.
    const auto t = static_cast<std::uint64_t>(utcUs < 0 ? 0 : utcUs);
    const std::size_t at = beginBlock(out, kPcapngEnhancedPacket);
    put32(out, interface);
    put32(out, static_cast<std::uint32_t>(t >> 32));
    put32(out, static_cast<std::uint32_t>(t & 0xFFFFFFFFu));
    put32(out, static_cast<std::uint32_t>(count)); // captured
    put32(out, static_cast<std::uint32_t>(count)); // original: what arrived is all there was
    const std::size_t from = out.size();
    out.append(data, count);
    pad4(out, from);
    // Options and their end marker are written only with a comment; without one the block ends
    // right after the padded data.
    if (!comment.empty()) {
        putOption(out, kPcapngOptComment, comment);
        put32(out, kOptEnd);
    }
    endBlock(out, at);
}

} // namespace

void appendPcapngHeader(std::string& out, std::string_view application, std::string_view configurator)
{
    const std::size_t at = beginBlock(out, kPcapngSectionHeader);
    // The mark is written little-endian like everything else, which is how readers learn the
    // section's byte order.
    put32(out, kPcapngByteOrderMagic);
    put16(out, 1); // version 1.0
    put16(out, 0);
    // Two all-ones words form the 64-bit length -1.
    put32(out, 0xFFFFFFFFu); // section length: not given (-1)
    put32(out, 0xFFFFFFFFu);
    if (!application.empty())
        putOption(out, kOptShbUserAppl, application);
    put32(out, kOptEnd);
    endBlock(out, at);
    // The order of these two blocks gives the interface ids 0 and 1 that kPcapngBusInterface and
    // kPcapngEventInterface name, and packets refer to them by that index.
    putInterface(out, kPcapngBusLinkType, "lumo", configurator);
    putInterface(out, kPcapngEventLinkType, "lumo-udalosti", "Stavové řádky a výpadky spojení");
}

void appendPcapngMessage(std::string& out, std::int64_t utcUs, const std::uint8_t* bytes, std::size_t count,
                         std::int32_t hwDelta)
{
    if (count == 0)
        return;
    if (count > bus::kCaptureMaxMessageBytes)
        count = bus::kCaptureMaxMessageBytes;
    std::string comment;
    // A value outside the range, such as -1, gives no comment; 300 gives "HWDelta=300".
    if (hwDelta >= 0 && hwDelta <= 65535)
        comment = std::string(kPcapngHwDeltaComment) + std::to_string(hwDelta);
    putPacket(out, kPcapngBusInterface, utcUs, reinterpret_cast<const char*>(bytes), count, comment);
}

void appendPcapngText(std::string& out, bus::CaptureEvent::Kind kind, std::int64_t utcUs, std::string_view text)
{
    if (text.empty())
        return;
    // Any kind other than LinkLost gets the "link " prefix.
    std::string data = kind == bus::CaptureEvent::Kind::LinkLost ? "lost " : "link ";
    data.append(text);
    putPacket(out, kPcapngEventInterface, utcUs, data.data(), data.size(), {});
}

void appendPcapngEvent(std::string& out, const bus::CaptureEvent& event)
{
    switch (event.kind) {
    // The header has already been written by appendPcapngHeader, so the start event adds nothing.
    case bus::CaptureEvent::Kind::Start:
        return;
    case bus::CaptureEvent::Kind::Message:
        appendPcapngMessage(out, event.utcUs, event.bytes.data(), event.bytes.size(), event.hwDelta);
        return;
    case bus::CaptureEvent::Kind::Status:
    case bus::CaptureEvent::Kind::LinkLost:
        appendPcapngText(out, event.kind, event.utcUs, event.text);
        return;
    }
}

PcapngExport exportPcapng(const std::string& inPath, const std::string& outPath, std::string_view application,
                          std::string_view configurator)
{
    // The reader is created before the output file, so if creating the reader throws, no output
    // file has been made.
    bus::CaptureReader reader(inPath);
    std::FILE* file = base::openFile(base::pathFromUtf8(outPath), "wb");
    if (!file)
        throw base::FileError("Soubor " + outPath + " nelze vytvořit: " + std::strerror(errno));
    // Builds the exception without throwing it, so callers can throw it; an errno of 0 becomes
    // EIO.
    auto failed = [&](int err) {
        return base::FileError("Zápis souboru " + outPath + " selhal: " + std::strerror(err != 0 ? err : EIO));
    };

    PcapngExport result;
    std::string pending;
    appendPcapngHeader(pending, application, configurator);
    bus::CaptureEvent event;
    constexpr std::size_t kChunk = 256 * 1024;
    try {
        while (reader.next(event)) {
            // Start events count as neither messages nor events.
            if (event.kind == bus::CaptureEvent::Kind::Message)
                ++result.messages;
            else if (event.kind != bus::CaptureEvent::Kind::Start)
                ++result.events;
            appendPcapngEvent(pending, event);
            // Writing each time 256 KiB gather keeps memory bounded however long the capture is.
            if (pending.size() >= kChunk) {
                if (std::fwrite(pending.data(), 1, pending.size(), file) != pending.size())
                    throw failed(errno);
                pending.clear();
            }
        }
        if (std::fwrite(pending.data(), 1, pending.size(), file) != pending.size())
            throw failed(errno);
    } catch (const base::FileError&) {
        std::fclose(file);
        std::remove(outPath.c_str());
        throw;
    }
    // fclose can fail while writing out stdio's buffer, so that failure removes the output too.
    if (std::fclose(file) != 0) {
        const int err = errno;
        std::remove(outPath.c_str());
        throw failed(err);
    }
    // The reader's findings are copied only after the whole pass, when they are complete.
    result.isCapture = reader.sawHeader();
    result.problems = reader.problems();
    result.problemCount = reader.problemCount();
    result.cutShort = reader.cutShort();
    return result;
}

} // namespace lumo::capture
