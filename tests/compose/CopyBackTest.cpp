#include "ComposeFixture.h"

#include "base/HexText.h"
#include "compose/MessageText.h"
#include "sim/SimulatedConfigurator.h"
#include "sim/VirtualBusDevice.h"

#include <filesystem>
#include <functional>
#include <map>

using namespace lumo;
using lumo::test::ComposeTest;
using lumo::test::joined;

namespace {

bool copyBack(ComposeTest& t, const std::string& text)
{
    t.composer.messageText = text;
    return t.composer.CopyBackBtnClick();
}

TEST_F(ComposeTest, CopyBackLaysOutTheKindAndNamesTheValues)
{
    struct Case {
        const char* text;
        const char* titles;
        const char* values;
    };
    const Case cases[] = {
        {"01 00 FE 07 00 09 0F", "Typ|Komu|Odkud|Delka|UID|Akce|CRC", "Config|00|FE|07|00|cfgGetID|0F"},
        {"Reset zone 2:01 00 fe 07 00 0b 11", "Typ|Komu|Odkud|Delka|UID|Akce|CRC", "Config|00|FE|07|00|cfgReset|11"},
        {"0D 05 FE 0B 00 01 4D 3C 2B 1A EA", "Typ|Komu|Odkud|Delka|UID|LongID|Value|CRC",
         "Long|05|FE|0B|00|01|1A2B3C4D|EA"},
        {"0B 05 FE 0B 00 02 00 00 C0 3F 1A", "Typ|Komu|Odkud|Delka|UID|DoubleID|Value|CRC",
         "Double|05|FE|0B|00|02|1.500|1A"},
        {"0B 05 FE 0B 00 02 CD CC CC BD 3D", "Typ|Komu|Odkud|Delka|UID|DoubleID|Value|CRC",
         "Double|05|FE|0B|00|02|-0.100|3D"},
        {"04 05 FE 09 00 02 AA BB 1B", "Typ|Komu|Odkud|Delka|UID|Delka|D0|D1|CRC", "Array|05|FE|09|00|02|AA|BB|1B"},
        {"10 05 FE 0A 00 41 68 6F 6A 9F", "Typ|Komu|Odkud|Delka|UID|Text|CRC", "Text|05|FE|0A|00|Ahoj|9F"},
        // Data beyond an Answer's first byte, laid out as typing the length would.
        {"06 05 FE 09 00 0B 01 02 1A", "Typ|Komu|Odkud|Delka|UID|D0|D1|D2|CRC", "Answer|05|FE|09|00|0B|01|02|1A"},
        // A received cfgID answer (device type low byte first) keeps its bytes.
        {"07 FE 42 09 00 0A 21 00 6B", "Typ|Komu|Odkud|Delka|UID|AnswerID|DevType|CRC",
         "ConfigAnswer|FE|42|09|00|cfgID|2100|6B"},
        {"07 FE 42 09 00 0A 00 21 6B", "Typ|Komu|Odkud|Delka|UID|AnswerID|DevType|CRC",
         "ConfigAnswer|FE|42|09|00|cfgID|Reléový modul RM-8|6B"},
        {"01 42 FE 0C 00 2A 12 34 56 78 05 7E", "Typ|Komu|Odkud|Delka|UID|Akce|RandID|New ID|CRC",
         "Config|42|FE|0C|00|cfgRandChangeID|12345678|05|7E"},
        {"01 00 FE 11 00 22 72 2B 00 00 61 2E 74 78 74 00 BE", "Typ|Komu|Odkud|Delka|UID|Akce|Mode|FileName|CRC",
         "Config|00|FE|11|00|cfgOpenFile|r+|a.txt|BE"},
        {"0F 05 FE 09 00 01 00 07 1D", "Typ|Komu|Odkud|Delka|UID|EID|Relé|CRC", "Extended|05|FE|09|00|Stav|07|1D"},
        {"1F 05 FE 07 00 01 2A", "Typ|Komu|Odkud|Delka|UID|Akce|CRC", "?(1F)|05|FE|07|00|01|2A"},
        // The text gives fewer bytes than the layout has columns: the rest stays.
        {"0D 05 FE 0B 00 01 4D 3C", "Typ|Komu|Odkud|Delka|UID|LongID|Value|CRC", "Long|05|FE|0B|00|01|0|0"},
        {"01 00 FE 12 00 03 00", "Typ|Komu|Odkud|Delka|UID|Akce|Adresa Lo|Adresa Hi|Délka|D1|D2|D3|D4|D5|D6|D7|D8|CRC",
         "Config|00|FE|12|00|cfgWriteEE|00|0|8|||||||||"},
    };
    for (const auto& c : cases) {
        kind("Config"); // the unknown kind keeps its titles
        ASSERT_TRUE(copyBack(*this, c.text)) << c.text;
        EXPECT_EQ(titles(), c.titles) << c.text;
        EXPECT_EQ(values(), c.values) << c.text;
        EXPECT_EQ(text(), c.text) << "copy back does not encode";
    }
}

TEST_F(ComposeTest, CopyBackOfATextItCannotReadChangesNothing)
{
    kind("Long");
    composer.EncodeMessage(0);
    const std::string titlesBefore = titles(), valuesBefore = values();
    for (const char* bad : {"01 02 03", "01 00 FE 07 00 ?? 0F", "01,00,FE,07,00,09,0F", "01\t00 FE 07 00 09 0F",
                            "", "label only:", "01 00 FE 07 0 0 09 0F:"}) {
        EXPECT_FALSE(copyBack(*this, bad)) << bad;
        EXPECT_EQ(titles(), titlesBefore) << bad;
        EXPECT_EQ(values(), valuesBefore) << bad;
        EXPECT_TRUE(prompter.records.empty()) << bad;
    }
}

TEST(CopyBackBytes, PairsAndSpacesOnly)
{
    using B = bus::Bytes;
    EXPECT_EQ(compose::copyBackBytes("01 0a FE"), (B{0x01, 0x0A, 0xFE}));
    EXPECT_EQ(compose::copyBackBytes("1 2 3"), (B{0x01, 0x02, 0x03}));
    EXPECT_EQ(compose::copyBackBytes("012"), (B{0x01, 0x02}));
    EXPECT_EQ(compose::copyBackBytes("ab: 0A"), (B{0x0A}));
    EXPECT_FALSE(compose::copyBackBytes("01-02"));
}

// Counts and lengths in a copied message lay out its data, as typing them would.
TEST_F(ComposeTest, CopyBackLaysOutCountedData)
{
    struct Case {
        const char* text;
        int columns;
        const char* titlesFrom5;
    };
    const Case cases[] = {
        {"01 00 FE 0C 00 03 10 00 02 AA BB 91", 12, "Akce|Adresa Lo|Adresa Hi|Délka|D0|D1|CRC"},
        {"01 00 FE 0D 00 16 01 02 03 04 01 AA 00", 13, "Akce|Adresa 0|Adresa 1|Adresa 2|Adresa 3|Délka|D0|CRC"},
        {"01 00 FE 0A 00 25 07 01 AA 00", 10, "Akce|FileStamp|Delka|D0|CRC"},
        {"01 00 FE 0A 00 0C 05 01 02 00", 10, "Akce|Command|D0|D1|CRC"},
        {"0F 05 FE 0F 00 04 00 05 00 10 01 02 03 04 00", 13,
         "EID|Delka|Teplota(2)|Stav|Hodnoty[1]|Hodnoty[2]|Hodnoty[3]|CRC"},
        // Not what its entry's fields give: one data cell per byte.
        {"0F 05 FE 0B 00 04 00 02 01 02 00", 10, "EID|Delka|D0|D1|CRC"},
        // A ConfigAnswer shorter than a sub-command still has its column 5.
        {"07 00 FE 03 00 08 10", 7, "AnswerID|CRC"},
        // A whole message shorter than its sub-command's fields: a column per byte.
        {"07 0A FE 07 01 18 2F", 7, "AnswerID|CRC"},
        {"01 0A FE 09 01 1A AA BB 00", 9, "Akce|D0|D1|CRC"},
        {"07 FE 42 06 0A 57", 6, "CRC"},
    };
    for (const auto& c : cases) {
        kind("Config");
        ASSERT_TRUE(copyBack(*this, c.text)) << c.text;
        EXPECT_EQ(grid().colCount(), c.columns) << c.text;
        EXPECT_EQ(titles(5), c.titlesFrom5) << c.text;
    }
}

// What the grid encodes can be copied back and encoded again, byte for byte: every
// column is read back in the form it was written.
TEST_F(ComposeTest, CopyBackThenEncodeGivesTheSameMessage)
{
    struct Case {
        const char* what;
        std::function<void(ComposeTest&)> compose;
    };
    auto cells = [](std::vector<std::pair<int, std::string>> typed) {
        return [typed](ComposeTest& t) {
            for (const auto& [column, text] : typed)
                t.type(column, text);
        };
    };
    auto then = [](std::function<void(ComposeTest&)> a, std::function<void(ComposeTest&)> b) {
        return [a, b](ComposeTest& t) {
            a(t);
            b(t);
        };
    };
    auto config = [](const char* kind, const char* sub) {
        return [kind, sub](ComposeTest& t) {
            t.kind(kind);
            t.type(1, "42");
            t.pick(5, sub);
        };
    };
    auto plain = [](const char* kind) {
        return [kind](ComposeTest& t) {
            t.kind(kind);
            t.type(1, "21");
            t.type(4, "7");
        };
    };
    const Case cases[] = {
        {"cfgGetID", config("Config", "cfgGetID")},
        {"cfgInitConfig", config("Config", "cfgInitConfig")},
        {"cfgWriteEE with three bytes",
         then(config("Config", "cfgWriteEE"), cells({{6, "10"}, {7, "0"}, {8, "3"}, {9, "A"}, {10, "B"}, {11, "C"}}))},
        {"cfgWriteFlash32", then(config("Config", "cfgWriteFlash32"), cells({{10, "1"}, {11, "FF"}}))},
        {"cfgWriteFile", then(config("Config", "cfgWriteFile"), cells({{6, "1"}, {7, "2"}, {8, "3"}, {9, "4"}}))},
        {"cfgID", then(config("Config", "cfgID"), cells({{6, "Konfigurátor USB"}}))},
        {"cfgRandChangeID", then(config("Config", "cfgRandChangeID"), cells({{6, "DEADBEEF"}, {7, "5"}}))},
        {"cfgWriteLumoVar", then(config("Config", "cfgWriteLumoVar"), cells({{6, "3"}, {7, "1234"}}))},
        {"cfgOpenFile", then(config("Config", "cfgOpenFile"), cells({{6, "w"}, {7, "log.txt"}}))},
        {"cfgFindFirstFile", then(config("Config", "cfgFindFirstFile"), cells({{6, "1"}, {7, "2"}, {8, "*.hex"}}))},
        {"cfgChDir", then(config("Config", "cfgChDir"), cells({{6, "fw"}}))},
        {"cfgVersion answer", config("ConfigAnswer", "cfgVersion")},
        {"Long", then(plain("Long"), cells({{5, "1"}, {6, "FFFFFFFF"}}))},
        {"Double", then(plain("Double"), cells({{5, "2"}, {6, "-21.125"}}))},
        {"Array of text", then(plain("Array"), cells({{6, "\"Lumo\""}}))},
        {"Question", then(plain("Question"), cells({{5, "quData"}}))},
        {"Answer with data", then(plain("Answer"), cells({{3, "9"}, {5, "B"}, {6, "1"}, {7, "2"}}))},
        {"Line", then(plain("Line"), cells({{3, "7"}, {5, "3"}}))},
        {"Wait", plain("Wait")},
        {"Text", then(plain("Text"), cells({{5, "Světlo 1"}}))},
        {"Extended byte", then(plain("Extended"), cells({{5, "Stav"}, {6, "1"}}))},
        {"Extended float", then(plain("Extended"), cells({{5, "Teplota"}, {6, "22.5"}}))},
        {"Extended long, decimal", then(plain("Extended"), cells({{5, "Hodiny"}, {6, "4000000000"}}))},
        {"Extended fields", then(plain("Extended"), cells({{5, "Zápis"}, {7, "65535"}, {8, "1"}, {9, "2"}, {10, "3"}, {11, "4"}}))},
        {"Extended width 4", then(plain("Extended"), cells({{5, "Dlouhý"}, {7, "305419896"}}))},
        {"Extended by number", then(plain("Extended"), cells({{5, "63"}}))},
    };
    for (const auto& c : cases) {
        c.compose(*this);
        const std::string composed = text();
        ASSERT_TRUE(composer.good) << c.what << ": " << composed;
        kind("Byte"); // another layout in between
        ASSERT_TRUE(copyBack(*this, composed)) << c.what;
        composer.EncodeMessage(0);
        EXPECT_EQ(text(), composed) << c.what;
        EXPECT_TRUE(composer.good) << c.what << ": " << text();
    }
}

} // namespace

