#include "log/MessageRenderer.h"

#include "base/Clock.h"
#include "base/HexText.h"
#include "base/NameTables.h"
#include "bus/BusMessage.h"
#include "bus/MessageValues.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace lumo::log {

namespace {

constexpr std::string_view kMissing = "??";

void putHex(std::string& o, std::uint8_t v) { base::appendHex2(o, v); }

void putDec(std::string& o, std::int64_t v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    o.append(buf, r.ptr);
}

void putDec2(std::string& o, int v)
{
    // Always two digits of the value mod 100: 7 gives "07", 123 gives "23".
    o += static_cast<char>('0' + v / 10 % 10);
    o += static_cast<char>('0' + v % 10);
}

void putDec3(std::string& o, int v)
{
    o += static_cast<char>('0' + v / 100 % 10);
    putDec2(o, v % 100);
}

// One character taken from a message: control bytes would break the line (CR, LF),
// forge a TextMarker (01) or vanish (00), so they are written as \xNN; everything
// else, bytes 128..255 included, goes in unchanged.
void putChar(std::string& o, std::uint8_t c)
{
    if (c < 32) {
        o += "\\x";
        putHex(o, c);
    } else {
        o.push_back(static_cast<char>(c));
    }
}

// Fixed point, three decimals, '.' whatever the locale. Not-a-number and the
// infinities have no fixed-point form: "NaN", "Inf", "-Inf".
void putFloat(std::string& o, double v)
{
    if (std::isnan(v)) {
        o += "NaN";
        return;
    }
    if (std::isinf(v)) {
        o += v < 0 ? "-Inf" : "Inf";
        return;
    }
    char buf[64];
    // std::to_chars in fixed format with precision 3 rounds, so 1.23456 gives "1.235" and 2.5
    // gives "2.500".
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
    std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
    // A value that rounds to zero is not shown as negative.
    if (s.size() > 1 && s[0] == '-' && s.find_first_not_of("-0.") == std::string_view::npos)
        s.remove_prefix(1);
    o += s;
}

// The received message with the reading rules of the renderer.
class Msg {
public:
    Msg(const std::uint8_t* b, std::size_t count) : m_b(b), m_count(count)
    {
        // With Delka received, body reads stop at Delka and data reads one byte earlier, before
        // the check byte: count 10 and Delka 8 give m_end 8 and m_dataEnd 7. Delka 0 leaves no
        // body byte at all.
        if (count > bus::posDelka) {
            m_hasDelka = true;
            m_delka = b[bus::posDelka];
            m_end = std::min<std::size_t>(count, m_delka);
            m_dataEnd = std::min<std::size_t>(count, m_delka > 0 ? m_delka - 1 : 0);
        } else {
            // Too short to hold Delka: every received byte is body and data, and there is no check
            // byte.
            m_end = count;
            m_dataEnd = count;
        }
    }

    // Delka as received, 0 when not received (for the "Delka is at least" tests).
    int delka() const { return m_delka; }
    // A byte of the body: inside the message and received.
    bool has(std::size_t i) const { return i < m_end; }
    // Unreceived bytes read as 0, so a missing sub-code or bit set behaves as zero.
    std::uint8_t at(std::size_t i) const { return has(i) ? m_b[i] : 0; }
    // One past the last data byte (the check byte, or the end of what was received).
    std::size_t dataEnd() const { return m_dataEnd; }
    std::uint8_t raw(std::size_t i) const { return m_b[i]; }
    const std::uint8_t* from(std::size_t i) const { return m_b + i; }

