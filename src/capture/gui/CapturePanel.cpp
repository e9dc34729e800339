/*
 * Connects the capture menu actions to a CaptureRecorder that records what the log panel receives,
 * and to opening capture files and exporting them as pcapng. Recording runs either in a file
 * chosen in a dialog or in the ring set in the session limits. While it runs, a timer lets the
 * recorder flush and notices when writing has stopped it. applyLimits brings the recorder into
 * line with newly chosen limits, and showTicked keeps the menu mark and the log's dropped-lines
 * note matching the recorder's state. m_lastCapturePath remembers the newest capture file, which
 * the export dialog suggests.
 */
#include "capture/gui/CapturePanel.h"

#include "base/Clock.h"
#include "base/FileError.h"
#include "base/Prompter.h"
#include "bus/CaptureFile.h"
#include "base/Version.h"
#include "capture/CaptureLoader.h"
#include "capture/PcapngFile.h"
#include "capture/gui/SessionLimitsDialog.h"
#include "log/LogDocument.h"
#include "log/LogWriter.h"
#include "log/gui/LogPanel.h"

#include <QAction>
#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace lumo::capture {

namespace {
constexpr int kWatchIntervalMs = 200;

// "zaznam-2024-06-10-140322.lumocap" at the local time given.
std::string suggestedName(std::int64_t localMs)
{
    const base::LocalTime t = base::splitLocalMs(localMs);
    char name[64];
    // snprintf truncates rather than overflows if the fields turn out wider than the buffer
    // allows.
    std::snprintf(name, sizeof name, "zaznam-%04d-%02d-%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return std::string(name) + std::string(bus::kCaptureExtension);
}

base::FileDialogSpec captureDialog(const char* title)
{
    base::FileDialogSpec dialog;
    dialog.title = title;
    dialog.filter = CapturePanel::kFilter;
    dialog.defaultExtension = std::string(bus::kCaptureExtension);
    return dialog;
}

// Restores the cursor however the load ends.
struct WaitCursor {
    // Being an RAII guard, it also restores the cursor when the load or export throws.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace

CapturePanel::CapturePanel(const CapturePanelWidgets& widgets, base::Prompter& prompter, base::Clock& clock,
                           log::LogPanel& logPanel, const base::NameTables& tables, QObject* parent)
    : QObject(parent), m_w(widgets), m_prompter(prompter), m_clock(clock), m_logPanel(logPanel), m_tables(tables),
      m_recorder(logPanel, clock)
{
    // Parented to the panel; it runs only while something records.
    m_watch = new QTimer(this);
    m_watch->setInterval(kWatchIntervalMs);
    connect(m_watch, &QTimer::timeout, this, [this] { watchRecording(); });
    // Each action is optional; a missing one leaves its feature unconnected.
    if (m_w.nahravatItem) {
        m_w.nahravatItem->setCheckable(true);
        connect(m_w.nahravatItem, &QAction::triggered, this, [this] { recordClick(); });
    }
    if (m_w.otevritZaznamItem)
        connect(m_w.otevritZaznamItem, &QAction::triggered, this, [this] { openCaptureClick(); });
    if (m_w.ulozitPcapngItem)
        connect(m_w.ulozitPcapngItem, &QAction::triggered, this, [this] { savePcapngClick(); });
    if (m_w.omezeniItem)
        connect(m_w.omezeniItem, &QAction::triggered, this, [this] { limitsClick(); });
    // When the recorder moves on to a new file, as a ring does, the export dialog suggests the
    // newest one.
    m_recorder.setOnNewFile([this] { m_lastCapturePath = m_recorder.path(); });
    // These defaults hold until useSettings() loads the stored limits.
    m_limits.maxLines = log::LogDocument::kDefaultMaxLines;
    m_logPanel.setMaxLines(m_limits.maxLines);
    showTicked();
}

// Stopping here closes the file; the returned error text is not shown.
CapturePanel::~CapturePanel() { m_recorder.stop(); }

void CapturePanel::showTicked()
{
    if (m_w.nahravatItem) {
        m_w.nahravatItem->setChecked(m_recorder.recording());
        // While the ring records, the record item is disabled, because the ring is switched on and
        // off through the limits.
        m_w.nahravatItem->setEnabled(!m_recorder.inRing());
    }
    showPlace();
}

void CapturePanel::showPlace() { m_logPanel.setDroppedPlace(droppedPlace(m_recorder)); }

void CapturePanel::useSettings(base::Settings& settings)
{
    m_settings = &settings;
    applyLimits(readSessionLimits(settings));
}

void CapturePanel::limitsClick()
{
    SessionLimitsDialog dialog(m_limits, qobject_cast<QWidget*>(parent()));
    // Only a dialog result of 1 applies the new limits.
    if (m_prompter.showModal(dialog) != 1)
        return;
    applyLimits(dialog.limits());
    // The stored value is m_limits after applyLimits, so a ring that failed to start is stored as
    // off.
    if (m_settings)
        storeSessionLimits(*m_settings, m_limits);
}

void CapturePanel::applyLimits(const SessionLimits& limits)
{
    m_limits = limits;
    m_logPanel.setMaxLines(limits.maxLines);
    // True only when the ring already recording has the folder and name just chosen; sizes may
    // differ.
    const bool sameRing = m_recorder.inRing() && m_recorder.recording() && m_recorder.ring().folder == limits.ring.folder &&
                          m_recorder.ring().name == limits.ring.name;
    // A different ring, or a manual recording, is stopped before the new ring starts.
    if (limits.ringOn && !sameRing) {
        if (m_recorder.recording())
            stopRecording();
        if (limits.ring.folder.empty()) {
            m_prompter.message(base::PromptKind::Error, "Kruhový záznam potřebuje složku.", base::PromptButtons::Ok);
            // ringOn is cleared so that the stored settings and the next dialog show the ring as
            // off.
            m_limits.ringOn = false;
        } else {
            try {
                m_recorder.startRing(limits.ring);
                m_lastCapturePath = m_recorder.path();
                m_watch->start();
            } catch (const base::FileError& e) {
                m_prompter.message(base::PromptKind::Error, e.what(), base::PromptButtons::Ok);
                m_limits.ringOn = false;
            }
        }
    } else if (!limits.ringOn && m_recorder.inRing()) {
        stopRecording();
    } else if (sameRing) {
        // The same files: new sizes apply from the next file on.
        m_recorder.setRingLimits(limits.ring.fileBytes, limits.ring.fileCount);
    }
    showTicked();
}

void CapturePanel::recordClick()
{
    if (m_recorder.recording())
        stopRecording();
    else
        startRecording();
    showTicked();
}

void CapturePanel::startRecording()
{
    base::FileDialogSpec dialog = captureDialog("Nahrávat do souboru");
    dialog.askOverwrite = true;
    dialog.initialName = suggestedName(m_clock.localTimeMs());
    const auto path = m_prompter.saveFile(dialog);
    if (!path)
        return;
    try {
        // A FileError here means nothing records, so neither the path nor the timer is touched.
        m_recorder.start(*path);
    } catch (const base::FileError& e) {
        m_prompter.message(base::PromptKind::Error, e.what(), base::PromptButtons::Ok);
        return;
    }
    m_lastCapturePath = *path;
    m_watch->start();
}

void CapturePanel::stopRecording()
{
    // The timer is stopped first so watchRecording() does not run against a recorder that has
    // stopped.
    m_watch->stop();
    // stop() returns the write error text, which is empty when everything was written.
    const std::string error = m_recorder.stop();
    if (!error.empty())
        m_prompter.message(base::PromptKind::Error, error, base::PromptButtons::Ok);
}

void CapturePanel::watchRecording()
{
    // A write error during this flush leaves recording() false, which the lines below handle.
    m_recorder.flushIfDue();
    if (m_recorder.recording())
        return;
    // Writing failed: the recording has stopped, the log goes on.
    m_watch->stop();
    // stop() is still called to collect the error text and release the recorder.
    const std::string error = m_recorder.stop();
    showTicked();
    m_prompter.message(base::PromptKind::Error, error + "\nNahrávání bylo zastaveno.", base::PromptButtons::Ok);
}

void CapturePanel::openCaptureClick()
{
    const auto path = m_prompter.openFile(captureDialog("Otevřít záznam"));
    if (!path)
        return;
    m_lastCapturePath = *path;

    // A log of its own on a clock held at the recorded times, writing into the window's
    // views with the window's settings of this moment.
    const log::LogWriter& live = m_logPanel.writer();
    // The loader's own writer takes the live writer's sinks, filter and display switches, so the
    // capture appears in the window's views as the live log would show it.
    CaptureLoader loader(m_clock, m_tables);
    log::LogWriter& writer = loader.writer();
    writer.setLogSink(live.logSink());
    writer.setFilteredSink(live.filteredSink());
    writer.setFilterEnabled(live.filterEnabled());
    writer.setFilterText(live.filterText());
    writer.renderer().setShowTimes(m_logPanel.writer().renderer().showTimes());
    writer.renderer().setShowAccepts(m_logPanel.writer().renderer().showAccepts());
    writer.renderer().setMarkDamaged(m_logPanel.writer().renderer().markDamaged());
    // Relative to the capture's first message: its times are of another day than the log's.
    writer.renderer().setTimeColumn(m_logPanel.writer().renderer().timeColumn());

    CaptureLoad load;
    try {
        WaitCursor wait;
        load = loader.load(*path, m_openCapacity);
    } catch (const base::FileError& e) {
        // The log is scrolled to its end whether the load succeeded or threw.
        m_logPanel.ScrollToEnd();
        m_prompter.message(base::PromptKind::Error, e.what(), base::PromptButtons::Ok);
        return;
    }
    m_logPanel.ScrollToEnd();

    const std::string said = describeLoad(load);
    // A file that is not a capture gives an error, problems give a warning, any other note gives
    // information, and an empty note gives no message.
    if (!load.isCapture) {
        m_prompter.message(base::PromptKind::Error, "Soubor " + *path + " není záznam provozu.\n" + said,
                           base::PromptButtons::Ok);
    } else if (load.problemCount > 0) {
        m_prompter.message(base::PromptKind::Warning, said, base::PromptButtons::Ok);
    } else if (!said.empty()) {
        m_prompter.message(base::PromptKind::Information, said, base::PromptButtons::Ok);
    }
}

void CapturePanel::savePcapngClick()
{
    base::FileDialogSpec source = captureDialog("Uložit záznam jako pcapng");
    source.initialName = m_lastCapturePath;
    const auto in = m_prompter.openFile(source);
    if (!in)
        return;
    base::FileDialogSpec target;
    target.title = "Uložit záznam jako pcapng";
    target.filter = kPcapngFilter;
    target.defaultExtension = std::string(kPcapngExtension);
    target.askOverwrite = true;
    std::string stem = *in;
    // The extension is removed only when present: "a.lumocap" gives "a.pcapng", but "a.txt" gives
    // "a.txt.pcapng".
    if (stem.ends_with(bus::kCaptureExtension))
        stem.resize(stem.size() - bus::kCaptureExtension.size());
    target.initialName = stem + std::string(kPcapngExtension);
    const auto out = m_prompter.saveFile(target);
    if (!out)
        return;
    // Exporting the file being recorded first writes out the pending events; the paths are
    // compared as plain strings.
    if (m_recorder.recording() && m_recorder.path() == *in)
        m_recorder.flush(); // what the log has shown so far goes in too

    PcapngExport result;
    try {
        WaitCursor wait;
        result = exportPcapng(*in, *out, "Lumo Tester " + base::FileVersionText(), "Lumo konfigurátor");
    } catch (const base::FileError& e) {
        m_prompter.message(base::PromptKind::Error, e.what(), base::PromptButtons::Ok);
        return;
    }
    // The export result is copied into a CaptureLoad so describeLoad() words it the same way as
    // opening a capture.
    CaptureLoad load;
    load.isCapture = result.isCapture;
    load.problems = result.problems;
    load.problemCount = result.problemCount;
    load.cutShort = result.cutShort;
    const std::string said = describeLoad(load);
    if (!result.isCapture) {
        // exportPcapng has written a header even for a file that is not a capture, so that output
        // is deleted.
        std::remove(out->c_str());
        m_prompter.message(base::PromptKind::Error, "Soubor " + *in + " není záznam provozu.\n" + said,
                           base::PromptButtons::Ok);
        return;
    }
    std::string text = "Do souboru " + *out + " uloženo zpráv: " + std::to_string(result.messages) +
                       ", událostí spojení: " + std::to_string(result.events) + ".";
    if (!said.empty())
        text += "\n" + said;
    // Skipped lines turn the summary into a warning.
    m_prompter.message(result.problemCount > 0 ? base::PromptKind::Warning : base::PromptKind::Information, text,
                       base::PromptButtons::Ok);
}

} // namespace lumo::capture
