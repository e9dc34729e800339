#pragma once
#include "link/ReceiveLog.h"
#include "log/LogWriter.h"

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace lumo::base {
class Prompter;
class Clock;
struct NameTables;
} // namespace lumo::base

namespace lumo::link {
class ReceiveTimer;
} // namespace lumo::link

namespace lumo::log {

class LogView;
class LogFindBar;

// The main window's controls that the traffic log works with. All pointers are owned
// by the main window and outlive the panel.
struct LogPanelWidgets {
    LogView* vypis = nullptr;          // Vypis, the log view
    LogView* filtred = nullptr;        // Filtred, the filtered view (hidden at start)
    QCheckBox* filtrCheckBox = nullptr; // "Filtr"
    QLineEdit* filtrEdit = nullptr;     // "FiltrEdit"
    QPushButton* smazatButton = nullptr; // "Smazat"
    QCheckBox* casyCheckBox = nullptr;  // "Časy"
    QCheckBox* potvrzeniCheckBox = nullptr; // "Potvrzení"
    QCheckBox* vyslaneCheckBox = nullptr;   // "Vyslané": own messages in the log
    QComboBox* casNaRadkuComboBox = nullptr; // "Čas na řádku": items in TimeColumn order
    QAction* saveAction = nullptr;      // "Soubor" > "Uložit" (MenuItem3)
    link::ReceiveTimer* timer1 = nullptr; // Timer1: held while the log is rebuilt or cleared
    // Optional: the find bar and the log's commands of the menu.
    LogFindBar* findBar = nullptr;          // hidden until a search is asked for
    QAction* findAction = nullptr;          // "Hledat…"
    QAction* findNextAction = nullptr;      // "Hledat další"
    QAction* findPreviousAction = nullptr;  // "Hledat předchozí"
    QAction* filterAction = nullptr;        // "Filtr", checkable, mirrors the check box
    QAction* clearAction = nullptr;         // "Smazat", as the button
    QAction* followAction = nullptr;        // "Sledovat konec", checkable: Vypis follows the end
};

// Behaviour of the traffic log in the main window: rendering of received messages,
// appending lines, filter, clear, copy and saving as HTML. Connects the signals of the
// widgets it is given (filter box and text, Smazat, Uložit, Časy, Potvrzení, Ctrl+C in
// Vypis) itself.
class LogPanel : public QObject, public link::ReceiveLog {
    Q_OBJECT
public:
    LogPanel(const LogPanelWidgets& widgets, base::Prompter& prompter, base::Clock& clock,
             const base::NameTables& tables, QObject* parent = nullptr);

    // --- the receive loop's log ---
    void LogBusMessage(const std::uint8_t* bytes, std::size_t count, std::int32_t hwDelta) override;
    // A status line ("Reset", "Kolize: ...", "iButton: ...") in live mode.
    void AppendLogLine(std::string_view text) override;
    // The caret of Vypis onto the line after its last line (after each packet handled).
    void ScrollToEnd() override;
    // A message this program sent (its bytes as written, the repeat count) as a log line.
    void logSent(const std::vector<std::uint8_t>& bytes, int repeatCount);

    // The filter set to text and switched on, as if typed into "FiltrEdit" and ticked.
    void showFiltered(const std::string& text);

    // --- handlers, connected by the panel ---
    void FiltrCheckBoxChange();
    void SmazatButtonClick();
    // "Soubor" > "Uložit": the shown view as an HTML file chosen in SaveDialog2. A file
    // that cannot be written is reported in an error box; the log is unchanged.
    void MenuItem3Click();
    // Ctrl+C in Vypis: the whole coloured log on the clipboard as HTML and plain text.
    void copyLogToClipboard();
    // "Hledat…": the find bar opens with the keyboard in it.
    void openFind();
    // "Hledat další" / "Hledat předchozí" in the shown view; opens the bar while it has no
    // text.
    void findNext(bool forward);

    // The ceiling of lines of both views (0: none), and where their lines dropped above it
    // are (the note's "v záznamu X.lumocap"; "" when nothing records).
    void setMaxLines(std::size_t lines);
    void setDroppedPlace(const std::string& place);

    LogWriter& writer() { return m_writer; }
    // Vypis, or Filtred while "Filtr" is ticked.
    LogView* shownView() const;

private:
    template <class F>
    void withTimerHeld(F&& f);
    // The find bar's text into the shown view (the hidden one searches nothing).
    void applySearch();
    void showFindCount();

    LogPanelWidgets m_w;
    base::Prompter& m_prompter;
    LogWriter m_writer;
};

} // namespace lumo::log
