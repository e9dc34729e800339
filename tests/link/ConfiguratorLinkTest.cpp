/*
 * Tests the configurator link against the simulated driver of the SimLinkTest fixture. Most cases
 * make a driver call fail and check LastErrorText, which is built from the operation name and the
 * status, and whether the prompter shows it, which ReportDriverErrors decides. Others check device
 * listing, how far reads and writes reach into caller and driver buffers, the order of port
 * settings per profile, and a device that is unplugged and plugged back.
 */
#include "link/SimLinkFixture.h"

#include <functional>

namespace lumo::test {
namespace {

using namespace lumo::link;

TEST_F(SimLinkTest, ReportDriverErrorBuildsTheTextForEveryStatus)
{
    // Indexed by status minus one: status 1 gives the first text, status 17 the last.
    const std::vector<std::string> texts{
        "Op - Invalid handle...",        "Op - Device not found...",   "Op - Device not opened...",
        "Op - General IO error...",      "Op - Insufficient resources...", "Op - Invalid parameter...",
        "Op - Invalid baud rate...",     "Op Device not opened for erase...", "Op Device not opened for write...",
        "Op - Failed to write...",       "Op - EEPROM read failed...", "Op - EEPROM write failed...",
        "Op - EEPROM erase failed...",   "Op - EEPROM not present...", "Op - EEPROM not programmed...",
        "Op - Invalid arguments...",     "Op - Other error ...",
    };
    // With reporting off the text is still set but no box is shown, as checked after the loop.
    link.ReportDriverErrors = false;
    for (FtStatus s = 1; s <= 17; ++s) {
        link.ReportDriverError("Op", s);
        // Streaming s names the failing status in the test output.
        EXPECT_EQ(link.LastErrorText, texts[s - 1]) << s;
    }
    EXPECT_TRUE(prompter.messages().empty());

    // Status 0 changes nothing; an undocumented status keeps the previous text, which
    // is what the box then shows.
    link.ReportDriverError("Other", 0);
    EXPECT_EQ(link.LastErrorText, "Op - Other error ...");
    link.ReportDriverErrors = true;
    // With reporting on, status 18 still raises a box, and it shows the text left over from status
    // 17.
    link.ReportDriverError("Other", 18);
    EXPECT_EQ(link.LastErrorText, "Op - Other error ...");
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{"Op - Other error ..."});
}

TEST_F(SimLinkTest, WriteWithoutADeviceFailsWithInvalidHandle)
{
    const std::uint8_t bytes[] = {0, 2};
    // No open() was called, so the link has no valid handle and zero bytes are written.
    EXPECT_EQ(link.WriteBytes(bytes, 2), 0);
    EXPECT_EQ(link.LastTransferStatus, ftInvalidHandle);
    EXPECT_EQ(link.LastErrorText, "FT_Write - Invalid handle...");
    // Exactly one Error box with an Ok button, holding the same text.
    ASSERT_EQ(prompter.records.size(), 1u);
    EXPECT_EQ(prompter.records[0].kind, base::PromptKind::Error);
    EXPECT_EQ(prompter.records[0].buttons, base::PromptButtons::Ok);
    EXPECT_EQ(prompter.records[0].text, "FT_Write - Invalid handle...");

    prompter.clear();
    link.ReportDriverErrors = false;
    // The same failure with reporting off updates the text again but shows nothing.
    link.WriteBytes(bytes, 2);
    EXPECT_EQ(link.LastErrorText, "FT_Write - Invalid handle...");
    EXPECT_TRUE(prompter.messages().empty());
}

TEST_F(SimLinkTest, OperationNamesInErrorTexts)
{
    // Opening first means only the call made to fail below reports an error.
    open();
    link.ReportDriverErrors = false;
    struct Case {
        const char* call;
        std::function<void()> run;
        const char* text;
    };
    // Each case names the driver call to fail, the link method that makes it, and the exact text
    // expected, spacing included.
    const std::vector<Case> cases{
        {"setLatencyTimer", [&] { link.SetDeviceLatency(2); }, "FT_SetLatencyTimer  - General IO error..."},
        {"purge", [&] { link.PurgeDeviceReceive(); }, "FT_Purge RX - General IO error..."},
        {"purge", [&] { link.PurgeDeviceTransmit(); }, "FT_Purge TX - General IO error..."},
        {"setTimeouts", [&] { link.SetDeviceTimeouts(1, 0); }, "FT_SetTimeouts - General IO error..."},
        {"setBaudRate", [&] { link.SetDeviceBaudRate(); }, "FT_SetBaudRate - General IO error..."},
        {"setDataCharacteristics", [&] { link.SetDeviceDataCharacteristics(); },
         "FT_SetDataCharacteristics - General IO error..."},
        {"setFlowControl", [&] { link.SetDeviceFlowControl(); }, "FT_SetFlowControl - General IO error..."},
        {"getStatus", [&] { link.GetDeviceStatus(); }, "FT_GetStatus - General IO error..."},
        {"read", [&] { link.ReadDevice(1); }, "FT_Read - General IO error..."},
        {"close", [&] { link.CloseDevice(); }, "FT_Close - General IO error..."},
        {"listDeviceCount", [&] { link.GetFTDeviceCount(); }, "GetFTDeviceCount - General IO error..."},
        {"listDescription", [&] { link.GetFTDeviceDescription(0); }, "GetFTDeviceDescription - General IO error..."},
        {"listLocation", [&] { link.GetFTDeviceLocation(0); }, "GetFTDeviceLocation - General IO error..."},
        {"open", [&] { link.Open_USB_Device_By_Device_Location(1); },
         "Open_USB_Device_By_Device_Location - General IO error..."},
    };
    for (const auto& c : cases) {
        // Only the next call of that name fails, so earlier cases leave later ones unaffected.
        driver.failNextCall(c.call, ftIoError);
        c.run();
        EXPECT_EQ(link.LastErrorText, c.text);
    }
}

TEST_F(SimLinkTest, ListingGivesDescriptionAndLocation)
{
    // A second device, so index 1 exists and index 2 is past the end.
    auto& second = driver.addDevice(sim::SimModel::RfidReader, 0x2345);
    second.setDescription(std::string(70, 'D'));
    ASSERT_EQ(link.GetFTDeviceCount(), ftOk);
    EXPECT_EQ(link.deviceCount(), 2u);
    ASSERT_EQ(link.GetFTDeviceDescription(0), ftOk);
    EXPECT_EQ(link.deviceDescription(), "Lumo configurator v2");
    // 64 or more characters fill the driver's buffer without a terminator: 63 are kept.
    ASSERT_EQ(link.GetFTDeviceDescription(1), ftOk);
    EXPECT_EQ(link.deviceDescription(), std::string(63, 'D'));
    ASSERT_EQ(link.GetFTDeviceLocation(1), ftOk);
    EXPECT_EQ(link.deviceLocation(), 0x2345u);

    // A failed call keeps the values of the last good one.
    link.ReportDriverErrors = false;
    // Reporting is off so the ftDeviceNotFound from index 2 raises no box.
    EXPECT_EQ(link.GetFTDeviceDescription(2), ftDeviceNotFound);
    EXPECT_EQ(link.deviceDescription(), std::string(63, 'D'));
}

TEST_F(SimLinkTest, ReadBytesCopiesOnlyWhatArrived)
{
    open();
    dev.injectHostBytes({0x11, 0x22});
    std::uint8_t out[8];
    // The 0xEE fill shows which bytes ReadBytes wrote: asking for 6 with 2 waiting must leave
    // bytes 2 onward untouched.
    std::fill(std::begin(out), std::end(out), 0xEE);
    const std::int64_t start = clock.tickMs();
    EXPECT_EQ(link.ReadBytes(out, 6), 2);
    EXPECT_GE(clock.tickMs() - start, 1); // returned after the 1 ms read time-out
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{0x11, 0x22, 0xEE, 0xEE}));
    EXPECT_EQ(link.LastTransferStatus, ftOk);
}

