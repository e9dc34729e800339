#pragma once
#include "link/ConfiguratorLink.h"

#include <cstdint>
#include <string>

namespace lumo::base {
class ModalDialog;
} // namespace lumo::base

namespace lumo::link {

// Quick presets of the settings dialog (RychleCB), in list order.
struct InputPreset {
    const char* name;
    double refVolts;
    int dividerCode;
};
inline constexpr InputPreset kInputPresets[] = {
    {"Digitál - Lumo", 2.5, 0},
    {"Vendra S", 3.90625, 1},
};
inline constexpr const char* kDividerNames[] = {"100%", "50%", "33%", "25%"};

// Values of the settings dialog's fields, kept between showings.
struct InputSettingsFields {
    double refVolts = 2.5; // RefEdit, 0 .. 5.0
    int dividerCode = 0;   // DelickaCB index
    int presetIndex = -1;  // RychleCB index, -1 = nothing chosen
};

// One step of the comparator code: 5 V over 32 codes.
inline constexpr double kComparatorStepVolts = 0.15625;

// The configurator's settings byte (data byte 2): bits 0-4 comparator code c, giving
// c x kComparatorStepVolts (computed in single precision, as the device does); bits 5-6
// divider.
double ComparatorVolts(std::uint8_t settingsByte);
int DividerCode(std::uint8_t settingsByte);

// The analogue input settings of the newer configurator ("Lumo configurator v2"): the
// logic of the settings dialog, working on its fields; the dialog window mirrors them.
// The dialog is shown through the link's prompter.
class HardwareSettings {
public:
    explicit HardwareSettings(ConfiguratorLink& link);

    // The dialog window shown by MenuItem8Click and after connecting; it loads the
    // fields when shown and stores the user's edits back into them.
    void setDialog(base::ModalDialog* dialog) { m_dialog = dialog; }

    InputSettingsFields fields;

    // Menu "Nastavní hardwaru": with a "Lumo configurator v2" in the device list's
    // text, reads the settings byte and shows the dialog with it.
    void MenuItem8Click(const std::string& deviceListText);
    void RychleCBChange(int presetIndex);
    // One line measurement: above 8.0 V preset 1, otherwise preset 0.
    void AutoSetBtnClick();
    // Sends the fields; true when acknowledged (the dialog then closes).
    bool BitBtn1Click();

    // True when the configurator's input settings do not suit the measured line.
    bool InputSettingsMismatch();
    // Chooses a preset from the line once it is up (3.0 V or more).
    void AutoPresetFromLine();
    // Shows the dialog; its result (1 accepted, 0 cancelled), 0 without a dialog.
    int showDialog();

private:
    // Reads the line up to six times while its first level is below 3.0 V (sleeping
    // 50 ms after each low reading). False when no usable level came: after six readings,
    // or at the first reading that failed (its box has been shown; a failed reading
    // gives no level to decide on, and the loop does not retry a configurator that does
    // not answer).
    bool measureLine(double& firstLevel);
    void applyPreset(int index);

    ConfiguratorLink& m_link;
    base::ModalDialog* m_dialog = nullptr;
};

} // namespace lumo::link
