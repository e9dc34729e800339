#pragma once
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace lumo::firmware {

// Result texts of LoadHexFile.
inline constexpr const char* kHexFormatErrorText = "Chyba formátu HEX souboru";
inline constexpr const char* kHexNoRecordText = "Žádný záznam v HEX souboru";

// A file line is read up to this many characters; the rest of a longer line is skipped.
constexpr std::size_t kMaxHexLineChars = 255;

// The byte image of the configurator's program memory, filled from an Intel HEX file.
struct FirmwareImage {
    // Size of the program memory in bytes, set by the caller before loading (32768 or
    // 65536 for the configurators); 0: the device kind was not recognised.
    std::int32_t ImageSize = 0;
    // ImageSize bytes after a load, 0xFF (erased flash) where no data record wrote;
    // empty once freed.
    std::vector<std::uint8_t> bytes;
    // Lowest address of any data record read (also of records skipped above the image),
    // 0x7FFFFFFF when none. Never negative.
    std::int32_t LowestAddress = 0x7FFFFFFF;
    // One past the highest byte stored; below ImageSize after a successful load.
    std::int32_t EndAddress = 0;
};

// Reads the named Intel HEX file into the image (ImageSize set by the caller). Returns ""
// when the image is ready, kHexFormatErrorText (bad check sum, short line, a data record
// that starts inside the image and reaches its last byte, a character in '0'..'f' that is
// no hex digit, an address record with fewer than two data bytes) or kHexNoRecordText
// (no data record stored). Throws base::FileError when the file cannot be opened or read.
std::string LoadHexFile(FirmwareImage& image, const std::string& fileName);
// The same on text already open; `name` is only for the error text of a failed read.
std::string LoadHexStream(FirmwareImage& image, std::istream& in, const std::string& name);
// Releases the image bytes (length 0).
void FreeFirmwareImage(FirmwareImage& image);

} // namespace lumo::firmware
