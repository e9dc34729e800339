/*
 * Tests how Discovery scans and connects against simulated configurators. ProhledatButtonClick
 * lists the devices into the view and picks one: the user's selection, the preferred device or the
 * lowest-listed configurator. It then opens that device with its port profile and runs the connect
 * exchange of ping, firmware date, the v2 input check, DevID and mode. SeznamZarizeniChange
 * connects to whichever item the view has selected, and the edit, mode and quick-search handlers
 * send single packets over an open link. Checks read the packets each simulated device recorded,
 * the prompter's boxes and the view's fields, while DeviceIdentityTest checks on its own how a
 * listed device is matched to the one opened.
 */
#include "ConnectFixture.h"
#include "ForwardingDriver.h"

#include "bus/DeviceConstants.h"

namespace lumo::test {
namespace {

using base::PromptButtons;
using base::PromptKind;

class DiscoveryTest : public ConnectFixture {};

// The box shown when a scan ends with no configurator chosen, whether none is listed or the
// selection no longer matches.
const std::string kNotFound = "USB Lumo konfigurátor nenalezen\r\nZkuste opojit a připojit konfigurátor";

TEST_F(DiscoveryTest, SingleConfiguratorIsFoundOpenedIdentifiedAndSetUp)
{
    auto& device = addDevice();
    discovery.ProhledatButtonClick();

    EXPECT_TRUE(link::LinkIsOpen(link));
    EXPECT_EQ(view.devices, std::vector<std::string>{"Lumo configurator v2"});
    EXPECT_EQ(view.selected, 0);
    EXPECT_EQ(view.firmwareLabel, "Firmware: 13.4.2021");
    EXPECT_TRUE(prompter.records.empty());

    const auto& port = driver.portState(0);
    EXPECT_EQ(port.baud, 57600u);
    EXPECT_EQ(port.wordLength, 8);
    EXPECT_EQ(port.stopBits, 0);
    EXPECT_EQ(port.parity, 0);
    EXPECT_EQ(port.flow, 0);
    EXPECT_EQ(port.latencyMs, 2);
    EXPECT_EQ(port.readTimeoutMs, 1u);

    // Ping, date, the v2 input check (settings byte, line), DevID, ping, mode.
    const std::vector<Bytes> expected = {
        {0, 2}, {4, 2}, {20, 4, 2, 1}, {22, 2}, {5, 3, 254}, {0, 2}, {9, 3, bus::kDebugGuardByte},
    };
    // In each packet the second byte equals the packet's length, so {20, 4, 2, 1} is four bytes;
    // 254 is the DevID sent at connect, which the device then reports.
    EXPECT_EQ(device.hostPackets(), expected);
    EXPECT_EQ(device.devId(), 254);
    EXPECT_TRUE(device.debugMode());
}

TEST_F(DiscoveryTest, FirmwareDateGivesLabelAndWarnings)
{
    struct Case {
        std::uint8_t year, month, day;
        std::string label;
        std::vector<std::string> warnings;
    };
    // The build date is 13.4.2021. 13.4.2018 passes silently while 31.12.2017 warns of old
    // firmware, and any later date, even one day later, warns of newer firmware. The year byte
    // counts from 2000, so 5 gives 2005, and the label has no leading zeros.
    const std::vector<Case> cases = {
        {21, 4, 13, "Firmware: 13.4.2021", {}},
        {18, 4, 13, "Firmware: 13.4.2018", {}},
        {17, 12, 31, "Firmware: 31.12.2017",
         {"Konfigurátor má starý firmware z data 31.12.2017,\r\nJe nutno provést update firmware"}},
        {5, 1, 1, "Firmware: 1.1.2005",
         {"Konfigurátor má starý firmware z data 1.1.2005,\r\nJe nutno provést update firmware"}},
        {22, 1, 1, "Firmware: 1.1.2022",
         {"Konfigurátor má novější firmware z data 1.1.2022, než je SW konfigurátoru.\r\n"
          "Doporučuji stáhnout novou verzi SW konfigurátoru ze stránek Valtrona"}},
        {21, 4, 14, "Firmware: 14.4.2021",
         {"Konfigurátor má novější firmware z data 14.4.2021, než je SW konfigurátoru.\r\n"
          "Doporučuji stáhnout novou verzi SW konfigurátoru ze stránek Valtrona"}},
    };
    auto& device = addDevice();
    discovery.buildDate = {2021, 4, 13}; // the program's build date
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The same device is rescanned in every case, so the records from the previous case are
        // dropped first.
        prompter.clear();
        device.setFirmwareDate(c.year, c.month, c.day);
        discovery.ProhledatButtonClick();
        EXPECT_EQ(view.firmwareLabel, c.label);
        ASSERT_EQ(prompter.records.size(), c.warnings.size());
        for (std::size_t i = 0; i < c.warnings.size(); ++i) {
            EXPECT_EQ(prompter.records[i].kind, PromptKind::Warning);
            EXPECT_EQ(prompter.records[i].buttons, PromptButtons::Ok);
            EXPECT_EQ(prompter.records[i].text, c.warnings[i]);
        }
        // The connection goes on after a warning.
        EXPECT_TRUE(device.debugMode());
    }
}

TEST_F(DiscoveryTest, NoDeviceShowsNotFound)
{
    // A label left over from an earlier connection is reset to the plain caption when nothing is
    // found.
    view.firmwareLabel = "Firmware: 13.4.2021";
    discovery.ProhledatButtonClick();
    EXPECT_EQ(view.firmwareLabel, "Konfigurátor");
    ASSERT_EQ(prompter.messages(), std::vector<std::string>{kNotFound});
    EXPECT_EQ(prompter.records[0].kind, PromptKind::Error);
    EXPECT_EQ(prompter.records[0].buttons, PromptButtons::Ok);
    EXPECT_FALSE(link::LinkIsOpen(link));
}

TEST_F(DiscoveryTest, SeveralDevicesWithoutConfiguratorOpenNothing)
{
    addDevice(sim::SimModel::RfidReader);
    addDevice().setDescription("FT232R USB UART");
    // Neither device is a configurator: both are listed, but none is selected or opened.
    discovery.ProhledatButtonClick();
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{kNotFound});
    EXPECT_EQ(view.deviceCount(), 2);
    EXPECT_EQ(view.selected, -1);
    EXPECT_FALSE(link::LinkIsOpen(link));

