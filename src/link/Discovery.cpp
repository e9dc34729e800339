#include "link/Discovery.h"

#include "base/HexText.h"
#include "bus/BusMessage.h"
#include "bus/DeviceConstants.h"
#include "link/HardwareSettings.h"
#include "link/HostProtocol.h"

namespace lumo::link {

namespace {

constexpr std::size_t kPrefixLength = 17; // "Lumo configurator"
constexpr int kFirmwareDateTries = 100;
constexpr std::int64_t kDevIdConnectBudgetMs = 50;
constexpr std::int64_t kDevIdEditBudgetMs = 100;
constexpr std::int64_t kModeBudgetMs = 100;
constexpr FirmwareDate kOldestAcceptedFirmware{18, 4, 13};

bool isConfigurator(const std::string& description)
{
    return description.compare(0, kPrefixLength, kConfiguratorPrefix) == 0;
}

std::string dateText(const FirmwareDate& date)
{
    return std::to_string(date.day) + "." + std::to_string(date.month) + "." + std::to_string(2000 + date.yearByte);
}

} // namespace

std::string FirmwareLabelText(const FirmwareDate& date)
{
    return "Firmware: " + std::to_string(date.day) + "." + std::to_string(date.month) +
           (date.yearByte >= 10 ? ".20" : ".200") + std::to_string(date.yearByte);
}

std::optional<std::string> OldFirmwareWarning(const FirmwareDate& date)
{
    const auto& o = kOldestAcceptedFirmware;
    if (DateKey(date.day, date.month, date.yearByte) >= DateKey(o.day, o.month, o.yearByte))
        return std::nullopt;
    return "Konfigurátor má starý firmware z data " + dateText(date) + "," + "\r\n" +
           "Je nutno provést update firmware";
}

std::optional<std::string> NewerFirmwareWarning(const FirmwareDate& date, const base::BuildDate& buildDate)
{
    if (DateKey(date.day, date.month, 2000 + date.yearByte) <= DateKey(buildDate.day, buildDate.month, buildDate.year))
        return std::nullopt;
    return "Konfigurátor má novější firmware z data " + dateText(date) + "," + " než je SW konfigurátoru." +
           "\r\n" + "Doporučuji stáhnout novou verzi SW konfigurátoru ze stránek Valtrona";
}

std::optional<std::uint32_t> ParseHexNumber(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::nullopt;
    return base::parseHexDigits(std::string_view(text).substr(first));
}

Discovery::Discovery(ConfiguratorLink& link, DiscoveryView& view, HardwareSettings& settings)
    : buildDate(base::parseBuildDate(base::kBuildDate)), m_link(link), m_view(view), m_settings(settings)
{
}

void Discovery::ProhledatButtonClick()
{
    m_link.ReportDriverErrors = false;
    if (LinkIsOpen(m_link)) {
        m_link.CloseDevice();
        m_link.markClosed();
    }
    if (m_link.GetFTDeviceCount() != ftOk) {
        m_link.ReportDriverErrors = true;
        return;
    }
    const int remembered = m_view.selectedDevice();
    const std::string rememberedText = m_view.listText();
    m_view.clearDevices();
    for (std::uint32_t i = 0; i < m_link.deviceCount(); ++i) {
        if (m_link.GetFTDeviceDescription(i) == ftOk)
            m_view.addDevice(m_link.deviceDescription());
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
    if (n == 1) {
        m_view.selectDevice(0);
        Connect(false);
        return;
    }
    if (remembered >= 0 && remembered < n && m_view.deviceText(remembered) == rememberedText) {
        m_view.selectDevice(remembered);
        Connect(false);
        return;
    }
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
    int listed = -1;
    for (std::uint32_t i = 0; i < m_link.deviceCount(); ++i) {
        m_link.ReportDriverErrors = false;
        if (m_link.GetFTDeviceDescription(i) != ftOk)
            continue;
        m_link.ReportDriverErrors = true;
        ++listed;
        const std::string description = m_link.deviceDescription();
        const bool selected = m_view.selectedDevice() == listed;

        if ((selected || anyConfigurator) && isConfigurator(description)) {
            if (m_link.GetFTDeviceLocation(i) != ftOk) {
                if (anyConfigurator)
                    continue;
                return;
            }
            m_view.selectDevice(listed);
            // A device that cannot be opened has shown its error; setting up a port
            // that is not open would only add one box per driver call.
            if (m_link.Open_USB_Device_By_Device_Location(m_link.deviceLocation()) != ftOk) {
                m_link.markClosed();
                return;
            }
            m_link.applyPortProfile(PortProfile::Configurator);
            identifyConfigurator();
            return;
        }
        if (selected && description == kRfidReader) {
            if (m_link.GetFTDeviceLocation(i) != ftOk)
                return;
            if (m_link.Open_USB_Device_By_Device_Location(m_link.deviceLocation()) != ftOk) {
                m_link.markClosed();
                return;
            }
            m_link.applyPortProfile(PortProfile::RfidReader);
            ClearLinkError(m_link);
            m_view.setFirmwareLabel("RFID Čtečka OK");
            return;
        }
    }
    // The walk may end right after a description that could not be read.
    m_link.ReportDriverErrors = true;
    m_link.prompter().message(base::PromptKind::Error, kUnsupportedText, base::PromptButtons::Ok);
}

std::optional<FirmwareDate> QueryFirmwareDate(ConfiguratorLink& link)
{
    base::Clock& clock = link.clock();
    const std::uint64_t errors = link.driverErrorCount();
    clock.sleepMs(50);
    Ping(link);
    clock.sleepMs(20);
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
        clock.sleepMs(1);
    }
    return std::nullopt;
}

void Discovery::identifyConfigurator()
{
    base::Clock& clock = m_link.clock();
    const std::optional<FirmwareDate> queried = QueryFirmwareDate(m_link);
    if (!queried) {
        m_view.setFirmwareLabel("Firmware: nezjištěno");
        return;
    }
    PacketBuffer buffer{};
    const FirmwareDate& date = *queried;
    m_view.setFirmwareLabel(FirmwareLabelText(date));
    if (auto warning = OldFirmwareWarning(date))
        m_link.prompter().message(base::PromptKind::Warning, *warning, base::PromptButtons::Ok);
    if (auto warning = NewerFirmwareWarning(date, buildDate))
        m_link.prompter().message(base::PromptKind::Warning, *warning, base::PromptButtons::Ok);

    if (m_view.listText() == kConfiguratorV2 && m_settings.InputSettingsMismatch()) {
        m_settings.AutoPresetFromLine();
        m_settings.showDialog();
    }

    ClearLinkError(m_link);
    SendBytes(m_link, {pktSetDevId, 3, static_cast<std::uint8_t>(DevID)});
    if (sendFailed(false))
        return;
    if (!WaitForResponse(m_link, rspAck, kDevIdConnectBudgetMs, buffer)) {
        m_link.prompter().message(base::PromptKind::Error, kDevIdConnectText, base::PromptButtons::Abort);
        return;
    }
    SendBytes(m_link, {pktPing, 2});
    clock.sleepMs(50);
    PrectiPrikaz(m_link, buffer);
    if (m_view.modeIndex() == 0)
        RadioGroup1Click();
}

bool Discovery::sendFailed(bool showAlways)
{
    if (m_link.LastErrorText.empty())
        return false;
    if (showAlways || !m_link.ReportDriverErrors)
        m_link.prompter().message(base::PromptKind::Error, m_link.LastErrorText, base::PromptButtons::Ok);
    return true;
}

void Discovery::IDEditExit()
{
    const auto number = ParseHexNumber(m_view.idEditText());
    if (!number || *number < 1 || *number > 254) {
        m_view.setIdEditText(base::hex2(static_cast<std::uint8_t>(DevID)));
        return;
    }
    DevID = static_cast<int>(*number);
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

void Discovery::RadioGroup1Click()
{
    const std::uint8_t mode = m_view.modeIndex() == 0 ? bus::kDebugGuardByte : 0;
    const std::uint8_t packet[] = {pktMode, 3, mode};
    ClearLinkError(m_link);
    SendBytes(m_link, packet, 3);
    if (sendFailed(true))
        return;
    m_link.clock().sleepMs(20);
    PacketBuffer buffer{};
    if (!WaitForResponse(m_link, rspAck, kModeBudgetMs, buffer))
        m_link.prompter().message(base::PromptKind::Error, kModeText, base::PromptButtons::Abort);
}

void Discovery::MenuRychleHledatClick() { SendSearchCommand(m_link, 1, 255); }

} // namespace lumo::link
