#pragma once
#include "bus/BusMessage.h"
#include "compose/MessageSender.h"
#include "link/ReceiveLog.h"
#include "sequence/LinkSequenceBus.h"
#include "sequence/SequenceFile.h"
#include "sequence/SequenceRunner.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QTimer;
class QWidget;

namespace lumo::base {
class Clock;
class Prompter;
struct NameTables;
} // namespace lumo::base

namespace lumo::sequence {

class SekvenceForm;

// The main window's parts a run works with, asked for when a run starts (the driver is
// made on first use and may be replaced).
struct SequenceWidgets {
    QAction* sekvenceItem = nullptr; // "Nástroje" > "Testovací sekvence…"
    QWidget* owner = nullptr;        // parent of the window
    std::function<compose::SendLink()> linkParts;
    std::function<void()> startReceiving;        // "Přijímat"
    std::function<bool()> receiving;             // receiving from a configurator now
    std::function<int()> repeatCount;            // "Opakovat = N"
    std::function<void(const bus::Bytes&, int)> sentEcho; // the log's own sent lines
};

// Test sequences in the window: opens a file, runs it on the window's own link while
// the receive loop goes on, and shows each case as it finishes. Sits in the receive
// stream in front of the rest of the window: receiveLog() passes everything on to the
// log it was given and, while a run is on, hands it to the run as well.
class SequencePanel : public QObject {
    Q_OBJECT
public:
    // How often a run looks at what arrived and at its time-outs.
    static constexpr int kStepTickMs = 20;

    SequencePanel(const SequenceWidgets& widgets, base::Prompter& prompter, base::Clock& clock,
                  const base::NameTables& tables, link::ReceiveLog& next, QObject* parent = nullptr);
    ~SequencePanel() override;

    link::ReceiveLog& receiveLog() { return m_stream; }

    // "Testovací sekvence…": shows the window (made on first use).
    void SekvenceClick();
    // "Otevřít…": a file that cannot be read or is malformed is said in an error box and
    // the file open before stays.
    void OtevritClick();
    // "Spustit": starts receiving when it is off; says so when no configurator can be used.
    void SpustitClick();
    // "Zastavit": the run ends after the step in progress.
    void ZastavitClick();
    // One look of the run (its timer calls it).
    void advance();

    bool running() const { return m_runner != nullptr; }
    SekvenceForm* form() const { return m_form; }
    // The results of the last run that ended.
    const std::optional<FileResult>& lastResult() const { return m_lastResult; }

private:
    class Stream final : public link::ReceiveLog {
    public:
        explicit Stream(link::ReceiveLog& next) : m_next(next) {}
        link::ReceiveLog* run = nullptr;
        void LogBusMessage(const std::uint8_t* bytes, std::size_t count, std::int32_t hwDelta) override;
        void AppendLogLine(std::string_view text) override;
        void ScrollToEnd() override { m_next.ScrollToEnd(); }
        void linkClosed(std::string_view text) override { m_next.linkClosed(text); }
        void connectionLine(std::string_view text) override;

    private:
        link::ReceiveLog& m_next;
    };

    void ensureForm();
    void caseEnded(const CaseResult& result);
    void runEnded();
    void showButtons();

    SequenceWidgets m_w;
    base::Prompter& m_prompter;
    base::Clock& m_clock;
    const base::NameTables& m_tables;
    Stream m_stream;
    SekvenceForm* m_form = nullptr;
    QTimer* m_timer = nullptr;
    std::optional<SequenceFile> m_file;
    std::string m_path;
    std::optional<FileResult> m_lastResult;
    // While a run is on, in this order of making.
    std::unique_ptr<ReceivedLines> m_lines;
    std::unique_ptr<SequenceLog> m_log;
    std::unique_ptr<LinkSequenceBus> m_bus;
    std::unique_ptr<SequenceRunner> m_runner;
};

} // namespace lumo::sequence
