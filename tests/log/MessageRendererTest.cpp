#include "base/Clock.h"
#include "base/HexText.h"
#include "base/NameTables.h"
#include "log/MessageRenderer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>

using namespace lumo;
using log::renderMessageLine;

namespace {

// Fails the test on a parse error unless the text is empty, and gives an empty vector when parsing
// yields nothing.
std::vector<std::uint8_t> hex(const char* text)
{
    auto b = base::parseHexBytes(text);
    EXPECT_TRUE(b.has_value() || !*text) << text;
    return b.value_or(std::vector<std::uint8_t>{});
}

// Renders into a buffer of exactly the message's size, so that a read past the end is
// a read past the allocation.
std::string render(const char* text, const base::NameTables& tables = {})
{
    const auto b = hex(text);
    // An empty message still gets a one-byte allocation while the size passed on stays 0, so that
    // byte is never part of the message.
    auto exact = std::make_unique<std::uint8_t[]>(b.size() ? b.size() : 1);
    std::copy(b.begin(), b.end(), exact.get());
    return renderMessageLine(exact.get(), b.size(), tables);
}

// Device type 0x0201 appears twice so a test can show which name wins. Each extended description
// sits at the index its EID selects, so the bytes 01 00 pick entry 1, and the number paired with
// it chooses how the body is read: 3 one byte, 11 a float value, 13 a four-byte number, 4 named
// fields.
base::NameTables sampleTables()
{
    base::NameTables t;
    t.devTypes = {{0x0201, "Alpha"}, {0x0010, "Termostat"}, {0x0201, "Beta"}};
    const std::vector<std::pair<std::uint8_t, std::string>> ext = {
        {0, "nic"},                                  // 0: never used by name
        {3, "Rele;Stav"},                            // 1
        {11, "Teplota"},                             // 2: value name defaults to Value
        {13, "Citac;Impulzy"},                       // 3
        {4, "Zapis;Adr(2);Jmeno[Text];Pole[4]"},     // 4
        {4, "Vic;A(x);B(4);C"},                      // 5: A(x) is not a count
        {7, "Jine"},                                 // 6
        {4, "Velky;A(9)"},                           // 7: more bytes than a message holds
    };
    // Types and descriptions are parallel vectors, so both get one entry per pair.
    for (const auto& [type, d] : ext) {
        t.extendedTypes.push_back(type);
        t.extendedDescriptions.push_back(d);
    }
    return t;
}

struct Case {
    const char* hex;
    const char* line;
};

// Each mismatch is reported with its hex input.
void checkAll(const std::vector<Case>& cases, const base::NameTables& tables = {})
{
    for (const auto& c : cases)
        EXPECT_EQ(render(c.hex, tables), c.line) << c.hex;
}

} // namespace

TEST(MessageRenderer, KindsWithFixedBodies)
{
    checkAll({
        {"02 FE 01 08 00 05 06 AA", "Accept Komu=FE Odkud=01 Delka=08 UID=00 Type=05 Value=06 CRC=AA"},
        {"03 FE 01 08 00 0B 41 5A", "Byte Komu=FE Odkud=01 Delka=08 UID=00 ByteID=0B Value=41 CRC=5A"},
        {"04 FE 01 09 00 02 0B 41 5A", "Array Komu=FE Odkud=01 Delka=09 UID=00 Delka=02 Data= 0B 41 CRC=5A"},
        {"05 FE 01 08 00 0B 41 5A", "Question Komu=FE Odkud=01 Delka=08 UID=00 0B 41 CRC=5A"},
        {"05 FE 01 06 00 5A", "Question Komu=FE Odkud=01 Delka=06 UID=00 CRC=5A"},
        {"08 FE 01 06 00 5A", "BufferFull Komu=FE Odkud=01 Delka=06 UID=00 CRC=5A"},
        {"09 FE 01 07 00 01 5A", "RepeatNA Komu=FE Odkud=01 Delka=07 UID=00 01 CRC=5A"},
        {"20 FE 01 07 00 01 5A", "??? Komu=FE Odkud=01 Delka=07 UID=00 01 CRC=5A"},
        {"0A FE 01 07 00 C8 5A", "Wait Komu=FE Odkud=01 Delka=07 UID=00 Time=200ms CRC=5A"},
        {"0B FE 01 0B 00 01 00 00 AC 41 5A", "Double Komu=FE Odkud=01 Delka=0B UID=00 ID=01 Value=21.500 CRC=5A"},
        {"0C FE 01 06 00 5A", "Error Komu=FE Odkud=01 Delka=06 UID=00 CRC=5A"},
        {"0C FE 01 07 00 03 5A", "Error Komu=FE Odkud=01 Delka=07 UID=00 Error=03 CRC=5A"},
        {"0D FE 01 0B 00 02 78 56 34 12 5A", "Long Komu=FE Odkud=01 Delka=0B UID=00 ID=02 Value=12345678 CRC=5A"},
        {"0E FE 01 06 00 5A", "Line Komu=FE Odkud=01 Delka=06 UID=00 CRC=5A"},
        {"0E FE 01 09 00 0B 41 42 5A", "Line Komu=FE Odkud=01 Delka=09 UID=00 ID=0B 41 42 CRC=5A"},
        {"10 FE 01 09 00 41 42 43 5A", "Text Komu=FE Odkud=01 Delka=09 UID=00 Value=\"ABC\" CRC=5A"},
    });
}

