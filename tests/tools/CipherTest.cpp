#include "tools/Cipher.h"

#include "base/FileError.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace lumo::tools {
namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string kDataDir = std::string(LUMO_TEST_DATA_DIR) + "/tools/";

CodeTable tableWith(std::initializer_list<std::pair<int, int>> entries)
{
    CodeTable t{};
    for (auto [index, value] : entries)
        t[static_cast<std::size_t>(index)] = static_cast<std::uint8_t>(value);
    return t;
}

// Each row of the operation table, worked out by hand. A one-byte key c and four data
// bytes {e, d, x, y}: the first step leaves e alone (T[c] = T[T[0]] = 0), the second
// XORs d with T[c] ^ T[T[1]] and rewrites e by the row d selects, with key position 0,
// data position 1 and mirror position 2.
TEST(Cipher, EveryOperationRowByHand)
{
    struct Case {
        const char* what;
        int c;
        CodeTable table;
        std::array<std::uint8_t, 4> in;
        long steps;
        std::array<std::uint8_t, 4> out;
    };
    const Case cases[] = {
        {"0 rol by d div 16", 0xA7, {}, {0x81, 0x30, 0x11, 0x22}, 2, {0x0C, 0x30, 0x11, 0x22}},
        {"1 xor T[d]", 0xA7, tableWith({{0x21, 0x5A}}), {0x0F, 0x21, 0x11, 0x22}, 2, {0x55, 0x21, 0x11, 0x22}},
        {"2 xor mirror", 0xA7, {}, {0xF0, 0x02, 0x3C, 0x22}, 2, {0xCC, 0x02, 0x3C, 0x22}},
        {"3 xor key position", 0xA7, {}, {0x10, 0x03, 0x11, 0x22}, 2, {0x10, 0x03, 0x11, 0x22}},
        {"4 exchange with mirror", 0xA7, {}, {0xAA, 0x04, 0x55, 0x22}, 2, {0x55, 0x04, 0xAA, 0x22}},
        {"5 xor data position", 0xA7, {}, {0x10, 0x05, 0x11, 0x22}, 2, {0x11, 0x05, 0x11, 0x22}},
        {"6 rol by key position", 0xA7, {}, {0x81, 0x06, 0x11, 0x22}, 2, {0x81, 0x06, 0x11, 0x22}},
        {"7 rol by data position", 0xA7, {}, {0x81, 0x07, 0x11, 0x22}, 2, {0x03, 0x07, 0x11, 0x22}},
        {"8 swap bits T[c+1], T[c+2]", 0xA7, tableWith({{0xA8, 0x0B}, {0xA9, 0x06}}), {0x08, 0x08, 0x11, 0x22}, 2,
         {0x40, 0x08, 0x11, 0x22}},
        // T[256] is 0, not T[0] (= 5 here, which also adds 5 to d in the second step).
        {"8 at the table's end", 0xFE, tableWith({{0, 0x05}, {0xFF, 0x07}}), {0x80, 0x0D, 0x11, 0x22}, 2,
         {0x01, 0x08, 0x11, 0x22}},
        {"8 past the table's end", 0xFF, tableWith({{0, 0x05}}), {0x20, 0x0D, 0x11, 0x22}, 2,
         {0x20, 0x08, 0x11, 0x22}},
        {"9 swap bits a, i", 0xA7, {}, {0x01, 0x09, 0x11, 0x22}, 2, {0x02, 0x09, 0x11, 0x22}},
        {"10 rol by a + i", 0xA7, {}, {0x81, 0x0A, 0x11, 0x22}, 2, {0x03, 0x0A, 0x11, 0x22}},
        {"11 rol by c div 16", 0xA7, {}, {0x81, 0x0B, 0x11, 0x22}, 2, {0x06, 0x0B, 0x11, 0x22}},
        // T[c] = 3 also flips both data bytes by 3 on the way in.
        {"12 rol by T[c]", 0xA7, tableWith({{0xA7, 0x03}}), {0x82, 0x0F, 0x11, 0x22}, 2, {0x0C, 0x0C, 0x11, 0x22}},
        {"13 rol by d div 32", 0xA7, {}, {0x81, 0x6D, 0x11, 0x22}, 2, {0x0C, 0x6D, 0x11, 0x22}},
        {"14 swap bits c div 16, d div 16", 0xA7, {}, {0x04, 0x3E, 0x11, 0x22}, 2, {0x08, 0x3E, 0x11, 0x22}},
        {"15 swap bits c div 8, d div 32", 0xA7, {}, {0x10, 0xBF, 0x11, 0x22}, 2, {0x20, 0xBF, 0x11, 0x22}},
        // The second step's feedback is T[1]; here T[T[1]] = 0x40 turns 0x43 into row 3.
        {"first feedback T[1]", 0xA7, tableWith({{1, 0x09}, {0x09, 0x40}}), {0x81, 0x43, 0x11, 0x22}, 2,
         {0x81, 0x03, 0x11, 0x22}},
        // The third step's feedback is the second step's result r = 0x10: T[0x10] = 0x77
        // turns 0x74 into 0x03, row 3 again, with the mirror on the previous byte.
        {"feedback is the last result", 0xA7, tableWith({{0x10, 0x77}}), {0x10, 0x03, 0x74, 0x22}, 3,
         {0x10, 0x03, 0x03, 0x22}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint8_t key[1] = {static_cast<std::uint8_t>(c.c)};
        std::array<std::uint8_t, 4> data = c.in;
        EncryptBytes(key, data.data(), 1, 4, c.steps, c.table);
        EXPECT_EQ(data, c.out);
        DecryptBytes(key, data.data(), 1, 4, c.steps, c.table);
        EXPECT_EQ(data, c.in);
    }
}

TEST(Cipher, OneByteOnePassIsTwoTableLookups)
{
    // sample.CodeTable: T[0] = 0x59, T[0x59] = 0x68, T[0xA5] = 0xFC.
    const CodeTable table = loadCodeTable(kDataDir + "sample.CodeTable");
    const CipherOutcome enc = runCipherTool("A5 00 00 00 00 00 00 00", "3C", CipherDirection::Encrypt, 1, table);
    EXPECT_EQ(enc.error, "");
    EXPECT_EQ(enc.bytes, Bytes{0x3C ^ 0xFC ^ 0x68});
    EXPECT_EQ(runCipherTool("A500000000000000", "A8", CipherDirection::Decrypt, 1, table).bytes, Bytes{0x3C});
}

TEST(Cipher, KeyAndDataErrors)
{
    struct Case {
        const char* key;
        std::string data;
        std::string error;
    };
    const std::string good = "00 11 22 33 44 55 66 77";
    const Case cases[] = {
        {"00 11 22 33 44 55 66 7", "00", kKeyLengthText},   // 15 digits
        {"00 11 22 33 44 55 66 778", "00", kKeyLengthText}, // 17 digits
        {"", "00", kKeyLengthText},
        {"00 11 22 33 44 55 66 7G", "00", "Chyba klíče (7G)"},
        {"0011223344556677\t", "00", kKeyLengthText}, // only spaces are removed
        {"aa bb cc dd ee ff 00 11", "00", ""},
        {good.c_str(), "ABC", kDataLengthText},
        {good.c_str(), std::string(256, 'A'), kDataLengthText}, // cut to 255
        {good.c_str(), std::string(254, 'A'), ""},
        {good.c_str(), "01 2 3 Z4", "Chyba klíče (Z4)"},
        {good.c_str(), "0 1 2 3", ""},
        {good.c_str(), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " / " + c.data);
        for (auto dir : {CipherDirection::Encrypt, CipherDirection::Decrypt}) {
            const CipherOutcome r = runCipherTool(c.key, c.data, dir, 3, CodeTable{});
            EXPECT_EQ(r.error, c.error);
            if (!c.error.empty()) {
                EXPECT_TRUE(r.bytes.empty());
            }
        }
    }
    EXPECT_EQ(runCipherTool(good, "0 1 2 3", CipherDirection::Encrypt, 3, CodeTable{}).bytes.size(), 2u);
    EXPECT_EQ(runCipherTool(good, std::string(254, 'A'), CipherDirection::Encrypt, 3, CodeTable{}).bytes.size(),
              127u);
}

// Whether the step that follows `before` exchanged the middle byte of an odd-length block
// with the previous byte (row 4 reaching the byte that selected it): the middle byte then
// holds the previous byte's old value and the previous byte a value of row 4.
bool mayExchangeMiddle(const Bytes& before, const Bytes& after, long step)
{
    const long n = static_cast<long>(before.size());
    const long i = step % n;
    if (step == 0 || n % 2 == 0 || i != (n - 1) / 2)
        return false;
    const long j = (step - 1) % n;
    return (after[j] & 0x0F) == 4 && after[i] == before[j];
}

// Decrypting restores what was encrypted for every key, table and pass count: blocks of
// three or more bytes for any number of passes, one or two bytes for one pass, except
// where a block of odd length exchanged its middle byte.
TEST(Cipher, DecryptRestoresEncryptedDataSeededRandom)
{
    std::mt19937 rng(20240611);
    auto byte = [&] { return static_cast<std::uint8_t>(rng() & 0xFF); };
    auto upTo = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int oddRestored = 0;
    int oddExchanged = 0;
    for (int round = 0; round < 600; ++round) {
        CodeTable table;
        for (auto& t : table)
            t = byte();
        if (round % 10 == 0)
            table = CodeTable{}; // the table before one is loaded
        std::uint8_t key[kCipherKeyLength];
        for (auto& k : key)
            k = byte();
        int n;
        int passes;
        switch (round % 3) {
        case 0: n = 2 * upTo(2, 63); passes = upTo(1, 255); break;     // even, 4..126 bytes
        case 1: n = 2 * upTo(1, 20) + 1; passes = upTo(1, 6); break;   // odd, 3..41 bytes
        default: n = upTo(1, 127); passes = 1; break;
        }
        Bytes plain(static_cast<std::size_t>(n));
        for (auto& b : plain)
            b = byte();
        const long steps = static_cast<long>(n) * passes;
        Bytes data = plain;
        EncryptBytes(key, data.data(), kCipherKeyLength, n, steps, table);
        DecryptBytes(key, data.data(), kCipherKeyLength, n, steps, table);
        const bool odd = n % 2 == 1 && n >= 3;
        if (data == plain) {
            oddRestored += odd;
            continue;
        }
        SCOPED_TRACE("round " + std::to_string(round) + ", n " + std::to_string(n) + ", passes " +
                     std::to_string(passes));
        ASSERT_TRUE(odd) << "not restored";
        // Step the encryption one step at a time and look for the middle exchange.
        bool exchanged = false;
        Bytes before = plain;
        for (long s = 0; s < steps && !exchanged; ++s) {
            Bytes after = plain;
            EncryptBytes(key, after.data(), kCipherKeyLength, n, s + 1, table);
            exchanged = mayExchangeMiddle(before, after, s);
            before = std::move(after);
        }
        EXPECT_TRUE(exchanged) << "not restored without a middle exchange";
        ++oddExchanged;
    }
    EXPECT_GT(oddRestored, 100);
    EXPECT_GT(oddExchanged, 0);
}

TEST(Cipher, CodeTableFiles)
{
    const CodeTable sample = loadCodeTable(kDataDir + "sample.CodeTable");
    EXPECT_EQ(sample[0], 0x59);
    EXPECT_EQ(sample[1], 0x00);
    EXPECT_EQ(sample[255], 0xB2);
    EXPECT_EQ(loadCodeTable(kDataDir + "long.CodeTable"), sample); // bytes past 256 ignored
    EXPECT_THROW(loadCodeTable(kDataDir + "short.CodeTable"), base::FileError);
    EXPECT_THROW(loadCodeTable(kDataDir + "missing.CodeTable"), base::FileError);
    EXPECT_THROW(loadCodeTable(kDataDir), base::FileError); // a folder
}

} // namespace
} // namespace lumo::tools
