/*
 * Tests HardwareSettings, which reads the configurator's settings byte and line voltage over the
 * connected link and fills the settings dialog's fields. The byte carries a comparator voltage and
 * a divider code, and InputSettingsMismatch weighs them against the measured line.
 * AutoPresetFromLine and AutoSetBtnClick choose a preset from the line, and BitBtn1Click sends the
 * fields back to the device. The connect helper runs a full scan and then clears what it recorded,
 * so each check sees only the packets and boxes of the call under test.
 */
#include "ConnectFixture.h"

namespace lumo::test {
namespace {

using base::PromptButtons;

class HardwareSettingsTest : public ConnectFixture {
protected:
    // A connected "Lumo configurator v2" whose settings suit its line.
    sim::SimulatedConfigurator& connect()
    {
        auto& device = addDevice();
        discovery.ProhledatButtonClick();
        device.clearRecords();
        prompter.clear();
        return device;
    }
    // Counts the line-voltage queries, packet {22, 2}, among the host packets.
    int lineReadings(sim::SimulatedConfigurator& device)
    {
        int n = 0;
        for (const auto& p : device.hostPackets())
            n += p == Bytes{22, 2};
        return n;
    }
};

const std::string kNotConnected =
    "Chyba při práci s konfiguračním zařízením\r\nZařízení může být nepřipojeno\r\nZkuste prohledat USB zařízení";

TEST_F(HardwareSettingsTest, SettingsByteGivesVoltageAndDivider)
{
    struct Case {
        std::uint8_t byte;
        double volts;
        int divider;
    };
    // The cases fit volts = (byte & 0x1F) × 0.15625 with the divider in bits 5 and 6. For 0x30 the
    // low bits are 16, giving 2.5 V, and the divider is 1; 0xFF gives 31 × 0.15625 = 4.84375 V and
    // divider 3.
    for (const auto& c : std::vector<Case>{{0x30, 2.5, 1}, {0x0F, 2.34375, 0}, {0x1D, 4.53125, 0}, {0xFF, 4.84375, 3}}) {
        EXPECT_DOUBLE_EQ(link::ComparatorVolts(c.byte), c.volts) << int(c.byte);
        EXPECT_EQ(link::DividerCode(c.byte), c.divider) << int(c.byte);
    }
}

TEST_F(HardwareSettingsTest, MenuOpensTheDialogWithTheConfiguratorsSettings)
{
    auto& device = connect();
    device.setSettingsByte(0x30);
    // Given the v2 configurator's listed text, the menu reads the settings with packet 20, fills
    // the fields and shows the dialog once, and the prompter records the dialog's name.
    settings.MenuItem8Click(view.listText());
    EXPECT_EQ(device.hostPackets(), std::vector<Bytes>{Bytes({20, 4, 2, 1})});
    EXPECT_DOUBLE_EQ(settings.fields.refVolts, 2.5);
    EXPECT_EQ(settings.fields.dividerCode, 1);
    EXPECT_EQ(modalsShown(), 1);
    EXPECT_EQ(prompter.records.back().text, "TLumoKonfigurator2SetForm");
}

TEST_F(HardwareSettingsTest, MenuDoesNothingForOtherDevicesAndFailedReads)
{
    auto& device = connect();
    // Texts other than the v2 configurator's make the menu send nothing.
    for (const char* text : {"Lumo configurator", "USB RFID Reader", ""}) {
        settings.MenuItem8Click(text);
        EXPECT_TRUE(device.hostPackets().empty()) << text;
    }
    // No answer within 20 ms: silent.
    device.failNext({sim::FaultKind::Drop}, 20);
    settings.MenuItem8Click(view.listText());
    // An answer for another address.
    device.failNext({sim::FaultKind::Corrupt, 0, 2, 0x01}, 20);
    settings.MenuItem8Click(view.listText());
    // Only the wrong-address answer produces a box, and neither failed read opens the dialog.
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{"Chyba při práci čtení dat"});
    EXPECT_EQ(prompter.records[0].buttons, PromptButtons::Abort);
    EXPECT_EQ(modalsShown(), 0);

    // No device open.
    link::CloseLink(link);
    prompter.clear();
    // With the link closed, the menu shows the not-connected box instead of reading.
    settings.MenuItem8Click("Lumo configurator v2");
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{kNotConnected});
    EXPECT_EQ(modalsShown(), 0);
}

TEST_F(HardwareSettingsTest, InputSettingsMismatchAgainstTheLine)
{
    struct Case {
        std::uint8_t byte;
        double lineVolts;
        bool mismatch;
    };
    // In these cases a 4 V line accepts 100 % up to 2.7 V, and a 12 V line accepts 50 % up to 4.5
    // V.
    const std::vector<Case> cases = {
        {0x0F, 4.0, false},  // 2.34375 V, 100 % on a 4 V line
        {0x10, 4.0, false},  // 2.5 V, 100 %
        {0x30, 4.0, true},   // divider 50 % on a low line
        {0x12, 4.0, true},   // 2.8125 V: above 2.7 V
        {0x39, 12.0, false}, // 3.90625 V, 50 %
        {0x2C, 12.0, false}, // 1.875 V, 50 %
        {0x1D, 12.0, true},  // 4.53125 V, 100 %
        {0x3D, 12.0, true},  // 4.53125 V, 50 %: above 4.5 V
        {0x10, 12.0, true},  // 2.5 V, 100 %
        {0x0F, 1.0, false},  // the line never comes up
    };
    auto& device = connect();
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.byte));
        device.setSettingsByte(c.byte);
        device.setLineVoltage(c.lineVolts);
        EXPECT_EQ(settings.InputSettingsMismatch(), c.mismatch) << c.lineVolts;
    }
    EXPECT_TRUE(prompter.records.empty());
}

