/*
 * A keyed, reversible byte-stream transform, the tool that parses its hex key and data, and the
 * loader of its 256-byte code table. EncryptBytes walks the data cyclically for the given number
 * of steps. Each step XORs the current byte with two table entries, one picked by the key byte and
 * one by a feedback value, then rewrites the previous byte with one of sixteen operations chosen
 * by the current byte (Step::operate). DecryptBytes replays the steps backward, recomputing every
 * position from the step number, so both directions need the same key, table and step count.
 * runCipherTool sets that count to byte count times passes.
 */
#include "tools/Cipher.h"

#include "base/FileError.h"
#include "base/Utf8Path.h"
#include "base/HexText.h"

#include <fstream>

namespace lumo::tools {

namespace {

using Byte = std::uint8_t;

Byte rol(Byte x, int s)
{
    // With s masked to 0..7, (8 - s) & 7 makes both shifts zero when s is 0, so the byte comes
    // back unchanged; rol(0x81, 1) gives 0x03.
    s &= 7;
    return static_cast<Byte>((x << s) | (x >> ((8 - s) & 7)));
}
Byte ror(Byte x, int s)
{
    s &= 7;
    return static_cast<Byte>((x >> s) | (x << ((8 - s) & 7)));
}
// x with bits p and q (each mod 8) exchanged.
Byte swapBits(Byte x, int p, int q)
{
    p &= 7;
    q &= 7;
    // Flipping both bits swaps them only when they differ; equal bits are already swapped.
    if (((x >> p) & 1) != ((x >> q) & 1))
        x = static_cast<Byte>(x ^ ((1u << p) | (1u << q)));
    return x;
}

struct Step {
    const CodeTable& table;
    Byte* b;
    int i; // data position of the step
    int j; // the previous position, rewritten by the operation
    int m; // mirror position n - 1 - i
    int a; // key position
    int c; // key byte K[a]

    // Indices such as c + 1 and c + 2 can reach 257; anything past the table reads as 0.
    int t(int index) const { return index < 256 ? table[static_cast<std::size_t>(index)] : 0; }

