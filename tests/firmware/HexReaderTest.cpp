/*
 * Tests the Intel HEX reader: LoadHexStream on text built with the record helpers, and LoadHexFile
 * on files written by objcopy and srec_cat. Each load starts from a FirmwareImage with only
 * ImageSize set. The tests then check the result text (empty on success, otherwise a fixed error
 * text followed by details), LowestAddress, EndAddress and single bytes of the image buffer. The
 * cases cover address extensions, the bound below the image's last byte, data above the image,
 * malformed lines with their line numbers, and unreadable files, which throw instead of returning
 * a text.
 */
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

// Joins records, each followed by `end`, so a case can choose LF, CR or CR LF line ends.
std::string lines(std::initializer_list<std::string> records, const char* end = "\n")
{
    std::string text;
    for (const auto& r : records)
        text += r + end;
    return text;
}

// A load's result text kept with the image it filled, so each case checks both.
struct Loaded {
    std::string result;
    FirmwareImage image;
};
// Whether a result is the expected one: "" exactly, an error text followed by its
// details.
bool isResult(const std::string& result, const std::string& expected)
{
    // rfind from position 0 can only match at the start, so this is a prefix test: an error text
    // passes whatever details follow it.
    return expected.empty() ? result.empty() : result.rfind(expected, 0) == 0;
}

// ImageSize is the only field set before loading; "test.hex" is the name the reader puts into its
// texts.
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
    // lowest and end are the LowestAddress and EndAddress expected afterwards; bytes are spot
    // checks at single addresses.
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
    // A 16-byte record at 0x7FEF ends at 0x7FFF, just below the last byte of 32 KiB, while one at
    // 0x7FF0 reaches that byte and fails, keeping lowest 0 and end 4 from the record before it.
    // Data above the image or refused at the bound still sets the lowest address but not the end.
    // A linear base of 0x0030 puts data at 0x300000, and a segment base is multiplied by 16, so
    // 0x0100 moves data by 0x1000. With no data, lowest stays 0x7FFFFFFF and end 0.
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
        {"a start address (05) leaves the linear base alone", 131072,
         lines({":020000040001F9", ":0400000500000000F7", ":0100000001FE", kEofRecord}), "", 0x10000, 0x10001,
         {{0x10000, 0x01}, {0x0000, 0xFF}}},
        {"a start address (03) leaves the segment base alone", 65536,
         lines({segmentBase(0x0100), hexRecord(0x03, 0, {0, 0, 0x01, 0x00}), dataRecord(0x0020, four)}), "", 0x1020,
         0x1024, {{0x1020, 0x11}, {0x20, 0xFF}}},
        {"records of 123 and 255 data bytes", 65536,
         lines({dataRecord(0x0000, patternBytes(123, 1)), dataRecord(0x0100, patternBytes(255, 2))}), "", 0, 0x1FF,
         {{122, patternBytes(123, 1)[122]}, {123, 0xFF}, {0x1FE, patternBytes(255, 2)[254]}}},
        {"the end record resets the extension, reading stops", 65536,
         lines({dataRecord(0x0000, four), kEofRecord, dataRecord(0x0100, four), ":zz"}), "", 0, 4, {{0x100, 0xFF}}},
        {"zero-length data record", 65536, lines({dataRecord(0x0000, four), dataRecord(0x0800, {})}), "", 0, 0x800,
         {{0x800, 0xFF}}},
        {"lower-case digits", 32768, ":0400100011aabbccaa\n", "", 0x10, 0x14, {{0x11, 0xAA}, {0x13, 0xCC}}},
        {"no end record, blank lines, CR LF", 32768,
         "\r\n" + dataRecord(0x0000, four) + "\r\n\r\n" + dataRecord(0x0004, four) + "\r\n", "", 0, 8, {{7, 0x44}}},
        {"records that meet without overlapping", 32768,
         lines({dataRecord(0x0004, four), dataRecord(0x0000, four), dataRecord(0x0008, four)}), "", 0, 12,
         {{3, 0x44}, {4, 0x11}, {11, 0x44}}},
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
        EXPECT_TRUE(isResult(l.result, c.result)) << l.result;
        EXPECT_EQ(l.image.LowestAddress, c.lowest);
        EXPECT_EQ(l.image.EndAddress, c.end);
        // The buffer has ImageSize bytes in every case, including after an error or when nothing
        // loaded.
        EXPECT_EQ(l.image.bytes.size(), static_cast<std::size_t>(c.imageSize));
        for (const auto& [address, value] : c.bytes) {
            // ASSERT ends the case before indexing past the buffer.
            ASSERT_LT(address, l.image.bytes.size());
            EXPECT_EQ(l.image.bytes[address], value) << "at " << address;
        }
    }
}

