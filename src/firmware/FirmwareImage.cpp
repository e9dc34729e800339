#include "firmware/FirmwareImage.h"

#include "base/FileError.h"
#include "base/HexText.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

namespace lumo::firmware {

namespace {

enum RecordType : std::uint8_t {
    recData = 0x00,
    recEndOfFile = 0x01,
    recSegmentBase = 0x02,
    recStartSegment = 0x03,
    recLinearBase = 0x04,
    recStartLinear = 0x05,
};

// Record layout after decoding: N, address (2 bytes, high first), type, N data bytes,
// check sum.
constexpr std::size_t kRecordOverhead = 5;
constexpr std::size_t kMaxDataBytes = 255;
// The record mark and two digits a byte of the longest record: no valid line is longer.
constexpr std::size_t kMaxRecordChars = 1 + 2 * (kMaxDataBytes + kRecordOverhead);

std::string hexText(std::uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

// The address ranges the data records have given so far, ranges that meet merged into
// one. A byte given twice makes the file ambiguous, even with the same value.
class Coverage {
public:
    // Adds [from, to); false (nothing added) when a byte of it was given before, `at`
    // then the first such address.
    bool add(std::uint64_t from, std::uint64_t to, std::uint64_t& at)
    {
        auto next = m_ranges.upper_bound(from); // first range starting after `from`
        if (next != m_ranges.begin()) {
            const auto prev = std::prev(next);
            if (prev->second > from) {
                at = from;
                return false;
            }
        }
        if (next != m_ranges.end() && next->first < to) {
            at = next->first;
            return false;
        }
        std::uint64_t start = from, end = to;
        if (next != m_ranges.begin()) {
            const auto prev = std::prev(next);
            if (prev->second == from) {
                start = prev->first;
                m_ranges.erase(prev);
            }
        }
        if (next != m_ranges.end() && next->first == to) {
            end = next->second;
            m_ranges.erase(next);
        }
        m_ranges.emplace(start, end);
        return true;
    }

private:
    std::map<std::uint64_t, std::uint64_t> m_ranges; // start -> end (exclusive)
};

struct LoadState {
    explicit LoadState(FirmwareImage& loaded) : image(loaded) {}
    FirmwareImage& image;
    std::uint64_t line = 0;  // 1-based number of the line being read
    std::string error;       // what is wrong with that line; empty: nothing
    bool endSeen = false;
    bool stored = false;     // a data record went into the image
    bool skippedAbove = false; // a data record lay above the image
    // Added to the address of data records: the last extended segment (x 16) or linear
    // (x 65536) address record; each replaces the other's.
    std::uint64_t offset = 0;
    std::uint64_t startLine = 0; // where the start address record was, 0: none yet
    Coverage coverage;
};

// Reads one line (LF, CR LF or a lone CR ends it) keeping at most kMaxRecordChars + 1
// characters, which is enough to tell that it is too long. False at the end of the text
// when nothing was read.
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
        if (line.size() <= kMaxRecordChars)
            line.push_back(static_cast<char>(c));
    }
}

// The bytes of a non-empty line: the record mark, then nothing but pairs of hex digits
// (either case). "" or what is wrong with the line.
std::string decodeLine(const std::string& line, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    if (line[0] != ':')
        return "řádek nezačíná dvojtečkou";
    for (std::size_t i = 1; i < line.size(); ++i)
        if (base::hexDigitValue(line[i]) < 0)
            return "znak na pozici " + std::to_string(i + 1) + " není šestnáctková číslice";
    if (line.size() > kMaxRecordChars)
        return "řádek je delší než nejdelší záznam (" + std::to_string(kMaxRecordChars) + " znaků)";
    if ((line.size() - 1) % 2 != 0)
        return "lichý počet číslic, poslední číslice nemá pár";
    for (std::size_t i = 1; i < line.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(base::hexDigitValue(line[i]) * 16 + base::hexDigitValue(line[i + 1])));
    return {};
}

void storeData(LoadState& s, std::uint64_t address, const std::uint8_t* data, std::size_t n)
{
    FirmwareImage& image = s.image;
    std::uint64_t twice = 0;
    if (n > 0 && !s.coverage.add(address, address + n, twice)) {
        s.error = "data pro adresu " + hexText(twice) + " už v souboru byla";
        return;
    }
    // Addresses from 0x80000000 up never become the lowest.
    if (address < static_cast<std::uint64_t>(image.LowestAddress))
        image.LowestAddress = static_cast<std::int32_t>(address);
    const std::uint64_t size = image.ImageSize > 0 ? static_cast<std::uint64_t>(image.ImageSize) : 0;
    // The last byte of the image is never loaded, so EndAddress stays inside it.
    if (address + n + 1 > size) {
        if (address < size) {
            s.error = "záznam na adrese " + hexText(address) + " (" + std::to_string(n) +
                      " bajtů) sahá do posledního bajtu paměti nebo za něj (velikost " + hexText(size) + ")";
            return;
        }
        s.skippedAbove = true;
        return; // data above program memory (configuration, EEPROM) is skipped
    }
    std::copy_n(data, n, image.bytes.begin() + static_cast<std::ptrdiff_t>(address));
    s.stored = true;
    image.EndAddress = std::max(image.EndAddress, static_cast<std::int32_t>(address + n));
}

void processRecord(LoadState& s, const std::vector<std::uint8_t>& r)
{
    if (r.size() < kRecordOverhead) {
        s.error = "záznam je kratší než " + std::to_string(kRecordOverhead) + " bajtů";
        return;
    }
    const std::size_t n = r[0];
    if (r.size() != n + kRecordOverhead) {
        s.error = "délka záznamu " + base::hex2(r[0]) + " neodpovídá " + std::to_string(r.size() - kRecordOverhead) +
                  " datovým bajtům na řádku";
        return;
    }
    const std::uint8_t type = r[3];
    if (type > recStartLinear) {
        s.error = "neznámý typ záznamu " + base::hex2(type);
        return;
    }
    unsigned sum = 0;
    for (std::size_t i = 0; i + 1 < r.size(); ++i)
        sum += r[i];
    const auto expected = static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
    if (r.back() != expected) {
        s.error = "chybný kontrolní součet " + base::hex2(r.back()) + ", správně " + base::hex2(expected);
        return;
    }
    const std::uint8_t* data = r.data() + 4;
    const std::uint16_t recordAddress = static_cast<std::uint16_t>(r[1] << 8 | r[2]);
    switch (type) {
    case recData:
        storeData(s, recordAddress + s.offset, data, n);
        break;
    case recEndOfFile:
        if (n != 0) {
            s.error = "záznam konce souboru (typ 01) nesmí nést data";
            return;
        }
        s.endSeen = true;
        break;
    case recSegmentBase:
    case recLinearBase: {
        if (n != 2 || recordAddress != 0) {
            s.error = "záznam rozšířené adresy (typ " + base::hex2(type) + ") má mít 2 datové bajty a adresu 0000";
            return;
        }
        const std::uint64_t value = static_cast<std::uint64_t>(data[0] << 8 | data[1]);
        s.offset = type == recSegmentBase ? value * 16 : value << 16;
        break;
    }
    case recStartSegment:
    case recStartLinear:
        // Where the program starts: the bootloader does not need it, and it does not move
        // the data records that follow.
        if (n != 4 || recordAddress != 0) {
            s.error = "záznam počáteční adresy (typ " + base::hex2(type) + ") má mít 4 datové bajty a adresu 0000";
            return;
        }
        if (s.startLine != 0) {
            s.error = "druhý záznam počáteční adresy (první je na řádku " + std::to_string(s.startLine) + ")";
            return;
        }
        s.startLine = s.line;
        break;
    }
}

} // namespace

