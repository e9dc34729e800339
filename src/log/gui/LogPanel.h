#pragma once
#include <QObject>

class QAction;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTimer;

namespace lumo::app {
class Prompter;
class Clock;
struct NameTables;
} // namespace lumo::app

namespace lumo::log {

class LogView;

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
    QAction* saveAction = nullptr;      // "Soubor" > "Uložit" (MenuItem3)
    QTimer* timer1 = nullptr;           // Timer1, the receive timer
};

// Behaviour of the traffic log in the main window: rendering of received messages,
// appending lines, filter, clear, copy and saving as HTML.
class LogPanel : public QObject {
    Q_OBJECT
public:
    LogPanel(const LogPanelWidgets& widgets, app::Prompter& prompter, app::Clock& clock,
             const app::NameTables& tables, QObject* parent = nullptr);
};

} // namespace lumo::log