    // Header byte (0..4): shown when received.
    void header(std::string& o, std::size_t i) const
    {
        // Header bytes are checked against the received count only, not against Delka, so they
        // show even when Delka is smaller.
        if (i < m_count)
            putHex(o, m_b[i]);
        else
            o += kMissing;
    }
    void hex(std::string& o, std::size_t i) const
    {
        if (has(i))
            putHex(o, m_b[i]);
        else
            o += kMissing;
    }
    void dec(std::string& o, std::size_t i) const
    {
        if (has(i))
            putDec(o, m_b[i]);
        else
            o += kMissing;
    }
    // "bytes from n": each data byte as two hex digits and a space.
    void bytesFrom(std::string& o, std::size_t n) const
    {
        for (std::size_t i = n; i < m_dataEnd; ++i) {
            putHex(o, m_b[i]);
            o.push_back(' ');
        }
    }
    bool hasBytesFrom(std::size_t n) const { return n < m_dataEnd; }
    // "chars from n"
    void charsFrom(std::string& o, std::size_t n) const
    {
        for (std::size_t i = n; i < m_dataEnd; ++i)
            putChar(o, m_b[i]);
    }
    // "text at n": up to the first zero byte, at most up to the check byte.
    void textAt(std::string& o, std::size_t n) const
    {
        for (std::size_t i = n; i < m_dataEnd && m_b[i] != 0; ++i)
            putChar(o, m_b[i]);
    }
    // "float at n": bytes n..n+3, low byte first.
    void floatAt(std::string& o, std::size_t n) const
    {
        // All four bytes must lie in the body; has(n + 3) implies the three before it.
        if (!has(n + 3)) {
            o += kMissing;
            return;
        }
        const std::uint32_t bits = bus::readUnsigned(m_b + n, bus::kDoubleValue.width, bus::kDoubleValue.order);
        putFloat(o, static_cast<double>(bus::singleFromBits(bits)));
    }
    // A wide number as hex digits, its highest byte first whatever its order on the bus.
    void wide(std::string& o, std::size_t n, bus::FieldWidth w) const
    {
        for (std::size_t i = 0; i < w.width; ++i)
            hex(o, w.order == bus::ByteOrder::LowFirst ? n + w.width - 1 - i : n + i);
    }
    // Bytes given in display order, e.g. H9 H8 H7 H6.
    void hexSeq(std::string& o, std::initializer_list<std::size_t> idx) const
    {
        for (std::size_t i : idx)
            hex(o, i);
    }
    void okFailed(std::string& o, std::size_t n) const { o += has(n) && m_b[n] == 1 ? "OK" : "Failed"; }
    void checkByte(std::string& o) const
    {
        // The check byte is the last byte Delka counts, at index Delka-1, and it is shown only
        // when it was received.
        if (m_hasDelka && m_delka >= 1 && static_cast<std::size_t>(m_delka - 1) < m_count)
            putHex(o, m_b[m_delka - 1]);
        else
            o += kMissing;
    }

private:
    const std::uint8_t* m_b;
    std::size_t m_count;
    bool m_hasDelka = false;
    int m_delka = 0;
    std::size_t m_end = 0;
    std::size_t m_dataEnd = 0;
};

// n bytes from p, high byte first, low 32 bits kept, as a signed number; nothing when
// a byte is missing.
bool readHighFirst(const Msg& m, std::size_t p, std::size_t n, std::int32_t& value)
{
    std::uint32_t v = 0;
    // Each byte shifts the others up by 8, so for n over 4 only the last four bytes survive. Bytes
    // 01 02 give 258, and n 0 gives 0.
    for (std::size_t i = 0; i < n; ++i) {
        if (!m.has(p + i))
            return false;
        v = (v << 8) | m.raw(p + i);
    }
    value = static_cast<std::int32_t>(v);
    return true;
}

// Optional file fields of the file-listing lines: byte 6 is a bit set, p the first
// byte of the first field present.
void fileFields(std::string& o, const Msg& m, std::size_t p, bool spaced)
{
    // Each set bit adds a field and moves p past it. With byte 6 = 6, FileSize comes from p..p+3
    // and TimeStamp from p+4..p+7; an absent ATTR takes no byte.
    const std::uint8_t param = m.at(6);
    if (param & 1) {
        o += "ATTR = ";
        m.hex(o, p);
        o += ' ';
        p += 1;
    }
    if (param & 2) {
        o += spaced ? "FileSize = " : "FileSize=";
        std::int32_t v;
        if (readHighFirst(m, p, 4, v))
            putDec(o, v);
        else
            o += kMissing;
        o += ' ';
        p += 4;
    }
    if (param & 4) {
        o += spaced ? "TimeStamp = " : "TimeStamp=";
        // TimeStamp is the last field, so p is not moved after it.
        m.hexSeq(o, {p, p + 1, p + 2, p + 3});
        o += ' ';
    }
}

void configBody(std::string& o, const Msg& m)
{
    const std::uint8_t sub = m.at(5);
    if (!m.has(5)) {
        o += " ?<0x";
        o += kMissing;
        o += ">:";
        return;
    }
    switch (sub) {
    case 1: o += " InitConfig "; m.hex(o, 6); o += ' '; m.hex(o, 7); o += ' '; break;
    case 2: o += " StopConfig "; break;
    case 3: o += " WriteEE Adresa="; m.hexSeq(o, {7, 6}); o += " Délka="; m.hex(o, 8); o += " Data="; m.bytesFrom(o, 9); break;
    case 4: o += " ReadEE Adresa="; m.hexSeq(o, {7, 6}); o += " Délka="; m.hex(o, 8); break;
    case 5: o += " Write I2C "; m.bytesFrom(o, 6); break;
    case 6: o += " Read I2C Adresa="; m.hex(o, 6); o += " Délka="; m.hex(o, 7); break;
    case 9: o += " GetID "; break;
    case 11: o += " Reset "; break;
    case 12: o += " Hardware: "; m.bytesFrom(o, 6); break;
    case 13: o += " EraseFlash Adresa="; m.hexSeq(o, {7, 6}); o += " Délka="; m.hex(o, 8); break;
    case 14: o += " WriteFlash Adresa="; m.hexSeq(o, {7, 6}); o += " Délka="; m.hex(o, 8); o += " Data="; m.bytesFrom(o, 9); break;
    case 15: o += " ReadFlash Adresa="; m.hexSeq(o, {7, 6}); o += " Délka="; m.hex(o, 8); break;
    case 16: o += " WriteReg Adresa="; m.hexSeq(o, {7, 6}); o += " Hodnota="; m.hex(o, 9); break;
    case 17: o += " ReadReg Adresa="; m.hexSeq(o, {7, 6}); break;
    case 20: o += " GetVersion "; break;
    case 22: o += " Write ExtMem Adresa="; m.hexSeq(o, {9, 8, 7, 6}); o += " Délka="; m.hex(o, 10); o += " Data="; m.bytesFrom(o, 11); break;
    case 23: o += " Read ExtMem Adresa="; m.hexSeq(o, {7, 6}); o += " Délka="; m.hex(o, 8); break;
    case 25: o += " Erase ExtMem "; break;
    case 26: o += " WriteFlash32 Adresa="; m.hexSeq(o, {9, 8, 7, 6}); o += " Délka="; m.hex(o, 10); o += " Data="; m.bytesFrom(o, 11); break;
    case 27: o += " ReadFlash32 Adresa="; m.hexSeq(o, {9, 8, 7, 6}); o += " Délka="; m.hex(o, 10); break;
    case 28: o += " Description "; break;
    case 29: o += " Progress: "; m.dec(o, 6); o += ' '; break;
    case 30:
        o += " ListFirstFile: Param = "; m.hex(o, 6); o += " ATTR = "; m.hex(o, 7);
        o += " FileName = \""; m.textAt(o, 8); o += "\" ";
        fileFields(o, m, 22, true);
        break;
    case 31: o += " ListNextFile "; break;
    case 32: o += " ChDir: "; m.textAt(o, 6); o += ' '; break;
    case 34: o += " OpenFile: "; m.textAt(o, 10); o += " Mode="; m.textAt(o, 6); o += ' '; break;
    case 35: o += " CloseFile "; break;
    case 36: o += " ReadFile FileStamp="; m.hex(o, 6); o += " Delka="; m.hex(o, 7); o += ' '; break;
    case 37: o += " WriteFile FileStamp="; m.hex(o, 6); o += " Delka="; m.hex(o, 7); o += " Data="; m.bytesFrom(o, 8); o += ' '; break;
    case 38: o += " EraseFile: "; m.textAt(o, 6); o += ' '; break;
    case 40: o += " WriteMemory Adresa="; m.hexSeq(o, {7, 6}); o += " Délka="; m.hex(o, 8); o += " Data="; m.bytesFrom(o, 9); break;
    case 42: o += " RandChangeID: RandID="; m.hexSeq(o, {6, 7, 8, 9}); o += " NewID="; m.hex(o, 10); o += ' '; break;
    case 43: o += " ReadLumoVar: No="; m.hex(o, 6); break;
    case 44: o += " WriteLumoVar:  No="; m.hex(o, 6); o += " Val="; m.hexSeq(o, {8, 7}); o += ' '; break;
    case 45: o += " TestAudio "; break;
    case 46: o += " DefaultConfig "; break;
    case 47: o += " TestConnQuality Delka="; m.hex(o, 6); o += " Data:"; m.bytesFrom(o, 7); break;
    case 48: o += " Ping Na="; m.hex(o, 6); break;
    case 49: o += " Clear  ParamType="; m.hex(o, 6); o += ' '; break;
    // An unknown sub-code shows its own hex value and every data byte after it.
    default: o += " ?<0x"; m.hex(o, 5); o += ">:"; m.bytesFrom(o, 6); break;
    }
}

// ConfigAnswer 10: the name of the last table entry with the code, or "(XXXX) ".
void devTypeNames(std::string& o, const Msg& m, const base::NameTables& tables)
{
    if (!m.has(6) || !m.has(7)) {
        o += "(????";
        o += ") ";
        return;
    }
    // The name is looked up by the code built from the two DevType bytes; when none is found, byte
    // 7 and then byte 6 are shown in hex.
    const std::int32_t code = bus::reportedDevType(m.raw(bus::posDevType), m.raw(bus::posDevType + 1));
    if (const std::string* name = bus::devTypeName(tables, code)) {
        o += *name;
        o += ' ';
    } else {
        o += '(';
        putHex(o, m.raw(7));
        putHex(o, m.raw(6));
        o += ") ";
    }
}

void configAnswerBody(std::string& o, const Msg& m, const base::NameTables& tables)
{
    if (!m.has(5)) {
        o += " ?<0x";
        o += kMissing;
        o += ">:";
        return;
    }
    switch (m.at(5)) {
    case 0: o += " Failed "; break;
    case 4: o += " Read EEPROM Adresa="; m.hexSeq(o, {7, 6}); o += " Délka="; m.hex(o, 8); o += " Data="; m.bytesFrom(o, 9); break;
    case 6: o += " Read I2C "; m.bytesFrom(o, 6); break;
    case 7: o += " OK "; break;
    case 8: o += " Data Adresa="; m.hexSeq(o, {7, 6}); o += " Délka="; m.hex(o, 8); o += " Data="; m.bytesFrom(o, 9); break;
    case 10:
        o += " ID DevType=";
        devTypeNames(o, m, tables);
        // RandID is shown only when Delka reaches 13.
        if (m.delka() >= 13) {
            o += "RandID=";
            m.hexSeq(o, {8, 9, 10, 11});
            o += ' ';
        }
        break;
    case 12: o += " Hardware: "; m.bytesFrom(o, 6); break;
    case 14: o += " Write FLASH OK "; break;
    case 15: o += " Read FLASH Adresa="; m.hexSeq(o, {7, 6}); o += " Délka="; m.hex(o, 8); o += " Data="; m.bytesFrom(o, 9); break;
    case 17: o += " Read REG Adresa="; m.hexSeq(o, {7, 6}); o += " Hodnota="; m.hex(o, 9); o += ' '; break;
    case 19: o += " Accessed "; break;
    case 21:
        o += " Version ";
        m.dec(o, 9);
        o += '.';
        m.dec(o, 8);
        // The year is "20" followed by byte 7, with a leading zero below 10: bytes 9, 8, 7 = 1, 4,
        // 5 give "1.4.2005".
        o += ".20";
        if (m.has(7) && m.raw(7) < 10)
            o += '0';
        m.dec(o, 7);
        o += ' ';
        break;
    case 23: o += " Read ExtMem Adresa="; m.hexSeq(o, {9, 8, 7, 6}); o += " Délka="; m.hex(o, 10); o += " Data="; m.bytesFrom(o, 11); break;
    case 26: o += " WriteFlash32 OK "; break;
    case 27: o += " ReadFlash32 Adresa="; m.hexSeq(o, {9, 8, 7, 6}); o += " Délka="; m.hex(o, 10); o += " Data="; m.bytesFrom(o, 11); break;
    case 28: {
        o += " Description: ";
        // As many characters as byte 6 says, but only those that arrived before the
        // check byte.
        const std::size_t want = m.at(6);
        // Example: byte 6 = 5 and dataEnd 10 give end min(12, 10) = 10, so three characters. The
        // max with 7 keeps end from falling below the start when fewer than 7 data bytes came.
        const std::size_t end = std::min<std::size_t>(7 + want, std::max<std::size_t>(m.dataEnd(), 7));
        for (std::size_t i = 7; i < end; ++i)
            putChar(o, m.raw(i));
        o += ' ';
        break;
    }
    case 30:
        o += " ListFirstFile: Param="; m.hex(o, 6); o += " FileName=\""; m.textAt(o, 7); o += "\" ";
        // Answers list their file fields from byte 21 and write FileSize and TimeStamp without
        // spaces around '='; case 31 below uses the spaced labels.
        fileFields(o, m, 21, false);
        break;
    case 31:
        o += " ListNextFile: Param = "; m.hex(o, 6); o += " FileName = \""; m.textAt(o, 7); o += "\" ";
        fileFields(o, m, 21, true);
        break;
    case 32: o += " ChDir "; m.okFailed(o, 6); o += ' '; break;
    case 34: o += " OpenFile "; m.okFailed(o, 6); o += ' '; break;
    case 35: o += " CloseFile "; m.okFailed(o, 6); o += ' '; break;
    case 36: o += " ReadFile FileStamp="; m.hex(o, 6); o += " Delka="; m.hex(o, 7); o += " Data="; m.bytesFrom(o, 8); o += ' '; break;
    case 37: o += " WriteFile FileStamp="; m.hex(o, 6); o += " Delka="; m.hex(o, 7); o += " Data="; m.bytesFrom(o, 8); o += ' '; break;
    case 38: o += " EraseFile "; m.okFailed(o, 6); o += ' '; break;
    case 39: o += " Memory loaded "; break;
    case 40: o += " Memory written "; break;
    case 41: o += " Memory cleared "; break;
    case 43: o += " ReadLumoVar: No="; m.hex(o, 6); o += " Value="; m.hexSeq(o, {8, 7}); o += ' '; break;
    case 45: o += " TestAudio "; m.okFailed(o, 6); o += ' '; break;
    case 47: o += " TestConnQuality Data:"; m.bytesFrom(o, 6); break;
    case 255: o += " Not supported "; break;
    default: o += " ?<0x"; m.hex(o, 5); o += ">:"; m.bytesFrom(o, 6); break;
    }
}

void answerBody(std::string& o, const Msg& m)
{
    const std::uint8_t kind = m.at(5);
    if (m.has(5)) {
        switch (kind) {
        case 3: o += " Byte Value="; m.hex(o, 6); o += ' '; return;
        case 4: o += " Array Delka="; m.hex(o, 6); o += " Data="; m.bytesFrom(o, 7); return;
        case 11: o += " Double Value="; m.floatAt(o, 6); o += ' '; return;
        case 13: o += " Long Value="; m.hexSeq(o, {9, 8, 7, 6}); o += ' '; return;
        case 14: o += " Line Value="; m.hex(o, 6); o += ' '; return;
        case 16: o += " Text "; m.charsFrom(o, 6); o += ' '; return;
        default: break;
        }
    }
    // A missing or unknown kind byte ends here: byte 5 is shown after "?:", followed by the data
    // bytes when any remain.
    o += " ?:";
    m.hex(o, 5);
    o += ' ';
    if (m.hasBytesFrom(6)) {
        o += " Data=";
        m.bytesFrom(o, 6);
    }
}

// The i-th ";"-separated field of a description (1 = the name); empty when missing.
std::string_view descriptionField(std::string_view d, std::size_t index)
{
    // Example: "Temp;Unit;x" with index 2 gives "Unit"; index 5 runs out of separators and gives
    // empty.
    std::size_t start = 0;
    for (std::size_t i = 1; i < index; ++i) {
        const auto sep = d.find(';', start);
        if (sep == std::string_view::npos)
            return {};
        start = sep + 1;
    }
    const auto sep = d.find(';', start);
    return d.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start);
}

