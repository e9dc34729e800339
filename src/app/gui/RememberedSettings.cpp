/*
 * Keeps the main window's state between runs in a base::Settings store. The constructor first sets
 * the controls from stored values and only then connects their change signals to write values
 * back. It then hooks the prompter's file choices to keep two recent-file lists, builds the
 * "Nedávné" menu from them, and installs an application-wide event filter that restores each named
 * window's geometry and splitters on its first show and saves them on every hide. Reopening a
 * recent file primes the prompter with the path, fires the file's own command, then clears the
 * primed answer.
 */
#include "app/gui/RememberedSettings.h"

#include "app/gui/TMainForm.h"
#include "base/Settings.h"
#include "capture/gui/CapturePanel.h"
#include "compose/gui/ComposerPanel.h"
#include "link/Discovery.h"
#include "link/gui/LinkController.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSplitter>
#include <QToolButton>
#include <QWidget>


namespace lumo::app {

namespace {

// Adapts a per-user INI QSettings store to base::Settings, keeping every value as a string.
class QtSettings final : public base::Settings {
public:
    QtSettings() : m_store(QSettings::IniFormat, QSettings::UserScope, "lumo-tester", "lumo-tester") {}
    std::optional<std::string> value(const std::string& key) const override
    {
        const QVariant v = m_store.value(QString::fromStdString(key));
        // An invalid variant means the key is absent, so a missing key gives nullopt while a
        // stored empty string stays distinguishable.
        if (!v.isValid())
            return std::nullopt;
        return v.toString().toStdString();
    }
    void setValue(const std::string& key, const std::string& value) override
    {
        m_store.setValue(QString::fromStdString(key), QString::fromStdString(value));
    }

private:
    QSettings m_store;
};

// Keys of the controls.
constexpr const char* kCasy = "log/casy";
constexpr const char* kPotvrzeni = "log/potvrzeni";
constexpr const char* kVyslane = "log/vyslane";
constexpr const char* kCasNaRadku = "log/casNaRadku";
constexpr const char* kOpakovat = "compose/opakovat";
constexpr const char* kPrikaz = "compose/prikaz";
// The device opened last: its description, USB serial number and port path.
constexpr const char* kZarizeniPopis = "link/popis";
constexpr const char* kZarizeniSerial = "link/serial";
constexpr const char* kZarizeniPort = "link/port";
constexpr const char* kRecentCaptures = "recent/captures";
constexpr const char* kRecentCommands = "recent/commands";
// Set on a window once its geometry was restored.
constexpr const char* kRestoredProperty = "lumoGeometryRestored";

// Windows are keyed by object name, which is why eventFilter ignores unnamed windows.
std::string windowKey(const QWidget* w) { return "windows/" + w->objectName().toStdString(); }

} // namespace

// Each call opens its own store over the same per-user INI file.
std::unique_ptr<base::Settings> userSettings() { return std::make_unique<QtSettings>(); }

RememberedSettings::RememberedSettings(TMainForm& form, base::Settings& settings, base::RememberingPrompter& prompter)
    : QObject(&form), m_form(form), m_settings(settings), m_prompter(prompter)
{
    // Restoring before storeControls connects anything keeps setChecked and setCurrentIndex from
    // writing the just-read values straight back.
    restoreControls();
    storeControls();
    m_form.capturePanel().useSettings(m_settings);

    // The recent menu exists only when the File menu named "MenuItem1" is found; otherwise
    // m_nedavne stays null and showRecent does nothing.
    if (auto* soubor = m_form.menuBar()->findChild<QMenu*>("MenuItem1")) {
        m_nedavne = soubor->addMenu("Ne&dávné");
        m_nedavne->setObjectName("NedavneMenu");
    }
    // Capture files are recognised by the capture panel's filter and command files by the
    // composer's load and save titles; a file chosen in any other dialog is not recorded.
    m_prompter.setOnChosen([this](const base::FileDialogSpec& request, const std::string& path) {
        if (request.filter == capture::CapturePanel::kFilter)
            fileChosen(true, path);
        else if (request.title == compose::kLoadCommandsTitle || request.title == compose::kSaveCommandsTitle)
            fileChosen(false, path);
    });
    showRecent();
    // An application-wide filter also sees windows that are created later, such as dialogs made on
    // first use.
    qApp->installEventFilter(this);
}

RememberedSettings::~RememberedSettings()
{
    // The callback captures this, so it is cleared before the object goes away.
    m_prompter.setOnChosen({});
    // qApp may already be null during shutdown.
    if (qApp)
        qApp->removeEventFilter(this);
}

void RememberedSettings::restoreControls()
{
    // The control's current state is the default, so a missing key leaves it as designed.
    auto check = [this](QCheckBox* box, const char* key) {
        if (box)
            box->setChecked(m_settings.boolValue(key, box->isChecked()));
    };
    check(m_form.CasyCheckBox, kCasy);
    check(m_form.PotvrzeniCheckBox, kPotvrzeni);
    check(m_form.VyslaneCheckBox, kVyslane);
    if (QComboBox* c = m_form.CasNaRadkuComboBox) {
        const int i = m_settings.intValue(kCasNaRadku, c->currentIndex());
        // A stored index outside the combo's items is ignored.
        if (i >= 0 && i < c->count())
            c->setCurrentIndex(i);
    }
    compose::ComposerPanel& composer = m_form.composerPanel();
    // The spin display is refreshed only when setRepeatCount returns true.
    if (composer.sender().setRepeatCount(m_settings.intValue(kOpakovat, composer.sender().RepeatCount())))
        composer.showRepeatCount();
    // A missing or empty description means no preferred device; a missing serial or port becomes
    // an empty string.
    if (const auto description = m_settings.value(kZarizeniPopis); description && !description->empty())
        m_form.linkController().setPreferredDevice(link::PreferredDevice{
            *description, m_settings.value(kZarizeniSerial).value_or(""), m_settings.value(kZarizeniPort).value_or("")});
    if (QListWidget* list = m_form.PrikazLB) {
        const int row = m_settings.intValue(kPrikaz, list->currentRow());
        if (row >= 0 && row < list->count() && row != list->currentRow())
            list->setCurrentRow(row);
    }
}

void RememberedSettings::storeControls()
{
    // Using this as the connection context ends every write-back connection when this object is
    // destroyed.
    auto keep = [this](QCheckBox* box, const char* key) {
        if (box)
            connect(box, &QCheckBox::toggled, this, [this, key](bool on) { m_settings.setBool(key, on); });
    };
    keep(m_form.CasyCheckBox, kCasy);
    keep(m_form.PotvrzeniCheckBox, kPotvrzeni);
    keep(m_form.VyslaneCheckBox, kVyslane);
    if (m_form.CasNaRadkuComboBox)
        connect(m_form.CasNaRadkuComboBox, &QComboBox::currentIndexChanged, this,
                [this](int i) { m_settings.setInt(kCasNaRadku, i); });
    // Connected after the composer's own handler, so the count is the new one.
    if (m_form.MenuOpakovat)
        connect(m_form.MenuOpakovat, &QAction::triggered, this,
                [this] { m_settings.setInt(kOpakovat, m_form.composerPanel().sender().RepeatCount()); });
    // Whenever a device is open: the one opened last (the state comes after the opening).
    connect(&m_form.linkController(), &link::LinkController::connectionChanged, this,
            [this](const link::ConnectionState& state) {
                // Disconnections are ignored, so the stored device stays the one opened last.
                if (!state.connected)
                    return;
                const auto& opened = m_form.linkController().discovery().openedDevice();
                if (!opened)
                    return;
                m_settings.setValue(kZarizeniPopis, opened->description);
                m_settings.setValue(kZarizeniSerial, opened->port.serial);
                m_settings.setValue(kZarizeniPort, opened->port.path);
            });
    if (m_form.PrikazLB)
        connect(m_form.PrikazLB, &QListWidget::currentRowChanged, this, [this](int row) {
            // Row -1, which occurs when nothing is selected, is not stored, so the last real row
            // survives.
            if (row >= 0)
                m_settings.setInt(kPrikaz, row);
        });
}

void RememberedSettings::fileChosen(bool capture, const std::string& path)
{
    const char* key = capture ? kRecentCaptures : kRecentCommands;
    // Passes kRecentFiles (8) to base::withRecent together with the stored list and the new path,
    // then stores the result and rebuilds the menu.
    m_settings.setList(key, base::withRecent(m_settings.listValue(key), path, kRecentFiles));
    showRecent();
}

void RememberedSettings::showRecent()
{
    if (!m_nedavne)
        return;
    // The menu is rebuilt from scratch, and clearing it removes the old actions along with their
    // connections.
    m_nedavne->clear();
    int n = 0;
    for (const bool capture : {true, false}) {
        const auto paths = m_settings.listValue(capture ? kRecentCaptures : kRecentCommands);
        // Captures come first; a separator is added before the commands only when captures are
        // already listed.
        if (!paths.empty() && !m_nedavne->isEmpty())
            m_nedavne->addSeparator();
        for (const std::string& path : paths) {
            const QString p = QString::fromStdString(path);
            // For example, "/data/run1.bin" is shown as "run1.bin  (/data)", with the full path in
            // the tooltip and data.
            QAction* a = m_nedavne->addAction(QFileInfo(p).fileName() + "  (" + QFileInfo(p).path() + ")");
            // Numbering runs across both groups: Nedavne0, Nedavne1 and so on.
            a->setObjectName(QString("Nedavne%1").arg(n++));
            a->setToolTip(p);
            a->setData(p);
            connect(a, &QAction::triggered, this, [this, capture, path] { reopen(capture, path); });
        }
    }
    m_nedavne->setEnabled(!m_nedavne->isEmpty());
}

void RememberedSettings::reopen(bool capture, const std::string& path)
{
    // The command opens it as if it had been chosen in its dialog.
    m_prompter.answerNextWith(path);
    if (capture && m_form.OtevritZaznamItem)
        m_form.OtevritZaznamItem->trigger();
    else if (!capture && m_form.OpenBtn)
        m_form.OpenBtn->click();
    m_prompter.forgetNextAnswer();
}

bool RememberedSettings::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // The filter always returns false, so every event still reaches its window.
    if (type != QEvent::Show && type != QEvent::Hide)
        return false;
    auto* w = qobject_cast<QWidget*>(watched);
    // Spontaneous shows and hides from the window system are skipped; only shows and hides made by
    // the program restore or save.
    if (!w || !w->isWindow() || w->objectName().isEmpty() || event->spontaneous())
        return false;
    const std::string key = windowKey(w);
    // Splitters by object name, unnamed ones by their place among the window's splitters.
    const auto splitters = w->findChildren<QSplitter*>();
    // For example, the third unnamed splitter of window "MainForm" is keyed
    // "windows/MainForm/splitter2".
    auto splitterKey = [&](int i) {
        const QString name = splitters[i]->objectName();
        return key + "/" + (name.isEmpty() ? "splitter" + std::to_string(i) : name.toStdString());
    };
    // The property marks the window itself, so geometry is restored only on its first show and
    // later shows keep the user's layout.
    if (type == QEvent::Show && !w->property(kRestoredProperty).toBool()) {
        w->setProperty(kRestoredProperty, true);
        if (const auto g = m_settings.value(key + "/geometry"))
            w->restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(*g)));
        for (int i = 0; i < splitters.size(); ++i)
            if (const auto state = m_settings.value(splitterKey(i)))
                splitters[i]->restoreState(QByteArray::fromBase64(QByteArray::fromStdString(*state)));
    } else if (type == QEvent::Hide) {
        // Geometry and splitter states are stored as base64 text of Qt's saved bytes and written
        // again on every hide.
        m_settings.setValue(key + "/geometry", w->saveGeometry().toBase64().toStdString());
        for (int i = 0; i < splitters.size(); ++i)
            m_settings.setValue(splitterKey(i), splitters[i]->saveState().toBase64().toStdString());
    }
    return false;
}

} // namespace lumo::app
