/*
 * Connects the main window's controls to a lazily built LinkStack and forwards their signals to
 * its discovery, receive loop and hardware settings. The stack lives in Parts together with a
 * WidgetDiscoveryView over the device list, mode group, address edit and firmware label. Parts is
 * made by the driver factory on the first use of any accessor or handler, and setDriver rebuilds
 * it. Each time Parts is made, the settings dialog is attached to that stack's settings.
 * Connection changes leave through connectionChanged, fed by the loop's state listener and by a
 * watch timer that makes the loop publish its state.
 */
#include "link/gui/LinkController.h"

#include "bus/DeviceConstants.h"
#include "link/ConfiguratorLink.h"
#include "link/Discovery.h"
#include "link/DiscoveryView.h"
#include "link/HardwareSettings.h"
#include "link/HostProtocol.h"
#include "link/LinkStack.h"
#include "link/ReceiveLog.h"
#include "link/ReceiveLoop.h"
#include "link/ReceiveTimer.h"
#include "link/gui/QtReceiveTimer.h"
#include "link/gui/TLumoKonfigurator2SetForm.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

namespace lumo::link {

namespace {

// The discovery controls over the window's widgets. Only the user's choice in the device
// list counts as a change: what discovery does to the list here is done with the list's
// signals blocked.
class WidgetDiscoveryView final : public DiscoveryView {
public:
    // Keeps its own copy of the widget pointers, so later changes to the caller's LinkWidgets do
    // not reach the view.
    explicit WidgetDiscoveryView(const LinkWidgets& w) : m_w(w) {}

    void clearDevices() override
    {
        const QSignalBlocker quiet(m_w.seznamZarizeni);
        m_w.seznamZarizeni->clear();
    }
    void addDevice(const std::string& text) override
    {
        const QSignalBlocker quiet(m_w.seznamZarizeni);
        // Example: on an empty list the index is -1 and addItem makes it 0, so -1 is put back;
        // with the second item already selected, the index stays 1 and nothing is reset.
        const int selected = m_w.seznamZarizeni->currentIndex();
        m_w.seznamZarizeni->addItem(QString::fromStdString(text));
        // The combo box selects its first item by itself; a filled list stays without a
        // selection until discovery or the user chooses one.
        if (m_w.seznamZarizeni->currentIndex() != selected)
            m_w.seznamZarizeni->setCurrentIndex(selected);
    }
    int deviceCount() const override { return m_w.seznamZarizeni->count(); }
    std::string deviceText(int index) const override { return m_w.seznamZarizeni->itemText(index).toStdString(); }
    int selectedDevice() const override { return m_w.seznamZarizeni->currentIndex(); }
    void selectDevice(int index) override
    {
        const QSignalBlocker quiet(m_w.seznamZarizeni);
        m_w.seznamZarizeni->setCurrentIndex(index);
    }
    std::string listText() const override { return m_w.seznamZarizeni->currentText().toStdString(); }
    void setFirmwareLabel(const std::string& text) override
    {
        m_w.firmwareLabel->setText(QString::fromStdString(text));
    }
    // Any id other than 1 counts as mode 0, including -1 when no button is checked.
    int modeIndex() const override { return m_w.radioGroup1->checkedId() == 1 ? 1 : 0; }
    std::string idEditText() const override { return m_w.idEdit->text().toStdString(); }
    void setIdEditText(const std::string& text) override { m_w.idEdit->setText(QString::fromStdString(text)); }

private:
    LinkWidgets m_w;
};

} // namespace

struct LinkController::Parts {
    // The view is declared before the stack, so it is built first and its address is already valid
    // when the stack receives it through LinkSeams.
    Parts(const LinkWidgets& widgets, std::unique_ptr<FtDriver> driver, base::Prompter& prompter, base::Clock& clock,
          ReceiveLog& log)
        : view(widgets), stack(std::move(driver), LinkSeams{prompter, clock, &view, widgets.timer1, &log})
    {
    }

