/*
 * Drives firmware updates through UpdateRig's simulated device, then checks the bytes on the wire,
 * the device's memory, the bootloader's counters and the progress and prompter records. Each test
 * builds a fresh rig and calls connect() before updating, except the test of an unopened link.
 * Most tests inject a fault, a stop condition or a line rate before update(). The HEX files come
 * from objcopyHex over patternBytes, so the expected memory is always known. The cases cover a
 * clean run, each failure text with how far the device got, reply time limits, stops at different
 * moments, and the menu command that wraps an update in a file dialog and message boxes.
 */
#include "HexFixtures.h"
#include "UpdateRig.h"

#include "base/FileError.h"
#include "bus/DeviceConstants.h"
#include "firmware/FirmwareUpdate.h"

#include <gtest/gtest.h>

#include <functional>

namespace lumo::test {
namespace {

using sim::BootReply;
using sim::FaultKind;

// Index of the first occurrence of `part` in `bytes`, or npos.
std::size_t find(const Bytes& bytes, const Bytes& part)
{
    // std::search gives the start of the first match; turning it into an offset lets callers check
    // for 0 (sent first) or npos (never sent).
    const auto it = std::search(bytes.begin(), bytes.end(), part.begin(), part.end());
    return it == bytes.end() ? std::string::npos : static_cast<std::size_t>(it - bytes.begin());
}

// An image written by objcopy goes to the device as it is: the start address of its
// first block, its blocks, a last block of 0xFF when the data end on a block boundary,
// then the end byte; the device's memory then holds exactly the image.
TEST(FirmwareUpdate, TheDeviceEndsUpWithExactlyTheImage)
{
    // One image per case: where objcopy puts the data, how many bytes it has, the start-address
    // bytes expected right after the erase request, and how many 64-byte blocks go out.
    struct Case {
        const char* name;
        sim::SimModel model;
        std::uint32_t address;
        std::size_t size;
        Bytes startAddress;
        int blocks;
    };
    // Block counts traced. 0x1000 bytes from 0 are 64 full blocks plus one 0xFF block, since they
    // end on a boundary: 65. 3000 bytes from 0x0800 end at 0x13B8, 46.9 blocks, so 47. 100 bytes
    // from 0x0830 span the blocks at 0x0800, 0x0840 and 0x0880, and the address bytes name 0x0800,
    // the block holding 0x0830. 0x7FFF bytes round up to 512 with no extra block.
    const std::vector<Case> cases{
        {"0x0000 to 0x0FFF: 65 blocks", sim::SimModel::ConfiguratorV2, 0x0000, 0x1000, {0x04, 0, 0, 0, 0}, 65},
        {"from 0x0800, not block-aligned at its end", sim::SimModel::ConfiguratorV2, 0x0800, 3000,
         {0x04, 0, 0, 0x08, 0}, 47},
        {"from 0x0830 inside a block", sim::SimModel::ConfiguratorV1, 0x0830, 100, {0x04, 0, 0, 0x08, 0x00}, 3},
        {"a whole 32 KiB", sim::SimModel::ConfiguratorV1, 0x0000, 0x7FFF, {0x04, 0, 0, 0, 0}, 512},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateRig rig(c.model);
        rig.connect();
        // Switched on here so the check further down shows that a completed update leaves it off.
        rig.timer.setEnabled(true);
        TempDir dir;
        // The seed is the size's low byte, so the cases differ in content (3000 gives 0xB8).
        const Bytes data = patternBytes(c.size, static_cast<std::uint8_t>(c.size));
        EXPECT_EQ(rig.update(objcopyHex(dir, "fw", data, c.address)), "Firmware update proveden");

        // All memory outside the data must read 0xFF, so a byte written at a wrong address shows
        // up as a difference.
        Bytes expected(rig.memory().size(), 0xFF);
        std::copy(data.begin(), data.end(), expected.begin() + c.address);
        EXPECT_EQ(rig.memory(), expected);
        EXPECT_EQ(rig.device.bootloader().blocksWritten(), c.blocks);
        EXPECT_EQ(rig.device.bootloader().updatesCompleted(), 1);
        EXPECT_FALSE(rig.device.bootloader().active()) << "the end byte was sent";
        // Progress hears the total block count at the start and one report per block, the last
        // equal to that total, then exactly one end.
        EXPECT_EQ(rig.progress.began, c.blocks);
        ASSERT_EQ(rig.progress.written.size(), static_cast<std::size_t>(c.blocks));
        EXPECT_EQ(rig.progress.written.back(), c.blocks);
        EXPECT_EQ(rig.progress.ends, 1);
        EXPECT_FALSE(rig.timer.enabled());

        // On the wire: purge, ping, word, type, erase, address, blocks, end.
        const Bytes& sent = rig.device.hostBytes();
        // The ping is the bytes 0 and 2, then the wake word, the type request 0x03 and the erase
        // 0x07; because this opening must sit at offset 0, the purge adds no bytes.
        Bytes opening{0, 2};
        opening.insert(opening.end(), bus::kBootloaderWakeWord.begin(), bus::kBootloaderWakeWord.end());
        opening.insert(opening.end(), {0x03, 0x07});
        opening.insert(opening.end(), c.startAddress.begin(), c.startAddress.end());
        EXPECT_EQ(find(sent, opening), 0u);
        // The opening, 65 bytes per block and one end byte account for every byte sent; for the
        // first case that is the opening plus 4225 plus 1.
        EXPECT_EQ(sent.size(), opening.size() + static_cast<std::size_t>(c.blocks) * 65 + 1);
        EXPECT_EQ(sent.back(), 0xFF);
        // A clean update shows no prompt at all.
        EXPECT_TRUE(rig.prompter.records.empty());
    }
}

// Every way the dialogue can fail, each with its text; from the erase on, nothing more
// is sent and the device stays in its bootloader.
TEST(FirmwareUpdate, EveryFailureHasItsText)
{
    // spoil changes the rig after connecting; staysInBootloader and blocksWritten say how far the
    // device got before the update gave up.
    struct Case {
        const char* name;
        std::function<void(UpdateRig&)> spoil;
        std::string result;
        bool staysInBootloader;
        int blocksWritten;
    };
    // Builds a spoil that makes the device fail its next reply of one kind with the given fault,
    // letting `skip` replies of that kind through first (skip 10 hits the 11th block).
    auto boot = [](BootReply reply, sim::Fault fault, int skip = 0) {
        return [=](UpdateRig& r) { r.device.failNextBoot(reply, fault, skip); };
    };
    // Prefix of the wrong-type text; the type as the device reported it follows, so a cut or
    // foreign type is shown as received.
    const std::string head = "Zařízení není Lumo configurator v.2, odpověď:";
    // A block text names the failing block's start: the 11th is at 10 × 64 = 0x280, the 2nd at
    // 0x40. A block whose reply fails still counts as written, hence 11, 2, 1 and 4. A type that
    // is reported but differs leaves the bootloader, while most other failures keep it active. A
    // type that is not UTF-8 comes back with such bytes and control characters escaped as \xNN.
    const std::vector<Case> cases{
        {"the wake-up word unanswered", boot(BootReply::Wake, {FaultKind::Drop}), "Bootloader neodpovídá", true, 0},
        {"no bootloader", [](UpdateRig& r) { r.device.setBootloaderPresent(false); },
         "Bootloader není přítomen, proveďte update firmwaru pomocí ICD", false, 0},
        {"a wrong wake reply", boot(BootReply::Wake, {FaultKind::Corrupt, 0, 0, 0x03}), "Bootloader odpověděl chybně",
         true, 0},
        {"the wake reply 210 ms late", boot(BootReply::Wake, {FaultKind::Delay, 210}), "Bootloader neodpovídá", true, 0},
        {"the type unanswered", boot(BootReply::Type, {FaultKind::Drop}), "Bootloader nehlásí typ", true, 0},
        {"the type cut after its first byte", boot(BootReply::Type, {FaultKind::CutShort, 0, 0, 0, 1}),
         "Bootloader nehlásí typ", true, 0},
        {"the type cut short", boot(BootReply::Type, {FaultKind::CutShort, 0, 0, 0, 12}), head + "Lumo config",
         false, 0},
        {"another type", [](UpdateRig& r) { r.device.bootloader().setType("Lumo configurator v.1"); },
         head + "Lumo configurator v.1", false, 0},
        {"a type that is no UTF-8, with controls", [](UpdateRig& r) { r.device.bootloader().setType("Lu\x92o\r\x1B[2J"); },
         head + "Lu\\x92o\\x0D\\x1B[2J", false, 0},
        {"the erase unanswered", boot(BootReply::Erase, {FaultKind::Drop}),
         "Konfigurátor neodpovídá - smazání paměti selhalo", true, 0},
        {"the erase answered after 1.6 s", boot(BootReply::Erase, {FaultKind::Delay, 1400}),
         "Konfigurátor neodpovídá - smazání paměti selhalo", true, 0},
        {"a wrong erase reply", boot(BootReply::Erase, {FaultKind::Corrupt, 0, 0, 0x01}),
         "Chybná odpověď při smazání paměti:6", true, 0},
        {"the 11th block unanswered", boot(BootReply::Block, {FaultKind::Drop}, 10),
         "Konfigurátor neodpovídá při programování na adrese 0x000280", true, 11},
        {"the 2nd block cut off", boot(BootReply::Block, {FaultKind::CutShort, 0, 0, 0, 0}, 1),
         "Konfigurátor neodpovídá při programování na adrese 0x000040", true, 2},
        {"the 1st block answered after 110 ms", boot(BootReply::Block, {FaultKind::Delay, 110}),
         "Konfigurátor neodpovídá při programování na adrese 0x000000", true, 1},
        {"a block answered 0x06", boot(BootReply::Block, {FaultKind::Corrupt, 0, 0, 0x03}, 3),
         "Chybná odpověď při zápisu do paměti:6", true, 4},
        {"the device gone", [](UpdateRig& r) { r.link.ReportDriverErrors = false; r.device.unplug(); },
         "Bootloader neodpovídá", false, 0},
    };
    // One 0x1000-byte image from address 0 serves every case; a full run would send 65 blocks.
    TempDir dir;
    const std::string file = objcopyHex(dir, "fw", patternBytes(0x1000), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateRig rig;
        rig.connect();
        // Applied after connect() so the fault or change hits this update's dialogue.
        c.spoil(rig);
        EXPECT_EQ(rig.update(file), c.result);
        EXPECT_EQ(rig.device.bootloader().active(), c.staysInBootloader);
        EXPECT_EQ(rig.device.bootloader().blocksWritten(), c.blocksWritten);
        EXPECT_EQ(rig.device.bootloader().updatesCompleted(), 0);
        // Even a failed update closes its progress exactly once.
        EXPECT_EQ(rig.progress.ends, 1);
        const Bytes& sent = rig.device.hostBytes();
        // Checked only when the device should still be in its bootloader and something was sent:
        // the last byte must not be the 0xFF end byte.
        if (c.staysInBootloader && !sent.empty()) {
            EXPECT_NE(sent.back(), 0xFF) << "no end byte after a failure";
        }
    }
}

// The bootloader's replies within their time-outs are taken, and a type text that is
// still on its way after the pause is read to its end.
TEST(FirmwareUpdate, RepliesWithinTheirTimeOutsAreTaken)
{
    // 300 bytes are five blocks (4.7 rounded up).
    TempDir dir;
    const std::string file = objcopyHex(dir, "fw", patternBytes(300), 0);
    // Each delay sits just under the limit that the failure test crosses: wake 190 ms against 210,
    // erase 1250 against 1400, block 90 ms against 110.
    const std::vector<std::pair<const char*, std::function<void(UpdateRig&)>>> cases{
        {"wake reply after 190 ms", [](UpdateRig& r) { r.device.failNextBoot(BootReply::Wake, {FaultKind::Delay, 190}); }},
        {"erase reply after 1.45 s", [](UpdateRig& r) { r.device.failNextBoot(BootReply::Erase, {FaultKind::Delay, 1250}); }},
        {"block reply after 90 ms", [](UpdateRig& r) { r.device.failNextBoot(BootReply::Block, {FaultKind::Delay, 90}); }},
        {"type text over a 9 600 Bd line (23 ms)", [](UpdateRig& r) { r.device.setLineRate(9600); }},
    };
    for (const auto& [name, setUp] : cases) {
        UpdateRig rig;
        rig.connect();
        setUp(rig);
        EXPECT_EQ(rig.update(file), "Firmware update proveden") << name;
    }
}

// A stop asked for after the third block's report ends the update with the interrupted text and
// leaves the device in its bootloader with three blocks written.
TEST(FirmwareUpdate, StopEndsAfterTheBlockInProgress)
{
    UpdateRig rig;
    rig.connect();
    rig.progress.stopAfterBlocks = 3;
    TempDir dir;
    const Bytes data = patternBytes(0x1000);
    EXPECT_EQ(rig.update(objcopyHex(dir, "fw", data, 0)),
              "Firmware update přerušen\r\nZařízení nebude fungovat dokud se nenahraje firmware.");
    EXPECT_EQ(rig.device.bootloader().blocksWritten(), 3);
    EXPECT_EQ(rig.progress.written, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(rig.device.bootloader().active());
    // data[191] is the last byte of the third 64-byte block, so neither a fourth block nor the end
    // byte followed.
    EXPECT_EQ(rig.device.hostBytes().back(), data[3 * 64 - 1]) << "ends with the third block";
    EXPECT_EQ(rig.progress.ends, 1);

    // The device stays in its bootloader; a new attempt wakes it there and completes.
    rig.progress.stopAfterBlocks = -1;
    rig.connect();
    EXPECT_EQ(rig.update(objcopyHex(dir, "fw2", patternBytes(0x1000), 0)), "Firmware update proveden");
    EXPECT_EQ(rig.device.bootloader().updatesCompleted(), 1);
}

// A stop asked for at any moment before the erase leaves the device as it was: its
// memory keeps the firmware, a bootloader that was woken is left again with the end
// byte, and the update says so. Asked for during the erase, it ends before the first
// block.
TEST(FirmwareUpdate, AStopBeforeTheEraseLeavesTheDeviceUntouched)
{
    const std::string untouched = "Firmware update přerušen před smazáním paměti\r\nFirmware zařízení zůstal beze změny.";
    const std::string stopped = "Firmware update přerušen\r\nZařízení nebude fungovat dokud se nenahraje firmware.";
    // Once the ping's 2 bytes and the word are out, the update waits for the wake reply; one byte
    // more means the type request went out.
    const std::size_t wake = 2 + bus::kBootloaderWakeWord.size(); // the ping, then the word
    struct Case {
        const char* name;
        std::function<bool(UpdateRig&)> stopWhen;
        std::string result;
        bool erased;
    };
    const std::vector<Case> cases{
        {"before anything is sent", [](UpdateRig&) { return true; }, untouched, false},
        {"while the wake-up word is answered",
         [wake](UpdateRig& r) { return r.device.hostBytes().size() >= wake; }, untouched, false},
        {"while the type is reported",
         [wake](UpdateRig& r) { return r.device.hostBytes().size() > wake; }, untouched, false},
        {"during the erase",
         [](UpdateRig& r) { return !r.device.hostBytes().empty() && r.device.hostBytes().back() == 0x07; }, stopped,
         true},
    };
    TempDir dir;
    const Bytes first = patternBytes(0x1000, 1);
    const std::string firstFile = objcopyHex(dir, "first", first, 0);
    const std::string secondFile = objcopyHex(dir, "second", patternBytes(0x1000, 2), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateRig rig;
        rig.connect();
        // The first update leaves known firmware in memory and the bootloader inactive, so kept
        // memory and a left bootloader can be checked afterwards.
        ASSERT_EQ(rig.update(firstFile), "Firmware update proveden");
        const int blocksBefore = rig.device.bootloader().blocksWritten();
        rig.connect();
        // Captures rig and c by reference; both outlive the update call.
        rig.progress.stopWhen = [&rig, &c] { return c.stopWhen(rig); };
        EXPECT_EQ(rig.update(secondFile), c.result);
        // No block goes out on the stopped attempt, even when it is stopped during the erase.
        EXPECT_EQ(rig.device.bootloader().blocksWritten(), blocksBefore);
        // Two ends: one from the first update, one from the stopped second.
        EXPECT_EQ(rig.progress.ends, 2);
        EXPECT_EQ(rig.device.bootloader().active(), c.erased) << "a woken bootloader is left unless erased";
        if (!c.erased) {
            EXPECT_TRUE(std::equal(first.begin(), first.end(), rig.memory().begin())) << "the firmware is kept";
            EXPECT_EQ(find(rig.device.hostBytes(), {0x07}), std::string::npos) << "no erase";
        } else {
            EXPECT_NE(rig.device.hostBytes().back(), 0xFF) << "no end byte after the erase";
        }
    }
}

TEST(FirmwareUpdate, NothingIsSentWithoutAnOpenLink)
{
    // Without connect() the link is not open, so the update must fail before any byte or progress
    // window.
    UpdateRig rig;
    firmware::FirmwareImage image;
    // The image is filled in by hand, since no byte of it is ever sent.
    image.ImageSize = 65536;
    image.bytes.assign(65536, 0xFF);
    image.LowestAddress = 0;
    image.EndAddress = 10;
    firmware::FirmwareUpdate update(rig.link, rig.progress);
    EXPECT_EQ(update.BootloaderUpdate(image, "Lumo configurator v.2"), "Konfigurátor nebyl nalezen (FT232)");
    EXPECT_EQ(rig.progress.began, -1) << "no window shown";
    EXPECT_TRUE(rig.device.hostBytes().empty());
}

// The progress hears from the update at least every few milliseconds, through the
// purge pause, the erase and every block wait, so a window can keep painting.
TEST(FirmwareUpdate, ProgressIsNeverLeftWaitingLong)
{
    UpdateRig rig;
    // At 57600 Bd each block is long on the line, so the update has to report to progress during
    // the block waits, not only between blocks.
    rig.device.setLineRate(57600);
    rig.connect();
    TempDir dir;
    // 0x2000 bytes are 128 full blocks plus the 0xFF block.
    EXPECT_EQ(rig.update(objcopyHex(dir, "fw", patternBytes(0x2000), 0)), "Firmware update proveden");
    // A block's 65 bytes take 11.3 ms on the line without a report.
    EXPECT_LE(rig.progress.longestGapMs, 15);
}

// The menu command: file dialog, device kind, HEX errors, the timer, the boxes and the
// re-identification after a success.
TEST(FirmwareMenu, MenuItem7Click)
{
    TempDir dir;
    const std::string good = objcopyHex(dir, "good", patternBytes(0x400), 0);
    // The record's bytes 04 00 00 00 11 22 33 44 sum to 0xAE, so its right check sum is 0x100 −
    // 0xAE = 0x52, not the FF written.
    const std::string malformed = dir.write("bad.hex", ":0400000011223344FF\n");
    using Kind = base::PromptKind;
    using Buttons = base::PromptButtons;
    struct Box {
        Kind kind;
        Buttons buttons;
        std::string text;
    };
    // file is the dialog's answer, with nullopt for a cancel; boxes are the message boxes expected
    // after the dialog; timerRuns and reidentified describe the state afterwards.
    struct Case {
        const char* name;
        std::string description;
        std::optional<std::string> file;
        std::vector<Box> boxes; // after the file dialog
        bool timerRuns;
        bool reidentified;
    };
    // Only the success case turns the timer off and sets the firmware label; a description with a
    // suffix such as "(USB)" still counts as v2.
    const std::vector<Case> cases{
        {"cancelled", "Lumo configurator v2", std::nullopt, {}, true, false},
        {"unknown kind", "Lumo configurator v3", good,
         {{Kind::Error, Buttons::Abort, "Neznámé zařízení. Neumím provést update firmwaru"}}, true, false},
        {"a malformed file", "Lumo configurator v2", malformed,
         {{Kind::Error, Buttons::Abort,
           "Chyba formátu HEX souboru " + malformed + ", řádek 1: chybný kontrolní součet FF, správně 52"}},
         true, false},
        {"success", "Lumo configurator v2 (USB)", good,
         {{Kind::Information, Buttons::Ok, "Firmware update proveden"}}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateRig rig;
        rig.device.setDescription(c.description);
        rig.connect();
        // The label is cleared so only a re-identification can set it; exactly one dialog answer
        // is queued for this call.
        rig.view.firmwareLabel.clear();
        rig.timer.setEnabled(true);
        rig.prompter.files.push_back(c.file);
        rig.command.MenuItem7Click(rig.discovery, rig.timer);

        // Every run starts with the open dialog and its filter text, followed only by the expected
        // boxes.
        ASSERT_GE(rig.prompter.records.size(), 1u);
        EXPECT_EQ(rig.prompter.records[0].what, "open");
        EXPECT_EQ(rig.prompter.records[0].text, "Fimware|*.hex");
        ASSERT_EQ(rig.prompter.records.size(), 1 + c.boxes.size());
        for (std::size_t i = 0; i < c.boxes.size(); ++i) {
            const auto& got = rig.prompter.records[1 + i];
            EXPECT_EQ(got.kind, c.boxes[i].kind);
            EXPECT_EQ(got.buttons, c.boxes[i].buttons);
            EXPECT_EQ(got.text, c.boxes[i].text);
        }
        EXPECT_EQ(rig.timer.enabled(), c.timerRuns);
        EXPECT_EQ(rig.view.firmwareLabel == "Firmware: 13.4.2021", c.reidentified);
    }

    // A failed update: its text in an error box, no re-identification.
    UpdateRig rig;
    rig.connect();
    rig.view.firmwareLabel.clear();
    // The erase reply is dropped, so the update fails and its text is the only message.
    rig.device.failNextBoot(BootReply::Erase, {FaultKind::Drop});
    rig.prompter.files.push_back(good);
    rig.command.MenuItem7Click(rig.discovery, rig.timer);
    EXPECT_EQ(rig.prompter.messages(), std::vector<std::string>{"Konfigurátor neodpovídá - smazání paměti selhalo"});
    EXPECT_TRUE(rig.view.firmwareLabel.empty());

    // A file that cannot be read: the error goes up before anything is sent.
    rig.device.clearRecords();
    // Switched on again so the check shows that a read error leaves the timer running.
    rig.timer.setEnabled(true);
    rig.prompter.files.push_back(dir.file("missing.hex"));
    // The unreadable file throws FileError out of MenuItem7Click instead of showing a box, and the
    // device receives nothing.
    EXPECT_THROW(rig.command.MenuItem7Click(rig.discovery, rig.timer), base::FileError);
    EXPECT_TRUE(rig.timer.enabled());
    EXPECT_TRUE(rig.device.hostBytes().empty());
}

} // namespace
} // namespace lumo::test
