#include "firmware/FirmwareImage.h"

#include "base/FileError.h"
#include "base/HexText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace lumo::firmware {

namespace {

enum RecordType : std::uint8_t {
    recData = 0x00,
    recEndOfFile = 0x01,
    recSegmentBase = 0x02,
    recLinearBase = 0x04,
};

// Record layout after decoding: N, address (2 bytes, high first), type, N data bytes,
// check sum.
constexpr std::size_t kRecordOverhead = 5;

struct LoadState {
    FirmwareImage& image;
    bool formatError = false;
    bool endSeen = false;
    bool stored = false; // a data record went into the image
    std::uint32_t segmentBase = 0;
    std::uint32_t linearBase = 0;
};

// Reads one line (LF, CR LF or a lone CR ends it) keeping at most kMaxHexLineChars
// characters. False at the end of the text when nothing was read.
bool readLine(std::istream& in, std::string& line)
{
    line.clear();
    std::streambuf* buf = in.rdbuf();
    bool any = false;
    for (;;) {
        const int c = buf->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            return any;
        }
        any = true;
        if (c == '\n')
            return true;
        if (c == '\r') {
            if (buf->sgetc() == '\n')
                buf->sbumpc();
            return true;
        }
        if (line.size() < kMaxHexLineChars)
            line.push_back(static_cast<char>(c));
    }
}

// The bytes of one line: the record mark is skipped unseen, then pairs of hex digits up
// to the line's end or the first character outside '0'..'f'. False when a character in
// that range is no hex digit (the file is malformed).
bool decodeLine(const std::string& line, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    auto inRange = [](char c) { return c >= '0' && c <= 'f'; };
    for (std::size_t i = 1; i < line.size() && inRange(line[i]); i += 2) {
        const int high = base::hexDigitValue(line[i]);
        if (high < 0)
            return false;
        if (i + 1 >= line.size() || !inRange(line[i + 1]))
            break; // a lone digit makes no byte
        const int low = base::hexDigitValue(line[i + 1]);
        if (low < 0)
            return false;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return true;
}

void processRecord(LoadState& s, const std::vector<std::uint8_t>& r)
{
    const std::size_t n = r[0];
    if (r.size() < n + kRecordOverhead) {
        s.formatError = true;
        return;
    }
    unsigned sum = 0;
    for (std::size_t i = 0; i < n + kRecordOverhead; ++i)
        sum += r[i];
    if ((sum & 0xFF) != 0) {
        s.formatError = true;
        return;
    }
    const std::uint8_t* data = r.data() + 4;
    FirmwareImage& image = s.image;
    switch (r[3]) {
    case recData: {
        const std::uint32_t recordAddress = static_cast<std::uint32_t>(r[1] << 8 | r[2]);
        // 64-bit from here on: addresses from 0x80000000 up never become the lowest, and
        // address + N cannot overflow.
        const std::int64_t address = static_cast<std::uint32_t>(recordAddress + s.linearBase + s.segmentBase);
        if (address < image.LowestAddress)
            image.LowestAddress = static_cast<std::int32_t>(address);
        const std::int64_t end = address + static_cast<std::int64_t>(n);
        // The last byte of the image is never loaded, so EndAddress stays inside it.
        if (end > static_cast<std::int64_t>(image.ImageSize) - 1) {
            if (address < image.ImageSize)
                s.formatError = true;
            return; // data above program memory (configuration, EEPROM) is skipped
        }
        std::copy_n(data, n, image.bytes.begin() + address);
        s.stored = true;
        image.EndAddress = std::max(image.EndAddress, static_cast<std::int32_t>(end));
        break;
    }
    case recEndOfFile:
        s.segmentBase = s.linearBase = 0;
        s.endSeen = true;
        break;
    case recSegmentBase:
    case recLinearBase: {
        if (n < 2) {
            s.formatError = true;
            return;
        }
        const std::uint32_t value = static_cast<std::uint32_t>(data[0] << 8 | data[1]);
        if (r[3] == recSegmentBase) {
            s.segmentBase = value * 16;
            s.linearBase = 0;
        } else {
            s.linearBase = value << 16;
            s.segmentBase = 0;
        }
        break;
    }
    default: // start addresses and anything else
        s.segmentBase = s.linearBase = 0;
        break;
    }
}

} // namespace

std::string LoadHexStream(FirmwareImage& image, std::istream& in, const std::string& name)
{
    image.bytes.assign(image.ImageSize > 0 ? static_cast<std::size_t>(image.ImageSize) : 0, 0xFF);
    image.LowestAddress = 0x7FFFFFFF;
    image.EndAddress = 0;
    LoadState s{image};

    std::string line;
    std::vector<std::uint8_t> record;
    while (!s.endSeen && !s.formatError && readLine(in, line)) {
        if (!decodeLine(line, record)) {
            s.formatError = true;
            break;
        }
        if (!record.empty())
            processRecord(s, record);
    }
    if (in.bad())
        throw base::FileError(name + ": čtení selhalo");

    if (s.formatError)
        return kHexFormatErrorText;
    // Not LowestAddress > EndAddress: in an image of no bytes a skipped record at 0
    // would pass for a stored one.
    if (!s.stored)
        return kHexNoRecordText;
    return {};
}

std::string LoadHexFile(FirmwareImage& image, const std::string& fileName)
{
    std::error_code ec;
    if (std::filesystem::is_directory(fileName, ec))
        throw base::FileError(fileName + ": " + std::strerror(EISDIR));
    std::ifstream in(fileName, std::ios::binary);
    if (!in.is_open())
        throw base::FileError(fileName + ": " + std::strerror(errno));
    return LoadHexStream(image, in, fileName);
}

void FreeFirmwareImage(FirmwareImage& image)
{
    image.bytes.clear();
    image.bytes.shrink_to_fit();
}

} // namespace lumo::firmware
