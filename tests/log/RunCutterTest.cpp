/*
 * Tests that RunCutter splits a rendered log line into coloured runs and builds the text it shows.
 * Each case cuts a line once, flattens the entries with runs() into "Attr:run" pairs and compares
 * them, and CutLine::text, with the expected strings. checkAll drives a table of such cases
 * through one cutter. The cases cover status texts, message heads, sub-commands of config and
 * answer lines, stretches quoted by \x01 markers, damaged check fields, heads of sent messages and
 * time columns. Further checks hold for any input: entry ends rise to the text's length, no marker
 * survives, and the shown text is valid UTF-8.
 */
#include "log/RunCutter.h"

#include <gtest/gtest.h>

using namespace lumo::log;

namespace {

// "Attr:run|Attr:run" with each run's text as shown (without its separator space).
std::string runs(const CutLine& c)
{
    std::string out;
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
        // runText(i) is entry i's slice of c.text, separator space included; it is dropped here so
        // expectations need not spell it out.
        std::string_view r = c.runText(i);
        if (r.ends_with(' '))
            r.remove_suffix(1);
        if (!out.empty())
            out += '|';
        // Style names carry a three-letter prefix ("fmtPrikaz" in DescribeRuns), so substr(3)
        // leaves "Prikaz".
        out += std::string(styleOf(c.entries[i].attr).name.substr(3));
        out += ':';
        out += r;
    }
    return out;
}

// One table row: the line handed to the cutter, its expected runs as runs() writes them, and the
// expected shown text.
struct Case {
    const char* line;
    const char* runs;
    const char* shown; // nullptr: the line as handed in plus one space
};

// The same cutter cuts every row in turn, so anything it keeps from one cut must not change the
// result of the next.
void checkAll(const std::vector<Case>& cases)
{
    RunCutter cutter;
    for (const auto& c : cases) {
        const CutLine cut = cutter.cut(c.line);
        EXPECT_EQ(runs(cut), c.runs) << c.line;
        EXPECT_EQ(cut.text, c.shown ? std::string(c.shown) : std::string(c.line) + " ") << c.line;
    }
}

// A fixed message head; kHeaderRuns is its cut form, with Komu and Odkud both in the ID colour.
constexpr const char* H = "Komu=FE Odkud=01 Delka=0B UID=00";
const std::string kHeaderRuns = "ID:Komu=FE|ID:Odkud=01|Delka:Delka=0B|UID:UID=00";

// body starts with its own space, e.g. line("Config", " GetID") gives "Config Komu=FE Odkud=01
// Delka=0B UID=00 GetID".
std::string line(const char* first, const char* body) { return std::string(first) + " " + H + body; }
// rest must start with "|", since it is joined straight onto the header runs.
std::string expect(const char* first, const char* rest)
{
    return std::string("Prikaz:") + first + "|" + kHeaderRuns + rest;
}

} // namespace

TEST(RunCutter, LineKinds)
{
    // A status text is one Status run and is shown exactly as handed in, with no trailing space; a
    // line that only starts like one is cut as a message line. The doubled space in "hello  world"
    // becomes one, giving "hello world ".
    checkAll({
        {"Reset", "Status:Reset", "Reset"},
        {"Neznámý příkaz", "Status:Neznámý příkaz", "Neznámý příkaz"},
        {"Kolize: Místo=01 Komu=02 Pocatek=03 Konec=04 Zprac=05 Data=AABB",
         "Status:Kolize: Místo=01 Komu=02 Pocatek=03 Konec=04 Zprac=05 Data=AABB",
         "Kolize: Místo=01 Komu=02 Pocatek=03 Konec=04 Zprac=05 Data=AABB"},
        {"Neznámá odpověď:10", "Status:Neznámá odpověď:10", "Neznámá odpověď:10"},
        {"Hledám 0x1F", "Status:Hledám 0x1F", "Hledám 0x1F"},
        {"iButton: 01 02 03 04 05 06", "Prikaz:iButton:|Params: 01 02 03 04 05 06", "iButton: 01 02 03 04 05 06"},
        {"t=14.12. 9:05:03.042 SWDelta=250", "Time:t=14.12. 9:05:03.042 SWDelta=250", "t=14.12. 9:05:03.042 SWDelta=250"},
        // Not exactly a status text: a message line.
        {"Reset now", "Prikaz:Reset|Data:now", nullptr},
        {"hello  world", "Prikaz:hello|Data:world", "hello world "},
    });
    RunCutter cutter;
    // An empty line gives no entries and no text, not even the trailing space that message lines
    // get.
    EXPECT_TRUE(cutter.cut("").entries.empty());
    EXPECT_TRUE(cutter.cut("").text.empty());
}

