/*
 * Drives the composer through the ComposeTest fixture and checks the grid it lays out: choosing a
 * kind, typing into or picking for a cell of row 1, and calling LayoutSubCommand directly, then
 * comparing titles, values, the length cell in column 3, the column count, the encoded text and
 * the good flag. Most tests loop over a case table and call kind() at the start of each case, so
 * every case begins from a freshly installed layout rather than from the previous case's grid.
 * Typed text goes through the composer's edit handler, which may reshape the grid and encode;
 * grid().setValue() changes a cell without running it.
 */
#include "ComposeFixture.h"

#include "bus/BusMessage.h"
#include "compose/GridLayouts.h"

#include <functional>

using namespace lumo;
using lumo::test::ComposeTest;

namespace {

// Every kind laid out over a Long whose cells hold telling values: cells a layout does
// not set keep them, new columns come empty.
TEST_F(ComposeTest, EveryKindInstallsItsColumnsAndKeepsWhatItDoesNotSet)
{
    // One kind to choose, with its expected titles and values joined by "|".
    struct Case {
        const char* kind;
        const char* titles;
        const char* values;
    };
    const Case cases[] = {
        {"Config", "Typ|Komu|Odkud|Delka|UID|Akce|CRC", "Config|0|3C|07|0|cfgGetID|0F"},
        {"Accept", "Typ|Komu|Odkud|Delka|UID|Typ acc|Value|CRC", "Accept|21|3C|08|7|0|0|0"},
        {"Byte", "Typ|Komu|Odkud|Delka|UID|ByteID|Value|CRC", "Byte|21|3C|08|7|0|0|0"},
        {"Array", "Typ|Komu|Odkud|Delka|UID|Delka|CRC", "Array|21|3C|07|7|0|0"},
        {"Question", "Typ|Komu|Odkud|Delka|UID|Typ otázky|CRC", "Question|21|3C|07|7|quStatus|0"},
        {"Answer", "Typ|Komu|Odkud|Delka|UID|D0|CRC", "Answer|21|3C|07|7|0|1A2B"},
        {"ConfigAnswer", "Typ|Komu|Odkud|Delka|UID|AnswerID|Value|CRC", "ConfigAnswer|21|3C|08|7|5|1A2B|77"},
        {"BufferFull", "Typ|Komu|Odkud|Delka|UID|CRC", "BufferFull|21|3C|06|7|0"},
        {"RepeatNA", "Typ|Komu|Odkud|Delka|UID|CRC", "RepeatNA|21|3C|06|7|0"},
        {"Wait", "Typ|Komu|Odkud|Delka|UID|ms|CRC", "Wait|21|3C|07|7|0A|1A2B"},
        {"Double", "Typ|Komu|Odkud|Delka|UID|DoubleID|Value|CRC", "Double|21|3C|B|7|0|0.0|0"},
        {"Error", "Typ|Komu|Odkud|Delka|UID|Chyba|CRC", "Error|21|3C|07|7|0|1A2B"},
        {"Long", "Typ|Komu|Odkud|Delka|UID|LongID|Value|CRC", "Long|21|3C|B|7|0|0|0"},
        {"Line", "Typ|Komu|Odkud|Delka|UID|CRC", "Line|21|3C|06|7|5"},
        {"Extended", "Typ|Komu|Odkud|Delka|UID|EID|CRC", "Extended|21|3C|08|7|0|0"},
        {"Text", "Typ|Komu|Odkud|Delka|UID|Text|CRC", "Text|21|3C|07|7||1A2B"},
        // Only copy back names an unknown kind: the common part, count and titles kept.
        {"?(1F)", "Typ|Komu|Odkud|Delka|UID|LongID|Value|CRC", "?(1F)|21|3C|08|7|5|1A2B|77"},
    };
    // The fixture's composer reads the sender through a lambda returning devId, so changing it
    // here, before any layout, makes every case show 3C in the Odkud column.
    devId = 0x3C;
    for (const auto& c : cases) {
        // Each case starts over from the same Long layout and fills columns 1, 4, 5, 6 and 7 with
        // setValue, which runs no edit handler and so neither reshapes nor encodes; the expected
        // values then show which of those cells the new kind overwrote (Config writes 0 into Komu
        // and UID, Byte keeps 21 and 7).
        kind("Long");
        for (auto [column, text] : {std::pair{1, "21"}, {4, "7"}, {5, "5"}, {6, "1A2B"}, {7, "77"}})
            grid().setValue(column, text);
        kind(c.kind);
        EXPECT_EQ(titles(), c.titles) << c.kind;
        EXPECT_EQ(values(), c.values) << c.kind;
    }
}

// Five empty cells in each of the two rows give four separators apiece.
TEST_F(ComposeTest, GridStartsWithTwoEmptyRowsAndChoosingAKindDoesNotEncode)
{
    EXPECT_EQ(titles(), "||||");
    EXPECT_EQ(values(), "||||");
    kind("Config");
    EXPECT_EQ(text(), "");
    EXPECT_FALSE(composer.good);
}

// cfgWriteEE widens the grid to 18 columns with Delka 12; switching to ConfigAnswer keeps that
// width, the length, the sub-command name and the titles from column 6 on.
TEST_F(ComposeTest, ConfigAnswerKeepsAWiderGrid)
{
    kind("Config");
    pick(5, "cfgWriteEE"); // 18 columns
    kind("ConfigAnswer");
    EXPECT_EQ(grid().colCount(), 18);
    EXPECT_EQ(grid().value(3), "12");
    EXPECT_EQ(grid().value(5), "cfgWriteEE");
    EXPECT_EQ(grid().title(6), "Adresa Lo");
    EXPECT_EQ(grid().title(17), "CRC");
}

// Every position of the sub-command list, laid out over a Config cfgGetID (column 6
// holds its check sum "0F").
TEST_F(ComposeTest, EverySubCommandInstallsItsColumnsAndLength)
{
    // Positions in the sub-command list that share one expected outcome.
    struct Case {
        std::vector<int> positions;
        const char* titles; // from column 6
        const char* values; // from column 6
        // A case with 0 expects the grid untouched: only CRC with the old check sum 0F from column
        // 6.
        int length;         // returned; 0 = nothing changed
    };
    const Case cases[] = {
        {{0, 2, 7, 9, 11, 13, 18, 19, 20, 25, 28, 31, 35, 45, 46}, "CRC", "0F", 7},
        {{1}, "Magic1|Magic2|CRC", "4C|55|", 9},
        {{3, 14, 40}, "Adresa Lo|Adresa Hi|Délka|D1|D2|D3|D4|D5|D6|D7|D8|CRC", "0|0|8|||||||||", 18},
        {{4, 15}, "Adresa Lo|Adresa Hi|Délka|CRC", "0|0|8|", 10},
        {{5}, "D0|D1|CRC", "0|0|", 9},
        {{6}, "Adresa|Délka|CRC", "0F||", 9},
        {{10}, "DevType|CRC", "0F|", 9},
        {{12}, "Command|CRC", "0F|", 8},
        {{16}, "Adresa Lo|Adresa Hi|Hodnota|CRC", "0|0|0|", 10},
        {{17}, "Adresa Lo|Adresa Hi|CRC", "0|0|", 9},
        {{21}, "Rok|Měsíc|Den|CRC", "24|3|5|", 10},
        {{22, 26},
         "Adresa 0|Adresa 1|Adresa 2|Adresa 3|Délka|D1|D2|D3|D4|D5|D6|D7|D8|CRC",
         "0|0|0|0|8|||||||||",
         20},
        {{23, 27, 39, 41}, "Adresa 0|Adresa 1|Adresa 2|Adresa 3|Délka|CRC", "0|0|0|0|8|", 12},
        {{24}, "New ID|CRC", "0F|", 8},
        {{29}, "Progress|CRC", "0F|", 8},
        {{30}, "ParamList|Attr|FileName|CRC", "0F|||", 10},
        {{32}, "DirName|CRC", "0F|", 8},
        {{34}, "Mode|FileName|CRC", "0F||", 12},
        {{36}, "FileStamp|Delka|CRC", "0F||", 9},
        {{37}, "FileStamp|Delka|D0|D1|D2|D3|CRC", "0F|4|||||", 13},
        {{38}, "FileName|CRC", "0F|", 8},
        {{42}, "RandID|New ID|CRC", "0F||", 12},
        {{43}, "VarNo|CRC", "0F|", 8},
        {{44}, "VarNo|Value|CRC", "0F||", 10},
        {{47}, "Délka dat|D0|D1|D2|D3|D4|D5|D6|D7|CRC", "0F|||||||||", 16},
        {{48}, "Na|CRC", "0F|", 8},
        {{49}, "ParamType|CRC", "0F|", 8},
        {{8, 33, 50, 51, -1, 255}, "CRC", "0F", 0},
    };
    // The date handed to LayoutSubCommand; position 21 writes it into its three cells as 24, 3 and
    // 5.
    base::LocalTime today;
    today.year = 2024;
    today.month = 3;
    today.day = 5;
    for (const auto& c : cases) {
        for (int position : c.positions) {
            // Resetting to Config before each position gives the cfgGetID layout, whose column 6
            // holds 0F; LayoutSubCommand lays out columns only, so column 5 still reads cfgGetID
            // afterwards.
            kind("Config");
            EXPECT_EQ(compose::LayoutSubCommand(grid(), position, today), c.length) << position;
            EXPECT_EQ(titles(6), c.titles) << position;
            EXPECT_EQ(values(6), c.values) << position;
            EXPECT_EQ(grid().value(5), "cfgGetID") << position;
        }
    }
}

// Typing into the cells that set the column count or "Delka". Each case starts from a
// layout made by the setup and types one value.
TEST_F(ComposeTest, LengthsCountsAndNamesReshapeTheGrid)
{
    // What was typed where, and the expected titles from column 5 plus the value of the Delka
    // cell.
    struct Case {
        const char* what;
        std::function<void(ComposeTest&)> setup;
        int column;
        const char* typed;
        const char* titles; // from column 5
        const char* delka;
    };
    // Chooses Config, then picks the sub-command by name from column 5's list with OK.
    auto config = [](const char* sub) {
        return [sub](ComposeTest& t) {
            t.kind("Config");
            t.pick(5, sub);
        };
    };
    // Chooses the kind only, leaving the grid as its layout installs it.
    auto plain = [](const char* k) { return [k](ComposeTest& t) { t.kind(k); }; };
    const Case cases[] = {
        {"Array count", plain("Array"), 5, "3", "Delka|D0|D1|D2|CRC", "0A"},
        {"Array count too large", plain("Array"), 5, "F9", "Delka|CRC", "07"},
        {"Array count as DEC(", plain("Array"), 5, "dec(2)", "Delka|D0|D1|CRC", "09"},
        {"Array count not hex", plain("Array"), 5, "0x3", "Delka|CRC", "07"},
        {"cfgWriteI2C length", config("cfgWriteI2C"), 3, "A", "Akce|D0|D1|D2|CRC", "A"},
        {"cfgWriteI2C length too small", config("cfgWriteI2C"), 3, "7", "Akce|D0|D1|CRC", "7"},
        {"cfgReadI2C length", config("cfgReadI2C"), 3, "B", "Akce|Adresa|Délka|D0|D1|CRC", "B"},
        {"cfgReadI2C length too small", config("cfgReadI2C"), 3, "9", "Akce|Adresa|Délka|CRC", "9"},
        {"cfgHardware length", config("cfgHardware"), 3, "A", "Akce|Command|D0|D1|CRC", "A"},
        {"cfgWriteFile length", config("cfgWriteFile"), 3, "B", "Akce|FileStamp|Delka|D0|D1|CRC", "B"},
        {"other sub-command length", config("cfgPing"), 3, "9", "Akce|P0|P1|CRC", "9"},
        {"other sub-command length too small", config("cfgPing"), 3, "6", "Akce|Na|CRC", "6"},
        {"cfgWriteEE count", config("cfgWriteEE"), 8, "0", "Akce|Adresa Lo|Adresa Hi|Délka|CRC", "0A"},
        {"cfgWriteEE count too large", config("cfgWriteEE"), 8, "F9",
         "Akce|Adresa Lo|Adresa Hi|Délka|D1|D2|D3|D4|D5|D6|D7|D8|CRC", "12"},
        {"cfgWriteFlash32 count", config("cfgWriteFlash32"), 10, "2",
         "Akce|Adresa 0|Adresa 1|Adresa 2|Adresa 3|Délka|D0|D1|CRC", "0E"},
        {"cfgWriteExtMem count, laid out as cfgWriteFlash32", config("cfgWriteExtMem"), 10, "1",
         "Akce|Adresa 0|Adresa 1|Adresa 2|Adresa 3|Délka|D0|CRC", "0D"},
        {"cfgWriteFile count", config("cfgWriteFile"), 7, "2", "Akce|FileStamp|Delka|D0|D1|CRC", "0B"},
        {"cfgWriteFile count too large", config("cfgWriteFile"), 7, "F7",
         "Akce|FileStamp|Delka|D0|D1|D2|D3|CRC", "0D"},
        {"cfgFindFirstFile name", config("cfgFindFirstFile"), 8, "abc.txt", "Akce|ParamList|Attr|FileName|CRC", "11"},
        {"cfgChDir name", config("cfgChDir"), 6, "dir", "Akce|DirName|CRC", "0B"},
        {"cfgOpenFile name", config("cfgOpenFile"), 7, "a.txt", "Akce|Mode|FileName|CRC", "11"},
        {"cfgEraseFile name in UTF-8 bytes", config("cfgEraseFile"), 6, "ž", "Akce|FileName|CRC", "0A"},
        {"Question length", plain("Question"), 3, "9", "Typ otázky|P0|P1|CRC", "9"},
        {"Answer length", plain("Answer"), 3, "9", "D0|D1|D2|CRC", "9"},
        {"Line length", plain("Line"), 3, "8", "D0|D1|CRC", "8"},
        {"Line length too small", plain("Line"), 3, "5", "CRC", "5"},
        {"ConfigAnswer length", plain("ConfigAnswer"), 3, "9", "AnswerID|D0|D1|CRC", "9"},
        {"Text", plain("Text"), 5, "Ahoj", "Text|CRC", "0A"},
        {"Extended counted entry", [](ComposeTest& t) { t.kind("Extended"); t.type(5, "Zápis"); }, 6, "2",
         "EID|Delka|D0|D1|CRC", "0B"},
        {"Extended length without an entry", plain("Extended"), 3, "9", "EID|D0|D1|CRC", "9"},
        {"Extended length with an entry", [](ComposeTest& t) { t.kind("Extended"); t.type(5, "Stav"); }, 3, "9",
         "EID|Relé|CRC", "9"},
    };
    // Example: an Array lays out at length 07, so typing a count of 3 adds D0 to D2 and sets Delka
    // to 7 + 3 = 0A, while F9 is refused and leaves 07.
    for (const auto& c : cases) {
        c.setup(*this);
        type(c.column, c.typed);
        EXPECT_EQ(titles(5), c.titles) << c.what;
        EXPECT_EQ(grid().value(3), c.delka) << c.what;
    }
}

// cfgWriteFile with count 2 gives Delka 0B, so typing a length of C (12) leaves room for three
// data bytes, and column 7 follows as 03.
TEST_F(ComposeTest, LengthRulesWriteTheirOtherCells)
{
    kind("Config");
    pick(5, "cfgWriteFile");
    type(3, "C");
    EXPECT_EQ(grid().value(7), "03"); // its own count follows the length

    // cfgHardware's title comes back even when the length is refused.
    kind("Config");
    // Naming the sub-command by typing it rather than picking it; before a length is typed, column
    // 6 is still CRC.
    type(5, "cfgHardware");
    ASSERT_EQ(grid().title(6), "CRC");
    // A length of 7 is refused, so the column count stays 7, yet column 6 takes the Command title.
    type(3, "7");
    EXPECT_EQ(grid().title(6), "Command");
    EXPECT_EQ(grid().colCount(), 7);
}

// Column 5 of an Extended lays out the entry it names.
TEST_F(ComposeTest, ExtendedEntriesLayOutByValueType)
{
    // The EID typed into column 5, the expected titles from column 5, the expected count in column
    // 6 when that column is Delka, and the expected length.
    struct Case {
        const char* eid;
        const char* titles; // from column 5
        const char* count;  // column 6
        const char* delka;
    };
    const Case cases[] = {
        {"1", "EID|Relé|CRC", "", "09"},
        {"Teplota", "EID|°C|CRC", "", "0C"},
        {"3", "EID|Impulzy|CRC", "", "0C"},
        {"Zápis", "EID|Delka|Teplota(2)|Stav|Hodnoty[1]|Hodnoty[2]|Hodnoty[3]|CRC", "05", "0F"},
        {"Jméno", "EID|Delka|Znaky[1]|Znaky[2]|CRC", "02", "0B"}, // Znaky[]: the count typed before
        {"8", "EID|CRC", "", "08"},
        {"0", "EID|CRC", "", "08"},    // position 0 describes no message: unchanged
        {"B", "EID|CRC", "", "08"},    // beyond the table: unchanged
        {"rezerva", "EID|CRC", "", "08"},
    };
    // Column 6 is preset to 2 before the entry is named; Jméno's Znaky[] gives no count of its
    // own, so this 2 yields Znaky[1] and Znaky[2] with count 02.
    for (const auto& c : cases) {
        kind("Extended");
        grid().setValue(6, "2");
        type(5, c.eid);
        EXPECT_EQ(titles(5), c.titles) << c.eid;
        // The count is checked only for layouts that have a Delka column at 6.
        if (grid().colCount() > 7 && grid().title(6) == "Delka") {
            EXPECT_EQ(grid().value(6), c.count) << c.eid;
        }
        EXPECT_EQ(grid().value(3), c.delka) << c.eid;
    }
    // None of these entries may raise a message, unlike the malformed width below.
    EXPECT_TRUE(prompter.messages().empty());
}

// An entry whose field width is not a number reports it once as a plain message and still lays out
// one field: 08 plus the count byte plus one field gives 0A.
TEST_F(ComposeTest, ExtendedWidthThatIsNoNumberIsReportedAndCountsOne)
{
    kind("Extended");
    type(5, "Vadný");
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{"Chyba v Pole(x)"});
    EXPECT_EQ(prompter.records.back().kind, base::PromptKind::Plain);
    EXPECT_EQ(titles(5), "EID|Delka|Pole(x)|CRC");
    EXPECT_EQ(grid().value(3), "0A");
}