    // The user then picks the RFID reader.
    prompter.clear();
    // Picking an item connects at once. The RFID reader gets its own 9600 baud profile, its
    // latency stays unset (-1) and no configurator packets are sent to it.
    view.selectDevice(0);
    discovery.SeznamZarizeniChange();
    EXPECT_TRUE(link::LinkIsOpen(link));
    EXPECT_EQ(view.firmwareLabel, "RFID Čtečka OK");
    EXPECT_TRUE(prompter.records.empty());
    EXPECT_EQ(driver.portState(0).baud, 9600u);
    EXPECT_EQ(driver.portState(0).latencyMs, -1);
    EXPECT_TRUE(driver.device(0).hostPackets().empty());

    // Picking the unknown device: not supported.
    view.selectDevice(1);
    // A device with an unknown description is refused, and the link is left closed even though the
    // reader was open before.
    discovery.SeznamZarizeniChange();
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{"Zařízení není podporováno systémem Lumo"});
    EXPECT_FALSE(link::LinkIsOpen(link));
}

TEST_F(DiscoveryTest, TwoConfiguratorsWithoutSelectionTakeTheLowerListed)
{
    auto& first = addDevice(sim::SimModel::ConfiguratorV1);
    auto& second = addDevice();
    // With nothing selected, the scan takes the first listed configurator, here the v1 model, and
    // never talks to the second.
    discovery.ProhledatButtonClick();
    EXPECT_EQ(view.selected, 0);
    EXPECT_FALSE(first.hostPackets().empty());
    EXPECT_TRUE(second.hostPackets().empty());
    // The older model gets no input check.
    EXPECT_FALSE(sent(first, {22, 2}));
}