namespace {

// Everything the simulated installation says in a few minutes, and the answers to each
// command its configurable device knows and to the presses and questions it hears.
std::vector<bus::Bytes> installationTraffic()
{
    base::VirtualClock clock;
    sim::SimulatedConfigurator dev(clock);
    dev.addStandardDevices();
    using sim::buildBusMessage;
    const std::vector<bus::Bytes> asked{
        buildBusMessage(bus::kindConfig, 0x42, 0xFE, 1, {9}),                                  // cfgGetID
        buildBusMessage(bus::kindConfig, 0x42, 0xFE, 2, {20}),                                 // cfgGetVersion
        buildBusMessage(bus::kindConfig, 0x42, 0xFE, 3, {4, 0x10, 0x00, 8}),                   // cfgReadEE
        buildBusMessage(bus::kindConfig, 0x42, 0xFE, 4, {4, 0x00, 0x01, 40}),                  // a long cfgReadEE
        buildBusMessage(bus::kindConfig, 0x42, 0xFE, 5, {3, 0x10, 0x00, 2, 0xAA, 0xBB}),       // cfgWriteEE
        buildBusMessage(bus::kindConfig, 0x42, 0xFE, 6, {1, bus::kConfigMagic1, bus::kConfigMagic2}),
        buildBusMessage(bus::kindConfig, 0x42, 0xFE, 7, {1, 0, 0}),                            // wrong magic
        buildBusMessage(bus::kindConfig, 0x42, 0xFE, 8, {2}),                                  // cfgStopConfig
        buildBusMessage(bus::kindConfig, 0x42, 0xFE, 9, {48, 1}),                              // cfgPing
        buildBusMessage(bus::kindConfig, 0x42, 0xFE, 10, {13}),                                // cfgEraseFlash
        buildBusMessage(bus::kindConfig, 0x42, 0xFE, 11, {17, 0x10, 0x00}),                    // unknown to it
        buildBusMessage(bus::kindQuestion, 0x21, 0xFE, 12, {1}),
        buildBusMessage(bus::kindQuestion, 0x23, 0xFE, 13, {2}),
        buildBusMessage(bus::kindQuestion, 0x30, 0xFE, 14, {1}),
        buildBusMessage(bus::kindByte, 0x30, 0xFE, 15, {1, 1}),
        buildBusMessage(bus::kindByte, 0x35, 0xFE, 16, {1, 50}),
    };
    std::vector<bus::Bytes> out;
    auto take = [&] {
        bus::Bytes r(dev.hostAvailable());
        r.resize(dev.hostRead(r.data(), r.size()));
        for (std::size_t i = 0; i < r.size();) {
            if (r[i] != 5) { // 6: nothing more
                ++i;
                continue;
            }
            const std::size_t len = i + 4 < r.size() ? r[i + 4] : 0;
            if (len < bus::kMinMessageLength || i + 1 + len > r.size())
                break;
            out.emplace_back(r.begin() + static_cast<std::ptrdiff_t>(i + 1),
                             r.begin() + static_cast<std::ptrdiff_t>(i + 1 + len));
            i += 1 + len;
        }
    };
    const bus::Bytes poll{8, 2};
    for (std::int64_t ms = 0; ms < 180'000; ++ms) {
        if (ms % 1000 == 0 && static_cast<std::size_t>(ms / 1000) < asked.size())
            dev.pushBusMessage(asked[static_cast<std::size_t>(ms / 1000)]);
        clock.advanceUs(1000);
        take();
        dev.hostWrite(poll.data(), poll.size());
        take();
    }
    return out;
}

std::string spaced(const bus::Bytes& m)
{
    std::string s;
    for (std::uint8_t b : m) {
        if (!s.empty())
            s += ' ';
        base::appendHex2(s, b);
    }
    return s;
}

} // namespace