    WidgetDiscoveryView view;
    LinkStack stack;
};

LinkController::LinkController(const LinkWidgets& widgets, DriverFactory makeDriver, base::Prompter& prompter,
                               base::Clock& clock, ReceiveLog& log, TLumoKonfigurator2SetForm* settingsForm,
                               QWidget* dialogParent)
    : QObject(dialogParent), m_w(widgets), m_makeDriver(std::move(makeDriver)), m_prompter(prompter),
      m_clock(clock), m_log(log), m_dialogParent(dialogParent), m_form(settingsForm)
{
    connectWidgets();
    // Construction neither makes the driver nor touches a device; the watch timer runs from the
    // start but publishes only once Parts exist.
    m_stateWatch = new QTimer(this);
    m_stateWatch->setInterval(kStateWatchMs);
    connect(m_stateWatch, &QTimer::timeout, this, [this] {
        if (m)
            m->stack.loop().publishState();
    });
    m_stateWatch->start();
}

LinkController::~LinkController()
{
    // The form is detached here because m, and the settings the form points to, are destroyed only
    // after this body.
    if (m_w.idEdit)
        m_w.idEdit->removeEventFilter(this);
    if (m && m_form)
        m_form->setSettings(nullptr);
}

LinkController::Parts& LinkController::parts()
{
    // Every accessor and handler goes through here, so the first use of any of them calls the
    // factory and hands its driver to setDriver.
    if (!m)
        setDriver(m_makeDriver());
    return *m;
}

void LinkController::setDriver(std::unique_ptr<FtDriver> driver)
{
    int devId = bus::kDefaultDevId;
    // The bus address survives a driver replacement: the open device is closed, then DevID is read
    // from the old discovery before the old Parts goes, and it is written into the new one.
    if (m) {
        closeLink();
        devId = m->stack.discovery().DevID;
        // The old Parts is destroyed before the new one is made, so only one view and one stack
        // work on the window's widgets at any time.
        m.reset();
    }
    m = std::make_unique<Parts>(m_w, std::move(driver), m_prompter, m_clock, m_log);
    m->stack.discovery().DevID = devId;
    // The preferred device and reconnect are set on every new stack because they are kept by the
    // controller, not by Parts.
    m->stack.discovery().setPreferredDevice(m_preferred);
    m->stack.loop().setReconnect(true);
    m->stack.loop().setStateListener([this](const ConnectionState& state) { emit connectionChanged(state); });
    // The form is made only when none is held; m_form is a QPointer, so a dialog deleted elsewhere
    // reads as null and is made again on the next setDriver.
    if (!m_form)
        m_form = m_makeForm ? m_makeForm() : new TLumoKonfigurator2SetForm(m_dialogParent);
    // Wired both ways: the form edits these settings, and the settings show the form as their
    // dialog.
    m_form->setSettings(&m->stack.settings());
    m->stack.settings().setDialog(m_form);
}

void LinkController::setSettingsForm(TLumoKonfigurator2SetForm* form)
{
    // Detaches the old form from the current settings; without a stack the new form is only stored
    // until setDriver attaches it.
    if (m_form && m)
        m_form->setSettings(nullptr);
    m_form = form;
    if (m && m_form) {
        m_form->setSettings(&m->stack.settings());
        m->stack.settings().setDialog(m_form);
    }
}

void LinkController::setPreferredDevice(std::optional<PreferredDevice> device)
{
    m_preferred = std::move(device);
    // Without a stack the device is only kept; setDriver passes it on.
    if (m)
        m->stack.discovery().setPreferredDevice(m_preferred);
}

ConfiguratorLink& LinkController::link() { return parts().stack.link(); }
Discovery& LinkController::discovery() { return parts().stack.discovery(); }
HardwareSettings& LinkController::settings() { return parts().stack.settings(); }
ReceiveLoop& LinkController::receiveLoop() { return parts().stack.loop(); }
TLumoKonfigurator2SetForm& LinkController::settingsForm()
{
    // Called only for its side effect: making Parts also makes or attaches m_form.
    parts();
    return *m_form;
}

// devId, isOpen and connectionState do not call parts(), so reading them never makes a driver.
int LinkController::devId() const { return m ? m->stack.discovery().DevID : bus::kDefaultDevId; }
bool LinkController::isOpen() const { return m && m->stack.isOpen(); }

ConnectionState LinkController::connectionState() const
{
    return m ? m->stack.loop().connectionState() : ConnectionState{};
}

void LinkController::connectWidgets()
{
    // Null buttons and actions are skipped, so a window may leave any of them out.
    auto onClick = [this](QAbstractButton* b, void (LinkController::*handler)()) {
        if (b)
            connect(b, &QAbstractButton::clicked, this, handler);
    };
    auto onTrigger = [this](QAction* a, void (LinkController::*handler)()) {
        if (a)
            connect(a, &QAction::triggered, this, handler);
    };
    onClick(m_w.prohledatButton, &LinkController::ProhledatButtonClick);
    onTrigger(m_w.prohledatAction, &LinkController::ProhledatButtonClick);
    onClick(m_w.prijimatButton, &LinkController::PrijimatButtonClick);
    onTrigger(m_w.prijimatAction, &LinkController::PrijimatButtonClick);
    onClick(m_w.zastavitButton, &LinkController::ZastavitButtonClick);
    onTrigger(m_w.zastavitAction, &LinkController::ZastavitButtonClick);
    onTrigger(m_w.settingsAction, &LinkController::MenuItem8Click);
    onTrigger(m_w.rychleHledatAction, &LinkController::MenuRychleHledatClick);
    if (m_w.timer1)
        connect(m_w.timer1->timer(), &QTimer::timeout, this, &LinkController::Timer1Timer);
    // A change of the selection, not every activation: picking the device that is already
    // chosen does not reconnect it. Discovery's own changes are made with signals blocked.
    if (m_w.seznamZarizeni)
        connect(m_w.seznamZarizeni, &QComboBox::currentIndexChanged, this, [this](int index) {
            // Index -1 means the list was emptied, which is not a choice of a device.
            if (index >= 0)
                SeznamZarizeniChange();
        });
    // Only a mode that became checked is sent; clicking the checked one sends nothing.
    if (m_w.radioGroup1)
        connect(m_w.radioGroup1, &QButtonGroup::idToggled, this, [this](int, bool checked) {
            if (checked)
                RadioGroup1Click();
        });
    if (m_w.idEdit)
        m_w.idEdit->installEventFilter(this); // IDEditExit on leaving, IDEditKeyPress
}

bool LinkController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_w.idEdit) {
        if (event->type() == QEvent::FocusOut) {
            // Leaving the edit, not the window losing activation or a menu opening.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                IDEditExit();
        } else if (event->type() == QEvent::KeyPress) {
            // IDEditKeyPress: Enter applies the address; the key goes on to the edit.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                IDEditExit();
        }
    }
    // The event is always passed on, so the edit still receives focus changes and keys, Enter
    // included.
    return QObject::eventFilter(watched, event);
}

