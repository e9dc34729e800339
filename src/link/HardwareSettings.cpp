/*
 * Reads and writes the newer configurator's analogue input settings and picks quick presets from
 * the measured line voltage. The settings byte at data address 2 is decoded into `fields`, changed
 * by the dialog or a preset, and sent back through SetComparatorAndDivider. measureLine repeats
 * line readings until the line is up, and both AutoPresetFromLine and InputSettingsMismatch depend
 * on it.
 */
#include "link/HardwareSettings.h"

#include "link/HostProtocol.h"

namespace lumo::link {

namespace {
constexpr std::uint8_t kSettingsAddress = 2;
constexpr double kLineUpVolts = 3.0;
constexpr double kHighLineVolts = 8.0;
constexpr int kMaxLineReadings = 5; // the sixth reading ends the measurement
constexpr std::int64_t kLowLineSleepMs = 50;
} // namespace

double ComparatorVolts(std::uint8_t settingsByte)
{
    // Code 16 gives 16 x 5 x 0.03125 = 2.5 V, worked out in single precision.
    const float volts = static_cast<float>(settingsByte & 0x1F) * 5.0f * 0.03125f;
    return volts;
}

// Byte 0x30 gives comparator code 16 (2.5 V) and divider (0x30 >> 5) & 3 = 1.
int DividerCode(std::uint8_t settingsByte) { return (settingsByte >> 5) & 0x03; }

HardwareSettings::HardwareSettings(ConfiguratorLink& link) : m_link(link) {}

void HardwareSettings::MenuItem8Click(const std::string& deviceListText)
{
    // Only the first 20 characters are compared, and a shorter text never matches, so nothing is
    // read.
    if (deviceListText.compare(0, 20, "Lumo configurator v2") != 0)
        return;
    std::uint8_t settings = 0;
    if (!ReadConfigData(m_link, kSettingsAddress, 1, &settings))
        return;
    fields.refVolts = ComparatorVolts(settings);
    fields.dividerCode = DividerCode(settings);
    showDialog();
}

void HardwareSettings::RychleCBChange(int presetIndex)
{
    // Any other index leaves the fields unchanged.
    if (presetIndex == 0 || presetIndex == 1) {
        fields.refVolts = kInputPresets[presetIndex].refVolts;
        fields.dividerCode = kInputPresets[presetIndex].dividerCode;
    }
}

void HardwareSettings::applyPreset(int index)
{
    RychleCBChange(index);
    fields.presetIndex = index;
}

void HardwareSettings::AutoSetBtnClick()
{
    LineLevels levels;
    if (!ReadLineLevels(m_link, levels))
        return;
    applyPreset(levels.first > kHighLineVolts ? 1 : 0);
}

bool HardwareSettings::BitBtn1Click()
{
    return SetComparatorAndDivider(m_link, fields.refVolts, static_cast<std::uint8_t>(fields.dividerCode & 0x03));
}

bool HardwareSettings::measureLine(double& firstLevel)
{
    int attempts = 0;
    for (;;) {
        LineLevels levels;
        const bool ok = ReadLineLevels(m_link, levels);
        // The count goes up before the check, so a sixth reading ends the loop and its level is
        // not used.
        ++attempts;
        if (attempts > kMaxLineReadings || !ok)
            return false;
        if (levels.first >= kLineUpVolts) {
            firstLevel = levels.first;
            return true;
        }
        m_link.clock().sleepMs(kLowLineSleepMs);
    }
}

void HardwareSettings::AutoPresetFromLine()
{
    double level = 0;
    if (!measureLine(level))
        return;
    applyPreset(level > kHighLineVolts ? 1 : 0);
}

bool HardwareSettings::InputSettingsMismatch()
{
    std::uint8_t settings = 0;
    // A failed read or a line that never comes up reports no mismatch.
    if (!ReadConfigData(m_link, kSettingsAddress, 1, &settings))
        return false;
    const double v = ComparatorVolts(settings);
    const int d = DividerCode(settings);
    double level = 0;
    if (!measureLine(level))
        return false;
    // A line of 6 V or more calls for divider 1 at 1.8 to 4.5 V. A lower line calls for divider 0
    // at 2.3 to 2.7 V.
    if (level >= 6.0)
        return !(v >= 1.8 && v <= 4.5 && d == 1);
    return !(v >= 2.3 && v <= 2.7 && d == 0);
}

int HardwareSettings::showDialog()
{
    if (!m_dialog)
        return 0;
    return m_link.prompter().showModal(*m_dialog);
}

} // namespace lumo::link