    // r for the previous byte e, the row chosen by sel (the byte just produced when
    // encrypting, the current byte when decrypting). Decrypting rotates the other way;
    // XOR, bit exchanges and the byte exchange of row 4 undo themselves.
    template <bool Decrypt>
    Byte operate(Byte sel, Byte e) const
    {
        auto rot = [](Byte x, int s) { return Decrypt ? ror(x, s) : rol(x, s); };
        switch (sel & 0x0F) {
        case 0: return rot(e, sel >> 4);
        case 1: return static_cast<Byte>(e ^ t(sel));
        // When the mirror is the byte being rewritten, XOR with itself would zero it, so the byte
        // is left as it is.
        case 2: return m == j ? e : static_cast<Byte>(e ^ b[m]);
        case 3: return static_cast<Byte>(e ^ a);
        case 4: {
            // Swaps e into the mirror position and returns the mirror's old value; repeating the
            // call swaps them back.
            const Byte r = b[m];
            b[m] = e;
            return r;
        }
        case 5: return static_cast<Byte>(e ^ i);
        case 6: return rot(e, a);
        case 7: return rot(e, i);
        case 8: return swapBits(e, t(c + 1), t(c + 2));
        case 9: return swapBits(e, a, i);
        case 10: return rot(e, a + i);
        case 11: return rot(e, c >> 4);
        case 12: return rot(e, t(c));
        case 13: return rot(e, sel >> 5);
        case 14: return swapBits(e, c >> 4, sel >> 4);
        default: return swapBits(e, c >> 3, sel >> 5);
        }
    }
};

} // namespace

void EncryptBytes(const std::uint8_t* key, std::uint8_t* data, int keyLength, int dataLength, long steps,
                  const CodeTable& table)
{
    // An empty key or empty data leaves the data untouched; zero or negative steps run no loop.
    if (keyLength <= 0 || dataLength <= 0)
        return;
    const int n = dataLength;
    int i = 0;
    int j = -1; // none before the first step
    int a = 0;
    // Feedback is table[0] for step 0 and table[1] for step 1; after that it is the byte the
    // previous step's operation produced.
    int f = table[0];
    for (long s = 0; s < steps; ++s) {
        const int c = key[a];
        // c and f are both bytes, so both table indices stay within 0..255.
        data[i] = static_cast<Byte>(data[i] ^ table[static_cast<std::size_t>(c)] ^ table[static_cast<std::size_t>(f)]);
        if (j < 0) {
            f = table[1];
        } else {
            const Step step{table, data, i, j, n - 1 - i, a, c};
            const Byte r = step.operate<false>(data[i], data[j]);
            data[j] = r;
            f = r;
        }
        j = i;
        // Data and key positions wrap independently, so after s steps i = s mod n and a = s mod
        // keyLength, the values DecryptBytes recomputes.
        i = i + 1 == n ? 0 : i + 1;
        a = a + 1 == keyLength ? 0 : a + 1;
    }
}

void DecryptBytes(const std::uint8_t* key, std::uint8_t* data, int keyLength, int dataLength, long steps,
                  const CodeTable& table)
{
    if (keyLength <= 0 || dataLength <= 0)
        return;
    const long n = dataLength;
    // Steps are undone last to first. Each one first restores the previous byte, then removes the
    // whitening of the current byte.
    for (long s = steps - 1; s >= 0; --s) {
        const int i = static_cast<int>(s % n);
        const int a = static_cast<int>(s % keyLength);
        const int c = key[a];
        if (s >= 1) {
            const int j = static_cast<int>((s - 1) % n);
            const Step step{table, data, i, j, static_cast<int>(n - 1 - i), a, c};
            // data[i] still holds the value whitened at step s, so it selects the same operation
            // the encryption used.
            data[j] = step.operate<true>(data[i], data[j]);
        }
        // Rebuilds the feedback of step s: at step s - 1, position (s - 2) mod n received the
        // operation's result.
        const int f = s >= 2 ? data[(s - 2) % n] : table[s == 1 ? 1 : 0];
        data[i] = static_cast<Byte>(data[i] ^ table[static_cast<std::size_t>(f)] ^ table[static_cast<std::size_t>(c)]);
    }
}

std::string pairErrorText(std::string_view pair) { return "Chyba klíče (" + std::string(pair) + ")"; }

namespace {

std::string withoutSpaces(std::string_view text)
{
    std::string out;
    for (char ch : text)
        if (ch != ' ')
            out.push_back(ch);
    return out;
}

// Two hex digits, either case; -1 for any other pair.
int pairValue(std::string_view text, std::size_t at)
{
    const int hi = base::hexDigitValue(text[at]);
    const int lo = base::hexDigitValue(text[at + 1]);
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

} // namespace

CipherOutcome runCipherTool(std::string_view keyText, std::string_view dataText, CipherDirection direction,
                            int passes, const CodeTable& table)
{
    CipherOutcome out;
    const std::string key = withoutSpaces(keyText);
    // The key must be exactly kCipherKeyLength hex pairs once spaces are removed.
    if (key.size() != 2 * kCipherKeyLength) {
        out.error = kKeyLengthText;
        return out;
    }
    std::array<std::uint8_t, kCipherKeyLength> k{};
    for (std::size_t p = 0; p < k.size(); ++p) {
        const int v = pairValue(key, 2 * p);
        if (v < 0) {
            out.error = pairErrorText(std::string_view(key).substr(2 * p, 2));
            return out;
        }
        k[p] = static_cast<std::uint8_t>(v);
    }
    std::string data = withoutSpaces(dataText);
    // Truncation comes before the parity check. 254 characters give 127 bytes, while longer text
    // is cut to 255 characters and rejected by kDataLengthText.
    if (data.size() > 255)
        data.resize(255);
    if (data.size() % 2 != 0) {
        out.error = kDataLengthText;
        return out;
    }
    out.bytes.resize(data.size() / 2);
    for (std::size_t p = 0; p < out.bytes.size(); ++p) {
        const int v = pairValue(data, 2 * p);
        if (v < 0) {
            // A failed parse returns no partially filled bytes.
            out.bytes.clear();
            out.error = pairErrorText(std::string_view(data).substr(2 * p, 2));
            return out;
        }
        out.bytes[p] = static_cast<std::uint8_t>(v);
    }
    const int n = static_cast<int>(out.bytes.size());
    // For example, 4 bytes and 3 passes give 12 steps. Zero passes give no steps and return the
    // bytes unchanged.
    const long steps = static_cast<long>(n) * passes;
    if (direction == CipherDirection::Encrypt)
        EncryptBytes(k.data(), out.bytes.data(), kCipherKeyLength, n, steps, table);
    else
        DecryptBytes(k.data(), out.bytes.data(), kCipherKeyLength, n, steps, table);
    return out;
}

CodeTable loadCodeTable(const std::string& path)
{
    std::ifstream in(base::pathFromUtf8(path), std::ios::binary);
    if (!in)
        throw base::FileError::cannotOpen(path);
    CodeTable table{};
    // Reads at most 256 bytes; anything after them in the file is ignored.
    in.read(reinterpret_cast<char*>(table.data()), static_cast<std::streamsize>(table.size()));
    const auto got = in.gcount();
    if (got < static_cast<std::streamsize>(table.size())) {
        // bad() separates a read error from a file that is simply shorter than 256 bytes, whose
        // length gcount reports.
        if (in.bad())
            throw base::FileError("Chyba při čtení souboru " + path);
        throw base::FileError("Šifrovací tabulka " + path + " je kratší než 256 bajtů (" + std::to_string(got) + ")");
    }
    return table;
}

} // namespace lumo::tools