void LinkController::ProhledatButtonClick()
{
    // Publishing right after the scan shows its result at once instead of at the next watch tick.
    discovery().ProhledatButtonClick();
    receiveLoop().publishState();
}
void LinkController::SeznamZarizeniChange()
{
    discovery().SeznamZarizeniChange();
    receiveLoop().publishState();
}
void LinkController::PrijimatButtonClick() { receiveLoop().PrijimatButtonClick(); }
void LinkController::ZastavitButtonClick() { receiveLoop().ZastavitButtonClick(); }
void LinkController::Timer1Timer()
{
    // beginTick runs before the loop's tick: the loop may call continueSoon during it, and
    // resetting the period afterwards would cancel that continuation.
    if (m_w.timer1)
        m_w.timer1->beginTick();
    receiveLoop().Timer1Timer();
}
void LinkController::IDEditExit() { discovery().IDEditExit(); }
void LinkController::RadioGroup1Click() { discovery().RadioGroup1Click(); }
void LinkController::MenuItem8Click() { settings().MenuItem8Click(m_w.seznamZarizeni->currentText().toStdString()); }
void LinkController::MenuRychleHledatClick() { discovery().MenuRychleHledatClick(); }

void LinkController::closeLink()
{
    // The timer stops first, so no tick reaches the loop while the stack closes; this never makes
    // a driver.
    if (m_w.timer1)
        m_w.timer1->setEnabled(false);
    if (m)
        m->stack.close();
}

} // namespace lumo::link
