/*
 * Finds the driver's USB devices, shows them in the view and connects to one. A scan or a list
 * pick walks the driver's list, opens the chosen device by its location and applies the matching
 * port profile; a configurator is then identified. Identification queries the firmware date and
 * warns about old or newer firmware. It then sets the configurator's DevID and, in mode 0, its
 * mode, each confirmed by an acknowledgement within a time budget. ReportDriverErrors is switched
 * off around driver calls whose failures are expected or handled here, and back on so later driver
 * errors show boxes. reconnect and isListed repeat the lookup silently, matching a remembered
 * DeviceIdentity against the current list.
 */
#include "link/Discovery.h"

#include "base/HexText.h"
#include "bus/BusMessage.h"
#include "bus/DeviceConstants.h"
#include "link/HardwareSettings.h"
#include "link/HostProtocol.h"
#include "link/TtyDriver.h"

#include <vector>

namespace lumo::link {

namespace {

// Matches any description that starts with the prefix, e.g. kConfiguratorV2 as well as the bare
// prefix. A description shorter than the prefix never matches.
constexpr std::size_t kPrefixLength = 17; // "Lumo configurator"
constexpr int kFirmwareDateTries = 100;
// Budgets in milliseconds for WaitForResponse to see an acknowledgement.
constexpr std::int64_t kDevIdConnectBudgetMs = 50;
constexpr std::int64_t kDevIdEditBudgetMs = 100;
constexpr std::int64_t kModeBudgetMs = 100;
// Fields run yearByte, month, day, so this is 13.4.2018.
constexpr FirmwareDate kOldestAcceptedFirmware{18, 4, 13};

bool isConfigurator(const std::string& description)
{
    return description.compare(0, kPrefixLength, kConfiguratorPrefix) == 0;
}

std::string dateText(const FirmwareDate& date)
{
    // Used in warning text: the year is always 2000 + yearByte, with no padding, e.g. 7 → "2007".
    return std::to_string(date.day) + "." + std::to_string(date.month) + "." + std::to_string(2000 + date.yearByte);
}

} // namespace

std::string FirmwareLabelText(const FirmwareDate& date)
{
    // The century prefix supplies the missing zero: yearByte 7 gives ".200" + "7" = ".2007", and
    // 21 gives ".20" + "21".
    return "Firmware: " + std::to_string(date.day) + "." + std::to_string(date.month) +
           (date.yearByte >= 10 ? ".20" : ".200") + std::to_string(date.yearByte);
}

std::optional<std::string> OldFirmwareWarning(const FirmwareDate& date)
{
    const auto& o = kOldestAcceptedFirmware;
    // Both sides use yearByte, so the keys stay comparable. Example: 13.4.18 is 13 + 128 + 6912 =
    // 7053, and 1.5.18 is 1 + 160 + 6912 = 7073 ≥ 7053, so there is no warning. Day and month
    // below 32 and 12 keep the order right.
    if (DateKey(date.day, date.month, date.yearByte) >= DateKey(o.day, o.month, o.yearByte))
        return std::nullopt;
    return "Konfigurátor má starý firmware z data " + dateText(date) + "," + "\r\n" +
           "Je nutno provést update firmware";
}

std::optional<std::string> NewerFirmwareWarning(const FirmwareDate& date, const base::BuildDate& buildDate)
{
    // Both sides use the full year here. A firmware date equal to the build date gives no warning.
    if (DateKey(date.day, date.month, 2000 + date.yearByte) <= DateKey(buildDate.day, buildDate.month, buildDate.year))
        return std::nullopt;
    return "Konfigurátor má novější firmware z data " + dateText(date) + "," + " než je SW konfigurátoru." +
           "\r\n" + "Doporučuji stáhnout novou verzi SW konfigurátoru ze stránek Valtrona";
}

std::optional<std::uint32_t> ParseHexNumber(const std::string& text)
{
    // Only spaces and tabs are skipped. A blank or empty text gives nothing before parseHexDigits
    // is reached.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::nullopt;
    return base::parseHexDigits(std::string_view(text).substr(first));
}

// The build date is parsed once, at construction.
Discovery::Discovery(ConfiguratorLink& link, DiscoveryView& view, HardwareSettings& settings)
    : buildDate(base::parseBuildDate(base::kBuildDate)), m_link(link), m_view(view), m_settings(settings)
{
}

void Discovery::ProhledatButtonClick()
{
    // Boxes stay off while listing, so a device whose description cannot be read is skipped
    // silently. Every return below first turns reporting back on.
    m_link.ReportDriverErrors = false;
    if (LinkIsOpen(m_link)) {
        m_link.CloseDevice();
        m_link.markClosed();
    }
    if (m_link.GetFTDeviceCount() != ftOk) {
        m_link.ReportDriverErrors = true;
        return;
    }
    // Read before clearDevices, because the list is rebuilt. The text guards against the same
    // position now holding another device.
    const int remembered = m_view.selectedDevice();
    const std::string rememberedText = m_view.listText();
    m_view.clearDevices();
    int preferred = -1;
    for (std::uint32_t i = 0; i < m_link.deviceCount(); ++i) {
        if (m_link.GetFTDeviceDescription(i) != ftOk)
            continue;
        m_view.addDevice(m_link.deviceDescription());
        // Only the first match counts. preferred is a position in the view, not a driver index,
        // because unreadable devices are never added.
        if (preferred < 0 && m_preferred && m_preferred->matches(m_link.deviceDescription(), m_link.driver().listPortInfo(i)))
            preferred = m_view.deviceCount() - 1;
    }
    m_link.ReportDriverErrors = true;

    const int n = m_view.deviceCount();
    auto notFound = [this] {
        m_link.prompter().message(base::PromptKind::Error, kNotFoundText, base::PromptButtons::Ok);
    };
    if (n == 0) {
        m_view.setFirmwareLabel("Konfigurátor");
        notFound();
        return;
    }
    // A single device is connected whatever it is. Connect then decides whether it is supported.
    if (n == 1) {
        m_view.selectDevice(0);
        Connect(false);
        return;
    }
    // The old selection is kept only if its position still shows the same text. Example:
    // remembered 2 with only 2 items now fails here, skips the two branches that need remembered <
    // 0, and ends in notFound.
    if (remembered >= 0 && remembered < n && m_view.deviceText(remembered) == rememberedText) {
        m_view.selectDevice(remembered);
        Connect(false);
        return;
    }
    if (remembered < 0 && preferred >= 0) {
        m_view.selectDevice(preferred);
        Connect(false);
        return;
    }
    // With nothing selected and no preferred device listed, the first configurator found is taken,
    // and anyConfigurator lets Connect pass over ones it cannot locate.
    if (remembered < 0) {
        for (int i = 0; i < n; ++i) {
            if (isConfigurator(m_view.deviceText(i))) {
                m_view.selectDevice(i);
                Connect(true);
                return;
            }
        }
    }
    notFound();
}

void Discovery::identifyAfterRestart()
{
    if (LinkIsOpen(m_link)) {
        // The wait's outcome is ignored, and its timeout or driver error is dropped by
        // ClearLinkError. The connect that follows identifies the device whatever happened.
        const bool report = m_link.ReportDriverErrors;
        m_link.ReportDriverErrors = false;
        PacketBuffer buffer{};
        WaitForResponse(m_link, rspReset, kRestartBudgetMs, buffer);
        m_link.ReportDriverErrors = report;
        ClearLinkError(m_link);
    }
    SeznamZarizeniChange();
}

void Discovery::Connect(bool anyConfigurator)
{
    m_view.setFirmwareLabel("Firmware:");
    m_link.ReportDriverErrors = false;
    if (LinkIsOpen(m_link)) {
        m_link.CloseDevice();
        m_link.markClosed();
    }
    if (m_link.GetFTDeviceCount() != ftOk) {
        m_link.ReportDriverErrors = true;
        return;
    }
    // listed counts only devices whose description reads, as the view was filled, so it lines up
    // with view positions.
    int listed = -1;
    for (std::uint32_t i = 0; i < m_link.deviceCount(); ++i) {
        // Reporting is off only for the description read and back on for locating and opening.
        m_link.ReportDriverErrors = false;
        if (m_link.GetFTDeviceDescription(i) != ftOk)
            continue;
        m_link.ReportDriverErrors = true;
        ++listed;
        const std::string description = m_link.deviceDescription();
        const bool selected = m_view.selectedDevice() == listed;

        // Searching takes the first configurator; otherwise only the selected item is considered,
        // and then only if it is a configurator.
        if ((selected || anyConfigurator) && isConfigurator(description)) {
            if (m_link.GetFTDeviceLocation(i) != ftOk) {
                // While searching, an unlocatable configurator is passed over. For the selected
                // item there is nothing else to try.
                if (anyConfigurator)
                    continue;
                return;
            }
            // Selects the item that is actually opened, which matters when searching picked it.
            m_view.selectDevice(listed);
            // A device that cannot be opened has shown its error; setting up a port
            // that is not open would only add one box per driver call.
            if (m_link.Open_USB_Device_By_Device_Location(m_link.deviceLocation()) != ftOk) {
                m_link.markClosed();
                return;
            }
            // Must follow the location read for this same device: noteOpened takes
            // deviceLocation() from the link.
            noteOpened(i, description);
            m_link.applyPortProfile(PortProfile::Configurator);
            identifyConfigurator();
            return;
        }
        // An RFID reader is used only when selected. It gets its port profile and a label, with no
        // identification.
        if (selected && description == kRfidReader) {
            if (m_link.GetFTDeviceLocation(i) != ftOk)
                return;
            if (m_link.Open_USB_Device_By_Device_Location(m_link.deviceLocation()) != ftOk) {
                m_link.markClosed();
                return;
            }
            noteOpened(i, description);
            m_link.applyPortProfile(PortProfile::RfidReader);
            ClearLinkError(m_link);
            m_view.setFirmwareLabel("RFID Čtečka OK");
            return;
        }
    }
    // The walk may end right after a description that could not be read.
    m_link.ReportDriverErrors = true;
    // Reached when nothing returned: the selected item is neither a configurator nor the reader,
    // or searching found no configurator that could be located.
    m_link.prompter().message(base::PromptKind::Error, kUnsupportedText, base::PromptButtons::Ok);
}

std::optional<FirmwareDate> QueryFirmwareDate(ConfiguratorLink& link)
{
    base::Clock& clock = link.clock();
    // A snapshot of the error count. Any change during the loop means a driver call failed since
    // the query began.
    const std::uint64_t errors = link.driverErrorCount();
    clock.sleepMs(50);
    Ping(link);
    clock.sleepMs(20);
    // The second byte is the packet's byte count, as in the other packets sent here.
    const std::uint8_t dateQuery[] = {pktFirmwareDate, 2};
    link.WriteBytes(dateQuery, 2);
    clock.sleepMs(20);

    PacketBuffer buffer{};
    for (int attempt = 0; attempt < kFirmwareDateTries; ++attempt) {
        // A device that has gone fails every try the same way.
        if (link.driverErrorCount() != errors)
            return std::nullopt;
        bool complete = true;
        // A date cut short is no date: the bytes it lacks would pass for zeros.
        if (PrectiPrikaz(link, buffer, complete) == rspFirmwareDate && complete)
            return FirmwareDate{buffer[0], buffer[1], buffer[2]};
        // With 100 tries 1 ms apart, the loop waits about 100 ms plus the reads.
        clock.sleepMs(1);
    }
    return std::nullopt;
}

void Discovery::noteOpened(std::uint32_t index, const std::string& description)
{
    // Stores the location read last, so it must come after GetFTDeviceLocation for the same
    // device.
    m_opened = DeviceIdentity{description, m_link.deviceLocation(), m_link.driver().listPortInfo(index)};
}

bool Discovery::identifyConfigurator(bool quiet)
{
    base::Clock& clock = m_link.clock();
    const std::optional<FirmwareDate> queried = QueryFirmwareDate(m_link);
    if (!queried) {
        // A failed query ends here, before DevID or mode is sent.
        m_view.setFirmwareLabel("Firmware: nezjištěno");
        return false;
    }
    PacketBuffer buffer{};
    const FirmwareDate& date = *queried;
    m_view.setFirmwareLabel(FirmwareLabelText(date));
    if (!quiet) {
        if (auto warning = OldFirmwareWarning(date))
            m_link.prompter().message(base::PromptKind::Warning, *warning, base::PromptButtons::Ok);
        if (auto warning = NewerFirmwareWarning(date, buildDate))
            m_link.prompter().message(base::PromptKind::Warning, *warning, base::PromptButtons::Ok);

        // The settings dialog comes up only for a v2 configurator whose input settings disagree.
        if (m_view.listText() == kConfiguratorV2 && m_settings.InputSettingsMismatch()) {
            m_settings.AutoPresetFromLine();
            m_settings.showDialog();
        }
    }

    // Cleared first, so LastErrorText reflects only this send. Quiet mode checks the text without
    // a box; otherwise sendFailed shows the error unless the link already did.
    ClearLinkError(m_link);
    SendBytes(m_link, {pktSetDevId, 3, static_cast<std::uint8_t>(DevID)});
    if (quiet ? !m_link.LastErrorText.empty() : sendFailed(false))
        return false;
    if (!WaitForResponse(m_link, rspAck, kDevIdConnectBudgetMs, buffer)) {
        if (!quiet)
            m_link.prompter().message(base::PromptKind::Error, kDevIdConnectText, base::PromptButtons::Abort);
        return false;
    }
    // The ping's reply is read once and ignored, and nothing checks it.
    SendBytes(m_link, {pktPing, 2});
    clock.sleepMs(50);
    PrectiPrikaz(m_link, buffer);
    // The mode is sent only for mode index 0. Otherwise the result is just whether any driver
    // error remains.
    if (m_view.modeIndex() == 0)
        return sendMode(quiet);
    return m_link.LastErrorText.empty();
}

namespace {
struct ListedDevice {
    std::uint32_t index = 0;    // the driver's
    // Zero also passes through findDevice's location check, so it can match a device stored with
    // location 0.
    std::uint32_t location = 0; // 0 when it could not be read
    std::string description;
    PortInfo port;
};

// Every device whose description can be read, in list order; false when the driver
// cannot count them.
bool listDevices(ConfiguratorLink& link, std::vector<ListedDevice>& out)
{
    // Devices whose location cannot be read are kept with location 0, so they can still match by
    // description and port.
    out.clear();
    if (link.GetFTDeviceCount() != ftOk)
        return false;
    for (std::uint32_t i = 0; i < link.deviceCount(); ++i) {
        if (link.GetFTDeviceDescription(i) != ftOk)
            continue;
        ListedDevice d{i, 0, link.deviceDescription(), link.driver().listPortInfo(i)};
        if (link.GetFTDeviceLocation(i) == ftOk)
            d.location = link.deviceLocation();
        out.push_back(std::move(d));
    }
    return true;
}

// A path the user named is there only while it exists (a configurator's udev name, a
// simulator's link); every other device while the driver lists it.
bool reachable(const DeviceIdentity& device)
{
    // Only a port with namedByPath needs its path to exist. Every other device counts as reachable
    // here.
    return !device.port.namedByPath || !PortPathMissing(device.port.path);
}

// The listed position of device, the one at its old location first; -1 when none.
int findDevice(const std::vector<ListedDevice>& listed, const DeviceIdentity& device)
{
    // Example: the device matches at positions 1 and 3, and 3 holds its old location, so 3 is
    // returned. If neither location matches, the result is 1.
    if (!reachable(device))
        return -1;
    int found = -1;
    for (std::size_t k = 0; k < listed.size(); ++k) {
        if (!device.matches(listed[k].description, listed[k].port))
            continue;
        if (listed[k].location == device.location)
            return static_cast<int>(k);
        if (found < 0)
            found = static_cast<int>(k);
    }
    return found;
}
} // namespace

bool Discovery::isListed(const DeviceIdentity& device)
{
    // The flag and error text are saved and restored, so the probe leaves the link as it was.
    const bool report = m_link.ReportDriverErrors;
    const std::string error = m_link.LastErrorText;
    m_link.ReportDriverErrors = false;
    std::vector<ListedDevice> listed;
    const bool found = listDevices(m_link, listed) && findDevice(listed, device) >= 0;
    m_link.ReportDriverErrors = report;
    m_link.LastErrorText = error;
    return found;
}

bool Discovery::reconnect(const DeviceIdentity& device)
{
    m_link.ReportDriverErrors = false;
    if (LinkIsOpen(m_link)) {
        m_link.CloseDevice();
        m_link.markClosed();
    }
    std::vector<ListedDevice> listed;
    // A failed count gives -1, the same as not found.
    const int k = listDevices(m_link, listed) ? findDevice(listed, device) : -1;
    ClearLinkError(m_link);
    if (k < 0)
        return false;
    const ListedDevice& found = listed[static_cast<std::size_t>(k)];
    // The view is rebuilt from every listed device, so k is also the device's position in the
    // view.
    m_view.clearDevices();
    for (const auto& d : listed)
        m_view.addDevice(d.description);
    m_view.selectDevice(k);
    m_view.setFirmwareLabel("Firmware:");

    // The location is read again rather than taken from found, because the open and noteOpened use
    // the link's deviceLocation().
    bool ok = m_link.GetFTDeviceLocation(found.index) == ftOk &&
              m_link.Open_USB_Device_By_Device_Location(m_link.deviceLocation()) == ftOk;
    if (ok) {
        noteOpened(found.index, found.description);
        // Unlike Connect, a failing port profile ends the reconnect here.
        ok = m_link.applyPortProfile(found.description == kRfidReader ? PortProfile::RfidReader
                                                                      : PortProfile::Configurator) == ftOk;
    } else {
        m_link.markClosed();
    }
    if (ok) {
        if (found.description == kRfidReader)
            m_view.setFirmwareLabel("RFID Čtečka OK");
        else
            ok = identifyConfigurator(true);
    }
    // Any failure closes what was opened and empties the list, so nothing is left half set up.
    if (!ok) {
        if (LinkIsOpen(m_link))
            CloseLink(m_link);
        m_view.clearDevices();
        m_view.setFirmwareLabel("Konfigurátor");
    }
    m_link.ReportDriverErrors = false;
    ClearLinkError(m_link);
    return ok;
}

bool Discovery::sendFailed(bool showAlways)
{
    // An empty LastErrorText means the send succeeded.
    if (m_link.LastErrorText.empty())
        return false;
    // When ReportDriverErrors is on, the link has already shown the error, so it is shown here
    // only when asked or when reporting was off.
    if (showAlways || !m_link.ReportDriverErrors)
        m_link.prompter().message(base::PromptKind::Error, m_link.LastErrorText, base::PromptButtons::Ok);
    return true;
}

void Discovery::IDEditExit()
{
    const auto number = ParseHexNumber(m_view.idEditText());
    // Accepts 1..254 only. Example: "  1A" gives 26, while "0", "FF" (255) or non-hex text restore
    // the edit to the current DevID in hex.
    if (!number || *number < 1 || *number > 254) {
        m_view.setIdEditText(base::hex2(static_cast<std::uint8_t>(DevID)));
        return;
    }
    DevID = static_cast<int>(*number);
    // With no link open, only DevID changes. identifyConfigurator sends it at the next connect.
    if (!LinkIsOpen(m_link))
        return;
    ClearLinkError(m_link);
    SendBytes(m_link, {pktSetDevId, 3, static_cast<std::uint8_t>(DevID)});
    if (sendFailed(false))
        return;
    PacketBuffer buffer{};
    if (!WaitForResponse(m_link, rspAck, kDevIdEditBudgetMs, buffer))
        m_link.prompter().message(base::PromptKind::Error, kDevIdEditText, base::PromptButtons::Abort);
}

char Discovery::IDEditKeyPress(char key)
{
    if (key == '\r')
        IDEditExit();
    return key;
}

void Discovery::RadioGroup1Click() { sendMode(false); }

bool Discovery::sendMode(bool quiet)
{
    // Mode index 0 sends bus::kDebugGuardByte; any other index sends 0.
    const std::uint8_t mode = m_view.modeIndex() == 0 ? bus::kDebugGuardByte : 0;
    const std::uint8_t packet[] = {pktMode, 3, mode};
    ClearLinkError(m_link);
    SendBytes(m_link, packet, 3);
    // When not quiet, the error is shown even if the link already reported it.
    if (quiet ? !m_link.LastErrorText.empty() : sendFailed(true))
        return false;
    // A 20 ms pause lets the device answer before the acknowledgement wait starts.
    m_link.clock().sleepMs(20);
    PacketBuffer buffer{};
    if (WaitForResponse(m_link, rspAck, kModeBudgetMs, buffer))
        return true;
    if (!quiet)
        m_link.prompter().message(base::PromptKind::Error, kModeText, base::PromptButtons::Abort);
    return false;
}

void Discovery::MenuRychleHledatClick() { SendSearchCommand(m_link, 1, 255); }

} // namespace lumo::link
