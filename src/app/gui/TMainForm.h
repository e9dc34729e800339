#pragma once
#include "app/Startup.h"
#include "base/NameTables.h"

#include <QMainWindow>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTimer;
class QToolButton;

namespace lumo::log {
class LogView;
class LogPanel;
class LogFindBar;
} // namespace lumo::log
namespace lumo::compose {
class TSelectForm;
class ComposerPanel;
} // namespace lumo::compose
namespace lumo::firmware {
class TProgressForm;
class FirmwarePanel;
} // namespace lumo::firmware
namespace lumo::link {
class FtDriver;
class TLumoKonfigurator2SetForm;
class LinkController;
class QtReceiveTimer;
} // namespace lumo::link
namespace lumo::backend {
struct DriverBackend;
} // namespace lumo::backend
namespace lumo::tools {
class THexDecForm;
class TEncryptForm;
class ToolsPanel;
} // namespace lumo::tools
namespace lumo::capture {
class CapturePanel;
}
namespace lumo::overview {
class OverviewPanel;
} // namespace lumo::overview
namespace lumo::sequence {
class SequencePanel;
} // namespace lumo::sequence

namespace lumo::base {
class Prompter;
class Clock;
} // namespace lumo::base

namespace lumo::app {

class StatusPanel;

// The program's other windows, windows 2 to 6. Each is made on its first use (the main
// window's accessors below); null until then, or given by setOtherWindows.
struct OtherWindows {
    compose::TSelectForm* selectForm = nullptr;
    firmware::TProgressForm* progressForm = nullptr;
    link::TLumoKonfigurator2SetForm* settingsForm = nullptr;
    tools::THexDecForm* hexDecForm = nullptr;
    tools::TEncryptForm* encryptForm = nullptr;
};

// The main window: traffic log, command list and parameter grid, send history, the
// receive timer and the menus. Control fields carry the window's established names,
// which are also their Qt object names.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 1020;
    static constexpr int kDesignHeight = 644; // client area 1020 x 621 below the menu bar
    static constexpr int kMinimumWidth = 1020;
    static constexpr int kMinimumHeight = 400;

    // nameTableDirs: where DevTypes.txt and Extended.txt are looked for, in order.
    TMainForm(base::Prompter& prompter, base::Clock& clock, std::vector<std::filesystem::path> nameTableDirs,
              QWidget* parent = nullptr);
    ~TMainForm() override;

    // Windows made elsewhere (tests); a null one is made on first use.
    void setOtherWindows(const OtherWindows& windows);
    // The other windows made so far.
    const OtherWindows& otherWindows() const { return m_windows; }
    // Each window made, owned by this window, at its first use: the start stays as short as
    // a window with nothing behind it. Windows 2 to 5 are rescaled when made, as the
    // start-up rescaled this window (setFormDensity); the cipher window never is.
    compose::TSelectForm& selectForm();
    firmware::TProgressForm& progressForm();
    link::TLumoKonfigurator2SetForm& settingsForm();
    tools::THexDecForm& hexDecForm();
    tools::TEncryptForm& encryptForm();
    // The density (dots per inch) windows 2 to 5 are laid out for when the start-up's
    // density option rescaled the windows; 0 (the default): as designed.
    void setFormDensity(int density) { m_formDensity = density; }

    // The configurator's own bus address, 1..254.
    int devId() const;
    const base::NameTables& nameTables() const { return m_nameTables; }
    log::LogPanel& logPanel() { return *m_logPanel; }
    tools::ToolsPanel& toolsPanel() { return *m_toolsPanel; }
    compose::ComposerPanel& composerPanel() { return *m_composerPanel; }
    // "Hardware" > "Nahrát firmware".
    firmware::FirmwarePanel& firmwarePanel() { return *m_firmwarePanel; }
    overview::OverviewPanel& overviewPanel() { return *m_overviewPanel; }
    sequence::SequencePanel& sequencePanel() { return *m_sequencePanel; }
    StatusPanel& statusPanel() { return *m_statusPanel; }
    // Index of the checked item of RadioGroup1: 0 "Debug", 1 "Config".
    int radioGroup1ItemIndex() const;

    // Stops receiving and closes the connection; runs when the window closes.
    void FormClose();

    // The configurator connection: link, discovery, settings, receive loop. Its driver is
    // made on first use with the backend the program's arguments choose (--simulate,
    // --port PATH[=Description]) unless setDriverBackend gave one.
    link::LinkController& linkController() { return *m_link; }
    capture::CapturePanel& capturePanel() { return *m_capturePanel; }
    void setDriverBackend(backend::DriverBackend backend);

