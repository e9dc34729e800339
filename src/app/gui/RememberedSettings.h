#pragma once
#include <QObject>

#include <memory>
#include <string>

class QMenu;

namespace lumo::base {
class Settings;
class RememberingPrompter;
} // namespace lumo::base

namespace lumo::app {

class TMainForm;

// Settings of the user's QSettings store (per user, an INI file), for the program.
std::unique_ptr<base::Settings> userSettings();

// What the main window remembers between runs: restored when this is made, stored as it
// changes. The boxes "Časy", "Potvrzení", "Vyslané", "Čas na řádku", the repeat count,
// the chosen kind; the log's ceiling and the ring of capture files; the device opened last (a scan that lists it among others, with
// nothing selected yet, selects it and connects to it); the geometry of every window and the positions of its splitters
// (by object name, when a window shows and hides); the recent capture and command
// files under "Soubor" > "Nedávné", which reopen a file through its own command. The
// last folder of each file dialog is the prompter's. With empty settings nothing changes.
class RememberedSettings : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t kRecentFiles = 8;

    RememberedSettings(TMainForm& form, base::Settings& settings, base::RememberingPrompter& prompter);
    ~RememberedSettings() override;

    QMenu* nedavneMenu() const { return m_nedavne; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restoreControls();
    void storeControls();
    void fileChosen(bool capture, const std::string& path);
    void showRecent();
    void reopen(bool capture, const std::string& path);

    TMainForm& m_form;
    base::Settings& m_settings;
    base::RememberingPrompter& m_prompter;
    QMenu* m_nedavne = nullptr;
};

} // namespace lumo::app