TEST(MessageRenderer, FloatsAndControlCharacters)
{
    // Floats print with three decimals and special values by name: 00 00 C0 7F is NaN, 00 00 80 7F
    // Inf, 00 00 80 FF -Inf. Negative zero prints as 0.000, and the largest finite float prints
    // all its integer digits.
    checkAll({
        {"0B FE 01 0B 00 01 00 00 00 BE 5A", "Double Komu=FE Odkud=01 Delka=0B UID=00 ID=01 Value=-0.125 CRC=5A"},
        {"0B FE 01 0B 00 01 00 00 00 00 5A", "Double Komu=FE Odkud=01 Delka=0B UID=00 ID=01 Value=0.000 CRC=5A"},
        {"0B FE 01 0B 00 01 00 00 00 80 5A", "Double Komu=FE Odkud=01 Delka=0B UID=00 ID=01 Value=0.000 CRC=5A"},
        {"0B FE 01 0B 00 01 00 00 C0 7F 5A", "Double Komu=FE Odkud=01 Delka=0B UID=00 ID=01 Value=NaN CRC=5A"},
        {"0B FE 01 0B 00 01 00 00 80 7F 5A", "Double Komu=FE Odkud=01 Delka=0B UID=00 ID=01 Value=Inf CRC=5A"},
        {"0B FE 01 0B 00 01 00 00 80 FF 5A", "Double Komu=FE Odkud=01 Delka=0B UID=00 ID=01 Value=-Inf CRC=5A"},
        {"0B FE 01 0B 00 01 FF FF 7F 7F 5A",
         "Double Komu=FE Odkud=01 Delka=0B UID=00 ID=01 Value=340282346638528859811704183484516925440.000 CRC=5A"},
        // Bytes below 32 would break or forge the line; 128..255 go in unchanged.
        {"10 FE 01 0B 00 41 0A 01 00 C3 5A", "Text Komu=FE Odkud=01 Delka=0B UID=00 Value=\"A\\x0A\\x01\\x00\xC3\" CRC=5A"},
    });
}

TEST(MessageRenderer, AnswerValues)
{
    // The byte after UID names the value's kind and picks how the rest is read; an unknown kind 07
    // shows ?:07 and, when bytes follow, a Data dump.
    checkAll({
        {"06 FE 01 08 00 03 41 5A", "Answer Komu=FE Odkud=01 Delka=08 UID=00 Byte Value=41 CRC=5A"},
        {"06 FE 01 0A 00 04 02 0B 41 5A", "Answer Komu=FE Odkud=01 Delka=0A UID=00 Array Delka=02 Data=0B 41 CRC=5A"},
        {"06 FE 01 0B 00 0B 00 00 AC 41 5A", "Answer Komu=FE Odkud=01 Delka=0B UID=00 Double Value=21.500 CRC=5A"},
        {"06 FE 01 0B 00 0D 78 56 34 12 5A", "Answer Komu=FE Odkud=01 Delka=0B UID=00 Long Value=12345678 CRC=5A"},
        {"06 FE 01 08 00 0E 41 5A", "Answer Komu=FE Odkud=01 Delka=08 UID=00 Line Value=41 CRC=5A"},
        {"06 FE 01 09 00 10 48 69 5A", "Answer Komu=FE Odkud=01 Delka=09 UID=00 Text Hi CRC=5A"},
        {"06 FE 01 09 00 07 0B 41 5A", "Answer Komu=FE Odkud=01 Delka=09 UID=00 ?:07  Data=0B 41 CRC=5A"},
        {"06 FE 01 07 00 07 5A", "Answer Komu=FE Odkud=01 Delka=07 UID=00 ?:07 CRC=5A"},
    });
}