// Whatever the installation puts on the bus, copied back from the log and encoded again,
// is the same message, byte for byte.
TEST(CopyBackOfTheInstallation, EveryMessageEncodesToItsOwnBytes)
{
    const base::NameTables tables = base::LoadNameTables({std::filesystem::path(LUMO_SOURCE_DIR) / "data"});
    ASSERT_GT(tables.extendedTypes.size(), 10u);
    test::ScriptedPrompter prompter;
    compose::Composer composer(tables, prompter);

    // One message of each shape: kind and length, with its sub-command, question or
    // answered kind, or extended entry.
    std::map<std::vector<int>, bus::Bytes> shapes;
    for (const auto& m : installationTraffic()) {
        std::vector<int> key{m[0], m[3]};
        if (m[0] != bus::kindExtended)
            key.push_back(m.size() > 6 ? m[5] : -1);
        else
            key.push_back(m[5] | m[6] << 8);
        shapes.emplace(key, m);
    }
    EXPECT_GE(shapes.size(), 30u);
    for (const auto& [shape, m] : shapes) {
        const std::string text = spaced(m);
        composer.LayoutKind("Byte");
        composer.messageText = text;
        ASSERT_TRUE(composer.CopyBackBtnClick()) << text;
        composer.EncodeMessage(0);
        EXPECT_EQ(compose::sendBytes(composer.messageText), m)
            << text << "\n" << joined(composer.grid().titles()) << "\n" << joined(composer.grid().values());
        EXPECT_TRUE(composer.good) << text;
    }
}