TEST_F(ComposeTest, ExtendedCountFromTheTableOrTheGridStaysWithinOneMessage)
{
    kind("Extended");
    // Obří's own bracket is not a decimal count, so the grid's count is used and capped so the
    // message fits one length byte: 246 data bytes, count F6, Delka 8 + 1 + 246 = 255 (FF), and 8
    // + 246 columns.
    grid().setValue(6, "FFFFFFFF");
    type(5, "Obří"); // "[FFFF]" is no decimal count: the count column's FFFFFFFF
    EXPECT_EQ(grid().colCount(), 8 + 246);
    EXPECT_EQ(grid().value(6), "F6");
    EXPECT_EQ(grid().value(3), "FF");
}

TEST_F(ComposeTest, EmptyExtendedTableLeavesTheLayout)
{
    // With the fixture's tables emptied, naming entry 1 changes no column and the pick list shows
    // no items.
    tables = base::NameTables{};
    kind("Extended");
    type(5, "1");
    EXPECT_EQ(titles(5), "EID|CRC");
    pick(5, "");
    EXPECT_TRUE(pickDialog.shown.empty());
}

// The quoted-text and float forms in the data cells of Array and Extended.
TEST_F(ComposeTest, DataCellShorthandsSpreadAndGrow)
{
    // Komu and UID are set without running the edit handler so that only the typed cells below
    // reshape the grid.
    kind("Array");
    grid().setValue(1, "5");
    grid().setValue(4, "0");
    type(5, "1");
    // The quoted text spreads one character per cell and raises the count from 1 to 3, so Delka
    // becomes 7 + 3 = 0A.
    type(6, "\"abc\"");
    EXPECT_EQ(values(5, 9), "3|'a'|'b'|'c'");
    EXPECT_EQ(titles(5), "Delka|D0|D1|D2|CRC");
    EXPECT_EQ(grid().value(3), "0A");

    // Text from the third cell drops the cells after it.
    kind("Array");
    // Text typed into column 8 (D2) with count 6 sets the count to 3, leaving 7 + 3 = 10 columns.
    type(5, "6");
    type(8, "\"z\"");
    EXPECT_EQ(grid().colCount(), 10);
    EXPECT_EQ(grid().value(5), "3");
    EXPECT_EQ(grid().value(8), "'z'");

    // The float form fits into a count of 0A and leaves it.
    kind("Array");
    // A count of A (10) already holds the four float bytes from column 8, so it stays and the grid
    // keeps 7 + 10 = 17 columns.
    type(5, "A");
    type(8, "F(1.5)");
    EXPECT_EQ(grid().value(5), "A");
    EXPECT_EQ(grid().colCount(), 17);
    EXPECT_EQ(values(8).substr(0, 11), "00|00|C0|3F");

    // It grows a smaller count to exactly the cells it needs.
    kind("Array");
    // From count 1 the float form grows the count to 4, just its four bytes, and Delka to 7 + 4 =
    // 0B.
    type(5, "1");
    type(6, "float(-2)");
    EXPECT_EQ(values(5), "4|00|00|00|C0|" + grid().value(10));
    EXPECT_EQ(grid().value(3), "0B");

    // A number it cannot read stays as typed, for the encoder to mark.
    kind("Array");
    type(5, "1");
    // The comma makes the number unreadable, so the cell keeps the text and the encoding is marked
    // not good.
    type(6, "F(1,5)");
    EXPECT_EQ(grid().value(6), "F(1,5)");
    EXPECT_FALSE(composer.good);

    // Extended data cells start at column 7, the count in column 6.
    kind("Extended");
    // For Jméno the quoted text spreads from column 7 and sets the count in column 6 to 2, giving
    // Delka 0B.
    type(5, "Jméno");
    type(7, "\"ok\"");
    EXPECT_EQ(titles(5), "EID|Delka|D0|D1|CRC");
    EXPECT_EQ(values(6, 9), "2|'o'|'k'");
    EXPECT_EQ(grid().value(3), "0B");
}