// Malformed lines stop reading with the format error, naming the file, the line (every
// line counts, blank ones too) and what is wrong, whatever follows.
TEST(HexReader, MalformedLinesAreFormatErrorsNamingTheLine)
{
    const Bytes four{0x11, 0x22, 0x33, 0x44};
    const std::string good = dataRecord(0x0000, four);
    std::string wrongDigit = dataRecord(0x0010, four);
    // Flipping the last check-sum digit ('0' to '1', anything else to '0') breaks the sum while
    // keeping the line's length and digits valid.
    wrongDigit[wrongDigit.size() - 1] = wrongDigit.back() == '0' ? '1' : '0';
    struct Case {
        const char* name;
        std::string text;
        int line;
        std::string reason; // a part of what the text says is wrong
    };
    const std::vector<Case> cases{
        {"one wrong check-sum digit", lines({good, wrongDigit, good, kEofRecord}), 2, "kontrolní součet"},
        {"check sum off by one", lines({hexRecord(0x00, 0x20, four, 1)}), 1, "kontrolní součet"},
        {"line shorter than its record", lines({good.substr(0, good.size() - 2)}), 1, "délka"},
        {"length byte promises more", lines({":0500000011223344" + good.substr(good.size() - 2)}), 1, "délka"},
        {"length byte shorter than the data", lines({good, ":03000000112233445566"}), 2, "délka"},
        {"digits after the check sum", lines({"", good + "00"}), 2, "délka"},
        {"a lone digit after the check sum", lines({good + "0"}), 1, "lichý počet"},
        {"text after the check sum", lines({good + "  ; boot"}), 1, "pozici 20"},
        {"no record mark", lines({good, good.substr(1)}), 2, "dvojtečk"},
        {"spaces only", lines({good, "   "}), 2, "dvojtečk"},
        {"a record mark alone", lines({":"}), 1, "kratší"},
        {"a letter past F", lines({":04000000112G334400"}), 1, "pozici 13"},
        {"a record mark in the middle", lines({good + good}), 1, "pozici 20"},
        {"'@' inside the digits", lines({":0400000011@2334400"}), 1, "pozici 12"},
        {"type 06", lines({good, hexRecord(0x06, 0x0010, four)}), 2, "typ záznamu 06"},
        {"type FF", lines({hexRecord(0xFF, 0x0010, four)}), 1, "typ záznamu FF"},
        {"segment record with one data byte", lines({hexRecord(0x02, 0, {0x10}), good}), 1, "02"},
        {"linear record without data", lines({hexRecord(0x04, 0, {}), good}), 1, "04"},
        {"linear record with an address", lines({hexRecord(0x04, 0x0010, {0, 1}), good}), 1, "04"},
        {"start record of 3 bytes", lines({hexRecord(0x05, 0, {0, 1, 2})}), 1, "05"},
        {"two start records", lines({hexRecord(0x03, 0, {0, 0, 1, 0}), good, hexRecord(0x05, 0, {0, 0, 1, 0})}), 3,
         "řádku 1"},
        {"an end record with data", lines({good, hexRecord(0x01, 0, {0})}), 2, "01"},
        {"overlapping records, different bytes", lines({good, dataRecord(0x0002, {0xAA, 0xBB, 0xCC})}), 2,
         "0x2"},
        {"overlapping records, the same bytes", lines({good, dataRecord(0x0003, {0x44})}), 2, "0x3"},
        {"overlap through an address extension", lines({dataRecord(0x0100, four), linearBase(0), segmentBase(0x0010),
                                                        dataRecord(0x0000, four)}), 4, "0x100"},
        {"overlap above the image", lines({linearBase(0x0030), dataRecord(0, four), dataRecord(2, four)}), 3,
         "0x300002"},
        {"a line longer than the longest record", lines({good, ":" + std::string(600, '0')}), 2, "delší"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string result = load(65536, c.text).result;
        // Each format error starts with the fixed text, the file name and the line; the reason is
        // searched for only after that head.
        const std::string head = std::string(kHexFormatErrorText) + " test.hex, řádek " + std::to_string(c.line) + ": ";
        EXPECT_EQ(result.substr(0, head.size()), head) << result;
        EXPECT_NE(result.find(c.reason, head.size()), std::string::npos) << result;
    }
    // The other result names the file too.
    EXPECT_EQ(load(32768, lines({kEofRecord})).result, std::string(kHexNoRecordText) + " test.hex");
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
    // srec file names combine the address and the options' length, so cases at different addresses
    // or with different options write different files.
    auto srec = [&](std::string options) {
        return [&dir, options](const Bytes& d, std::uint32_t a) {
            return srecHex(dir, "s" + std::to_string(a) + std::to_string(options.size()), d, a, options);
        };
    };
    // 0x7FFF bytes from 0 end just below the last byte of 32 KiB and load, while 0x8000 bytes
    // reach it and fail; the whole 64 KiB case likewise stops at 0xFFFF.
    const std::vector<Case> cases{
        {"objcopy, 32 KiB up to the last loadable byte", 32768, 0, patternBytes(0x7FFF, 1), objcopy, ""},
        {"objcopy, from 0x0800 with a start record", 65536, 0x0800, patternBytes(3000, 2), objcopy, ""},
        {"objcopy, a whole 64 KiB image", 65536, 0, patternBytes(0xFFFF, 3), objcopy, ""},
        {"srec_cat, 32-byte records", 65536, 0x1234, patternBytes(5000, 4), srec("-obs=32"), ""},
        {"srec_cat, CR LF", 32768, 0x0100, patternBytes(700, 5), srec("-crlf"), ""},
        {"srec_cat, 255-byte records", 65536, 0x0010, patternBytes(5000, 6), srec("-obs=255"), ""},
        {"objcopy, the last byte of 32 KiB", 32768, 0, patternBytes(0x8000, 8), objcopy, kHexFormatErrorText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FirmwareImage image;
        image.ImageSize = c.imageSize;
        const std::string result = firmware::LoadHexFile(image, c.make(c.data, c.address));
        EXPECT_TRUE(isResult(result, c.result)) << result;
        if (!c.result.empty())
            continue;
        // Expected image: 0xFF everywhere except the data, with EndAddress one past the last data
        // byte.
        Bytes expected(static_cast<std::size_t>(c.imageSize), 0xFF);
        std::copy(c.data.begin(), c.data.end(), expected.begin() + c.address);
        EXPECT_EQ(image.bytes, expected);
        EXPECT_EQ(image.LowestAddress, static_cast<std::int32_t>(c.address));
        EXPECT_EQ(image.EndAddress, static_cast<std::int32_t>(c.address + c.data.size()));
    }

    // Data for a region above program memory (here at 0x300000, extended linear) is
    // skipped; the rest loads.
    const Bytes low = patternBytes(256, 9);
    // srec_cat joins both binaries into one file, the second at 0x300000, far above a 64 KiB
    // image; only the low 256 bytes must load, and byte 256 stays 0xFF.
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

// A missing file and the folder's own path (file("")) both throw FileError naming that path
// instead of returning a text.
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
    // The failed loads before it leave the image usable: a two-byte file loads into the full 32
    // KiB buffer, and FreeFirmwareImage then empties it.
    EXPECT_EQ(firmware::LoadHexFile(image, dir.write("a.hex", lines({dataRecord(0, {1, 2})}))), "");
    EXPECT_EQ(image.bytes.size(), 32768u);
    firmware::FreeFirmwareImage(image);
    EXPECT_TRUE(image.bytes.empty());
}

} // namespace
} // namespace lumo::test
