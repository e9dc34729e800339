#pragma once
#include "app/StatusTexts.h"
#include "overview/BusStatistics.h"

#include <QObject>

#include <functional>
#include <string>

class QLabel;
class QStatusBar;
class QTimer;

namespace lumo::app {

// Where the status bar reads what it shows; empty functions count as "nothing".
struct StatusSources {
    std::function<ConnectionInfo()> connection;
    std::function<bool()> receiving;
    std::function<std::string()> recordingPath; // empty while nothing is recorded
    std::function<overview::BusLoad()> load;     // the overview's figures for the line
};

// The main window's status bar: connection and port, receiving, recording, messages a
// second and line load, damaged messages and "Buffer full" since the start. Reads its
// sources four times a second (its own timer) and on refresh(); sits in the receive
// stream to count (receiveLog passes everything on to the log it was given).
class StatusPanel : public QObject {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 250;

    StatusPanel(QStatusBar* bar, StatusSources sources, link::ReceiveLog& next, QObject* parent = nullptr);

    link::ReceiveLog& receiveLog() { return m_counts; }
    const SessionCounts& counts() const { return m_counts; }
    void setConnectionSource(std::function<ConnectionInfo()> source) { m_sources.connection = std::move(source); }

    // Reads the sources and updates the labels now.
    void refresh();

private:
    StatusSources m_sources;
    SessionCounts m_counts;
    QLabel* m_connection;
    QLabel* m_receiving;
    QLabel* m_recording;
    QLabel* m_traffic;
    QLabel* m_damage;
    QTimer* m_timer;
};

} // namespace lumo::app