// A copied message the grid cannot give back byte for byte shows as bad until the grid
// is changed; the rest come back whole, values that need more than three decimals too.
TEST_F(ComposeTest, CopyBackThatCannotGiveTheBytesBackShowsBad)
{
    struct Case {
        const char* text;
        bool same;
    };
    const Case cases[] = {
        {"0B 05 FE 0B 00 02 AC C5 27 37 EA", true},        // 1e-5
        {"0B 05 FE 0B 00 02 65 20 F1 47 D8", true},        // 123456.79
        {"0B 05 FE 0B 00 02 00 00 00 80 9B", true},        // -0
        {"07 60 42 0B 83 15 02 17 06 0F 7A", true},        // a version answer with a fourth byte
        {"07 0A FE 07 01 18 2F", true},                    // an answer shorter than its sub-command's fields
        {"01 0A FE 07 01 18 29", true},                    // the same as a Config
        {"07 FE 42 06 0A 57", true},                       // an answer without a sub-command
        {"07 31 FE 09 30 20 41 42 12", true},              // cfgChDir whose name has no closing zero
        {"07 FE FE 07 00 0A 14", true},
        {"01 00 FE 07 00 09 10", false},                   // a wrong check sum
        {"01 00 FE 07 00 09 0F 55", false},                // a byte beyond the length
        {"0D 05 FE 0B 00 01 4D 3C", false},                // cut short
        {"0B 05 FE 0B 00 02 00 00 C0 7F 5A", false},       // NaN, which no cell text gives
        {"0F 05 FE 0D 00 02 00 00 00 B4 41 07 1D", false}, // a float entry with a byte more
    };
    for (const auto& c : cases) {
        kind("Byte");
        ASSERT_TRUE(copyBack(*this, c.text)) << c.text;
        composer.VstupSGClick(1, 1); // a click encodes
        EXPECT_EQ(composer.good, c.same) << c.text << " gave " << text();
        if (c.same) {
            EXPECT_EQ(compose::sendBytes(text()), compose::sendBytes(c.text)) << c.text;
        }
        composer.VstupSGClick(1, 1);
        EXPECT_EQ(composer.good, c.same) << c.text << ", clicked again";
    }
    // Once a cell is edited, the grid is the user's message and the usual rules apply.
    type(1, "21");
    EXPECT_TRUE(composer.good) << text();
}
