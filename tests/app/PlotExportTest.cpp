/*
 * Runs the built lumo-tester as a separate process with its display variables removed, and checks
 * that its --plot mode turns one series of a capture file into a PNG and a CSV. The fixture makes
 * a folder per process holding a capture of twenty Double messages plus one status line, and a
 * plain text file that is not a capture; TearDown removes the folder. pngSize reads the picture's
 * dimensions from the file header. A table of bad command lines checks exit codes, error text, and
 * that no picture is left behind.
 */
#include "bus/BusMessage.h"
#include "bus/CaptureFile.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using lumo::test::runProgram;

// Path of the program under test inside the build tree; every run in this file goes through
// runHeadless with it.
const std::string kTester = std::string(LUMO_BINARY_DIR) + "/lumo-tester";

// lumo-tester with no display and no platform chosen, as from a report script.
lumo::test::ProgramResult runHeadless(std::vector<std::string> args)
{
    // env -u drops each named variable from the child's environment before starting the tester, so
    // the program has to draw without any display or platform setting inherited from the test run.
    std::vector<std::string> argv{"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM",
                                  kTester};
    // The caller's arguments follow the tester's path, so env passes them on to the tester instead
    // of reading them itself.
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv);
}

// Width and height from a PNG's header (big-endian, after the signature and IHDR).
std::pair<int, int> pngSize(const fs::path& path)
{
    // Reads the first 24 bytes: the 8-byte signature, the IHDR chunk's length and type, then the
    // width at offset 16 and the height at 20.
    std::ifstream in(path, std::ios::binary);
    unsigned char h[24] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    // A short read, or a file whose bytes 1 to 3 are not "PNG", yields {0, 0}, so a missing or
    // wrong file fails the size check instead of giving stray numbers.
    if (!in || std::memcmp(h + 1, "PNG", 3) != 0)
        return {0, 0};
    // Joins four bytes, most significant first; for example 00 00 04 B0 gives 1200.
    auto be = [&h](int at) { return (h[at] << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3]; };
    return {be(16), be(20)};
}

class PlotExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the folder name keeps test processes that run at the same time from
        // sharing files.
        dir = fs::temp_directory_path() / ("lumo_plot_export_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // A thermostat's temperature every second, with a status line among them.
        std::string text;
        const std::int64_t t0 = 1'700'000'000'000'000;
        lumo::bus::appendCaptureHeader(text, t0);
        for (int i = 0; i < 20; ++i) {
            // Values run 20.0, 20.5 … 29.5 for i = 0..19; the CSV check below looks for the last
            // one.
            const float value = 20.0f + 0.5f * static_cast<float>(i);
            std::uint32_t bits;
            // memcpy takes the float's bit pattern without an aliasing cast; the loop below stores
            // it lowest byte first.
            std::memcpy(&bits, &value, sizeof bits);
            // Six leading bytes, four value bytes and the check byte make 11, the same number as
            // this list's fourth element.
            std::vector<std::uint8_t> m{lumo::bus::kindDouble, 0, 0x21, 11, 0, 1};
            for (int b = 0; b < 4; ++b)
                m.push_back(static_cast<std::uint8_t>(bits >> (8 * b)));
            // The check byte is computed over the ten bytes already in m and is appended last.
            m.push_back(lumo::bus::MessageCheckSum(m));
            lumo::bus::appendCaptureMessage(text, t0 + i * 1'000'000, m.data(), m.size(), -1);
        }
        // Messages are stamped t0 + i·1'000'000, so this status line at t0 + 500'000 falls between
        // the first and second message.
        lumo::bus::appendCaptureText(text, lumo::bus::CaptureEvent::Kind::Status, t0 + 500'000, "Buffer full");
        std::ofstream(dir / "t.lumocap") << text;
        // Plain text under a capture's extension, for the bad case below whose error reads "není
        // záznam provozu".
        std::ofstream(dir / "not.lumocap") << "hello\n";
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string at(const char* name) const { return (dir / name).string(); }
    fs::path dir;
};

TEST_F(PlotExport, DrawsACapturesSeriesWithoutADisplay)
{
    // One run asks for both outputs: the picture and the series' values as CSV.
    const auto done = runHeadless({"--plot", at("t.lumocap"), "--series", "21:Double:01", "--png", at("g.png"), "--csv",
                                   at("g.csv")});
    ASSERT_EQ(done.exitCode, 0) << done.err;
    EXPECT_NE(done.out.find("Graf uložen do " + at("g.png")), std::string::npos) << done.out;
    // The size comes from the PNG header the tester wrote, so a file that is not a real PNG fails
    // here.
    EXPECT_EQ(pngSize(dir / "g.png"), std::make_pair(1200, 600));
    EXPECT_GT(fs::file_size(dir / "g.png"), 5000u);
    std::ifstream csv(dir / "g.csv");
    std::stringstream lines;
    lines << csv.rdbuf();
    const std::string text = lines.str();
    // rfind starting at position 0 can only match at the start, so this asserts that the file
    // begins with the header line.
    EXPECT_EQ(text.rfind("čas,řada,hodnota\n", 0), 0u);
    // 21 line ends: the header plus one row per message; the status line adds no row.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 21);
    // The last message's value, 20 + 0.5·19 = 29.5, follows the series name in its row.
    EXPECT_NE(text.find(",21:Double:01,29.5\n"), std::string::npos) << text;

    struct Bad {
        std::vector<std::string> args;
        int exitCode;
        const char* says;
    };
    // Usage errors (no --series, the unknown kind "Dbl") exit with 2; a missing file, a file that
    // is not a capture, or a series the capture lacks exit with 1.
    const std::vector<Bad> bad = {
        {{"--plot", at("t.lumocap"), "--png", at("x.png")}, 2, "--series"},
        {{"--plot", at("t.lumocap"), "--series", "21:Dbl:01", "--png", at("x.png")}, 2, "21:Dbl:01"},
        {{"--plot", at("chybí.lumocap"), "--series", "21:Double:01", "--png", at("x.png")}, 1, "chybí.lumocap"},
        {{"--plot", at("not.lumocap"), "--series", "21:Double:01", "--png", at("x.png")}, 1, "není záznam provozu"},
        {{"--plot", at("t.lumocap"), "--series", "22:Double:01", "--png", at("x.png")}, 1, "22:Double:01"},
    };
    for (const Bad& b : bad) {
        const auto r = runHeadless(b.args);
        // Each failure must name the offending argument or problem on stderr, and none may create
        // x.png.
        EXPECT_EQ(r.exitCode, b.exitCode) << b.says << "\n" << r.err;
        EXPECT_NE(r.err.find(b.says), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir / "x.png"));
    }
}

} // namespace