// Count of a name(n) field: the digits between "(" and ")" (or the end). Nothing there
// gives 1; so does anything that is not a plain decimal number. Large counts are cut
// at a value that already runs past any message.
std::size_t fieldCount(std::string_view inside)
{
    // Empty gives 1, "2" gives 2, "2a" gives 1 and "99999" stops at 1000. "0" gives 0, so such a
    // field reads no byte.
    if (inside.empty())
        return 1;
    std::size_t n = 0;
    for (char c : inside) {
        if (c < '0' || c > '9')
            return 1;
        n = std::min<std::size_t>(n * 10 + static_cast<std::size_t>(c - '0'), 1000);
    }
    return n;
}

// The ";"-separated fields of a description in order, each found once.
class FieldWalker {
public:
    explicit FieldWalker(std::string_view d) : m_rest(d) {}
    // The next field; empty past the last one (as for an empty field).
    std::string_view next()
    {
        if (m_done)
            return {};
        const auto sep = m_rest.find(';');
        const std::string_view field = m_rest.substr(0, sep);
        // The field after the last separator sets m_done, so every later call returns empty.
        if (sep == std::string_view::npos)
            m_done = true;
        else
            m_rest.remove_prefix(sep + 1);
        return field;
    }

private:
    std::string_view m_rest;
    bool m_done = false;
};

