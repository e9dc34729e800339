#pragma once
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace lumo::firmware {

// Result texts of LoadHexFile, each followed by the file's name and what is wrong.
inline constexpr const char* kHexFormatErrorText = "Chyba formátu HEX souboru";
inline constexpr const char* kHexNoRecordText = "Žádný záznam v HEX souboru";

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
// when the image is ready, otherwise
//   kHexFormatErrorText + " NAME, řádek N: what is wrong" — reading stopped at line N
//   (1-based, every line counts): a line that is not ':' and pairs of hex digits, a
//   length byte that does not match the data, an unknown record type, a bad check sum,
//   an address or start record of the wrong shape, a second start record, a byte given
//   twice, or a data record that starts inside the image and reaches its last byte;
//   kHexNoRecordText + " NAME[: why]" — no data record stored.
// Start address records (03, 05) do not move the data. Lines after the end record are
// not read. Throws base::FileError when the file cannot be opened or read.
std::string LoadHexFile(FirmwareImage& image, const std::string& fileName);
// The same on text already open; `name` is only for the error text of a failed read.
std::string LoadHexStream(FirmwareImage& image, std::istream& in, const std::string& name);
// Releases the image bytes (length 0).
void FreeFirmwareImage(FirmwareImage& image);

} // namespace lumo::firmware
