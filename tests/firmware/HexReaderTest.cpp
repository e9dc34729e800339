#include "HexFixtures.h"

#include "base/FileError.h"
#include "firmware/FirmwareImage.h"

#include <gtest/gtest.h>

#include <sstream>

namespace lumo::test {
namespace {

using firmware::FirmwareImage;
using firmware::kHexFormatErrorText;
using firmware::kHexNoRecordText;

std::string lines(std::initializer_list<std::string> records, const char* end = "\n")
{
    std::string text;
    for (const auto& r : records)
        text += r + end;
    return text;
}

struct Loaded {
    std::string result;
    FirmwareImage image;
};
Loaded load(std::int32_t imageSize, const std::string& text)
{
    Loaded l;
    l.image.ImageSize = imageSize;
    std::istringstream in(text);
    l.result = firmware::LoadHexStream(l.image, in, "test.hex");
    return l;
}

// Records written by hand: address extensions and their resets, the bound below the
// image's last byte, data above the image, and what ends reading.
TEST(HexReader, RecordsAddressesAndBounds)
{
    struct Case {
        const char* name;
        std::int32_t imageSize;
        std::string text;
        std::string result;
        std::int32_t lowest, end;
        std::vector<std::pair<std::uint32_t, std::uint8_t>> bytes; // address, value
    };
    const Bytes four{0x11, 0x22, 0x33, 0x44};
    const Bytes sixteen = patternBytes(16);
    const std::vector<Case> cases{
        {"data, gaps stay erased", 32768, lines({dataRecord(0x0100, four), dataRecord(0x0010, {0xAB}), kEofRecord}), "",
         0x10, 0x104, {{0x10, 0xAB}, {0x11, 0xFF}, {0x100, 0x11}, {0x103, 0x44}, {0x0F, 0xFF}, {0x104, 0xFF}}},
        {"a record may end just below the last byte", 32768, lines({dataRecord(0x7FEF, sixteen)}), "", 0x7FEF, 0x7FFF,
         {{0x7FFE, sixteen[15]}, {0x7FFF, 0xFF}}},
        {"a record that reaches the last byte", 32768, lines({dataRecord(0x0000, four), dataRecord(0x7FF0, sixteen)}),
         kHexFormatErrorText, 0, 4, {}},
        {"a record that starts at the last byte", 32768, lines({dataRecord(0x7FFF, {0x01})}), kHexFormatErrorText,
         0x7FFF, 0, {}},
        {"only data above the image", 65536, lines({linearBase(0x0030), dataRecord(0x0000, four), kEofRecord}),
         kHexNoRecordText, 0x300000, 0, {}},
        {"linear 0x0001 puts 0x0000 past a 64 KiB image", 65536,
         lines({dataRecord(0x0200, four), linearBase(0x0001), dataRecord(0x0000, {0x99})}), "", 0x200, 0x204,
         {{0x0000, 0xFF}}},
        {"segment 0x0100 moves data by 0x1000", 65536, lines({segmentBase(0x0100), dataRecord(0x0010, four)}), "",
         0x1010, 0x1014, {{0x1010, 0x11}, {0x0010, 0xFF}}},
        {"segment 0x1000 moves data by 0x10000", 131072, lines({segmentBase(0x1000), dataRecord(0x0000, four)}), "",
         0x10000, 0x10004, {{0x10000, 0x11}}},
        {"a linear base ends the segment base", 131072,
         lines({segmentBase(0x1000), linearBase(0x0000), dataRecord(0x0000, four)}), "", 0, 4, {{0, 0x11}}},
        {"type 05 resets the extension", 65536,
         lines({linearBase(0x0001), hexRecord(0x05, 0, {0, 0, 0x01, 0x00}), dataRecord(0x0020, four)}), "", 0x20, 0x24,
         {{0x20, 0x11}}},
        {"type 03 resets the extension", 65536,
         lines({segmentBase(0x0100), hexRecord(0x03, 0, {0, 0, 0x01, 0x00}), dataRecord(0x0020, four)}), "", 0x20,
         0x24, {{0x20, 0x11}}},
        {"the end record resets the extension, reading stops", 65536,
         lines({dataRecord(0x0000, four), kEofRecord, dataRecord(0x0100, four), ":zz"}), "", 0, 4, {{0x100, 0xFF}}},
        {"zero-length data record", 65536, lines({dataRecord(0x0000, four), dataRecord(0x0800, {})}), "", 0, 0x800,
         {{0x800, 0xFF}}},
        {"lower-case digits", 32768, ":0400100011aabbccaa\n", "", 0x10, 0x14, {{0x11, 0xAA}, {0x13, 0xCC}}},
        {"no end record, blank lines, CR LF, text after the check sum", 32768,
         "\r\n" + dataRecord(0x0000, four) + "  ; boot\r\n\r\n" + dataRecord(0x0004, four) + "\r\n", "", 0, 8,
         {{7, 0x44}}},
        {"lone CR ends lines", 32768, lines({dataRecord(0x0000, four), dataRecord(0x0004, four)}, "\r"), "", 0, 8,
         {{7, 0x44}}},
        {"empty file", 32768, "", kHexNoRecordText, 0x7FFFFFFF, 0, {}},
        {"end record only", 32768, lines({kEofRecord}), kHexNoRecordText, 0x7FFFFFFF, 0, {}},
        {"addresses from 0x80000000 are never the lowest", 65536,
         lines({linearBase(0x8000), dataRecord(0x0000, four)}), kHexNoRecordText, 0x7FFFFFFF, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Loaded l = load(c.imageSize, c.text);
        EXPECT_EQ(l.result, c.result);
        EXPECT_EQ(l.image.LowestAddress, c.lowest);
        EXPECT_EQ(l.image.EndAddress, c.end);
        EXPECT_EQ(l.image.bytes.size(), static_cast<std::size_t>(c.imageSize));
        for (const auto& [address, value] : c.bytes) {
            ASSERT_LT(address, l.image.bytes.size());
            EXPECT_EQ(l.image.bytes[address], value) << "at " << address;
        }
    }
}

// Malformed lines stop reading with the format error, whatever follows.
TEST(HexReader, MalformedLinesAreFormatErrors)
{
    const Bytes four{0x11, 0x22, 0x33, 0x44};
    const std::string good = dataRecord(0x0000, four);
    std::string wrongDigit = dataRecord(0x0010, four);
    wrongDigit[wrongDigit.size() - 1] = wrongDigit.back() == '0' ? '1' : '0';
    const std::vector<std::pair<const char*, std::string>> cases{
        {"one wrong check-sum digit", lines({good, wrongDigit, good, kEofRecord})},
        {"check sum off by one", lines({hexRecord(0x00, 0x20, four, 1)})},
        {"line shorter than its record", lines({good.substr(0, good.size() - 2)})},
        {"length byte promises more", lines({":0500000011223344" + good.substr(good.size() - 2)})},
        {"a letter past F inside the range", lines({":04000000112G334400"})},
        {"a record mark in the middle", lines({good + good})},
        {"'@' inside the range", lines({":0400000011@2334400"})},
        {"segment record with one data byte", lines({hexRecord(0x02, 0, {0x10}), good})},
        {"linear record without data", lines({hexRecord(0x04, 0, {}), good})},
        {"a record too long for one line (123 data bytes)", lines({dataRecord(0x0000, patternBytes(123))})},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(load(65536, text).result, kHexFormatErrorText);
    }
    // The longest record that still fits the 255 characters of a line.
    EXPECT_EQ(load(65536, lines({dataRecord(0x0000, patternBytes(122))})).result, "");
}

// Files written by the standard tools load into exactly the bytes they were made from.
TEST(HexReader, FilesFromStandardTools)
{
    TempDir dir;
    struct Case {
        const char* name;
        std::int32_t imageSize;
        std::uint32_t address;
        Bytes data;
        std::function<std::string(const Bytes&, std::uint32_t)> make;
        std::string result;
    };
    auto objcopy = [&](const Bytes& d, std::uint32_t a) { return objcopyHex(dir, "o" + std::to_string(a), d, a); };
    auto srec = [&](std::string options) {
        return [&dir, options](const Bytes& d, std::uint32_t a) {
            return srecHex(dir, "s" + std::to_string(a) + std::to_string(options.size()), d, a, options);
        };
    };
    const std::vector<Case> cases{
        {"objcopy, 32 KiB up to the last loadable byte", 32768, 0, patternBytes(0x7FFF, 1), objcopy, ""},
        {"objcopy, from 0x0800 with a start record", 65536, 0x0800, patternBytes(3000, 2), objcopy, ""},
        {"objcopy, a whole 64 KiB image", 65536, 0, patternBytes(0xFFFF, 3), objcopy, ""},
        {"srec_cat, 32-byte records", 65536, 0x1234, patternBytes(5000, 4), srec("-obs=32"), ""},
        {"srec_cat, CR LF", 32768, 0x0100, patternBytes(700, 5), srec("-crlf"), ""},
        {"srec_cat, 122-byte records", 65536, 0, patternBytes(1000, 6), srec("-obs=122"), ""},
        {"srec_cat, 123-byte records do not fit a line", 65536, 0, patternBytes(1000, 7), srec("-obs=123"),
         kHexFormatErrorText},
        {"objcopy, the last byte of 32 KiB", 32768, 0, patternBytes(0x8000, 8), objcopy, kHexFormatErrorText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FirmwareImage image;
        image.ImageSize = c.imageSize;
        EXPECT_EQ(firmware::LoadHexFile(image, c.make(c.data, c.address)), c.result);
        if (!c.result.empty())
            continue;
        Bytes expected(static_cast<std::size_t>(c.imageSize), 0xFF);
        std::copy(c.data.begin(), c.data.end(), expected.begin() + c.address);
        EXPECT_EQ(image.bytes, expected);
        EXPECT_EQ(image.LowestAddress, static_cast<std::int32_t>(c.address));
        EXPECT_EQ(image.EndAddress, static_cast<std::int32_t>(c.address + c.data.size()));
    }

    // Data for a region above program memory (here at 0x300000, extended linear) is
    // skipped; the rest loads.
    const Bytes low = patternBytes(256, 9);
    const std::string bin = dir.writeBytes("low.bin", low);
    const std::string high = dir.writeBytes("high.bin", patternBytes(64, 10));
    const std::string both = dir.file("both.hex");
    ASSERT_TRUE(run("srec_cat " + bin + " -binary " + high + " -binary -offset 0x300000 -o " + both + " -intel"));
    FirmwareImage image;
    image.ImageSize = 65536;
    EXPECT_EQ(firmware::LoadHexFile(image, both), "");
    EXPECT_EQ(image.EndAddress, 256);
    EXPECT_TRUE(std::equal(low.begin(), low.end(), image.bytes.begin()));
    EXPECT_EQ(image.bytes[256], 0xFF);
}

TEST(HexReader, UnreadableFilesThrowAndFreeEmpties)
{
    TempDir dir;
    FirmwareImage image;
    image.ImageSize = 32768;
    for (const std::string& name : {dir.file("missing.hex"), dir.file("")}) {
        try {
            firmware::LoadHexFile(image, name);
            ADD_FAILURE() << name << " was read";
        } catch (const base::FileError& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(firmware::LoadHexFile(image, dir.write("a.hex", lines({dataRecord(0, {1, 2})}))), "");
    EXPECT_EQ(image.bytes.size(), 32768u);
    firmware::FreeFirmwareImage(image);
    EXPECT_TRUE(image.bytes.empty());
}

} // namespace
} // namespace lumo::test
