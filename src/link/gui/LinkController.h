#pragma once
#include "link/FtDriver.h"

#include <memory>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;
class QWidget;

namespace lumo::base {
class Clock;
class Prompter;
} // namespace lumo::base

namespace lumo::link {

class ConfiguratorLink;
class Discovery;
class HardwareSettings;
class ReceiveLog;
class ReceiveLoop;
class TLumoKonfigurator2SetForm;

// The main window's controls that the connection works with; owned by the window.
struct LinkWidgets {
    QComboBox* seznamZarizeni = nullptr; // SeznamZarizeni, the device list
    QLabel* firmwareLabel = nullptr;     // FirmwareLabel
    QButtonGroup* radioGroup1 = nullptr; // RadioGroup1: ids 0 "Debug", 1 "Config"
    QLineEdit* idEdit = nullptr;         // IDEdit
    QTimer* timer1 = nullptr;            // Timer1, the receive timer
};

// The configurator connection of the main window: the driver backend, the link, the
// discovery, the hardware settings and the receive loop, wired to the window's
// controls, a traffic log and the settings dialog. The window's handlers call into
// the parts (discovery().ProhledatButtonClick(), receiveLoop().Timer1Timer(), ...).
class LinkController {
public:
    // settingsForm: the program's settings dialog; null makes one (child of dialogParent).
    // driver: the device backend (kept for the controller's lifetime); log: where
    // received traffic goes, which must outlive the controller.
    LinkController(const LinkWidgets& widgets, std::unique_ptr<FtDriver> driver, base::Prompter& prompter,
                   base::Clock& clock, ReceiveLog& log, TLumoKonfigurator2SetForm* settingsForm,
                   QWidget* dialogParent);
    ~LinkController();
    LinkController(const LinkController&) = delete;
    LinkController& operator=(const LinkController&) = delete;

    ConfiguratorLink& link();
    Discovery& discovery();
    HardwareSettings& settings();
    ReceiveLoop& receiveLoop();
    TLumoKonfigurator2SetForm& settingsForm();

    // Menu "Nastavní hardwaru" with the device list's text.
    void MenuItem8Click();
    // The window closes: receiving stops and an open device is closed.
    void closeLink();

private:
    struct Parts;
    std::unique_ptr<Parts> m;
};

} // namespace lumo::link