// Parameter fields a type-4 description can show. A message has fewer parameter bytes
// than this and every field but a zero count takes at least one, so no field beyond
// can show anything of the message; a table line with more fields stops here.
constexpr std::size_t kMaxParamFields = 256;

void extendedParams(std::string& o, const Msg& m, std::string_view description)
{
    // Parameter bytes start at 8; the caller prints byte 7 as Délka.
    std::size_t p = 8;
    FieldWalker fields(description);
    // Only the name is skipped. Field 2, which extendedBody uses as the value label, is also read
    // here as the first parameter.
    fields.next(); // the name
    for (std::size_t shown = 0; shown < kMaxParamFields; ++shown) {
        const std::string_view field = fields.next();
        // An empty field ends the list, whether the description ran out or holds ";;".
        if (field.empty())
            break;
        if (const auto br = field.find('['); br != std::string_view::npos) {
            const std::string_view name = field.substr(0, br);
            std::string_view tag = field.substr(br + 1);
            tag = tag.substr(0, tag.find(']'));
            o += name;
            o += '=';
            // A Text field reads up to a zero byte, which it consumes, or up to the check byte. It
            // sits between two TextMarker characters, and putChar escapes any 01 byte inside.
            if (tag == "Text") {
                o += TextMarker;
                while (p < m.dataEnd()) {
                    const std::uint8_t c = m.raw(p++);
                    if (c == 0)
                        break;
                    putChar(o, c);
                }
                o += TextMarker;
                o += ' ';
            } else {
                // Any other bracketed tag takes all remaining data bytes, so the fields after it
                // start at dataEnd.
                m.bytesFrom(o, p);
                p = std::max(p, m.dataEnd());
            }
        } else if (const auto par = field.find('('); par != std::string_view::npos) {
            std::string_view inside = field.substr(par + 1);
            inside = inside.substr(0, inside.find(')'));
            // name(n) reads n bytes, high byte first, as a signed decimal: "Delay(2)" over bytes
            // 01 2C gives Delay=300.
            const std::size_t n = fieldCount(inside);
            o += field.substr(0, par);
            o += '=';
            std::int32_t v;
            if (readHighFirst(m, p, n, v))
                putDec(o, v);
            else
                o += kMissing;
            o += ' ';
            p += n;
        } else {
            // A bare name shows one byte in hex.
            o += field;
            o += '=';
            m.hex(o, p);
            o += ' ';
            p += 1;
        }
    }
}

