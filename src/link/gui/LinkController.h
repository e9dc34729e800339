#pragma once
#include "link/ConnectionState.h"
#include "link/FtDriver.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QWidget;

namespace lumo::base {
class Clock;
class Prompter;
} // namespace lumo::base

namespace lumo::link {

class ConfiguratorLink;
class QtReceiveTimer;
class Discovery;
class HardwareSettings;
class ReceiveLog;
class ReceiveLoop;
class TLumoKonfigurator2SetForm;

// The main window's controls that the connection works with; owned by the window.
// Null entries are left alone.
struct LinkWidgets {
    QPushButton* prohledatButton = nullptr; // "Prohledat USB"
    QPushButton* prijimatButton = nullptr;  // "Přijímat"
    QPushButton* zastavitButton = nullptr;  // "Zastavit"
    QAction* prohledatAction = nullptr;     // "Hardware" > "Prohledat USB" (MenuItem4)
    QAction* prijimatAction = nullptr;      // "Hardware" > "Přijímat" (MenuItem5)
    QAction* zastavitAction = nullptr;      // "Hardware" > "Zastavit" (MenuItem6)
    QAction* settingsAction = nullptr;      // "Hardware" > "Nastavní hardwaru" (MenuItem8)
    QAction* rychleHledatAction = nullptr;  // "Hardware" > "Rychle hledat"
    QComboBox* seznamZarizeni = nullptr;    // SeznamZarizeni, the device list
    QLabel* firmwareLabel = nullptr;        // FirmwareLabel
    QButtonGroup* radioGroup1 = nullptr;    // RadioGroup1: ids 0 "Debug", 1 "Config"
    QLineEdit* idEdit = nullptr;            // IDEdit
    QtReceiveTimer* timer1 = nullptr;       // Timer1, the receive timer; its ticks are connected here
};

// The configurator connection of the main window: a LinkStack (the driver, the link, the
// hardware settings, discovery and the receive loop) wired to the window's controls (it
// connects their signals itself), a traffic log and the settings dialog.
//
// The driver is made on first use by the factory (so that opening the window touches no
// device); setDriver replaces it, closing an open device first.
//
// A configurator lost while receiving is looked for every second until it is back
// (ReceiveLoop). connectionChanged tells whoever shows the connection (a status bar)
// every change of connectionState(), wherever it came from.
class LinkController : public QObject {
    Q_OBJECT
public:
    // How often the state is compared for changes made outside the controller (a
    // firmware update stopping the timer, a send).
    static constexpr int kStateWatchMs = 250;

    using DriverFactory = std::function<std::unique_ptr<FtDriver>()>;

    // log: where received traffic goes; it must outlive the controller. settingsForm:
    // the program's settings dialog; null makes one (child of dialogParent). Delete the
    // controller before the widgets it was given.
    LinkController(const LinkWidgets& widgets, DriverFactory makeDriver, base::Prompter& prompter,
                   base::Clock& clock, ReceiveLog& log, TLumoKonfigurator2SetForm* settingsForm,
                   QWidget* dialogParent);
    ~LinkController() override;

    void setDriver(std::unique_ptr<FtDriver> driver);
    // The settings dialog to show (the program's window 4, created after the main window).
    void setSettingsForm(TLumoKonfigurator2SetForm* form);
    // Makes the settings dialog when the link first needs one and none was given (instead
    // of a plain one, child of dialogParent).
    void setSettingsFormMaker(std::function<TLumoKonfigurator2SetForm*()> make) { m_makeForm = std::move(make); }
    // The device a scan without a selection prefers (Discovery::setPreferredDevice); kept
    // for a driver made later or replaced.
    void setPreferredDevice(std::optional<PreferredDevice> device);

    ConfiguratorLink& link();
    Discovery& discovery();
    HardwareSettings& settings();
    ReceiveLoop& receiveLoop();
    TLumoKonfigurator2SetForm& settingsForm();

    // The configurator's bus address (discovery's DevID; the default before anything
    // was connected).
    int devId() const;
    // Whether a configurator is open now (never makes the driver).
    bool isOpen() const;

    // Connected, receiving or lost, and which port; all false and empty before the
    // driver was made.
    ConnectionState connectionState() const;

    // --- handlers, connected by the controller ---
    // "Prohledat USB" (button and menu).
    void ProhledatButtonClick();
    // The user chose another entry of the device list.
    void SeznamZarizeniChange();
    void PrijimatButtonClick();
    void ZastavitButtonClick();
    void Timer1Timer();
    // Leaving IDEdit, or Enter in it.
    void IDEditExit();
    // The mode changed to the item of RadioGroup1 that was checked.
    void RadioGroup1Click();
    // "Nastavní hardwaru" with the device list's text.
    void MenuItem8Click();
    void MenuRychleHledatClick();

    // The window closes: receiving stops and an open device is closed.
    void closeLink();

signals:
    void connectionChanged(const lumo::link::ConnectionState& state);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Parts;
    Parts& parts();
    void connectWidgets();

    LinkWidgets m_w;
    DriverFactory m_makeDriver;
    base::Prompter& m_prompter;
    base::Clock& m_clock;
    ReceiveLog& m_log;
    QWidget* m_dialogParent;
    QPointer<TLumoKonfigurator2SetForm> m_form;
    std::function<TLumoKonfigurator2SetForm*()> m_makeForm;
    QTimer* m_stateWatch = nullptr;
    std::optional<PreferredDevice> m_preferred;
    std::unique_ptr<Parts> m;
};

} // namespace lumo::link
