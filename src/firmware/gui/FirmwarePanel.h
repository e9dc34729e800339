#pragma once
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QWidget;

namespace lumo::link {
class Discovery;
class ReceiveTimer;
} // namespace lumo::link

namespace lumo::firmware {

class TProgressForm;

// What the update works with, asked for at the moment "Nahrát firmware" is chosen (the
// window makes its connection lazily).
struct FirmwareConnection {
    link::Discovery* discovery = nullptr; // the link, the device list, re-identification
    link::ReceiveTimer* timer = nullptr;  // Timer1, stopped for the update
    TProgressForm* progressForm = nullptr; // null: the panel makes one
};

// The main window's controls the update works with; owned by the window.
struct FirmwareWidgets {
    QAction* menuItem7 = nullptr; // "Hardware" > "Nahrát firmware" (MenuItem7)
};

// "Hardware" -> "Nahrát firmware" in the main window: runs the update with the progress
// window. The update runs on the window's thread and lets pending events through on each
// progress report (about every millisecond while it waits), so the windows keep painting
// and "Stop" is delivered. For as long as it runs, user input to the program's other
// windows is swallowed (see WindowProgress), so no other handler can reach the link in
// the middle of the dialogue. A second request while one runs is ignored.
class FirmwarePanel : public QObject {
    Q_OBJECT
public:
    // The menu item is connected here. dialogParent: parent of a progress window the
    // panel makes itself.
    FirmwarePanel(const FirmwareWidgets& widgets, std::function<FirmwareConnection()> connection,
                  QWidget* dialogParent, QObject* parent = nullptr);
    ~FirmwarePanel() override;

    void MenuItem7Click();
    bool running() const { return m_running; }
    // The progress window in use (after the first update, or as given).
    TProgressForm* progressForm() const;

private:
    FirmwareWidgets m_w;
    std::function<FirmwareConnection()> m_connection;
    QWidget* m_dialogParent;
    QPointer<TProgressForm> m_form;
    bool m_running = false;
};

} // namespace lumo::firmware