TEST_F(SimLinkTest, CountsOutsideTheBufferNeverReachTheDriver)
{
    open();
    // Static, so the oversized buffer is not on the stack.
    static std::uint8_t big[kTransferBufferSize + 100];
    link.WriteBytes(big, -5);
    link.ReadBytes(big, -1);
    link.ReadBytes(big, static_cast<int>(kTransferBufferSize) + 100);
    // Negative counts reach the driver as 0, and the count past the buffer is cut down to 65536.
    EXPECT_EQ(driver.calls(), (std::vector<std::string>{"write 0", "read 0", "read 65536"}));
}

TEST_F(SimLinkTest, PortProfilesAreAppliedInOrder)
{
    struct Case {
        PortProfile profile;
        std::vector<std::string> calls;
    };
    // The reader profile sets 9600 baud and skips the latency timer; otherwise the calls come in
    // the same order.
    const std::vector<Case> cases{
        {PortProfile::Configurator,
         {"setBaudRate 57600", "setDataCharacteristics 8 0 0", "setFlowControl 0 17 19", "setLatencyTimer 2",
          "setTimeouts 1 0"}},
        {PortProfile::RfidReader,
         {"setBaudRate 9600", "setDataCharacteristics 8 0 0", "setFlowControl 0 17 19", "setTimeouts 1 0"}},
    };
    open();
    for (const auto& c : cases) {
        driver.clearCalls();
        EXPECT_EQ(link.applyPortProfile(c.profile), ftOk);
        EXPECT_EQ(driver.calls(), c.calls);
    }
    // After both profiles, port 0 has the reader's baud rate and the latency of 2 set by the
    // configurator profile.
    EXPECT_EQ(driver.portState(0).baud, 9600u);
    EXPECT_EQ(driver.portState(0).latencyMs, 2); // the reader profile leaves it alone
}

TEST_F(SimLinkTest, VanishedDeviceFailsEveryCallAndComesBackOnlyWhenReopened)
{
    open();
    link.ReportDriverErrors = false;
    // After unplugging, reads fail with ftIoError, BytesWaiting gives 0 and the listing finds no
    // device.
    dev.unplug();
    std::uint8_t b[4];
    EXPECT_EQ(link.ReadBytes(b, 1), 0);
    EXPECT_EQ(link.LastTransferStatus, ftIoError);
    EXPECT_EQ(link.LastErrorText, "FT_Read - General IO error...");
    EXPECT_EQ(link.BytesWaiting(), 0u);
    ASSERT_EQ(link.GetFTDeviceCount(), ftOk);
    EXPECT_EQ(link.deviceCount(), 0u);

    dev.replug();
    EXPECT_EQ(link.GetDeviceStatus(), ftIoError); // the old handle stays dead
    // Only closing and opening anew gives a handle that works again, shown by Ping returning 0.
    CloseLink(link);
    open();
    EXPECT_EQ(Ping(link), 0);
}

} // namespace
} // namespace lumo::test
