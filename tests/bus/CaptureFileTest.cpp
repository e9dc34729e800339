/*
 * Tests the capture file's line format and its reader. appendCaptureEvent and the per-kind writers
 * turn an event into one newline-ended line that parseCaptureLine must read back into an equal
 * event; parseCaptureLine also sorts lines into header, event, ignored, unknown version or
 * malformed, with a detail text. CaptureReader walks a file through next(), skipping and recording
 * problems by line number, and after the last event tells whether a header was seen and whether
 * the file ended mid-line. The reader tests write real files in the temporary directory, one path
 * per process.
 */
#include "bus/CaptureFile.h"

#include "base/FileError.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace lumo::bus {
namespace {

namespace fs = std::filesystem;
using Kind = CaptureEvent::Kind;
using Bytes = std::vector<std::uint8_t>;

// Builds a Message event; an hw of -1 means no hardware time, and the written line then has no hw=
// field.
CaptureEvent message(std::int64_t t, Bytes bytes, std::int32_t hw = -1)
{
    CaptureEvent e;
    e.kind = Kind::Message;
    e.utcUs = t;
    e.hwDelta = hw;
    e.bytes = std::move(bytes);
    return e;
}

CaptureEvent textEvent(Kind kind, std::int64_t t, std::string text)
{
    CaptureEvent e;
    e.kind = kind;
    e.utcUs = t;
    e.text = std::move(text);
    return e;
}

// Every field is compared, as a round trip must keep each of them.
bool sameEvent(const CaptureEvent& a, const CaptureEvent& b)
{
    return a.kind == b.kind && a.utcUs == b.utcUs && a.hwDelta == b.hwDelta && a.bytes == b.bytes &&
           a.text == b.text;
}

// Collects the single line appendCaptureEvent adds to an empty string.
std::string lineOf(const CaptureEvent& e)
{
    std::string s;
    appendCaptureEvent(s, e);
    return s;
}

// The lines are the file format other tools and people read: each kind exactly as
// written, and each reads back to the same event.
TEST(CaptureLine, WritesEachKindAndReadsItBack)
{
    CaptureEvent start;
    start.kind = Kind::Start;
    // Microseconds since 1970, written as the seconds, a dot and exactly six fraction digits:
    // 1718028202'000042 becomes 1718028202.000042.
    start.utcUs = 1718028202'000042;
    // 255 bytes is the longest message a line carries; 256 is refused further down.
    Bytes longest(255);
    for (std::size_t i = 0; i < longest.size(); ++i)
        longest[i] = static_cast<std::uint8_t>(i);
    struct Case {
        CaptureEvent event;
        std::string line; // empty: not checked literally
    } cases[] = {
        {start, "lumo-capture 1 start=1718028202.000042\n"},
        {message(1718028202'512000, {0x01, 0xFE, 0x01, 0x0B, 0x00, 0x03, 0x10, 0x00, 0x01, 0x7F, 0x9E}),
         "1718028202.512000 msg 01 FE 01 0B 00 03 10 00 01 7F 9E\n"},
        {message(1718028202'512001, {0x0A, 0xFE}, 1234), "1718028202.512001 msg hw=1234 0A FE\n"},
        {message(0, {0x00}, 0), "0.000000 msg hw=0 00\n"},
        {message(5, {0x05}, 0xFFFF), "0.000005 msg hw=65535 05\n"},
        {message(7, longest), ""},
        {textEvent(Kind::Status, 1'000000, "Kolize: Místo=01 Komu=02"), "1.000000 link Kolize: Místo=01 Komu=02\n"},
        {textEvent(Kind::Status, 2'000000, "Neznámá odpověď:13"), "2.000000 link Neznámá odpověď:13\n"},
        // Backslash, line breaks, other control bytes and bytes that are no UTF-8 are
        // escaped, so one event stays one line and the file stays UTF-8.
        {textEvent(Kind::Status, 3'000000, std::string("a\\b\nc\r\x01\x7F\xFF\xC3 \xC3\xA9", 13)),
         "3.000000 link a\\\\b\\x0Ac\\x0D\\x01\\x7F\\xFF\\xC3 é\n"},
        {textEvent(Kind::LinkLost, 4'000000, "Chyba FTDI"), "4.000000 lost Chyba FTDI\n"},
    };
    for (const auto& c : cases) {
        const std::string line = lineOf(c.event);
        // An empty expected line means only the read-back is checked.
        if (!c.line.empty()) {
            EXPECT_EQ(line, c.line);
        }
        ASSERT_FALSE(line.empty());
        ASSERT_EQ(line.back(), '\n');
        CaptureEvent back;
        std::string detail;
        // The trailing newline is cut off first, since parseCaptureLine takes one line without its
        // end.
        const auto kind = parseCaptureLine(std::string_view(line).substr(0, line.size() - 1), back, detail);
        // A Start event reads back as a header line, every other kind as an event.
        EXPECT_EQ(kind, c.event.kind == Kind::Start ? CaptureLineKind::Header : CaptureLineKind::Event) << line;
        EXPECT_TRUE(sameEvent(back, c.event)) << line;
    }
}

TEST(CaptureLine, WritesNothingForEmptyEventsAndNoUnknownHardwareTime)
{
    std::string s;
    // No bytes and an empty text each write nothing at all.
    appendCaptureMessage(s, 1, nullptr, 0, 5);
    appendCaptureText(s, Kind::Status, 1, "");
    EXPECT_EQ(s, "");
    const std::uint8_t b = 0x42;
    // Hardware times must fit 16 bits, 65535 at most, so 70000 is dropped while the message bytes
    // are still written.
    appendCaptureMessage(s, 1, &b, 1, 70000); // not a 16-bit report: left out, not cut
    EXPECT_EQ(s, "0.000001 msg 42\n");
}

TEST(CaptureLine, RefusesWhatItCannotReadExactly)
{
    // Each must come back Malformed with a detail that is not empty.
    const char* malformed[] = {
        "1718028202.51200 msg 01",       // five fraction digits
        "1718028202 msg 01",             // no fraction
        "-1.000000 msg 01",              // before 1970
        "17180x8202.512000 msg 01",      // not a number
        "1234567890123.000000 msg 01",   // beyond any plausible date
        "1.000000 msg",                  // no bytes
        "1.000000 msg 1",                // half a byte
        "1.000000 msg 01 2",             // ... at the end
        "1.000000 msg 01  02",           // two spaces
        "1.000000 msg 01 02 ",           // trailing space
        "1.000000 msg 0G",               // not hex
        "1.000000 msg hw=65536 01",      // hardware time beyond 16 bits
        "1.000000 msg hw=-1 01",
        "1.000000 msg hw= 01",
        "1.000000  msg 01",              // two spaces after the time
        "1.000000 MSG 01",               // unknown kind
        "1.000000 link",                 // no text
        "1.000000 link ",                // empty text
        "1.000000 link a\\q",            // unknown escape
        "1.000000 link a\\x4",           // cut escape
        "1.000000 lost \\xZZ",
        "lumo-capture",                  // no version
        "lumo-capture 1",                // no start
        "lumo-capture 1 start=yesterday",
    };
    for (const char* line : malformed) {
        CaptureEvent e;
        std::string detail;
        EXPECT_EQ(parseCaptureLine(line, e, detail), CaptureLineKind::Malformed) << line;
        EXPECT_FALSE(detail.empty()) << line;
    }

    // A message of 256 bytes cannot have come from the bus.
    std::string tooLong = "1.000000 msg";
    // 256 bytes, one more than the longest message written above.
    for (int i = 0; i < 256; ++i)
        tooLong += " 00";
    CaptureEvent e;
    std::string detail;
    EXPECT_EQ(parseCaptureLine(tooLong, e, detail), CaptureLineKind::Malformed);
}

TEST(CaptureLine, HeadersCommentsAndLineEnds)
{
    struct Case {
        const char* line;
        CaptureLineKind kind;
    } cases[] = {
        {"lumo-capture 1 start=1.000000 by=lumo-tester zone=+0100", CaptureLineKind::Header}, // fields for people
        {"lumo-capture 2 start=1.000000", CaptureLineKind::UnknownVersion},
        {"lumo-capture 1.1 start=1.000000", CaptureLineKind::UnknownVersion},
        {"", CaptureLineKind::Ignored},
        {"   ", CaptureLineKind::Ignored},
        {"# a note by the technician: relay 30 clicks here", CaptureLineKind::Ignored},
        {"1.000000 msg 01 02\r", CaptureLineKind::Event}, // saved with CR LF line ends
    };
    // Extra header fields after start= are accepted; any version other than 1, even 1.1, is
    // UnknownVersion; blank, space-only and # lines are Ignored; a trailing CR is allowed.
    for (const auto& c : cases) {
        CaptureEvent e;
        std::string detail;
        EXPECT_EQ(parseCaptureLine(c.line, e, detail), c.kind) << c.line;
    }
    CaptureEvent e;
    std::string detail;
    // The trailing CR is dropped before the bytes are read, leaving just 01 02.
    ASSERT_EQ(parseCaptureLine("1.000000 msg 01 02\r", e, detail), CaptureLineKind::Event);
    EXPECT_EQ(e.bytes, (Bytes{1, 2}));
    // For an unknown version the detail carries the version text.
    ASSERT_EQ(parseCaptureLine("lumo-capture 7 start=1.000000", e, detail), CaptureLineKind::UnknownVersion);
    EXPECT_EQ(detail, "7");
}

class CaptureReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the name keeps test runs in parallel processes off each other's file.
        path = fs::temp_directory_path() / ("lumo_capture_reader_" + std::to_string(::getpid()) + ".lumocap");
    }
    void TearDown() override { fs::remove(path); }
    // Binary mode writes the text unchanged, so the line ends are exactly those in content.
    void write(const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

    struct Read {
        std::vector<CaptureEvent> events;
        std::vector<CaptureProblem> problems;
        bool cutShort = false;
        bool sawHeader = false;
    };
    // Drains next() until it returns false and only then takes the problems and flags, which are
    // complete only at the end.
    Read readAll()
    {
        Read r;
        CaptureReader reader(path.string());
        CaptureEvent e;
        while (reader.next(e))
            r.events.push_back(e);
        r.problems = reader.problems();
        r.cutShort = reader.cutShort();
        r.sawHeader = reader.sawHeader();
        return r;
    }

    fs::path path;
};

TEST_F(CaptureReaderTest, SkipsAndReportsByLineNumberWhatItCannotRead)
{
    write("# recorded at the site\n"                   // 1
          "1.000000 msg 01\n"                            // 2 before any header
          "1.000001 msg 02\n"                            // 3 (same stretch: reported once)
          "lumo-capture 1 start=1.000000\n"              // 4
          "2.000000 msg 03\n"                            // 5
          "2.000001 msg 0\n"                             // 6 malformed
          "\n"                                           // 7
          "2.000002 link Reset\n"                        // 8
          "lumo-capture 9 start=3.000000\n"              // 9 a version from the future
          "3.000000 msg 04\n"                            // 10 skipped with it
          "3.000000 whatever comes in version 9\n"       // 11
          "lumo-capture 1 start=4.000000\n"              // 12 a second recording appended
          "4.000000 msg 05\n"                            // 13
          "4.000001 lost Chyba FTDI\n");                 // 14
    const Read r = readAll();
    ASSERT_EQ(r.events.size(), 6u);
    EXPECT_EQ(r.events[0].kind, Kind::Start);
    EXPECT_EQ(r.events[1].bytes, Bytes{3});
    EXPECT_EQ(r.events[2].text, "Reset");
    EXPECT_EQ(r.events[3].kind, Kind::Start);
    EXPECT_EQ(r.events[3].utcUs, 4'000000);
    EXPECT_EQ(r.events[4].bytes, Bytes{5});
    EXPECT_EQ(r.events[5].kind, Kind::LinkLost);
    ASSERT_EQ(r.problems.size(), 3u);
    EXPECT_EQ(r.problems[0].line, 2u);
    EXPECT_EQ(r.problems[1].line, 6u);
    EXPECT_EQ(r.problems[1].text, "řádek 6: neplatné bajty zprávy, přeskočen");
    EXPECT_EQ(r.problems[2].line, 9u);
    EXPECT_NE(r.problems[2].text.find("„9“"), std::string::npos) << r.problems[2].text;
    EXPECT_TRUE(r.sawHeader);
    EXPECT_FALSE(r.cutShort);
}

TEST_F(CaptureReaderTest, AFileCutAnywhereGivesEveryWholeLineBeforeTheCut)
{
    // lineEnds holds the offset just past each line's newline, the header's first.
    std::string full;
    appendCaptureHeader(full, 1'000000);
    std::vector<std::size_t> lineEnds{full.size()};
    std::vector<CaptureEvent> events;
    // A fixed seed makes the messages and the random cuts the same in every run.
    std::mt19937 rng(13);
    for (int i = 0; i < 200; ++i) {
        Bytes b(1 + rng() % 40);
        for (auto& x : b)
            x = static_cast<std::uint8_t>(rng());
        // Every seventeenth event is a status text; one message in three has no hardware time.
        events.push_back(i % 17 == 5 ? textEvent(Kind::Status, 1'000000 + i, "Buffer full")
                                     : message(1'000000 + i * 1013, b, i % 3 == 0 ? -1 : i));
        appendCaptureEvent(full, events.back());
        lineEnds.push_back(full.size());
    }
    // Cuts on both sides of line ends (a cut just before '\n' leaves a line that would
    // read as a shorter message: it must not be guessed), inside the header, and random.
    std::vector<std::size_t> cuts{0, 1, lineEnds[0] - 1, lineEnds[0], lineEnds[1] - 1, lineEnds[1], lineEnds[1] + 1,
                                  full.size() - 1, full.size()};
    for (int i = 0; i < 40; ++i)
        cuts.push_back(rng() % full.size());
    for (std::size_t cut : cuts) {
        write(full.substr(0, cut));
        const Read r = readAll();
        // Whole lines before the cut, header included: a cut at lineEnds[1] - 1 gives 1, only the
        // header, because the first message line lacks its newline.
        const std::size_t whole = static_cast<std::size_t>(
            std::upper_bound(lineEnds.begin(), lineEnds.end(), cut) - lineEnds.begin()); // header included
        ASSERT_EQ(r.events.size(), whole) << "cut at " << cut;
        // Read event 0 is the Start from the header, so read event i is written event i - 1.
        for (std::size_t i = 1; i < whole; ++i)
            ASSERT_TRUE(sameEvent(r.events[i], events[i - 1])) << "cut at " << cut << ", event " << i;
        // An empty file counts as ending at a line end; any other cut off a line end must set
        // cutShort.
        const bool atLineEnd = cut == 0 || std::binary_search(lineEnds.begin(), lineEnds.end(), cut);
        EXPECT_EQ(r.cutShort, !atLineEnd) << "cut at " << cut;
        // The text after << is evaluated only on failure, when problems is not empty, so
        // problems[0] exists then.
        EXPECT_TRUE(r.problems.empty()) << "cut at " << cut << ": " << r.problems[0].text;
    }
}

TEST_F(CaptureReaderTest, AnOverlongLineIsOneProblemAndReadingGoesOn)
{
    std::string content = "lumo-capture 1 start=1.000000\n1.000000 link ";
    content += std::string(CaptureReader::kMaxLineBytes + 10, 'x');
    content += "\n2.000000 msg 07\n";
    write(content);
    const Read r = readAll();
    ASSERT_EQ(r.events.size(), 2u);
    EXPECT_EQ(r.events[1].bytes, Bytes{7});
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_EQ(r.problems[0].line, 2u);
}

TEST_F(CaptureReaderTest, KeepsTheFirstProblemsAndCountsAll)
{
    std::string content = "lumo-capture 1 start=1.000000\n";
    for (int i = 0; i < 1000; ++i)
        content += "garbage\n";
    write(content);
    CaptureReader reader(path.string());
    CaptureEvent e;
    while (reader.next(e)) {
    }
    // Only the first kMaxKeptProblems problems are kept, while problemCount counts all 1000
    // garbage lines.
    EXPECT_EQ(reader.problems().size(), CaptureReader::kMaxKeptProblems);
    EXPECT_EQ(reader.problemCount(), 1000u);
}

TEST_F(CaptureReaderTest, AMissingFileIsAFileError)
{
    // The .none suffix names a file the fixture never writes, so the constructor itself throws.
    EXPECT_THROW(CaptureReader((path.string() + ".none")), base::FileError);
}

} // namespace
} // namespace lumo::bus