TEST(RunCutter, MessageLinesByKind)
{
    const std::string q = "Question Komu=FE Odkud=01 Delka=08 UID=00 0B 41 CRC=5A";
    const std::string ln = "Line Komu=FE Odkud=01 Delka=09 UID=00 ID=0B 41 42 CRC=5A";
    // The literal is split so that the hex escape stops at \x01; written as one string, "\x01AB"
    // would be read as a single escape.
    const std::string ext = "Extended Komu=FE Odkud=01 Delka=0F UID=00 EID=Zapis Délka=05 Adr=4660 Jmeno=\x01"
                            "AB\x01 Pole=07 CRC=5A";
    const std::string c1 = line("Config", " WriteEE Adresa=0010 Délka=01 Data=7F CRC=9E");
    // The shown text puts a space between "?<0x07>" and ":0A 0B", because they land in two runs.
    const std::string c2 = line("Config", " ?<0x07>:0A 0B CRC=5A");
    const std::string c3 = line("Config", " Progress: 1 CRC=5A");
    const std::string c4 = line("Config", " WriteEE Adresa=0010 Délka=00 Data= CRC=9E");
    // The doubled space after "WriteLumoVar:" is shown as one space.
    const std::string c5 = line("Config", " WriteLumoVar:  No=03 Val=1234 CRC=5A");
    const std::string a1 = line("ConfigAnswer", " Write FLASH OK CRC=5A");
    const std::string a2 = line("ConfigAnswer", " ID DevType=Beta RandID=AABBCCDD CRC=5A");
    const std::string a3 = line("ConfigAnswer", " Read EEPROM Adresa=0010 Délka=02 Data=01 02 CRC=5A");
    const std::string a4 = line("ConfigAnswer", " Version 1.12.2021 CRC=5A");
    const std::string n1 = line("Answer", " ?:07  Data=0B 41 CRC=5A");
    // "Hi there" stays one Params run although it holds a space.
    const std::string n2 = line("Answer", " Text Hi there CRC=5A");
    // Here the value after "Line" goes to Data, not Params.
    const std::string n3 = line("Answer", " Line Value=41 CRC=5A");
    const std::string t1 = line("Text", " Value=\"a b=c\" CRC=5A");
    const std::string acc = "Accept Komu=FE Odkud=01 Delka=08 UID=00 Type=05 Value=06 CRC=AA";
    const std::string arr = "Array Komu=FE Odkud=01 Delka=09 UID=00 Delka=02 Data= 0B 41 CRC=5A";
    // Rows with nullptr expect the line plus one trailing space; the rest give the shown text
    // whenever spaces are merged, split or taken out.
    checkAll({
        {q.c_str(), "Prikaz:Question|ID:Komu=FE|ID:Odkud=01|Delka:Delka=08|UID:UID=00|Data:0B 41|CRC:CRC=5A", nullptr},
        {ln.c_str(), "Prikaz:Line|ID:Komu=FE|ID:Odkud=01|Delka:Delka=09|UID:UID=00|Params:ID=0B|Params:41|Data:42|CRC:CRC=5A",
         nullptr},
        {ext.c_str(),
         "Prikaz:Extended|ID:Komu=FE|ID:Odkud=01|Delka:Delka=0F|UID:UID=00|Params:EID=Zapis|Params:Délka=05|"
         "Params:Adr=4660|Params:Jmeno=AB|Params:Pole=07|CRC:CRC=5A",
         "Extended Komu=FE Odkud=01 Delka=0F UID=00 EID=Zapis Délka=05 Adr=4660 Jmeno=AB Pole=07 CRC=5A "},
        {acc.c_str(), "Prikaz:Accept|ID:Komu=FE|ID:Odkud=01|Delka:Delka=08|UID:UID=00|Params:Type=05|Params:Value=06|CRC:CRC=AA",
         nullptr},
        {arr.c_str(), "Prikaz:Array|ID:Komu=FE|ID:Odkud=01|Delka:Delka=09|UID:UID=00|Params:Delka=02|Params:Data= 0B 41|CRC:CRC=5A",
         nullptr},
        {c1.c_str(),
         expect("Config", "|Prikaz:WriteEE|Params:Adresa=0010|Params:Délka=01|Params:Data=|Data:7F|CRC:CRC=9E").c_str(), nullptr},
        {c2.c_str(), expect("Config", "|Prikaz:?<0x07>|Data::0A 0B|CRC:CRC=5A").c_str(),
         (std::string("Config ") + H + " ?<0x07> :0A 0B CRC=5A ").c_str()},
        // The label step finds no label before the check field.
        {c3.c_str(), expect("Config", "|Prikaz:Progress:|Data:1|CRC:CRC=5A").c_str(), nullptr},
        // A label-only run with nothing after it keeps its space.
        {c4.c_str(),
         expect("Config", "|Prikaz:WriteEE|Params:Adresa=0010|Params:Délka=00|Params:Data=|CRC:CRC=9E").c_str(), nullptr},
        {c5.c_str(), expect("Config", "|Prikaz:WriteLumoVar:|Params:No=03|Params:Val=1234|CRC:CRC=5A").c_str(),
         (std::string("Config ") + H + " WriteLumoVar: No=03 Val=1234 CRC=5A ").c_str()},
        {a1.c_str(), expect("ConfigAnswer", "|Data:Write FLASH OK|CRC:CRC=5A").c_str(), nullptr},
        {a2.c_str(), expect("ConfigAnswer", "|Prikaz:ID|Params:DevType=Beta|Params:RandID=AABBCCDD|CRC:CRC=5A").c_str(),
         nullptr},
        {a3.c_str(),
         expect("ConfigAnswer", "|Prikaz:Read EEPROM|Params:Adresa=0010|Params:Délka=02|Params:Data=|Data:01 02|CRC:CRC=5A")
             .c_str(),
         nullptr},
        {a4.c_str(), expect("ConfigAnswer", "|Prikaz:Version|Params:1.12.2021|CRC:CRC=5A").c_str(), nullptr},
        {n1.c_str(), expect("Answer", "|Prikaz:?:07|Params:Data=|Data:0B 41|CRC:CRC=5A").c_str(),
         (std::string("Answer ") + H + " ?:07 Data=0B 41 CRC=5A ").c_str()},
        {n2.c_str(), expect("Answer", "|Prikaz:Text|Params:Hi there|CRC:CRC=5A").c_str(), nullptr},
        {n3.c_str(), expect("Answer", "|Prikaz:Line|Data:Value=41|CRC:CRC=5A").c_str(), nullptr},
        // A Text line: label only, then the rest as handed in.
        {t1.c_str(), expect("Text", "|Params:Value=|Data:\"a b=c\"|CRC:CRC=5A").c_str(), nullptr},
    });
}

