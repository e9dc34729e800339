#pragma once
#include "capture/CaptureRecorder.h"
#include "capture/SessionLimits.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <string>

class QAction;
class QTimer;

namespace lumo::base {
class Clock;
class Prompter;
class Settings;
struct NameTables;
} // namespace lumo::base
namespace lumo::log {
class LogPanel;
}

namespace lumo::capture {

// The main window's controls for capture files; owned by the window.
struct CapturePanelWidgets {
    QAction* nahravatItem = nullptr;      // "Soubor" > "Nahrávat do souboru…", checkable
    QAction* otevritZaznamItem = nullptr; // "Soubor" > "Otevřít záznam…"
    QAction* ulozitPcapngItem = nullptr;  // "Soubor" > "Uložit záznam jako pcapng…"
    // "Zobrazit" > "Omezení výpisu a kruhový záznam…"
    QAction* omezeniItem = nullptr;
};

// Capture files in the main window: recording the received traffic into a file while the
// log shows it, and opening a capture into the log as if it were being received now
// (with the name tables, filter, "Časy" and "Potvrzení" of this moment, the recorded
// times in the time lines). Connects its menu items itself.
class CapturePanel : public QObject {
    Q_OBJECT
public:
    // The most events "Otevřít záznam…" puts into the log; of a larger capture its newest
    // part is shown.
    static constexpr std::uint64_t kOpenCapacityEvents = 1'000'000;
    // File dialogs' filter.
    static constexpr const char* kFilter = "Záznamy provozu|*.lumocap|Všechny soubory|*";
    static constexpr const char* kPcapngFilter = "Záznamy pcapng (Wireshark)|*.pcapng|Všechny soubory|*";

    // logPanel: the traffic log, which must outlive the panel. tables: the window's name
    // tables (read when a capture is opened).
    CapturePanel(const CapturePanelWidgets& widgets, base::Prompter& prompter, base::Clock& clock,
                 log::LogPanel& logPanel, const base::NameTables& tables, QObject* parent = nullptr);
    ~CapturePanel() override;

    // Where the receive loop logs: the log panel, with the recorder in front.
    link::ReceiveLog& receiveLog() { return m_recorder; }
    CaptureRecorder& recorder() { return m_recorder; }

    // --- handlers, connected by the panel ---
    // "Nahrávat do souboru…": starts recording into a file chosen in the save dialog, or
    // stops the recording; the item is ticked while recording.
    void recordClick();
    // "Otevřít záznam…": a capture chosen in the open dialog into the log.
    void openCaptureClick();
    // "Uložit záznam jako pcapng…": a capture chosen in the open dialog (the one being
    // recorded, or recorded or opened last, offered first) written as pcapng to a file
    // chosen in the save dialog; says how many messages went in, or what went wrong.
    void savePcapngClick();
    // "Omezení výpisu a kruhový záznam…": the session limits in their window; accepted,
    // they apply at once and are remembered.
    void limitsClick();

    // The log's ceiling and the ring as given: a ring turned on ends a recording into one
    // file and starts recording everything received into the ring ("Nahrávat do
    // souboru…" is ticked and unavailable while it runs); turned off, it stops. A ring
    // whose folder cannot be used is said in a box and stays off. Until this is called
    // the log has its default ceiling and nothing records.
    void applyLimits(const SessionLimits& limits);
    const SessionLimits& limits() const { return m_limits; }
    // Reads the remembered limits, applies them, and remembers the ones accepted later.
    void useSettings(base::Settings& settings);

    void setOpenCapacity(std::uint64_t events) { m_openCapacity = events; }

    // Every 200 ms while recording (its own timer): the file gets what waited; a write
    // error is said in a box and the item is no longer ticked.
    void watchRecording();

private:
    void startRecording();
    void stopRecording();
    void showTicked();
    // The log's note of dropped lines names what records now.
    void showPlace();

    CapturePanelWidgets m_w;
    base::Prompter& m_prompter;
    base::Clock& m_clock;
    log::LogPanel& m_logPanel;
    const base::NameTables& m_tables;
    CaptureRecorder m_recorder;
    QTimer* m_watch = nullptr;
    std::uint64_t m_openCapacity = kOpenCapacityEvents;
    std::string m_lastCapturePath; // recorded or opened last
    SessionLimits m_limits;
    base::Settings* m_settings = nullptr;
};

} // namespace lumo::capture