void extendedBody(std::string& o, const Msg& m, const base::NameTables& tables)
{
    // Both bytes at posExtendedEid must lie in the body before the EID is read, in the width and
    // order of kExtendedEid.
    const bool haveEid = m.has(bus::posExtendedEid) && m.has(bus::posExtendedEid + 1);
    const std::size_t eid = haveEid ? bus::readUnsigned(m.from(bus::posExtendedEid), bus::kExtendedEid.width,
                                                        bus::kExtendedEid.order)
                                    : 0;
    const auto valueType = haveEid ? bus::extendedValueType(tables, static_cast<std::uint32_t>(eid)) : std::nullopt;
    // With no EID, or no value type in the tables, the EID is shown from bytes 6 then 5, followed
    // by every data byte from 7.
    if (!valueType) {
        o += " EID=";
        m.hexSeq(o, {6, 5});
        o += " Data:";
        m.bytesFrom(o, 7);
        return;
    }
    // This is reached only when a value type was found for eid. Field 1 of its description is the
    // EID name shown, and field 2 is the value label, "Value" when empty.
    const std::string_view description = tables.extendedDescriptions[eid];
    o += " EID=";
    o += descriptionField(description, 1);
    o += ' ';
    std::string_view valueName = descriptionField(description, 2);
    if (valueName.empty())
        valueName = "Value";
    // The value types use answerBody's codes: 3 is one byte, 11 a single, 13 four bytes with the
    // highest index first, 4 a counted parameter list.
    switch (*valueType) {
    case 3: o += valueName; o += '='; m.hex(o, 7); o += ' '; break;
    case 11: o += valueName; o += '='; m.floatAt(o, 7); o += ' '; break;
    case 13: o += valueName; o += '='; m.hexSeq(o, {10, 9, 8, 7}); o += ' '; break;
    case 4:
        o += "Délka=";
        m.hex(o, 7);
        o += ' ';
        extendedParams(o, m, description);
        break;
    default:
        // Other types show their data bytes from 8 only when Delka is at least 10.
        if (m.delka() >= 10) {
            o += "Data:";
            m.bytesFrom(o, 8);
        }
        break;
    }
}