TEST(MessageRenderer, ConfigSubCommands)
{
    // The byte after UID selects the sub-command. Adresa fields are little-endian (10 00 gives
    // 0010, 01 02 03 04 gives 04030201) while RandID keeps wire order, texts stop at their zero
    // byte, and an unknown sub-command 07 shows ?<0x07>: with the next byte.
    checkAll({
        {"01 FE 01 0B 00 03 10 00 01 7F 9E",
         "Config Komu=FE Odkud=01 Delka=0B UID=00 WriteEE Adresa=0010 Délka=01 Data=7F CRC=9E"},
        {"01 FE 01 09 00 01 12 34 5A", "Config Komu=FE Odkud=01 Delka=09 UID=00 InitConfig 12 34 CRC=5A"},
        {"01 FE 01 07 00 02 5A", "Config Komu=FE Odkud=01 Delka=07 UID=00 StopConfig CRC=5A"},
        {"01 FE 01 0A 00 04 10 00 08 5A", "Config Komu=FE Odkud=01 Delka=0A UID=00 ReadEE Adresa=0010 Délka=08 CRC=5A"},
        {"01 FE 01 0B 00 10 10 00 00 05 5A", "Config Komu=FE Odkud=01 Delka=0B UID=00 WriteReg Adresa=0010 Hodnota=05 CRC=5A"},
        {"01 FE 01 0D 00 16 01 02 03 04 01 AA 5A",
         "Config Komu=FE Odkud=01 Delka=0D UID=00 Write ExtMem Adresa=04030201 Délka=01 Data=AA CRC=5A"},
        {"01 FE 01 08 00 1D 01 5A", "Config Komu=FE Odkud=01 Delka=08 UID=00 Progress: 1 CRC=5A"},
        {"01 FE 01 0A 00 20 61 62 00 5A", "Config Komu=FE Odkud=01 Delka=0A UID=00 ChDir: ab CRC=5A"},
        {"01 FE 01 0F 00 22 72 00 00 00 66 2E 74 00 5A", "Config Komu=FE Odkud=01 Delka=0F UID=00 OpenFile: f.t Mode=r CRC=5A"},
        {"01 FE 01 0C 00 2A 01 02 03 04 05 5A",
         "Config Komu=FE Odkud=01 Delka=0C UID=00 RandChangeID: RandID=01020304 NewID=05 CRC=5A"},
        {"01 FE 01 0A 00 2C 03 34 12 5A", "Config Komu=FE Odkud=01 Delka=0A UID=00 WriteLumoVar:  No=03 Val=1234 CRC=5A"},
        {"01 FE 01 08 00 30 05 5A", "Config Komu=FE Odkud=01 Delka=08 UID=00 Ping Na=05 CRC=5A"},
        {"01 FE 01 08 00 31 05 5A", "Config Komu=FE Odkud=01 Delka=08 UID=00 Clear  ParamType=05 CRC=5A"},
        {"01 FE 01 08 00 07 0A 5A", "Config Komu=FE Odkud=01 Delka=08 UID=00 ?<0x07>:0A CRC=5A"},
        // File listing: name, then attribute, size (high byte first, signed) and stamp.
        {"01 FE 01 20 00 1E 07 20 41 2E 42 00 00 00 00 00 00 00 00 00 00 00 21 80 00 00 00 01 02 03 04 5A",
         "Config Komu=FE Odkud=01 Delka=20 UID=00 ListFirstFile: Param = 07 ATTR = 20 FileName = \"A.B\" "
         "ATTR = 21 FileSize = -2147483648 TimeStamp = 01020304 CRC=5A"},
    });
}

TEST(MessageRenderer, ConfigAnswerSubCommands)
{
    // Version builds year, month and day from the three bytes after a zero: 15 0C 01 gives
    // 1.12.2021. Sub-command bytes 01 and 00 answer OK and Failed. Without tables DevType shows
    // its raw code in parentheses.
    const auto tables = sampleTables();
    checkAll({
        {"07 FE 01 09 00 0A 01 02 5A", "ConfigAnswer Komu=FE Odkud=01 Delka=09 UID=00 ID DevType=(0201) CRC=5A"},
        {"07 FE 01 0B 00 15 00 15 0C 01 5A", "ConfigAnswer Komu=FE Odkud=01 Delka=0B UID=00 Version 1.12.2021 CRC=5A"},
        {"07 FE 01 0B 00 15 00 05 0C 01 5A", "ConfigAnswer Komu=FE Odkud=01 Delka=0B UID=00 Version 1.12.2005 CRC=5A"},
        {"07 FE 01 0B 00 1C 03 41 42 43 5A", "ConfigAnswer Komu=FE Odkud=01 Delka=0B UID=00 Description: ABC CRC=5A"},
        {"07 FE 01 08 00 20 01 5A", "ConfigAnswer Komu=FE Odkud=01 Delka=08 UID=00 ChDir OK CRC=5A"},
        {"07 FE 01 08 00 26 00 5A", "ConfigAnswer Komu=FE Odkud=01 Delka=08 UID=00 EraseFile Failed CRC=5A"},
        {"07 FE 01 07 00 FF 5A", "ConfigAnswer Komu=FE Odkud=01 Delka=07 UID=00 Not supported CRC=5A"},
        {"07 FE 01 07 00 0E 5A", "ConfigAnswer Komu=FE Odkud=01 Delka=07 UID=00 Write FLASH OK CRC=5A"},
        {"07 FE 01 08 00 63 0A 5A", "ConfigAnswer Komu=FE Odkud=01 Delka=08 UID=00 ?<0x63>:0A CRC=5A"},
        {"07 FE 01 0A 00 2B 05 34 12 5A", "ConfigAnswer Komu=FE Odkud=01 Delka=0A UID=00 ReadLumoVar: No=05 Value=1234 CRC=5A"},
        {"07 FE 01 1A 00 1F 02 58 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 5A",
         "ConfigAnswer Komu=FE Odkud=01 Delka=1A UID=00 ListNextFile: Param = 02 FileName = \"X\" FileSize = 256 CRC=5A"},
    });
    // The DevType code is read little-endian, 01 02 as 0x0201 and 10 00 as 0x0010, and looked up
    // by name; a longer answer adds RandID in wire order.
    checkAll({
        // The last entry with the code wins.
        {"07 FE 01 09 00 0A 01 02 5A", "ConfigAnswer Komu=FE Odkud=01 Delka=09 UID=00 ID DevType=Beta CRC=5A"},
        {"07 FE 01 0D 00 0A 10 00 AA BB CC DD 5A",
         "ConfigAnswer Komu=FE Odkud=01 Delka=0D UID=00 ID DevType=Termostat RandID=AABBCCDD CRC=5A"},
    },
             tables);
}