TEST(RunCutter, QuotedStretchesAndRebuiltLines)
{
    RunCutter cutter;
    const std::string marked = "Extended Komu=FE Odkud=01 Delka=0F UID=00 EID=Jmeno Délka=05 Jmeno=\x01"
                               "A B=C:D\x01 Pole=07 CRC=5A";
    // Between the markers "A B=C:D" is one run, and the markers do not appear in live.text.
    const CutLine live = cutter.cut(marked);
    EXPECT_NE(runs(live).find("|Params:Jmeno=A B=C:D|Params:Pole=07|"), std::string::npos) << runs(live);
    // The shown line, read again by the filter rebuild, no longer has its markers.
    const CutLine rebuilt = cutter.cut(live.text);
    EXPECT_EQ(rebuilt.text, live.text);
    EXPECT_NE(runs(rebuilt).find("|Params:Jmeno=A|Params:B=C:D|Params:Pole=07|"), std::string::npos) << runs(rebuilt);

    // An unclosed marker quotes to the end of the working text.
    const CutLine open = cutter.cut("Extended Komu=FE Odkud=01 Delka=0F UID=00 EID=X T=\x01"
                                    "a b CRC=5A");
    EXPECT_NE(runs(open).find("|Params:T=a b|CRC:CRC=5A"), std::string::npos) << runs(open);
}

TEST(RunCutter, ShownTextIsValidUtf8)
{
    RunCutter cutter;
    // "\xC3\xA9" is a whole é; the lone "\xC3" before the quote is a cut-off lead byte.
    const CutLine c = cutter.cut("Text Komu=FE Odkud=01 Delka=08 UID=00 Value=\"\xC3\xA9\xC3\" CRC=5A");
    // The broken byte comes out as U+FFFD (EF BF BD in UTF-8), so the text grows by two bytes and
    // stays valid.
    EXPECT_EQ(c.text, "Text Komu=FE Odkud=01 Delka=08 UID=00 Value=\"é\xEF\xBF\xBD\" CRC=5A ");
    // The last entry's end counts the new bytes and the trailing space.
    EXPECT_EQ(c.entries.back().end, c.text.size());
}