TEST_F(ComposeTest, PickListsChooseSubCommandsDeviceTypesAndEntries)
{
    kind("Config");
    // cfgRandChangeID shows 9 columns but Delka 0C because its RandID cell stands for four bytes:
    // 7 + 4 + 1 = 12.
    pick(5, "cfgRandChangeID");
    EXPECT_EQ(pickDialog.shown, bus::SubCommandNames());
    EXPECT_EQ(grid().colCount(), 9);
    EXPECT_EQ(grid().value(3), "0C"); // the length of the message, not the column count
    EXPECT_EQ(grid().value(5), "cfgRandChangeID");

    // Picking a name that lays out no columns leaves the nine columns and their titles, while
    // Delka now reads 09.
    pick(5, "cfgNotSupported");
    EXPECT_EQ(grid().colCount(), 9);
    EXPECT_EQ(grid().value(3), "09");
    EXPECT_EQ(titles(6), "RandID|New ID|CRC");

    // The device type is picked by its name from the table, shown as the name, and encoded as 0021
    // in the message text.
    kind("ConfigAnswer");
    pick(5, "cfgID");
    pick(6, "Reléový modul RM-8");
    EXPECT_EQ(pickDialog.shown,
              (std::vector<std::string>{"Termostat TR-2", "Reléový modul RM-8", "Konfigurátor USB"}));
    EXPECT_EQ(grid().value(6), "Reléový modul RM-8");
    EXPECT_EQ(text(), "07 00 FE 09 00 0A 0021 39");

    kind("Extended");
    pick(5, "Zápis");
    // The offered list omits only entry 0, so it is one shorter than the descriptions.
    EXPECT_EQ(pickDialog.shown.front(), "Stav"); // entry 0 is not offered
    EXPECT_EQ(pickDialog.shown.size(), tables.extendedDescriptions.size() - 1);
    // Zápis lays out 13 columns with Delka 0F.
    EXPECT_EQ(grid().colCount(), 13);
    EXPECT_EQ(grid().value(3), "0F");
}