// A scan with nothing selected takes the preferred device wherever it is listed now: by
// its serial number, else by description and port; one not listed changes nothing.
TEST_F(DiscoveryTest, PreferredDeviceIsTakenWhenListedAmongOthers)
{
    for (std::size_t slot = 0; slot < 3; ++slot) {
        addDevice();
        // Slots 0 and 1 get serial numbers LC0000 and LC0001 and slot 2 gets none; each slot gets
        // its own ttyUSB path.
        driver.setSerialNumber(slot, slot == 2 ? "" : "LC000" + std::to_string(slot));
        driver.setPortPath(slot, "/dev/ttyUSB" + std::to_string(slot));
    }
    struct Case {
        link::PreferredDevice preferred;
        int selected;
    };
    // Row by row: serial LC0001 wins over a wrong description and path. With no serial,
    // /dev/ttyUSB2 and /dev/ttyUSB1 pick by description and port. An unlisted serial and an
    // unlisted description both fall back to the first configurator, index 0.
    const Case cases[] = {
        {{"Lumo configurator v1", "LC0001", "/dev/ttyUSB7"}, 1},
        {{"Lumo configurator v2", "", "/dev/ttyUSB2"}, 2},
        {{"Lumo configurator v2", "", "/dev/ttyUSB1"}, 1},
        {{"Lumo configurator v2", "LC0009", "/dev/ttyUSB2"}, 0},
        {{"Lumo configurator v1", "", ""}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preferred.serial + c.preferred.path);
        discovery.setPreferredDevice(c.preferred);
        // The selection is cleared each time, so the scan must choose by preference rather than
        // keep the last pick.
        view.selected = -1;
        discovery.ProhledatButtonClick();
        EXPECT_EQ(view.selected, c.selected);
        EXPECT_TRUE(driver.portState(static_cast<std::size_t>(c.selected)).open);
        EXPECT_TRUE(prompter.records.empty());
    }
}

TEST_F(DiscoveryTest, UnreadableDescriptionShiftsTheListedIndex)
{
    addDevice();
    auto& second = addDevice();
    auto& third = addDevice();
    second.setDescription("Lumo configurator second");
    // Device 0's description cannot be read, so it is left out of the list, and every list index
    // is one below its driver index.
    driver.setDescriptionFails(0, true);
    view.selected = -1;
    discovery.ProhledatButtonClick();
    EXPECT_EQ(view.devices, (std::vector<std::string>{"Lumo configurator second", "Lumo configurator v2"}));
    EXPECT_EQ(view.selected, 0);
    EXPECT_FALSE(second.hostPackets().empty());

    // The user picks listed item 1: driver index 2.
    view.selectDevice(1);
    discovery.SeznamZarizeniChange();
    EXPECT_FALSE(third.hostPackets().empty());
    EXPECT_EQ(view.listText(), "Lumo configurator v2");
}

TEST_F(DiscoveryTest, RescanKeepsAMatchingSelectionAndRejectsAStaleOne)
{
    auto& first = addDevice();
    auto& second = addDevice();
    first.setDescription("Lumo configurator A");
    second.setDescription("Lumo configurator B");
    discovery.ProhledatButtonClick();
    view.selectDevice(1);
    discovery.SeznamZarizeniChange();
    // Records are cleared so that the rescan's packets show which device it reconnects to.
    first.clearRecords();
    second.clearRecords();

    // Item 1 still shows the same description after the rescan, so it stays selected and is the
    // one reconnected.
    discovery.ProhledatButtonClick();
    EXPECT_EQ(view.selected, 1);
    EXPECT_TRUE(first.hostPackets().empty());
    EXPECT_FALSE(second.hostPackets().empty());

    // The selected item's text no longer matches after the rescan: nothing is chosen.
    second.setDescription("Lumo configurator C");
    prompter.clear();
    discovery.ProhledatButtonClick();
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{kNotFound});
    EXPECT_EQ(view.selected, -1);
    EXPECT_FALSE(link::LinkIsOpen(link));
}