// The fields of a kind that have a log label, each as " Label=value": numbers in hex,
// singles in fixed point, data bytes after "= ", texts in quotes.
void labelledFields(std::string& o, const Msg& m, const std::vector<bus::FieldSpec>& fields)
{
    for (const bus::FieldSpec& f : fields) {
        // Fields without a log label are left out of the line.
        if (f.logLabel.empty())
            continue;
        o += ' ';
        o += f.logLabel;
        o += '=';
        switch (f.type) {
        case bus::FieldType::Wide:
            if (f.value == bus::ValueKind::Single)
                m.floatAt(o, f.position);
            else
                m.wide(o, f.position, f.width);
            break;
        case bus::FieldType::Data:
            // Data gets an extra space, giving "Label= 01 02 ".
            o += ' ';
            m.bytesFrom(o, f.position);
            break;
        case bus::FieldType::Text:
        case bus::FieldType::TextZero:
        case bus::FieldType::TextFixed:
            o += '"';
            // Texts run to the check byte, zero bytes included, each byte passed through putChar.
            m.charsFrom(o, f.position);
            o += '"';
            break;
        case bus::FieldType::Byte:
        case bus::FieldType::Count: m.hex(o, f.position); break;
        }
    }
}

} // namespace

void renderMessageLine(const std::uint8_t* bytes, std::size_t count, const base::NameTables& tables,
                       std::string& o)
{
    const Msg m(bytes, count);
    const std::size_t start = o.size();
    const bus::KindInfo* named = count > 0 ? bus::findKind(bytes[bus::posKind]) : nullptr;
    o += named ? named->name : std::string_view("???");
    o += " Komu=";
    m.header(o, 1);
    o += " Odkud=";
    m.header(o, 2);
    o += " Delka=";
    m.header(o, 3);
    o += " UID=";
    m.header(o, 4);

    // A line ends in one space before "CRC=" however its body ends.
    const bus::KindInfo* kind = count > 0 ? bus::findKind(bytes[bus::posKind]) : nullptr;
    // A missing or unknown kind takes code 0 and so the default branch.
    switch (kind ? kind->code : 0) {
    case bus::kindConfig: configBody(o, m); break;
    case bus::kindAccept:
    case bus::kindByte:
    case bus::kindArray:
    case bus::kindDouble:
    case bus::kindLong:
    case bus::kindText: labelledFields(o, m, kind->params); break;
    case bus::kindAnswer: answerBody(o, m); break;
    case bus::kindConfigAnswer: configAnswerBody(o, m, tables); break;
    case bus::kindWait: {
        // Wait shows its first parameter as a decimal count followed by "ms".
        const bus::FieldSpec& ms = kind->params.front();
        o += ' ';
        o += ms.logLabel;
        o += '=';
        m.dec(o, ms.position);
        o += "ms ";
        break;
    }
    case bus::kindError:
        // The error code and whatever follows it, as data bytes.
        if (m.delka() >= 7) {
            o += ' ';
            o += kind->params.front().logLabel;
            o += '=';
            m.bytesFrom(o, kind->params.front().position);
        }
        break;
    case bus::kindLine:
        // Line needs a Delka of at least 7 for its ID; when shorter it shows only a space.
        if (m.delka() >= 7) {
            o += " ID=";
            m.hex(o, bus::posValueId);
            o += ' ';
            m.bytesFrom(o, bus::posValueId + 1);
        } else {
            o += ' ';
        }
        break;
    case bus::kindExtended: extendedBody(o, m, tables); break;
    default: // Question, BufferFull, RepeatNA and unknown kinds
        o += ' ';
        m.bytesFrom(o, bus::posParams);
        break;
    }

    // The space is added only when the body ended without one, so exactly one space comes before
    // "CRC=".
    if (o.size() > start && o.back() != ' ')
        o += ' ';
    o += "CRC=";
    m.checkByte(o);
}

