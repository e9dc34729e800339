#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::tools {

// The cipher's 256-byte substitution table T[0..255]; all zero until one is loaded.
using CodeTable = std::array<std::uint8_t, 256>;

// The byte cipher, in place on data[0..dataLength). Runs `steps` steps (the tool runs
// dataLength x passes), walking the data and the key cyclically; each step after the
// first also rewrites the previous data byte by one of sixteen operations that the new
// byte selects. The table index c + 2 may reach 257: T[256] and T[257] count as 0.
// Nothing happens for a non-positive length or step count.
//
// Decryption undoes the steps from the last to the first. It restores the data for
// three or more bytes, except where, in a block of odd length, the middle byte selects
// the exchange operation (the exchange then reaches the byte that selected it); for one
// or two bytes it restores them after one pass only. The peers of this cipher depend on
// exactly these operations, so they stay as they are.
void EncryptBytes(const std::uint8_t* key, std::uint8_t* data, int keyLength, int dataLength, long steps,
                  const CodeTable& table);
void DecryptBytes(const std::uint8_t* key, std::uint8_t* data, int keyLength, int dataLength, long steps,
                  const CodeTable& table);

inline constexpr int kCipherKeyLength = 8;
inline constexpr int kMinPasses = 1;
inline constexpr int kMaxPasses = 255;
inline constexpr int kDefaultPasses = 3;

// Said beside the result while no table is loaded: the cipher then works with the
// all-zero table, whose output can pass for encrypted data.
inline constexpr const char* kNoTableText = "Není načtena šifrovací tabulka: počítá se s nulovou tabulkou";

inline constexpr const char* kKeyLengthText = "Klíč musí být 8 hexadecimálních čísel";
inline constexpr const char* kDataLengthText = "Chybná délka dat (není sudý počet znaků)";
// A key pair, and also a data pair, that is not two hex digits.
std::string pairErrorText(std::string_view pair);

enum class CipherDirection { Encrypt, Decrypt };

struct CipherOutcome {
    std::string error; // shown in an error box; empty on success
    std::vector<std::uint8_t> bytes;
};

// The cipher tool's run: key text (eight hex pairs, spaces anywhere), data text (hex
// pairs, spaces anywhere, at most 255 characters of it are read), passes 1..255.
CipherOutcome runCipherTool(std::string_view keyText, std::string_view dataText, CipherDirection direction,
                            int passes, const CodeTable& table);

// The first 256 bytes of a *.CodeTable file (binary, no header; further bytes are
// ignored). Throws base::FileError when the file cannot be read or holds fewer than
// 256 bytes.
CodeTable loadCodeTable(const std::string& path);

} // namespace lumo::tools
