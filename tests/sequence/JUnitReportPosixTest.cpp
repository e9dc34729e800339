/*
 * Checks that the JUnit XML which junitXml writes for two file results is well-formed and reads
 * back with the expected suites, cases, failures and step text. It hands the XML to a Python
 * script and compares that script's dump line by line. The helper writes the XML into the test
 * temp folder and captures the script's combined output, and the test skips when python3 cannot be
 * run.
 */
#include "sequence/JUnitReport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace lumo::sequence {
namespace {

// What python3's own XML parser reads from the report (junit_dump.py); nothing when
// python3 cannot be run.
std::optional<std::string> parsedByPython(const std::string& xml)
{
    // The only check that the interpreter exists is an empty python3 command succeeding; otherwise
    // the caller skips instead of failing.
    if (std::system("python3 -c '' >/dev/null 2>&1") != 0)
        return std::nullopt;
    const auto path = std::filesystem::path(testing::TempDir()) / "lumo-junit.xml";
    std::ofstream(path, std::ios::binary) << xml;
    // Stderr is merged into the captured text, so an error from the script shows up as a mismatch
    // against the expected dump.
    const std::string command =
        "python3 " LUMO_SOURCE_DIR "/tests/sequence/junit_dump.py '" + path.string() + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::string out;
    char buffer[4096];
    // The loop ends when fread returns 0, at end of output or on a read error.
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

TEST(JUnitReport, ParsesWithSuitesCasesFailuresAndTheStepsLineWhateverTheTexts)
{
    FileResult relay;
    relay.fileName = "rele.lumotest";
    relay.durationMs = 2345;
    relay.cases.push_back({"Relé 30 zapnout", 2, CaseOutcome::Passed, 512, 0, "", "", {}});
    // The name holds markup characters and quotes, and the last received line holds a control byte
    // and an incomplete UTF-8 sequence, so the report must escape or replace whatever the texts
    // contain.
    CaseResult failed{"<b>\"&'", 7, CaseOutcome::Failed, 2001, 9, "expect 2s ^Byte .*Value=01", "", {}};
    failed.failure = "do 2 s nepřišel řádek, který by odpovídal výrazu ^Byte .*Value=01";
    failed.lastLines = {"Accept Komu=FE Odkud=30", "Text Komu=FE Odkud=40 Value=\x01z\xC3]"};
    relay.cases.push_back(failed);
    relay.cases.push_back({"pozdě", 12, CaseOutcome::Stopped, 3, 0, "", "", {}});
    FileResult humid;
    humid.fileName = "vlhkost.lumotest";
    humid.cases.push_back({"vlhkost", 0, CaseOutcome::Passed, 40, 0, "", "", {}});

    const auto parsed = parsedByPython(junitXml({relay, humid}));
    if (!parsed)
        GTEST_SKIP() << "python3 is not installed";
    EXPECT_EQ(*parsed,
              "suites 4 1 1\n"
              "suite rele.lumotest 3 1 1 2.345\n"
              "case Relé 30 zapnout rele 2 0.512 passed\n"
              "case <b>\"&' rele 9 2.001 failed řádek 9: expect 2s ^Byte .*Value=01: do 2 s nepřišel řádek, "
              "který by odpovídal výrazu ^Byte .*Value=01\n"
              "text rele.lumotest, řádek 9: expect 2s ^Byte .*Value=01\\ndo 2 s nepřišel řádek, který by "
              "odpovídal výrazu ^Byte .*Value=01\\nposlední přijaté řádky:\\nAccept Komu=FE Odkud=30\\n"
              "Text Komu=FE Odkud=40 Value=\xEF\xBF\xBDz\xEF\xBF\xBD]\\n\n"
              "case pozdě rele 12 0.003 skipped\n"
              "suite vlhkost.lumotest 1 0 0 0.0\n"
              "case vlhkost vlhkost 0 0.04 passed\n");
}

} // namespace
} // namespace lumo::sequence