TEST_F(DiscoveryTest, FailuresWhileConnecting)
{
    // packet is the code of the device answer to drop, with -2 dropping none. failCall names a
    // driver call that fails once. The flags say whether the DevID and mode packets went out and
    // whether the link ends open.
    struct Case {
        const char* name;
        int packet;                       // answer dropped, -2 none
        const char* failCall;             // driver call failing once, or null
        std::string label;
        std::vector<std::string> boxes;
        std::vector<PromptButtons> buttons;
        bool devIdSent, modeSent, open;
    };
    // A lost date answer ends the connect before DevID but leaves the link open. A lost DevID or
    // mode answer shows an Abort box and stops there. A failed count or open leaves the link
    // closed with a bare label, and only the open failure shows a box.
    const std::vector<Case> cases = {
        {"no date", 4, nullptr, "Firmware: nezjištěno", {}, {}, false, false, true},
        {"DevID", 5, nullptr, "Firmware: 13.4.2021", {"Nemohu nastavit DevID"}, {PromptButtons::Abort}, true, false,
         true},
        {"mode", 9, nullptr, "Firmware: 13.4.2021", {"Nemohu nastavit požadovaný mód"}, {PromptButtons::Abort}, true,
         true, true},
        {"count", -2, "listDeviceCount", "Firmware:", {}, {}, false, false, false},
        {"open", -2, "open", "Firmware:", {"Open_USB_Device_By_Device_Location - Device not opened..."},
         {PromptButtons::Ok}, false, false, false},
    };
    auto& device = addDevice();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case first rescans to reopen the device, since the previous case may have left the
        // link closed, and then clears what that scan recorded.
        discovery.ProhledatButtonClick();
        device.clearRecords();
        prompter.clear();
        if (c.packet >= 0)
            device.failNext({sim::FaultKind::Drop}, c.packet);
        if (c.failCall)
            driver.failNextCall(c.failCall, c.failCall == std::string("open") ? link::ftDeviceNotOpened : link::ftIoError);
        discovery.SeznamZarizeniChange();
        EXPECT_EQ(view.firmwareLabel, c.label);
        EXPECT_EQ(prompter.messages(), c.boxes);
        for (std::size_t i = 0; i < c.buttons.size() && i < prompter.records.size(); ++i)
            EXPECT_EQ(prompter.records[i].buttons, c.buttons[i]);
        EXPECT_EQ(sent(device, {5, 3, 254}), c.devIdSent);
        EXPECT_EQ(sent(device, {9, 3, bus::kDebugGuardByte}), c.modeSent);
        EXPECT_EQ(link::LinkIsOpen(link), c.open);
    }
    // A failed count is silent; its text waits for the caller.
    driver.failNextCall("listDeviceCount", link::ftIoError);
    prompter.clear();
    discovery.ProhledatButtonClick();
    EXPECT_TRUE(prompter.records.empty());
    EXPECT_EQ(link.LastErrorText, "GetFTDeviceCount - General IO error...");
    // The scan also leaves ReportDriverErrors switched on afterwards.
    EXPECT_TRUE(link.ReportDriverErrors);
}

// A firmware date cut short is no date; a configurator that hangs up after the ping is
// said to have failed once, not at every try of the date query.
TEST_F(DiscoveryTest, DateCutShortOrHangUpIsNoDate)
{
    auto& device = addDevice();
    // The date answer arrives cut short; as with a lost date answer, the DevID packet is then not
    // sent.
    device.failNext({sim::FaultKind::CutShort, 0, 0, 0, 2}, link::pktFirmwareDate);
    discovery.ProhledatButtonClick();
    EXPECT_EQ(view.firmwareLabel, "Firmware: nezjištěno");
    EXPECT_TRUE(prompter.records.empty());
    EXPECT_FALSE(sent(device, {5, 3, 254}));

    // The same over a driver that loses the device right after the date is asked for.
    link::CloseLink(link);
    // The hook unplugs the device once the date query has been written, so every later status poll
    // fails, yet only one box results.
    HookAfterWrite hangUp(driver, link::pktFirmwareDate, [&] { device.unplug(); });
    // A second link and Discovery over the wrapping driver share the fixture's view, settings and
    // prompter.
    link::ConfiguratorLink other(hangUp, prompter, clock);
    link::Discovery otherDiscovery(other, view, settings);
    prompter.clear();
    otherDiscovery.ProhledatButtonClick();
    EXPECT_EQ(view.firmwareLabel, "Firmware: nezjištěno");
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{"FT_GetStatus - General IO error..."});
}