std::string LoadHexStream(FirmwareImage& image, std::istream& in, const std::string& name)
{
    image.bytes.assign(image.ImageSize > 0 ? static_cast<std::size_t>(image.ImageSize) : 0, 0xFF);
    image.LowestAddress = 0x7FFFFFFF;
    image.EndAddress = 0;
    LoadState s(image);

    std::string line;
    std::vector<std::uint8_t> record;
    while (!s.endSeen && s.error.empty() && readLine(in, line)) {
        ++s.line;
        if (line.empty())
            continue;
        s.error = decodeLine(line, record);
        if (s.error.empty())
            processRecord(s, record);
    }
    if (in.bad())
        throw base::FileError(name + ": čtení selhalo");

    if (!s.error.empty())
        return std::string(kHexFormatErrorText) + " " + name + ", řádek " + std::to_string(s.line) + ": " + s.error;
    // Not LowestAddress > EndAddress: in an image of no bytes a skipped record at 0
    // would pass for a stored one.
    if (!s.stored) {
        std::string text = std::string(kHexNoRecordText) + " " + name;
        if (s.skippedAbove)
            text += ": všechna data leží nad pamětí zařízení (" + hexText(static_cast<std::uint64_t>(
                                                                   std::max(image.ImageSize, 0))) + " bajtů)";
        return text;
    }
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