    // Controls.
    log::LogView* Vypis = nullptr;
    log::LogView* Filtred = nullptr;
    QListWidget* PrikazLB = nullptr;
    QPushButton* ProhledatButton = nullptr;
    QComboBox* SeznamZarizeni = nullptr;
    QLabel* FirmwareLabel = nullptr;
    QPushButton* VysliButton = nullptr;
    QPushButton* PrijimatButton = nullptr;
    QPushButton* ZastavitButton = nullptr;
    QPushButton* SmazatButton = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* IDEdit = nullptr;
    QCheckBox* CasyCheckBox = nullptr;
    QCheckBox* PotvrzeniCheckBox = nullptr;
    QCheckBox* VyslaneCheckBox = nullptr;      // "Vyslané", beside "Potvrzení"
    QComboBox* CasNaRadkuComboBox = nullptr;   // "Čas na řádku", beside "Časy"
    QGroupBox* RadioGroup1 = nullptr;
    QButtonGroup* RadioGroup1Buttons = nullptr; // ids 0 "Debug", 1 "Config"
    QComboBox* PoslanoComboBox = nullptr;
    QToolButton* CopyBackBtn = nullptr;
    QToolButton* SaveBtn = nullptr;
    QToolButton* OpenBtn = nullptr;
    QLabel* GoodImage = nullptr;
    QLabel* BadImage = nullptr;
    QCheckBox* FiltrCheckBox = nullptr;
    QLineEdit* FiltrEdit = nullptr;
    QTableWidget* VstupSG = nullptr;
    QTimer* Timer1 = nullptr;
    log::LogFindBar* HledatBar = nullptr; // under the log, hidden until Ctrl+F

    // Menu items.
    QAction* MenuItem3 = nullptr;  // Soubor > Uložit
    QAction* OtevritZaznamItem = nullptr; // Soubor > Otevřít záznam…
    QAction* NahravatItem = nullptr;      // Soubor > Nahrávat do souboru… (ticked while recording)
    QAction* UlozitPcapngItem = nullptr;  // Soubor > Uložit záznam jako pcapng…
    QAction* MenuItem4 = nullptr;  // Hardware > Prohledat USB
    QAction* MenuItem5 = nullptr;  // Hardware > Přijímat
    QAction* MenuItem6 = nullptr;  // Hardware > Zastavit
    QAction* MenuItem7 = nullptr;  // Hardware > Nahrát firmware
    QAction* MenuItem8 = nullptr;  // Hardware > Nastavní hardwaru
    QAction* MenuOpakovat = nullptr;
    QAction* MenuRychleHledat = nullptr;
    QAction* MenuItem10 = nullptr; // Nástroje > Hex/Dec translator
    QAction* BytyNaDouble = nullptr;
    QAction* SifrovaniItem = nullptr;
    QAction* PrehledItem = nullptr; // Nástroje > Přehled sběrnice
    QAction* GrafItem = nullptr;    // Nástroje > Graf hodnot
    QAction* SekvenceItem = nullptr; // Nástroje > Testovací sekvence…
    QAction* HledatItem = nullptr;        // Zobrazit > Hledat…
    QAction* HledatDalsiItem = nullptr;   // Zobrazit > Hledat další
    QAction* HledatPredchoziItem = nullptr; // Zobrazit > Hledat předchozí
    QAction* FiltrItem = nullptr;         // Zobrazit > Filtr (the check box "Filtr")
    QAction* SmazatItem = nullptr;        // Zobrazit > Smazat (the button "Smazat")
    QAction* SledovatKonecItem = nullptr; // Zobrazit > Sledovat konec
    QAction* OmezeniVypisuItem = nullptr; // Zobrazit > Omezení výpisu a kruhový záznam…

protected:
    void closeEvent(QCloseEvent* event) override;
    // Esc that no control took: "Zastavit".
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<link::FtDriver> driverFromArguments();
    // The backend's one line for the user (the vendor library not loaded): stderr, and on
    // Windows a box as well.
    void tellBackendNotice(const std::string& notice);
    void createControls();
    void createMenu();
    void FormCreate();

    base::Prompter& m_prompter;
    base::Clock& m_clock;
    std::vector<std::filesystem::path> m_nameTableDirs;
    OtherWindows m_windows;
    int m_formDensity = 0;

    base::NameTables m_nameTables;
    log::LogPanel* m_logPanel = nullptr;
    tools::ToolsPanel* m_toolsPanel = nullptr;
    compose::ComposerPanel* m_composerPanel = nullptr;
    capture::CapturePanel* m_capturePanel = nullptr;
    overview::OverviewPanel* m_overviewPanel = nullptr;
    sequence::SequencePanel* m_sequencePanel = nullptr;
    StatusPanel* m_statusPanel = nullptr;
    link::QtReceiveTimer* m_receiveTimer = nullptr; // over Timer1, for every panel
    link::LinkController* m_link = nullptr;
    firmware::FirmwarePanel* m_firmwarePanel = nullptr;
};

} // namespace lumo::app