TEST_F(DiscoveryTest, ConfigModeIsNotSentAtConnect)
{
    auto& device = addDevice();
    // Mode 1 is selected before connecting, yet neither mode packet is sent, while the DevID
    // packet still is.
    view.mode = 1;
    discovery.ProhledatButtonClick();
    EXPECT_FALSE(sent(device, {9, 3, 0}));
    EXPECT_FALSE(sent(device, {9, 3, bus::kDebugGuardByte}));
    EXPECT_TRUE(sent(device, {5, 3, 254}));
}

TEST_F(DiscoveryTest, InputMismatchOfV2ShowsTheSettingsDialogWithAPreset)
{
    auto& device = addDevice();
    // This byte does not suit a 12 V line, so connecting opens the settings dialog with its fields
    // already set to the preset the line calls for.
    device.setSettingsByte(0x0F); // 2.34375 V, 100 %
    device.setLineVoltage(12.0);
    discovery.ProhledatButtonClick();
    EXPECT_EQ(modalsShown(), 1);
    EXPECT_EQ(settings.fields.presetIndex, 1);
    EXPECT_DOUBLE_EQ(settings.fields.refVolts, 3.90625);
    EXPECT_EQ(settings.fields.dividerCode, 1);
    // The dialog was cancelled: the connection goes on, settings untouched.
    EXPECT_TRUE(device.debugMode());
    EXPECT_EQ(device.settingsByte(), 0x0F);

    // The same settings on a 4 V line suit it.
    prompter.clear();
    device.setLineVoltage(4.0);
    discovery.ProhledatButtonClick();
    EXPECT_EQ(modalsShown(), 0);
}

TEST_F(DiscoveryTest, IdEditAcceptsHexFrom1ToFEAndRestoresOtherwise)
{
    struct Case {
        std::string text;
        int devId;
        std::string editAfter;
    };
    // Accepted texts are hex from 1 to FE. Any other text leaves DevID as it was and rewrites the
    // edit as two hex digits, so 16 shows as 10 and 1 shows as 01.
    const std::vector<Case> cases = {
        {"fe", 254, "fe"}, {"10", 16, "10"}, {"FF", 16, "10"}, {"0", 16, "10"},
        {"1g", 16, "10"},  {"", 16, "10"},   {"1", 1, "1"},    {"-1", 1, "01"},
    };
    auto& device = addDevice();
    discovery.ProhledatButtonClick();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        device.clearRecords();
        const int before = discovery.DevID;
        view.idEdit = c.text;
        discovery.IDEditExit();
        EXPECT_EQ(discovery.DevID, c.devId);
        EXPECT_EQ(view.idEdit, c.editAfter);
        // A packet goes out when the value changed or the text was accepted as typed. So fe
        // re-sends 254 although DevID was already 254, while -1, with DevID already 1, sends
        // nothing.
        if (c.devId != before || c.editAfter == c.text) {
            EXPECT_EQ(device.hostPackets(), std::vector<Bytes>{Bytes({5, 3, static_cast<std::uint8_t>(c.devId)})});
            EXPECT_EQ(device.devId(), c.devId);
        } else {
            EXPECT_TRUE(device.hostPackets().empty());
        }
    }
    EXPECT_TRUE(prompter.records.empty());

    // Enter runs the exit handler and passes the key on; other keys do nothing.
    view.idEdit = "2A";
    EXPECT_EQ(discovery.IDEditKeyPress('x'), 'x');
    // The x key leaves DevID at 1 from the last case; Enter then takes 2A, which is 42.
    EXPECT_EQ(discovery.DevID, 1);
    EXPECT_EQ(discovery.IDEditKeyPress('\r'), '\r');
    EXPECT_EQ(discovery.DevID, 0x2A);

    // Not acknowledged.
    device.failNext({sim::FaultKind::Drop}, 5);
    view.idEdit = "30";
    discovery.IDEditExit();
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{"Nemohu nastavit DevID, zkuste to znovu"});
    EXPECT_EQ(prompter.records[0].buttons, PromptButtons::Abort);
}