std::string renderMessageLine(const std::uint8_t* bytes, std::size_t count, const base::NameTables& tables)
{
    std::string out;
    out.reserve(128);
    renderMessageLine(bytes, count, tables, out);
    return out;
}

// appendMessageLine calls this only when marking is on and the message fails isIntactMessage; each
// case below adds its own mark.
void appendDamageMark(const std::uint8_t* bytes, std::size_t count, std::string& out)
{
    // Too short to hold Delka: only the received count is shown, e.g. " (přijato 2 B)".
    if (count <= bus::posDelka) {
        out += " (přijato ";
        putDec(out, static_cast<std::int64_t>(count));
        out += " B)";
        return;
    }
    const std::size_t delka = bytes[bus::posDelka];
    // Fewer bytes than Delka: count 8 with Delka 10 gives " (přijato 8 z 10 B)".
    if (delka > count) {
        out += " (přijato ";
        putDec(out, static_cast<std::int64_t>(count));
        out += " z ";
        putDec(out, static_cast<std::int64_t>(delka));
        out += " B)";
        return;
    }
    if (delka >= 1) {
        // The sum of the first Delka-1 bytes is compared with the check byte at index Delka-1. A
        // mismatch appends "≠" and the computed sum in hex.
        const std::uint8_t sum = bus::MessageCheckSum(bytes, delka - 1);
        if (sum != bytes[delka - 1]) {
            out += "≠";
            putHex(out, sum);
        }
    }
    // A Delka below kMinMessageLength is marked too, after any checksum mark.
    if (delka < bus::kMinMessageLength)
        out += " (Delka < 6)";
}

namespace {

// "h:nn:ss.zzz" of a span in ms (hours as many digits as they need).
void putSpan(std::string& o, std::int64_t ms)
{
    // Example: 3725042 ms gives s 3725 and "1:02:05.042".
    const std::int64_t s = ms / 1000;
    putDec(o, s / 3600);
    o += ':';
    putDec2(o, static_cast<int>(s / 60 % 60));
    o += ':';
    putDec2(o, static_cast<int>(s % 60));
    o += '.';
    putDec3(o, static_cast<int>(ms % 1000));
}

// ":nn:ss.zzz", the time of day after its hour.
void putAfterHour(std::string& o, const base::LocalTime& t)
{
    o += ':';
    putDec2(o, t.minute);
    o += ':';
    putDec2(o, t.second);
    o += '.';
    putDec3(o, t.millisecond);
}

// "d.m. h:nn:ss.zzz", the pattern of the time lines.
void putShortTime(std::string& o, const base::LocalTime& t)
{
    putDec(o, t.day);
    o += '.';
    putDec(o, t.month);
    o += ". ";
    putDec(o, t.hour);
    putAfterHour(o, t);
}

} // namespace