TEST(MessageRenderer, ExtendedMessages)
{
    const auto tables = sampleTables();
    // The two bytes after UID are the EID, little-endian, shown as four hex digits when no
    // description has that index. In named fields the first body byte is shown as Délka and
    // counted numbers are read high byte first: 12 34 gives Adr=4660, FF FE gives 65534.
    checkAll({
        {"0F FE 01 0A 00 00 00 0B 41 5A", "Extended Komu=FE Odkud=01 Delka=0A UID=00 EID=0000 Data:0B 41 CRC=5A"},
        {"0F FE 01 09 00 01 00 01 5A", "Extended Komu=FE Odkud=01 Delka=09 UID=00 EID=Rele Stav=01 CRC=5A"},
        {"0F FE 01 0C 00 02 00 00 00 AC 41 5A", "Extended Komu=FE Odkud=01 Delka=0C UID=00 EID=Teplota Value=21.500 CRC=5A"},
        {"0F FE 01 0C 00 03 00 78 56 34 12 5A", "Extended Komu=FE Odkud=01 Delka=0C UID=00 EID=Citac Impulzy=12345678 CRC=5A"},
        {"0F FE 01 0F 00 04 00 05 12 34 41 42 00 07 5A",
         "Extended Komu=FE Odkud=01 Delka=0F UID=00 EID=Zapis Délka=05 Adr=4660 Jmeno=\x01"
         "AB\x01 Pole=07 CRC=5A"},
        // A text field: a byte below 32 as \xNN, the zero byte consumed.
        {"0F FE 01 0F 00 04 00 05 FF FE 41 0A 00 07 5A",
         "Extended Komu=FE Odkud=01 Delka=0F UID=00 EID=Zapis Délka=05 Adr=65534 Jmeno=\x01"
         "A\\x0A\x01 Pole=07 CRC=5A"},
        // A(x) counts as one byte; B(4) over FF FF FF FE is -2.
        {"0F FE 01 0F 00 05 00 03 01 FF FF FF FE 09 5A", "Extended Komu=FE Odkud=01 Delka=0F UID=00 EID=Vic Délka=03 A=1 B=-2 C=09 CRC=5A"},
        {"0F FE 01 0A 00 06 00 0B 41 5A", "Extended Komu=FE Odkud=01 Delka=0A UID=00 EID=Jine Data:41 CRC=5A"},
        {"0F FE 01 09 00 06 00 0B 5A", "Extended Komu=FE Odkud=01 Delka=09 UID=00 EID=Jine CRC=5A"},
        {"0F FE 01 09 00 63 00 0B 5A", "Extended Komu=FE Odkud=01 Delka=09 UID=00 EID=0063 Data:0B CRC=5A"},
        // A count that runs past the message shows no number.
        {"0F FE 01 0B 00 07 00 02 01 02 5A", "Extended Komu=FE Odkud=01 Delka=0B UID=00 EID=Velky Délka=02 A=?? CRC=5A"},
    },
             tables);
    // Without tables every EID is shown as a number.
    EXPECT_EQ(render("0F FE 01 09 00 01 00 01 5A"), "Extended Komu=FE Odkud=01 Delka=09 UID=00 EID=0001 Data:01 CRC=5A");
}

