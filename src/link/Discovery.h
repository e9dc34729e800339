#pragma once
#include "base/Version.h"
#include "bus/DeviceConstants.h"
#include "link/ConfiguratorLink.h"
#include "link/ConnectionState.h"
#include "link/DiscoveryView.h"

#include <cstdint>
#include <optional>
#include <string>

namespace lumo::link {

class HardwareSettings;

// Descriptions the driver reports for the devices the program works with.
inline constexpr const char* kConfiguratorPrefix = "Lumo configurator"; // first 17 characters
inline constexpr const char* kConfiguratorV2 = "Lumo configurator v2";
inline constexpr const char* kRfidReader = "USB RFID Reader";

inline constexpr const char* kNotFoundText =
    "USB Lumo konfigurátor nenalezen\r\nZkuste opojit a připojit konfigurátor";
inline constexpr const char* kUnsupportedText = "Zařízení není podporováno systémem Lumo";
inline constexpr const char* kDevIdConnectText = "Nemohu nastavit DevID";
inline constexpr const char* kDevIdEditText = "Nemohu nastavit DevID, zkuste to znovu";
inline constexpr const char* kModeText = "Nemohu nastavit požadovaný mód";

// A firmware date as response 10 reports it.
struct FirmwareDate {
    std::uint8_t yearByte = 0; // year - 2000
    std::uint8_t month = 0;
    std::uint8_t day = 0;
};
// Dates compare by day + 32 x month + 384 x year.
constexpr int DateKey(int day, int month, int year) { return day + 32 * month + 384 * year; }
// "Firmware: 13.4.2021" (years below 10 as "200y"), numbers without leading zeros.
std::string FirmwareLabelText(const FirmwareDate& date);
// The warning for firmware older than 13.4.2018, or nothing.
std::optional<std::string> OldFirmwareWarning(const FirmwareDate& date);
// The warning for firmware later than the program's build date, or nothing.
std::optional<std::string> NewerFirmwareWarning(const FirmwareDate& date, const base::BuildDate& buildDate);

// The start of identifying a configurator: settle 50 ms, ping, ask for the firmware
// date and read responses until a whole response 10 comes (up to 100 tries, 1 ms
// apart). Nothing when none came, when it came cut short, or when a driver call failed
// (then at its first failure: the error is not repeated for every try).
std::optional<FirmwareDate> QueryFirmwareDate(ConfiguratorLink& link);

// "$" + text read as a whole number: hex digits only (leading spaces allowed), at most
// 32 bits; nothing otherwise.
std::optional<std::uint32_t> ParseHexNumber(const std::string& text);

// Finding the devices, connecting to one and identifying it; the configurator's DevID
// and mode. Boxes go through the link's prompter.
class Discovery {
public:
    Discovery(ConfiguratorLink& link, DiscoveryView& view, HardwareSettings& settings);

    // The configurator's own bus address, 1..254.
    int DevID = bus::kDefaultDevId;
    // The program's build date, the reference of the newer-firmware warning.
    base::BuildDate buildDate;

    // "Prohledat USB": lists the devices and connects to the right one. With more than
    // one listed and none selected yet, the preferred device is that one when listed.
    void ProhledatButtonClick();
    // Nothing (the default): a scan without a selection connects to the first configurator.
    void setPreferredDevice(std::optional<PreferredDevice> device) { m_preferred = std::move(device); }
    const std::optional<PreferredDevice>& preferredDevice() const { return m_preferred; }
    // The user picked a list item: connects to it.
    void SeznamZarizeniChange() { Connect(false); }
    // After a firmware update: waits for the configurator's start notice (255, which its
    // application sends once it runs; at most kRestartBudgetMs), then as
    // SeznamZarizeniChange. Identifying at once would race with the restart: a ping or
    // date query that reaches the configurator before its application listens is lost,
    // and the label would read "Firmware: nezjištěno" after a good update.
    static constexpr std::int64_t kRestartBudgetMs = 3000;
    void identifyAfterRestart();
    // anyConfigurator false: only the selected list item; true: the first configurator
    // that can be located.
    void Connect(bool anyConfigurator);

    // The device the last connect opened (kept after it was closed); nothing before.
    const std::optional<DeviceIdentity>& openedDevice() const { return m_opened; }
    // Whether the driver lists that device now (a path the user named: and the path
    // exists). Silent: no box, the link's error text as it was.
    bool isListed(const DeviceIdentity& device);
    // Connects to that device again, wherever it is listed now, as the scan connects
    // (port profile, identification, DevID and mode), but silently: no warnings, no
    // settings dialog, no box; false when it is not listed or any step failed (then
    // nothing is left open). The device list and FirmwareLabel show what was found; the
    // link's error text is cleared and ReportDriverErrors left false.
    bool reconnect(const DeviceIdentity& device);

    void IDEditExit();
    // Enter (13) runs IDEditExit; the key is passed on unchanged.
    char IDEditKeyPress(char key);
    // Sends the mode chosen in RadioGroup1.
    void RadioGroup1Click();
    // "Rychle hledat": search command (1, 255); the progress arrives through receiving.
    void MenuRychleHledatClick();

    ConfiguratorLink& link() { return m_link; }
    DiscoveryView& view() { return m_view; }

private:
    // Identifies an opened configurator and sets its DevID and mode; false when a step
    // failed. Quiet: no warning, no settings dialog, no box.
    bool identifyConfigurator(bool quiet = false);
    // Sends the mode of RadioGroup1; false when it failed (said in a box unless quiet).
    bool sendMode(bool quiet);
    // Remembers listed device index as the one opened.
    void noteOpened(std::uint32_t index, const std::string& description);
    // The driver error left by a send: shown unless ReportDriverErrors showed it; true
    // when there was one.
    bool sendFailed(bool showAlways);

    ConfiguratorLink& m_link;
    DiscoveryView& m_view;
    HardwareSettings& m_settings;
    std::optional<DeviceIdentity> m_opened;
    std::optional<PreferredDevice> m_preferred;
};

} // namespace lumo::link
