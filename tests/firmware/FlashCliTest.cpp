// lumo-cli flash and hexfile as a user runs them: over lumo-sim's pseudo-terminal with the
// tty backend (real kernel I/O, real time), and on files.
#include "HexFixtures.h"

#include "support/LumoSimProcess.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

namespace lumo::test {
namespace {

const std::string kUpdateDone = "Firmware update proveden\n";

// Waits up to 5 s for lumo-sim to have written its memory file.
Bytes awaitFile(const std::string& path)
{
    for (int i = 0; i < 100 && !std::filesystem::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return readBytes(path);
}

TEST(FlashOverPty, A64KibImageLandsInTheSimulatedMemoryByteForByte)
{
    TempDir dir;
    const std::string memory = dir.file("memory.bin");
    LumoSimProcess sim;
    std::string port;
    ASSERT_TRUE(sim.start(port, {"--firmware-out", memory, "--no-devices"}));

    // The whole program memory but its last byte, which a HEX file can never load.
    const Bytes image = patternBytes(0xFFFF, 0x64);
    const ProgramResult r = runProgram({kLumoCliPath, "--port", port, "flash", objcopyHex(dir, "fw", image, 0)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, kUpdateDone);
    EXPECT_NE(r.err.find("1024/1024 blocks"), std::string::npos) << r.err;
    Bytes expected = image;
    expected.push_back(0xFF);
    EXPECT_EQ(awaitFile(memory), expected);
}

// Failures through the real program: the device kind, a configurator without a
// bootloader, Ctrl+C while connecting and in the middle of the blocks; the memory file is written only after a
// completed update.
TEST(FlashOverPty, FailuresExitWithTheirText)
{
    TempDir dir;
    const std::string hex = objcopyHex(dir, "fw", patternBytes(0x8000, 0x32), 0);
    struct Case {
        const char* name;
        std::vector<std::string> simArgs;
        std::string portSuffix; // the description the port is listed with
        SignalPlan interrupt; // Ctrl+C once stderr shows a step
        std::string out;
    };
    const std::vector<Case> cases{
        {"a v1 bootloader behind a port listed as v2", {"--model", "v1"}, "",
         {},
         "Zařízení není Lumo configurator v.2, odpověď:Lumo configurator v.1\n"},
        {"no bootloader", {"--no-bootloader"}, "", {},
         "Bootloader není přítomen, proveďte update firmwaru pomocí ICD\n"},
        {"an unknown device kind", {}, "=Lumo configurator v3", {},
         "Neznámé zařízení. Neumím provést update firmwaru\n"},
        {"Ctrl+C during the blocks", {"--line-rate"}, "", {SIGINT, 0, "blocks"},
         "Firmware update přerušen\nZařízení nebude fungovat dokud se nenahraje firmware.\n"},
        {"Ctrl+C while connecting", {"--line-rate"}, "", {SIGINT, 0, "Firmware:"},
         "Firmware update přerušen před smazáním paměti\nFirmware zařízení zůstal beze změny.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string memory = dir.file("memory.bin");
        std::vector<std::string> simArgs = c.simArgs;
        simArgs.insert(simArgs.end(), {"--firmware-out", memory, "--no-devices"});
        LumoSimProcess sim;
        std::string port;
        ASSERT_TRUE(sim.start(port, simArgs));
        const std::vector<std::string> argv{kLumoCliPath, "--port", port + c.portSuffix, "flash", hex};
        const ProgramResult r = runProgram(argv, {}, {}, 60, c.interrupt);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_FALSE(std::filesystem::exists(memory));
    }
}

// A second program cannot break a running update, not even the superuser's: it is
// refused and told who holds the port.
TEST(FlashOverPty, APortInUseIsRefusedNamingWhoHasIt)
{
    TempDir dir;
    const std::string memory = dir.file("memory.bin");
    LumoSimProcess sim;
    std::string port;
    ASSERT_TRUE(sim.start(port, {"--firmware-out", memory, "--no-devices", "--line-rate"}));
    // 128 blocks of 11 ms on the line: the update runs from about 0.4 s to 1.9 s.
    const Bytes image = patternBytes(0x2000, 0x23);
    const std::string hex = objcopyHex(dir, "fw", image, 0);
    ProgramResult flash;
    std::thread update([&] { flash = runProgram({kLumoCliPath, "--port", port, "flash", hex}); });
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const ProgramResult ping = runProgram({kLumoCliPath, "--port", port, "ping"});
    update.join();

    EXPECT_NE(ping.exitCode, 0);
    EXPECT_NE(ping.err.find(port + ": port je obsazen, používá ho lumo-cli (pid "), std::string::npos) << ping.err;
    EXPECT_EQ(flash.exitCode, 0) << flash.err;
    EXPECT_EQ(flash.out, kUpdateDone);
    Bytes expected(0x10000, 0xFF);
    std::copy(image.begin(), image.end(), expected.begin());
    EXPECT_EQ(awaitFile(memory), expected);
}

TEST(FlashCli, UnreadableFileAndHexFile)
{
    TempDir dir;
    const ProgramResult missing = runProgram({kLumoCliPath, "--simulate", "flash", dir.file("missing.hex")});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("missing.hex"), std::string::npos) << missing.err;
    EXPECT_TRUE(missing.out.empty());

    const Bytes data = patternBytes(3000, 0x11);
    const std::string good = objcopyHex(dir, "good", data, 0x0800);
    const std::string image = dir.file("image.bin");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string out;
    };
    const std::vector<Case> cases{
        {{good, "--size", "65536", "--out", image}, 0, "LowestAddress=0x800\nEndAddress=0x13B8\n"},
        {{good, "--size", "0x1000"}, 1,
         "Chyba formátu HEX souboru " + good + ", řádek 128: záznam na adrese 0xFF0 (16 bajtů) sahá do posledního "
         "bajtu paměti nebo za něj (velikost 0x1000)\n"},
        {{dir.write("above.hex", linearBase(0x0030) + "\n" + dataRecord(0, {1, 2, 3}) + "\n"), "--size", "65536"}, 1,
         "Žádný záznam v HEX souboru " + dir.file("above.hex") +
             ": všechna data leží nad pamětí zařízení (0x10000 bajtů)\n"},
        {{dir.write("empty.hex", dataRecord(0, {}) + "\n"), "--size", "32768"}, 0,
         "LowestAddress=0x0\nEndAddress=0x0\n"},
        {{dir.file("missing.hex"), "--size", "65536"}, 2, ""},
        {{good, "--size", "0"}, 2, ""},
        {{good, "--size", "64k"}, 2, ""},
        {{good, "--size", "65536", "--out", dir.file("no/such/folder/image.bin")}, 2,
         "LowestAddress=0x800\nEndAddress=0x13B8\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv{kLumoCliPath, "hexfile"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const ProgramResult r = runProgram(argv);
        SCOPED_TRACE(c.args[0] + " " + c.args[2]);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err.empty(), c.exitCode != 2) << r.err;
    }
    Bytes expected(65536, 0xFF);
    std::copy(data.begin(), data.end(), expected.begin() + 0x800);
    EXPECT_EQ(readBytes(image), expected);
}

} // namespace
} // namespace lumo::test