// A description line of a name table with very many fields: each field is looked at
// once, and no more fields are shown than a message could ever fill.
TEST(MessageRenderer, ExtendedDescriptionsWithVeryManyFields)
{
    base::NameTables t;
    t.extendedTypes = {0, 4};
    t.extendedDescriptions = {"nic", "Velky;A;B;C;D"};
    std::string many = "Velky";
    // Twenty thousand fields, far more than any message can fill, so the line must stop at F255.
    for (int i = 0; i < 20000; ++i)
        many += ";F" + std::to_string(i);
    t.extendedDescriptions.push_back(many);
    t.extendedTypes.push_back(4);
    // A description with no semicolon and a megabyte of name, which must appear whole and once.
    t.extendedDescriptions.push_back("Jen jmeno " + std::string(1 << 20, 'x'));
    t.extendedTypes.push_back(4);

    // Fields past the message still show as missing, as in a short message.
    EXPECT_EQ(render("0F FE 01 0B 00 01 00 02 11 22 5A", t),
              "Extended Komu=FE Odkud=01 Delka=0B UID=00 EID=Velky Délka=02 A=11 B=22 C=5A D=?? CRC=5A");
    const std::string line = render("0F FE 01 0B 00 02 00 02 11 22 5A", t);
    EXPECT_NE(line.find(" F0=11 F1=22 F2=5A F3=?? "), std::string::npos);
    EXPECT_NE(line.find(" F255=?? CRC=5A"), std::string::npos) << line.substr(line.size() - 40);
    EXPECT_EQ(line.find("F256="), std::string::npos);
    // A megabyte of name is shown once.
    EXPECT_EQ(render("0F FE 01 09 00 03 00 00 5A", t),
              "Extended Komu=FE Odkud=01 Delka=09 UID=00 EID=" + t.extendedDescriptions[3] + " Délka=00 CRC=5A");
}

TEST(MessageRenderer, ShortAndInconsistentMessagesShowMissingBytes)
{
    checkAll({
        {"", "??? Komu=?? Odkud=?? Delka=?? UID=?? CRC=??"},
        {"01 FE 01", "Config Komu=FE Odkud=01 Delka=?? UID=?? ?<0x?\?>: CRC=??"},
        // Short read: Delka 8, six bytes arrived.
        {"03 FE 01 08 00 0B", "Byte Komu=FE Odkud=01 Delka=08 UID=00 ByteID=0B Value=?? CRC=??"},
        // Delka shorter than what the kind needs: nothing past Delka is read.
        {"03 FE 01 06 00 0B 41 5A", "Byte Komu=FE Odkud=01 Delka=06 UID=00 ByteID=0B Value=?? CRC=0B"},
        {"05 FE 01 00 00", "Question Komu=FE Odkud=01 Delka=00 UID=00 CRC=??"},
        {"0B FE 01 08 00 01 00 5A", "Double Komu=FE Odkud=01 Delka=08 UID=00 ID=01 Value=?? CRC=5A"},
        {"0D FE 01 09 00 02 78 56 5A", "Long Komu=FE Odkud=01 Delka=09 UID=00 ID=02 Value=??5A5678 CRC=5A"},
        // Texts without their zero byte stop before the check byte.
        {"01 FE 01 09 00 20 61 62 5A", "Config Komu=FE Odkud=01 Delka=09 UID=00 ChDir: ab CRC=5A"},
        // A counted description longer than the message.
        {"07 FE 01 0A 00 1C 50 41 42 5A", "ConfigAnswer Komu=FE Odkud=01 Delka=0A UID=00 Description: AB CRC=5A"},
        {"07 FE 01 08 00 15 05 5A", "ConfigAnswer Komu=FE Odkud=01 Delka=08 UID=00 Version ??.??.2090 CRC=5A"},
        {"07 FE 01 07 00 0A 5A", "ConfigAnswer Komu=FE Odkud=01 Delka=07 UID=00 ID DevType=(\?\?\?\?) CRC=5A"},
        // File fields announced by Param but not in the message.
        {"07 FE 01 0A 00 1E 06 41 00 5A",
         "ConfigAnswer Komu=FE Odkud=01 Delka=0A UID=00 ListFirstFile: Param=06 FileName=\"A\" FileSize=?? "
         "TimeStamp=???????? CRC=5A"},
    });
}

// The line depends on nothing past the bytes received, and nothing at or past Delka
// beyond the five header bytes.
TEST(MessageRenderer, NeverReadsOutsideTheMessage)
{
    const auto tables = sampleTables();
    // A fixed seed makes any failing round repeat.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 20000; ++round) {
        std::vector<std::uint8_t> buf(300);
        for (auto& b : buf)
            b = static_cast<std::uint8_t>(byte(rng));
        // The kind cycles through 0..17, every third round forces a sub-command 0..51, and
        // Extended messages get an EID 0..8 so the sample tables are used. Delka is 0..39 and the
        // received count 0..44, so short reads and short Delka both occur.
        buf[0] = static_cast<std::uint8_t>(round % 18);
        if (round % 3 == 0)
            buf[5] = static_cast<std::uint8_t>(round / 3 % 52);
        if (buf[0] == 15) {
            buf[5] = static_cast<std::uint8_t>(round % 9);
            buf[6] = 0;
        }
        buf[3] = static_cast<std::uint8_t>(byte(rng) % 40);
        const std::size_t count = static_cast<std::size_t>(byte(rng) % 45);
        const std::string line = renderMessageLine(buf.data(), count, tables);

        std::vector<std::uint8_t> changed = buf;
        // The line may depend on received bytes below Delka, but always on at least the five
        // header bytes: count 10 with Delka 7 keeps 7, count 10 with Delka 2 keeps 5. Every byte
        // from there on is flipped and the line must stay the same.
        const std::size_t keep = std::min<std::size_t>(count, std::max<std::size_t>(buf[3], 5));
        for (std::size_t i = keep; i < changed.size(); ++i)
            changed[i] ^= 0x5A;
        ASSERT_EQ(renderMessageLine(changed.data(), count, tables), line) << "round " << round;
    }
}