TEST(RunCutter, EntriesCoverTheShownText)
{
    RunCutter cutter;
    // Inputs include blanks only, two check fields, bare markers and bare separators.
    for (const char* text : {"Config Komu=FE Odkud=01 Delka=0B UID=00 WriteEE Adresa=0010 Délka=01 Data=7F CRC=9E",
                             "x", "CRC=", "   ", "a CRC=1 CRC=2 tail", "\x01\x01", "=:= : ="}) {
        const CutLine c = cutter.cut(text);
        std::uint32_t prev = 0;
        for (const auto& e : c.entries) {
            // Ends rise strictly, so no entry is empty and entries are in order.
            EXPECT_GT(e.end, prev) << text;
            prev = e.end;
        }
        // If a line gives no entries, prev stays 0 and its text must be empty.
        EXPECT_EQ(prev, c.text.size()) << text;
        EXPECT_EQ(c.text.find('\x01'), std::string::npos) << text;
    }
}

TEST(RunCutter, DescribeRuns)
{
    RunCutter cutter;
    // describeRuns writes one "style name, tab, run text" line per run, with the run's separator
    // space left out.
    EXPECT_EQ(describeRuns(cutter.cut("Wait Komu=FE Odkud=01 Delka=07 UID=00 Time=200ms CRC=5A")),
              "fmtPrikaz\tWait\nfmtID\tKomu=FE\nfmtID\tOdkud=01\nfmtDelka\tDelka=07\nfmtUID\tUID=00\n"
              "fmtParams\tTime=200ms\nfmtCRC\tCRC=5A\n");
}

// A damage mark puts the whole check field into its own colour; an intact field and the
// runs before it are cut as before.
TEST(RunCutter, DamagedCheckFieldsAndLinesOfSentMessages)
{
    checkAll({
        {"Wait Komu=FE Odkud=01 Delka=07 UID=00 Time=200ms CRC=5A≠D8",
         "Prikaz:Wait|ID:Komu=FE|ID:Odkud=01|Delka:Delka=07|UID:UID=00|Params:Time=200ms|CRCBad:CRC=5A≠D8", nullptr},
        {"Byte Komu=FE Odkud=01 Delka=08 UID=00 ByteID=0B Value=?? CRC=?? (přijato 6 z 8 B)",
         "Prikaz:Byte|ID:Komu=FE|ID:Odkud=01|Delka:Delka=08|UID:UID=00|Params:ByteID=0B|Params:Value=??|"
         "CRCBad:CRC=??|CRCBad:(přijato 6 z 8 B)",
         nullptr},
        {"Question Komu=FE Odkud=01 Delka=00 UID=00 CRC=?? (Delka < 6)",
         "Prikaz:Question|ID:Komu=FE|ID:Odkud=01|Delka:Delka=00|UID:UID=00|CRCBad:CRC=??|CRCBad:(Delka < 6)", nullptr},
        // A sent message: its head in its own colour, then the message's own runs.
        {"Vysláno 14.12. 9:05:03.042 ×5 Config Komu=42 Odkud=FE Delka=07 UID=00 GetID CRC=51",
         "Sent:Vysláno 14.12. 9:05:03.042 ×5|Prikaz:Config|ID:Komu=42|ID:Odkud=FE|Delka:Delka=07|UID:UID=00|"
         "Prikaz:GetID|CRC:CRC=51",
         nullptr},
        // Time columns before received and sent messages; a time line keeps its one run.
        {"[+0:00:12.345] Wait Komu=FE Odkud=01 Delka=07 UID=00 Time=200ms CRC=D8",
         "Time:[+0:00:12.345]|Prikaz:Wait|ID:Komu=FE|ID:Odkud=01|Delka:Delka=07|UID:UID=00|Params:Time=200ms|"
         "CRC:CRC=D8",
         nullptr},
        {"[14.12.2026 09:05:03.042] Vysláno ×19 Wait Komu=FE Odkud=01 Delka=07 UID=00 Time=200ms CRC=D8",
         "Time:[14.12.2026 09:05:03.042]|Sent:Vysláno ×19|Prikaz:Wait|ID:Komu=FE|ID:Odkud=01|Delka:Delka=07|"
         "UID:UID=00|Params:Time=200ms|CRC:CRC=D8",
         nullptr},
    });
}