TEST_F(DiscoveryTest, IdEditWithoutDeviceOnlyStoresTheValue)
{
    view.idEdit = "21";
    discovery.IDEditExit();
    // With no device open, the value is stored and no driver call is made at all.
    EXPECT_EQ(discovery.DevID, 0x21);
    EXPECT_TRUE(prompter.records.empty());
    EXPECT_TRUE(driver.calls().empty());
}

TEST_F(DiscoveryTest, ModeAndQuickSearchPackets)
{
    auto& device = addDevice();
    discovery.ProhledatButtonClick();
    device.clearRecords();

    view.mode = 1;
    // Mode 1 sends {9, 3, 0} and mode 0 sends the guard byte instead; quick search sends packet
    // 25.
    discovery.RadioGroup1Click();
    view.mode = 0;
    discovery.RadioGroup1Click();
    discovery.MenuRychleHledatClick();
    const std::vector<Bytes> expected = {{9, 3, 0}, {9, 3, bus::kDebugGuardByte}, {25, 4, 1, 255}};
    EXPECT_EQ(device.hostPackets(), expected);
    EXPECT_TRUE(prompter.records.empty());

    device.failNext({sim::FaultKind::Drop}, 9);
    discovery.RadioGroup1Click();
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{"Nemohu nastavit požadovaný mód"});
}

TEST_F(DiscoveryTest, ModeWithoutDeviceShowsTheDriverError)
{
    discovery.RadioGroup1Click();
    const auto boxes = prompter.messages();
    ASSERT_FALSE(boxes.empty());
    // The handler shows the text the failed send left, after the driver's own boxes.
    EXPECT_EQ(boxes.back().rfind("FT_", 0), 0u);
    EXPECT_NE(boxes.back().find(" - Invalid handle..."), std::string::npos);
}

// Which listed device is the one that was opened: the serial number when it had one
// (whatever the description or path), a path the user named, else the description.
TEST(DeviceIdentityTest, MatchesTheSameConfigurator)
{
    using link::DeviceIdentity;
    using link::PortInfo;
    // The last PortInfo field marks a path the user named; byPath has it set and no serial number.
    const DeviceIdentity bySerial{"Lumo configurator v2", 0x1011, {"/dev/ttyUSB0", "A5XK3RJT", false}};
    const DeviceIdentity byPath{"Lumo configurator v2", 0xFF000000, {"/dev/lumo-configurator-X", "", true}};
    const DeviceIdentity byDescription{"Lumo configurator v2", 0x1011, {"/dev/ttyUSB0", "", false}};
    struct Case {
        const DeviceIdentity* who;
        const char* description;
        PortInfo listed;
        bool same;
    };
    // A known serial decides on its own: the same serial at another path matches, while another
    // serial or none does not. byPath needs the same path, and byDescription matches any path that
    // has the same description.
    const Case cases[] = {
        {&bySerial, "Lumo configurator v2", {"/dev/ttyUSB3", "A5XK3RJT", false}, true},
        {&bySerial, "Lumo configurator v2", {"/dev/ttyUSB0", "B7ZZ0001", false}, false},
        {&bySerial, "Lumo configurator v2", {"/dev/ttyUSB0", "", false}, false},
        {&byPath, "Lumo configurator v2", {"/dev/lumo-configurator-X", "", true}, true},
        {&byPath, "Lumo configurator v2", {"/dev/ttyUSB0", "", false}, false},
        {&byDescription, "Lumo configurator v2", {"/dev/ttyUSB1", "", false}, true},
        {&byDescription, "Lumo configurator v1", {"/dev/ttyUSB0", "", false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listed.path + " " + c.listed.serial);
        EXPECT_EQ(c.who->matches(c.description, c.listed), c.same);
    }
    // portName gives the path when there is one, and otherwise the serial number inside the shown
    // text.
    EXPECT_EQ(bySerial.portName(), "/dev/ttyUSB0");
    EXPECT_EQ((DeviceIdentity{"x", 1, {"", "A5XK3RJT", false}}.portName()), "sériové číslo A5XK3RJT");
}

} // namespace
} // namespace lumo::test
