/*
 * Exercises parseSequence and loadSequence. Each step keyword is read into its kind, its time in
 * milliseconds and its text, and malformed input is refused with a message naming the file, the
 * line and the reason. Name lines split a file into cases, and repeat lines set the send count for
 * the sends that follow them. Loading names the file without its folder. Error checks look for a
 * substring of the message, so several entries give only its distinctive part.
 */
#include "sequence/SequenceFile.h"

#include <gtest/gtest.h>

#include <fstream>

namespace lumo::sequence {
namespace {

TEST(SequenceFile, EachKindOfLineIsReadWithItsTimeAndText)
{
    struct Case {
        const char* line;
        StepKind kind;
        std::int64_t timeMs;
        const char* text;
    };
    // Text after send, or after a step's time, is kept as typed, label and letter case included. A
    // '#' after spaces starts a comment, which is dropped along with the trailing spaces. 0.0015 s
    // yields 1 ms, and 3600 s is the largest time accepted.
    const Case cases[] = {
        {"send 03 30 FE 08 00 01 01 3B", StepKind::Send, 0, "03 30 FE 08 00 01 01 3B"},
        {"send\tRelé: 03 30 fe 08 00 01 01 3b   # label and case as typed", StepKind::Send, 0,
         "Relé: 03 30 fe 08 00 01 01 3b"},
        {"expect 2s  ^Accept Komu=FE Odkud=30   # comment", StepKind::Expect, 2000, "^Accept Komu=FE Odkud=30"},
        {"expect 1.5s Byte.*Value=0[1#]", StepKind::Expect, 1500, "Byte.*Value=0[1#]"}, // "#" inside a word stays
        {"expect 0.0015s x", StepKind::Expect, 1, "x"},
        {"none 500ms ^Error .*Odkud=30", StepKind::None, 500, "^Error .*Odkud=30"},
        {"wait 3600s", StepKind::Wait, 3'600'000, ""},
        {"  wait 1ms", StepKind::Wait, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const ParseOutcome out = parseSequence(c.line, "t.lumotest");
        ASSERT_TRUE(out.file) << out.error;
        ASSERT_EQ(out.file->cases.size(), 1u);
        ASSERT_EQ(out.file->cases[0].steps.size(), 1u);
        const Step& s = out.file->cases[0].steps[0];
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(s.timeMs, c.timeMs);
        EXPECT_EQ(s.text, c.text);
        EXPECT_EQ(s.line, 1);
        // A compiled regex exists only for expect and none steps; send and wait carry none.
        EXPECT_EQ(s.regex != nullptr, c.kind == StepKind::Expect || c.kind == StepKind::None);
    }
}

TEST(SequenceFile, BadLinesAreRefusedWithFileLineAndReason)
{
    struct Case {
        const char* text;
        const char* error;
    };
    // Keywords are case-sensitive, so 'Send' is unknown. An empty or comment-only file gets no
    // line in its message, and repeat takes 1 to 19. A time needs a unit and must be above zero,
    // and a fraction of ms is refused. An overflowing number is reported as longer than 3600 s.
    // Once any name line appears, every step must follow one, and every case needs a step.
    const Case cases[] = {
        {"", "t.lumotest: soubor neobsahuje žádný krok"},
        {"# only a comment\n\n", "t.lumotest: soubor neobsahuje žádný krok"},
        {"wait 1s\nsned 01 02", "t.lumotest, řádek 2: neznámý krok „sned“"},
        {"Send 01 02", "řádek 1: neznámý krok „Send“"},
        {"send", "řádek 1: send bez textu zprávy"},
        {"send  # nothing", "řádek 1: send bez textu zprávy"},
        {"send Relé:", "řádek 1: text zprávy „Relé:“ neobsahuje žádný bajt"},
        {"send 01 ?? FE 07 00 09 51", "řádek 1: zpráva obsahuje nevyplněná pole (Komu)"},
        {"expect", "řádek 1: expect bez času"},
        {"expect 2 ^Accept", "řádek 1: čas „2“ nemá jednotku"},
        {"expect 2sec ^Accept", "řádek 1: čas „2sec“ nemá jednotku"},
        {"expect 2xs ^Accept", "řádek 1: čas „2xs“ není číslo"},
        {"expect 1.5ms ^Accept", "řádek 1: čas „1.5ms“ není číslo"},
        {"expect -1s ^Accept", "řádek 1: čas „-1s“ není číslo"},
        {"expect 0s ^Accept", "řádek 1: čas „0s“ musí být delší než 0 ms"},
        {"expect 3601s x", "řádek 1: čas „3601s“ je delší než 3600 s"},
        {"expect 99999999999999999999999s x", "je delší než 3600 s"},
        {"expect 2s", "řádek 1: expect bez regulárního výrazu"},
        {"none 2s   # comment only", "řádek 1: none bez regulárního výrazu"},
        {"expect 2s ^Accept (Komu", "řádek 1: neplatný regulární výraz „^Accept (Komu“"},
        {"wait 1s ^Accept", "řádek 1: za časem wait nesmí nic být"},
        {"repeat 0\nsend 01", "řádek 1: repeat potřebuje počet opakování 1 až 19"},
        {"repeat 20", "řádek 1: repeat potřebuje počet opakování 1 až 19, ne „20“"},
        {"repeat x", "řádek 1: repeat potřebuje"},
        {"name", "řádek 1: name bez názvu případu"},
        {"name A\nname B\nwait 1s", "řádek 1: případ „A“ nemá žádný krok"},
        {"name A\nwait 1s\nname B\n", "řádek 3: případ „B“ nemá žádný krok"},
        {"wait 1s\nname A\nwait 1s", "řádek 1: krok před prvním name nepatří žádnému případu"},
        {"wait 1s\nname Zl\xC3\n", "řádek 2: řádek není platný text v UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ParseOutcome out = parseSequence(c.text, "t.lumotest");
        EXPECT_FALSE(out.file);
        // Matching with find rather than equality lets the shorter entries check only the part
        // after the file name.
        EXPECT_NE(out.error.find(c.error), std::string::npos) << out.error;
    }
}

TEST(SequenceFile, CasesRunFromNameToNameAndRepeatHoldsForTheSendsAfterIt)
{
    const char* text = "\xEF\xBB\xBF# Relay 30\r\n"
                       "repeat 3\r\n"
                       "name   Relé 30 zapnout  \r\n"
                       "send 03 30 FE 08 00 01 01 3B\r\n"
                       "expect 2s ^Accept\r\n"
                       "\r\n"
                       "name Relé 30 vypnout\n"
                       "send 03 30 FE 08 00 01 00 3A\n"
                       "repeat 1\n"
                       "send 03 30 FE 08 00 01 00 3A";
    const ParseOutcome out = parseSequence(text, "rele.lumotest");
    ASSERT_TRUE(out.file) << out.error;
    const SequenceFile& f = *out.file;
    // A file parsed from text takes the name argument as given, extension included.
    EXPECT_EQ(f.name, "rele.lumotest");
    ASSERT_EQ(f.cases.size(), 2u);
    // The spaces around the case name are trimmed.
    EXPECT_EQ(f.cases[0].name, "Relé 30 zapnout");
    EXPECT_EQ(f.cases[0].line, 3);
    ASSERT_EQ(f.cases[0].steps.size(), 2u);
    // The repeat before the first name carries into both cases. Repeat lines are not steps
    // themselves, and the later 'repeat 1' changes only the send after it.
    EXPECT_EQ(f.cases[0].steps[0].repeatCount, 3);
    EXPECT_EQ(f.cases[0].steps[1].line, 5);
    // The source keeps the step line without its line ending.
    EXPECT_EQ(f.cases[0].steps[1].source, "expect 2s ^Accept");
    EXPECT_EQ(f.cases[1].name, "Relé 30 vypnout");
    ASSERT_EQ(f.cases[1].steps.size(), 2u);
    EXPECT_EQ(f.cases[1].steps[0].repeatCount, 3);
    EXPECT_EQ(f.cases[1].steps[1].repeatCount, 1);
    EXPECT_EQ(f.cases[1].steps[1].line, 10);

    // Without names the file is one case named after it; no repeat leaves the runner's count.
    const ParseOutcome single = parseSequence("send 01 42 FE 07 00 09 51", "cfg.id.lumotest");
    ASSERT_TRUE(single.file);
    EXPECT_EQ(single.file->cases[0].name, "cfg.id");
    EXPECT_EQ(single.file->cases[0].line, 0);
    EXPECT_EQ(single.file->cases[0].steps[0].repeatCount, 0);
}

TEST(SequenceFile, AFileIsNamedWithoutItsFolderAndAMissingOneIsRefused)
{
    const auto dir = std::filesystem::path(testing::TempDir()) / "lumo-sequence-load";
    std::filesystem::create_directories(dir);
    {
        // The inner scope closes the stream, so the text is on disk before loadSequence reads it.
        std::ofstream(dir / "a.lumotest") << "wait 10ms\nexpect 1 x\n";
    }
    ParseOutcome out = loadSequence(dir / "a.lumotest");
    // A loaded file's errors name it without its folder, and the missing-unit message adds
    // examples.
    EXPECT_EQ(out.error, "a.lumotest, řádek 2: čas „1“ nemá jednotku (ms nebo s), například 500ms nebo 2s");
    out = loadSequence(dir / "missing.lumotest");
    EXPECT_FALSE(out.file);
    EXPECT_NE(out.error.find("missing.lumotest nelze otevřít"), std::string::npos);
    // A directory cannot be opened as a sequence and is refused with the same kind of message.
    out = loadSequence(dir);
    EXPECT_FALSE(out.file);
    EXPECT_NE(out.error.find("nelze otevřít"), std::string::npos);
}

} // namespace
} // namespace lumo::sequence