std::string formatTimeLine(std::int64_t nowLocalMs, std::int64_t lastLogTimeMs, std::int32_t hwDelta)
{
    std::string o = "t=";
    putShortTime(o, base::splitLocalMs(nowLocalMs));
    // Either of the values -1 and 65535 selects the software delta. It is the absolute number of
    // ms between now and the last time line, so a clock set back still gives a positive number.
    if (hwDelta == -1 || hwDelta == 65535) {
        o += " SWDelta=";
        const std::int64_t d = nowLocalMs - lastLogTimeMs;
        putDec(o, d < 0 ? -d : d);
    } else {
        o += " HWDelta=";
        putDec(o, hwDelta);
    }
    return o;
}

// m_lastLogTime starts at construction, so the first SWDelta counts from then.
MessageRenderer::MessageRenderer(base::Clock& clock, const base::NameTables& tables)
    : m_clock(clock), m_tables(tables), m_lastLogTime(clock.localTimeMs())
{
}

RenderedMessage MessageRenderer::render(const std::uint8_t* bytes, std::size_t count, std::int32_t hwDelta)
{
    RenderedMessage r;
    // A hidden Accept returns both lines empty, which AppendLogLine skips, and leaves every stored
    // time untouched.
    if (!m_showAccepts && count > 0 && bytes[0] == bus::kindAccept)
        return r;
    // Read for every message shown, column or not: switched on later, the column counts
    // from the first message of the log and from the one before.
    const std::int64_t now = m_clock.localTimeMs();
    if (m_showTimes) {
        r.timeLine = formatTimeLine(now, m_lastLogTime, hwDelta);
        // Only a written time line moves m_lastLogTime; while time lines are off, the next SWDelta
        // still counts from the last one written.
        m_lastLogTime = now;
    }
    r.messageLine.reserve(128);
    appendTimeColumn(now, r.messageLine);
    appendMessageLine(bytes, count, r.messageLine);
    return r;
}

std::string MessageRenderer::renderSent(const std::uint8_t* bytes, std::size_t count, int repeatCount)
{
    std::string o;
    if (!m_showSent)
        return o;
    const std::int64_t now = m_clock.localTimeMs();
    const bool column = m_timeColumn != TimeColumn::Off;
    // A sent message also becomes the previous message for the Delta column.
    appendTimeColumn(now, o);
    o += kSentPrefix;
    // Without a time column, the sent line carries its own date and time after the prefix.
    if (!column) {
        putShortTime(o, base::splitLocalMs(now));
        o += ' ';
    }
    o += kRepeatSign;
    putDec(o, repeatCount);
    o += ' ';
    appendMessageLine(bytes, count, o);
    return o;
}

void MessageRenderer::appendMessageLine(const std::uint8_t* bytes, std::size_t count, std::string& o) const
{
    renderMessageLine(bytes, count, m_tables, o);
    // The damage mark is added only when marking is on and the message fails isIntactMessage.
    if (m_markDamaged && !bus::isIntactMessage(bytes, count))
        appendDamageMark(bytes, count, o);
}

void MessageRenderer::appendTimeColumn(std::int64_t now, std::string& o)
{
    // -1 marks an unset time. The first message sets the column's start, and with no previous
    // message the delta is 0.
    if (m_firstMessageTime < 0)
        m_firstMessageTime = now;
    const std::int64_t previous = m_previousMessageTime < 0 ? now : m_previousMessageTime;
    m_previousMessageTime = now;
    if (m_timeColumn == TimeColumn::Off)
        return;
    switch (m_timeColumn) {
    case TimeColumn::Off: break;
    case TimeColumn::Absolute: {
        // Absolute gives "[dd.mm.yyyy hh:nn:ss.zzz] ", with day, month and hour padded to two
        // digits.
        const base::LocalTime t = base::splitLocalMs(now);
        o += '[';
        putDec2(o, t.day);
        o += '.';
        putDec2(o, t.month);
        o += '.';
        putDec(o, t.year);
        o += ' ';
        putDec2(o, t.hour);
        putAfterHour(o, t);
        break;
    }
    case TimeColumn::Relative: {
        // A clock set back shows as zero, not as a negative span.
        o += "[+";
        putSpan(o, std::max<std::int64_t>(0, now - m_firstMessageTime));
        break;
    }
    case TimeColumn::Delta: {
        // Delta is seconds and milliseconds since the previous message: previous 1000 and now 3456
        // give "[Δ2.456] ".
        const std::int64_t d = std::max<std::int64_t>(0, now - previous);
        o += "[Δ";
        putDec(o, d / 1000);
        o += '.';
        putDec3(o, static_cast<int>(d % 1000));
        break;
    }
    }
    o += "] ";
}

void MessageRenderer::resetLastLogTime() { m_lastLogTime = m_clock.localTimeMs(); }

void MessageRenderer::restartTimeColumn()
{
    // Both go back to -1, so the next message starts Relative at +0 and Delta at 0.
    m_firstMessageTime = -1;
    m_previousMessageTime = -1;
}

} // namespace lumo::log
