/*
 * Runs `lumo-cli run` on .lumotest scripts against the simulated installation and checks the exit
 * code, the step-by-step output, the summary, the JUnit report and the capture. The documented
 * examples must all pass. A failing expectation ends only its own case, naming the line, and the
 * file's next case still runs. A malformed or missing file, or a port that cannot be opened, is
 * refused with exit 2 before any file runs. Scripts and reports go under the scratch folder.
 */
#include "support/LumoSimProcess.h"
#include "support/RunProgram.h"
#include "support/TextFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using lumo::test::fileText;
using lumo::test::kLumoCliPath;
using lumo::test::runProgram;

// Adjacent string literals join at compile time. The trailing slash lets file names be appended
// directly.
const std::string kExamples = LUMO_SOURCE_DIR "/data/examples/";

// Creates the shared lumo-run-cli folder under gtest's TempDir if needed, and returns a path
// inside it. It never deletes anything, so an earlier run's file of the same name gets overwritten
// by the next write.
std::filesystem::path scratch(const std::string& name)
{
    const auto dir = std::filesystem::path(testing::TempDir()) / "lumo-run-cli";
    std::filesystem::create_directories(dir);
    return dir / name;
}


// The examples are what the documentation promises to pass against the simulated
// installation; the JUnit report and the capture record the run.
TEST(RunCli, TheExamplesPassAgainstTheSimulatedInstallation)
{
    const auto junit = scratch("examples.xml");
    const auto capture = scratch("examples.lumocap");
    // The three example files together hold five cases, which is why the summary expects 5 passed.
    const auto r = runProgram({kLumoCliPath, "--simulate", "run", kExamples + "konfigurovatelne-zarizeni.lumotest",
                               kExamples + "rele.lumotest", kExamples + "vlhkost.lumotest", "--junit",
                               junit.string(), "--capture", capture.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(r.out.ends_with("\nPřípadů prošlo: 5, selhalo: 0\n")) << r.out;
    EXPECT_NE(r.out.find("rele.lumotest\n  Relé 30 zapnout\n    ok      8  send   03 30 FE 08 00 01 01 3B\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("\x1b["), std::string::npos); // no colours into a pipe
    const std::string report = fileText(junit);
    EXPECT_NE(report.find("<testsuites name=\"lumo-tester\" tests=\"5\" failures=\"0\""), std::string::npos) << report;
    EXPECT_NE(report.find("<testsuite name=\"vlhkost.lumotest\" tests=\"1\" failures=\"0\""), std::string::npos);
    const std::string recorded = fileText(capture);
    // rfind with position 0 acts as a starts-with test for the capture's header.
    EXPECT_EQ(recorded.rfind("lumo-capture 1 ", 0), 0u);
    EXPECT_NE(recorded.find(" msg "), std::string::npos);
}

// A wrong expectation fails its case at its line; the file's next case still runs.
TEST(RunCli, AFailingExpectationFailsWithItsLineAndTheRunGoesOn)
{
    const auto file = scratch("spatne.lumotest");
    std::ofstream(file) << "name Relé hlásí opak\n"
                           "send 03 30 FE 08 00 01 01 3B\n"
                           "expect 1s ^Accept Komu=FE Odkud=30 .*Value=01\n"
                           "expect 300ms ^Accept Komu=FE Odkud=30 .*Value=00\n"
                           "send 03 30 FE 08 00 01 00 3A\n"
                           "name Verze\n"
                           "send 01 42 FE 07 00 14 5C\n"
                           "expect 2s ^ConfigAnswer Komu=FE Odkud=42 .* Version\n";
    const auto junit = scratch("spatne.xml");
    const auto r = runProgram({kLumoCliPath, "--simulate", "run", file.string(), "--junit", junit.string()});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    // The timeout is printed with a decimal comma, as "0,300 s", and is followed by an indented
    // reason line.
    EXPECT_NE(r.out.find("    CHYBA   4  expect 300ms ^Accept Komu=FE Odkud=30 .*Value=00 (0,300 s)\n"
                         "               do 300 ms nepřišel řádek, který by odpovídal výrazu ^Accept Komu=FE "
                         "Odkud=30 .*Value=00\n"
                         "  SELHAL Relé hlásí opak"),
              std::string::npos)
        << r.out;
    // The absence of a line-5 step proves the case stopped at its first failure.
    EXPECT_EQ(r.out.find("  5  send"), std::string::npos) << r.out; // the case ended at line 4
    EXPECT_NE(r.out.find("  PROŠEL Verze"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Případů prošlo: 1, selhalo: 1\nSelhání:\n  spatne.lumotest, řádek 4, případ „Relé hlásí "
                         "opak“: expect 300ms ^Accept Komu=FE Odkud=30 .*Value=00\n"),
              std::string::npos)
        << r.out;
    const std::string report = fileText(junit);
    EXPECT_NE(report.find("<failure message=\"řádek 4: expect 300ms ^Accept"), std::string::npos) << report;
}

// A malformed file, or one that is not there, is refused before the configurator is even
// opened; so is the run when no configurator can be used.
TEST(RunCli, NothingIsSentWhenAFileIsWrongOrNoConfiguratorIsThere)
{
    const auto good = scratch("dobry.lumotest");
    std::ofstream(good) << "wait 10ms\n";
    const auto bad = scratch("zly.lumotest");
    std::ofstream(bad) << "name Zlý\nsend 01 02\nexpect 2 s ^Accept\n";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"--simulate", "run", good.string(), bad.string()},
         "lumo-cli run: zly.lumotest, řádek 3: čas „2“ nemá jednotku (ms nebo s), například 500ms nebo 2s\n"},
        {{"--simulate", "run", scratch("chybi.lumotest").string()}, "chybi.lumotest"},
        {{"--port", "/nonexistent/lumo-tty", "run", good.string()}, "lumo-cli run: "},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv{kLumoCliPath};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const auto r = runProgram(argv);
        // Each case exits with 2. No "receiving" on stderr and no mention of dobry.lumotest on
        // stdout show that nothing started before the refusal.
        EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("receiving"), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("dobry.lumotest"), std::string::npos) << r.out;
    }
}

} // namespace