TEST_F(ComposeTest, ClicksWithoutAChoiceStillEncode)
{
    // Cancelling keeps cfgGetID, and the click still encodes the message as good.
    kind("Config");
    pick(5, ""); // cancelled
    EXPECT_EQ(grid().value(5), "cfgGetID");
    EXPECT_EQ(text(), "01 00 FE 07 00 09 0F");
    EXPECT_TRUE(composer.good);

    // OK without a selection changes nothing either.
    pickDialog.choice = "no such item";
    prompter.modalResults.push_back(1);
    composer.VstupSGClick(5, 1);
    EXPECT_EQ(grid().value(5), "cfgGetID");

    // A cell without a pick list shows no dialog.
    prompter.clear();
    composer.VstupSGClick(6, 1);
    composer.VstupSGClick(5, 0);
    kind("Byte");
    composer.VstupSGClick(5, 1);
    EXPECT_TRUE(prompter.records.empty());
    EXPECT_EQ(text(), "03 00 FE 08 00 00 00 09");

    // With no device types the cfgID pick list is empty and column 6 keeps the 0F left by the
    // cfgGetID layout.
    tables.devTypes.clear();
    kind("Config");
    pick(5, "cfgID");
    pick(6, "Termostat TR-2");
    EXPECT_TRUE(pickDialog.shown.empty());
    EXPECT_EQ(grid().value(6), "0F");
}

// The fixture's date, 5 March 2024, fills three cells that are encoded as the bytes 24 03 05,
// giving Delka 0A.
TEST_F(ComposeTest, CfgVersionTakesTodayInDecimalDigits)
{
    kind("Config");
    pick(5, "cfgVersion");
    EXPECT_EQ(values(6, 9), "24|3|5");
    EXPECT_EQ(text(), "01 00 FE 0A 00 15 24 03 05 4A");
}

} // namespace
