/*
 * Checks the start-up helpers that work from the command line alone. These cover reading the
 * density option and turning it into a density and a scaling choice, the rounding MulDiv and
 * scaleGeometry, and the version and build date texts. They also cover the answer given for --help
 * or --version before any window opens. Each test is table-driven or a few direct calls, with no
 * window or device involved.
 */
#include "base/Clock.h"
#include "app/Startup.h"
#include "base/Version.h"

#include <gtest/gtest.h>

using namespace lumo::app;
namespace base = lumo::base;

TEST(Startup, DensityOption)
{
    // text is what readDensityOption returns; density and scale are what densityFromOption and
    // scalingRequested make of that text.
    struct Case {
        std::vector<std::string> args;
        std::string text;
        int density;
        bool scale;
    };
    // -d wins over --DPI in either order. A number is taken only from 48 to 600; anything else,
    // including "12x" or a bare "-d", falls back to 96. Only the exact lowercase "noset" turns
    // scaling off.
    const Case cases[] = {
        {{}, "", 96, true},
        {{"-d", "120"}, "120", 120, true},
        {{"--DPI=144"}, "144", 144, true},
        {{"-d", "120", "--DPI=144"}, "120", 120, true},
        {{"--DPI=144", "-d", "120"}, "120", 120, true},
        {{"-d", "47"}, "47", 96, true},
        {{"-d", "48"}, "48", 48, true},
        {{"-d", "600"}, "600", 600, true},
        {{"-d", "601"}, "601", 96, true},
        {{"-d", "abc"}, "abc", 96, true},
        {{"-d", "12x"}, "12x", 96, true},
        {{"-d", "noset"}, "noset", 96, false},
        {{"--DPI=noset"}, "noset", 96, false},
        {{"--DPI=NOSET"}, "NOSET", 96, true},
        {{"-d"}, "", 96, true},
        {{"--simulate", "--DPI=200"}, "200", 200, true},
    };
    for (const auto& c : cases) {
        const auto text = readDensityOption(c.args);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(densityFromOption(text), c.density) << c.text;
        EXPECT_EQ(scalingRequested(text), c.scale) << c.text;
    }
}

TEST(Startup, ScalingArithmetic)
{
    // 1020·96/120 = 816 exactly.
    EXPECT_EQ(MulDiv(1020, 96, 120), 816);
    EXPECT_EQ(MulDiv(5, 3, 2), 8);    // 7.5 rounds away from zero
    EXPECT_EQ(MulDiv(-5, 3, 2), -8);
    // A zero divisor gives -1 instead of dividing.
    EXPECT_EQ(MulDiv(7, 1, 0), -1);
    EXPECT_EQ(MulDiv(2'000'000'000, 3, 3), 2'000'000'000); // no 32-bit overflow
    // Each value scales by a ratio: 10·96/120 = 8, 20·96/120 = 16, and 644·96/120 = 515.2 rounds
    // to 515.
    auto g = scaleGeometry({10, 20, 1020, 644}, 96, 96, 120);
    EXPECT_EQ(g.left, 8);
    EXPECT_EQ(g.top, 16);
    EXPECT_EQ(g.width, 816);
    EXPECT_EQ(g.height, 515);
    // Width follows the second argument over the fourth and height the third over the fourth:
    // 1020·144/96 = 1530 and 644·120/96 = 805.
    auto same = scaleGeometry({10, 20, 1020, 644}, 144, 120, 96);
    EXPECT_EQ(same.width, 1530);
    EXPECT_EQ(same.height, 805);
}

TEST(Startup, VersionAndBuildDate)
{
    // Four parts join with dots; an empty part, or no parts at all, gives the fallback text.
    EXPECT_EQ(base::formatFileVersion({"4", "1", "3", "0"}), "4.1.3.0");
    EXPECT_EQ(base::formatFileVersion({"4", "1", "3", ""}), "No build information available");
    EXPECT_EQ(base::formatFileVersion({}), "No build information available");
    // The built binary must carry real version data.
    EXPECT_NE(base::FileVersionText(), "No build information available");
    auto d = base::parseBuildDate("2021/04/13");
    EXPECT_EQ(d.year, 2021);
    EXPECT_EQ(d.month, 4);
    EXPECT_EQ(d.day, 13);
    // This build's own date (which one is the BuildDate test's matter): four, two and two
    // digits, a day that exists.
    const std::string built = base::kBuildDate;
    ASSERT_EQ(built.size(), 10u) << built;
    d = base::parseBuildDate(built);
    // Rebuilding the text with zero-padded month and day must give back the original, so parsing
    // loses nothing.
    EXPECT_EQ(built, (std::to_string(d.year) + "/" + (d.month < 10 ? "0" : "") + std::to_string(d.month) + "/" +
                      (d.day < 10 ? "0" : "") + std::to_string(d.day)));
    EXPECT_TRUE(d.year >= 1970 && d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31) << built;
}

TEST(Startup, HelpAndVersionOnTheTerminal)
{
    const std::string help = "help", version = "lumo-tester " + base::FileVersionText() + "\n";
    struct Case {
        std::vector<std::string> args;
        std::string answer; // "" : the windows open
    };
    // The first of --help, -h or --version decides. An option that takes a value (-d, or --port
    // without "=") swallows the next word, and near misses such as "--helpme" or "-version" are
    // ignored.
    const Case cases[] = {
        {{}, ""},
        {{"--help"}, help},
        {{"-h"}, help},
        {{"--version"}, version},
        {{"--simulate", "--version", "--help"}, version},
        {{"--help", "--version"}, help},
        {{"-d", "120", "--help"}, help},
        {{"-d", "--help"}, ""},              // the density option's value
        {{"--port", "--version"}, ""},       // a port's path
        {{"--port=/dev/ttyUSB0", "-h"}, help},
        {{"--helpme", "-version", "help"}, ""},
    };
    for (const auto& c : cases) {
        const auto answer = terminalAnswer(c.args);
        // Any answer that starts with the usage line counts as "help", so the full help text is
        // not fixed here.
        std::string got = answer ? (answer->rfind("Použití: lumo-tester", 0) == 0 ? help : *answer) : "";
        std::string args;
        for (const auto& a : c.args)
            args += a + " ";
        EXPECT_EQ(got, c.answer) << args;
    }
}