TEST_F(HardwareSettingsTest, AutoPresetFollowsTheLineAndGivesUpAfterSixReadings)
{
    auto& device = connect();
    device.setLineVoltage(12.0);
    // A 12 V line gives preset 1 with 3.90625 V and divider 1; a 4 V line gives preset 0 with 2.5
    // V and divider 0.
    settings.AutoPresetFromLine();
    EXPECT_EQ(settings.fields.presetIndex, 1);
    EXPECT_DOUBLE_EQ(settings.fields.refVolts, 3.90625);
    EXPECT_EQ(settings.fields.dividerCode, 1);

    device.setLineVoltage(4.0);
    settings.AutoPresetFromLine();
    EXPECT_EQ(settings.fields.presetIndex, 0);
    EXPECT_DOUBLE_EQ(settings.fields.refVolts, 2.5);
    EXPECT_EQ(settings.fields.dividerCode, 0);

    // A dead line: six readings 50 ms apart, then nothing changes.
    settings.fields = {1.25, 2, -1};
    device.setLineVoltage(0.0);
    device.clearRecords();
    const std::int64_t start = clock.tickMs();
    settings.AutoPresetFromLine();
    EXPECT_EQ(lineReadings(device), 6);
    // Six readings 50 ms apart span five gaps, so at least 250 ms of virtual time pass.
    EXPECT_GE(clock.tickMs() - start, 250);
    EXPECT_DOUBLE_EQ(settings.fields.refVolts, 1.25);
    EXPECT_EQ(settings.fields.dividerCode, 2);
    EXPECT_EQ(settings.fields.presetIndex, -1);
}

TEST_F(HardwareSettingsTest, FailedLineReadingDecidesNothing)
{
    auto& device = connect();
    device.setSettingsByte(0x10); // would mismatch a 12 V line
    settings.fields = {1.25, 2, -1};

    // Each call meets one dropped reading. The preset call stops there instead of retrying, and
    // the mismatch check answers no mismatch.
    device.failNext({sim::FaultKind::Drop}, 22);
    settings.AutoPresetFromLine();
    device.failNext({sim::FaultKind::Drop}, 22);
    EXPECT_FALSE(settings.InputSettingsMismatch());

    // One box per failed reading, and no reading after it.
    EXPECT_EQ(prompter.messages(),
              std::vector<std::string>(2, "Chyba při čtení údajů o lince"));
    EXPECT_EQ(lineReadings(device), 2);
    EXPECT_DOUBLE_EQ(settings.fields.refVolts, 1.25);
    EXPECT_EQ(settings.fields.presetIndex, -1);
}

TEST_F(HardwareSettingsTest, AutoSetButtonAndPresets)
{
    auto& device = connect();
    device.setLineVoltage(0.0);
    // A dead line gives preset 0 from a single reading, unlike AutoPresetFromLine, which reads six
    // times and then keeps the fields.
    settings.AutoSetBtnClick();
    EXPECT_EQ(settings.fields.presetIndex, 0);
    EXPECT_DOUBLE_EQ(settings.fields.refVolts, 2.5);
    EXPECT_EQ(lineReadings(device), 1);

    device.setLineVoltage(9.0);
    settings.AutoSetBtnClick();
    EXPECT_EQ(settings.fields.presetIndex, 1);

    // A failed reading keeps the previous preset and shows a single box.
    device.failNext({sim::FaultKind::Drop}, 22);
    settings.AutoSetBtnClick();
    EXPECT_EQ(settings.fields.presetIndex, 1);
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{"Chyba při čtení údajů o lince"});

    // Choosing preset 0 by hand sets 2.5 V and divider 0 without reading the line.
    settings.RychleCBChange(0);
    EXPECT_DOUBLE_EQ(settings.fields.refVolts, 2.5);
    EXPECT_EQ(settings.fields.dividerCode, 0);
}

TEST_F(HardwareSettingsTest, OkSendsTheFieldsAndReportsFailures)
{
    auto& device = connect();
    settings.RychleCBChange(1); // "Vendra S"
    EXPECT_TRUE(settings.BitBtn1Click());
    // Preset 1 goes out as a single packet 18, and the device's byte then holds 0x39, which by the
    // formula above is 3.90625 V with divider 1.
    EXPECT_EQ(device.hostPackets(), std::vector<Bytes>{Bytes({18, 4, 200, 1})});
    EXPECT_EQ(device.settingsByte() & 0x7F, 0x39);

    device.failNext({sim::FaultKind::Drop}, 18);
    settings.fields.refVolts = 2.34375;
    settings.fields.dividerCode = 3;
    // A dropped answer makes the send return false and show an Abort box.
    EXPECT_FALSE(settings.BitBtn1Click());
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{"Chyba při nastavení"});
    EXPECT_EQ(prompter.records[0].buttons, PromptButtons::Abort);
    // The user's values stay.
    EXPECT_DOUBLE_EQ(settings.fields.refVolts, 2.34375);

    link::CloseLink(link);
    prompter.clear();
    // With no link, the send fails and shows the not-connected box.
    EXPECT_FALSE(settings.BitBtn1Click());
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{kNotConnected});
}

} // namespace
} // namespace lumo::test