TEST(MessageRenderer, TimeLines)
{
    using namespace std::chrono;
    // The stamp is 9:05:03.042 on 14 December in milliseconds from the epoch; the line shows it as
    // day.month. and an unpadded hour.
    const std::int64_t at = duration_cast<milliseconds>(sys_days{year{2020} / 12 / 14}.time_since_epoch()).count() +
                            ((9 * 60 + 5) * 60 + 3) * 1000 + 42;
    // A hardware delta of -1 or 65535 gives SWDelta, the distance to the previous time, 250
    // whether that time lies before or after; other values, 0 included, show as HWDelta in
    // decimal, 0x1234 as 4660.
    EXPECT_EQ(log::formatTimeLine(at, at - 250, -1), "t=14.12. 9:05:03.042 SWDelta=250");
    EXPECT_EQ(log::formatTimeLine(at, at + 250, 65535), "t=14.12. 9:05:03.042 SWDelta=250");
    EXPECT_EQ(log::formatTimeLine(at, at, 0x1234), "t=14.12. 9:05:03.042 HWDelta=4660");
    EXPECT_EQ(log::formatTimeLine(at + 11 * 3600000 + 7, at, 0), "t=14.12. 20:05:03.049 HWDelta=0");
}

TEST(MessageRenderer, ShowConditionAndLastLogTime)
{
    base::VirtualClock clock;
    clock.setLocalBaseMs(1'000'000);
    const base::NameTables tables;
    log::MessageRenderer r(clock, tables);
    const auto accept = hex("02 FE 01 08 00 05 06 AA");
    const auto wait = hex("0A FE 01 07 00 C8 5A");

    r.setShowTimes(true);
    clock.advanceUs(300'000);
    // 300 ms after the start a hidden Accept writes neither line and leaves lastLogTime at the
    // start of 1,000,000 ms, so the next message shows SWDelta=300.
    auto hidden = r.render(accept.data(), accept.size(), -1);
    EXPECT_TRUE(hidden.timeLine.empty());
    EXPECT_TRUE(hidden.messageLine.empty());
    EXPECT_EQ(r.lastLogTime(), 1'000'000);

    auto first = r.render(wait.data(), wait.size(), -1);
    EXPECT_TRUE(first.timeLine.ends_with(" SWDelta=300")) << first.timeLine;
    EXPECT_EQ(first.messageLine, "Wait Komu=FE Odkud=01 Delka=07 UID=00 Time=200ms CRC=5A");
    clock.advanceUs(40'000);
    EXPECT_TRUE(r.render(wait.data(), wait.size(), 7).timeLine.ends_with(" HWDelta=7"));
    clock.advanceUs(25'000);
    // Counted from the previous time line, whatever its kind.
    EXPECT_TRUE(r.render(wait.data(), wait.size(), -1).timeLine.ends_with(" SWDelta=25"));

    clock.advanceUs(10'000);
    // The 10 ms before the reset are not counted: the next line shows SWDelta=5, not 15.
    r.resetLastLogTime();
    clock.advanceUs(5'000);
    EXPECT_TRUE(r.render(wait.data(), wait.size(), -1).timeLine.ends_with(" SWDelta=5"));

    // With Accepts shown and times off, the Accept gets its message line but no time line.
    r.setShowAccepts(true);
    r.setShowTimes(false);
    auto shown = r.render(accept.data(), accept.size(), -1);
    EXPECT_TRUE(shown.timeLine.empty());
    EXPECT_EQ(shown.messageLine, "Accept Komu=FE Odkud=01 Delka=08 UID=00 Type=05 Value=06 CRC=AA");
}

// With marking on, a damaged message says what is wrong behind its check field; the
// line of an intact one is exactly what renderMessageLine writes.
TEST(MessageRenderer, DamagedMessagesAreMarked)
{
    base::VirtualClock clock;
    const base::NameTables tables;
    log::MessageRenderer r(clock, tables);
    // Marked: a wrong check byte as received≠expected, a short read with received and announced
    // counts, or only the received count when Delka is missing, and a Delka below 6 even when the
    // check byte agrees.
    r.setMarkDamaged(true);
    const Case cases[] = {
        {"0A FE 01 07 00 C8 D8", "Wait Komu=FE Odkud=01 Delka=07 UID=00 Time=200ms CRC=D8"},
        {"01 42 FE 07 00 09 51", "Config Komu=42 Odkud=FE Delka=07 UID=00 GetID CRC=51"},
        // Bytes after Delka are not part of the message.
        {"0A FE 01 07 00 C8 D8 77", "Wait Komu=FE Odkud=01 Delka=07 UID=00 Time=200ms CRC=D8"},
        {"0A FE 01 07 00 C8 5A", "Wait Komu=FE Odkud=01 Delka=07 UID=00 Time=200ms CRC=5A≠D8"},
        {"0A FE 01 07 00 C8 00", "Wait Komu=FE Odkud=01 Delka=07 UID=00 Time=200ms CRC=00≠D8"},
        {"03 FE 01 08 00 0B", "Byte Komu=FE Odkud=01 Delka=08 UID=00 ByteID=0B Value=?? CRC=?? (přijato 6 z 8 B)"},
        {"01 FE 01", "Config Komu=FE Odkud=01 Delka=?? UID=?? ?<0x?\?>: CRC=?? (přijato 3 B)"},
        {"", "??? Komu=?? Odkud=?? Delka=?? UID=?? CRC=?? (přijato 0 B)"},
        {"05 FE 01 00 00", "Question Komu=FE Odkud=01 Delka=00 UID=00 CRC=?? (Delka < 6)"},
        // Delka 5: the check byte is byte 4, right for bytes 0..3 but no message is so short.
        {"05 FE 01 05 09", "Question Komu=FE Odkud=01 Delka=05 UID=09 CRC=09 (Delka < 6)"},
        {"05 FE 01 05 00", "Question Komu=FE Odkud=01 Delka=05 UID=00 CRC=00≠09 (Delka < 6)"},
    };
    for (const auto& c : cases) {
        const auto b = hex(c.hex);
        auto exact = std::make_unique<std::uint8_t[]>(b.size() ? b.size() : 1);
        std::copy(b.begin(), b.end(), exact.get());
        EXPECT_EQ(r.render(exact.get(), b.size(), -1).messageLine, c.line) << c.hex;
    }
    // With marking off the same bad check byte is shown without a mark.
    r.setMarkDamaged(false);
    const auto bad = hex("0A FE 01 07 00 C8 5A");
    EXPECT_EQ(r.render(bad.data(), bad.size(), -1).messageLine, "Wait Komu=FE Odkud=01 Delka=07 UID=00 Time=200ms CRC=5A");
}

// The time column of each mode over three messages 250 ms and 1.5 s apart, a hidden
// Accept between them that counts for nothing, and a clear that starts counting anew.
TEST(MessageRenderer, TimeColumnAndSentLines)
{
    using namespace std::chrono;
    // Messages come at 0, 250 ms and 1750 ms, then 1000 ms later after resetLastLogTime and
    // restartTimeColumn, with a hidden Accept at 100 ms. Delta gives 0.250 at the second message,
    // not 0.150 from the Accept; Relative restarts at 0; Absolute reaches 3.042 + 2.750 = 05.792.
    const std::int64_t at = duration_cast<milliseconds>(sys_days{year{2026} / 12 / 14}.time_since_epoch()).count() +
                            ((9 * 60 + 5) * 60 + 3) * 1000 + 42;
    const auto wait = hex("0A FE 01 07 00 C8 D8");
    const auto accept = hex("02 FE 01 08 00 05 06 0E");
    const auto getId = hex("01 42 FE 07 00 09 51");
    const char* body = "Wait Komu=FE Odkud=01 Delka=07 UID=00 Time=200ms CRC=D8";
    struct ModeCase {
        log::TimeColumn mode;
        std::vector<std::string> columns; // of the three messages and the one after the clear
    };
    const ModeCase modes[] = {
        {log::TimeColumn::Off, {"", "", "", ""}},
        {log::TimeColumn::Absolute,
         {"[14.12.2026 09:05:03.042] ", "[14.12.2026 09:05:03.292] ", "[14.12.2026 09:05:04.792] ",
          "[14.12.2026 09:05:05.792] "}},
        {log::TimeColumn::Relative, {"[+0:00:00.000] ", "[+0:00:00.250] ", "[+0:00:01.750] ", "[+0:00:00.000] "}},
        {log::TimeColumn::Delta, {"[Δ0.000] ", "[Δ0.250] ", "[Δ1.500] ", "[Δ0.000] "}},
    };
    for (const auto& m : modes) {
        base::VirtualClock clock;
        clock.setLocalBaseMs(at);
        const base::NameTables tables;
        log::MessageRenderer r(clock, tables);
        r.setTimeColumn(m.mode);
        r.setShowTimes(true); // the time lines stay as they are beside the column
        std::vector<std::string> seen;
        auto shown = r.render(wait.data(), wait.size(), -1);
        EXPECT_TRUE(shown.timeLine.starts_with("t=14.12. 9:05:03.042 ")) << shown.timeLine;
        seen.push_back(shown.messageLine);
        clock.advanceUs(100'000);
        EXPECT_TRUE(r.render(accept.data(), accept.size(), -1).messageLine.empty());
        clock.advanceUs(150'000);
        seen.push_back(r.render(wait.data(), wait.size(), -1).messageLine);
        clock.advanceUs(1'500'000);
        seen.push_back(r.render(wait.data(), wait.size(), -1).messageLine);
        clock.advanceUs(1'000'000);
        r.resetLastLogTime(); // as "Smazat" does
        r.restartTimeColumn();
        seen.push_back(r.render(wait.data(), wait.size(), -1).messageLine);
        for (std::size_t i = 0; i < seen.size(); ++i)
            EXPECT_EQ(seen[i], m.columns[i] + body) << static_cast<int>(m.mode) << " #" << i;

        // A sent message carries its time in its head unless a column stands before it,
        // and moves the relative and delta columns on like a received one.
        clock.advanceUs(500'000);
        // Sent 500 ms after the restart: Off puts the time after Vysláno in the head, the other
        // modes put the column first, Relative and Delta both show 0.500, and ×5 repeats the count
        // passed in.
        const std::string sent = r.renderSent(getId.data(), getId.size(), 5);
        const std::string getIdLine = "Config Komu=42 Odkud=FE Delka=07 UID=00 GetID CRC=51";
        const std::string head = m.mode == log::TimeColumn::Off        ? "Vysláno 14.12. 9:05:06.292 ×5 "
                                 : m.mode == log::TimeColumn::Absolute ? "[14.12.2026 09:05:06.292] Vysláno ×5 "
                                 : m.mode == log::TimeColumn::Relative ? "[+0:00:00.500] Vysláno ×5 "
                                                                       : "[Δ0.500] Vysláno ×5 ";
        EXPECT_EQ(sent, head + getIdLine);
    }
    base::VirtualClock clock;
    const base::NameTables tables;
    log::MessageRenderer r(clock, tables);
    // With setShowSent off, renderSent gives an empty string.
    r.setShowSent(false);
    EXPECT_TRUE(r.renderSent(getId.data(), getId.size(), 5).empty());
    // What went on the wire is shown as it went, a shortened message with its mark.
    r.setShowSent(true);
    r.setMarkDamaged(true);
    // Six bytes with Delka 07: index 5, 51, stands as the unknown sub-command, the check byte is
    // missing, and the mark counts 6 of 7 bytes.
    const auto shortened = hex("01 42 FE 07 00 51");
    EXPECT_TRUE(r.renderSent(shortened.data(), shortened.size(), 1).ends_with(" ×1 Config Komu=42 Odkud=FE Delka=07 UID=00 ?<0x51>: CRC=?? (přijato 6 z 7 B)"))
        << r.renderSent(shortened.data(), shortened.size(), 1);
}

// Switched on at any moment, the relative column counts from the first message of the
// log and the delta column from the message before, also when those were shown without
// it; a hidden Accept is no message of the log, and a recording that starts (LastLogTime
// moved) restarts neither.
TEST(MessageRenderer, TimeColumnSwitchedOnLateCountsFromTheLog)
{
    const auto wait = hex("0A FE 01 07 00 C8 D8");
    const auto accept = hex("02 FE 01 08 00 05 06 0E");
    const auto getId = hex("01 42 FE 07 00 09 51");
    for (const auto& [mode, columns] :
         {std::pair{log::TimeColumn::Relative, std::vector<std::string>{"[+0:00:03.000] ", "[+0:00:03.500] "}},
          std::pair{log::TimeColumn::Delta, std::vector<std::string>{"[Δ2.000] ", "[Δ0.500] "}}}) {
        // Each mode gets a fresh clock and renderer, so the two runs share no state.
        base::VirtualClock clock;
        clock.setLocalBaseMs(1'000'000);
        const base::NameTables tables;
        log::MessageRenderer r(clock, tables);
        // The first message comes 700 ms after a start of 1,000,000 and is log time 0. The sent
        // message at 1 s counts, the hidden Accept at 2.5 s does not, and resetLastLogTime
        // restarts neither column, so at 3 s Relative shows 3.000 and Delta 2.000, then 3.500 and
        // 0.500.
        clock.advanceUs(700'000);
        r.render(wait.data(), wait.size(), -1); // the first message of the log, at 0
        clock.advanceUs(1'000'000);
        r.renderSent(getId.data(), getId.size(), 5); // at 1 s
        clock.advanceUs(1'500'000);
        r.render(accept.data(), accept.size(), -1); // hidden
        r.resetLastLogTime();
        clock.advanceUs(500'000);
        r.setTimeColumn(mode);
        std::vector<std::string> seen{r.render(wait.data(), wait.size(), -1).messageLine};
        clock.advanceUs(500'000);
        seen.push_back(r.render(wait.data(), wait.size(), -1).messageLine);
        for (std::size_t i = 0; i < seen.size(); ++i)
            EXPECT_TRUE(seen[i].starts_with(columns[i] + "Wait ")) << static_cast<int>(mode) << " #" << i << " " << seen[i];
    }
}
