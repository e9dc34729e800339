#include "link/gui/LinkController.h"

#include "link/ConfiguratorLink.h"
#include "link/Discovery.h"
#include "link/DiscoveryView.h"
#include "link/HardwareSettings.h"
#include "link/HostProtocol.h"
#include "link/ReceiveLog.h"
#include "link/ReceiveLoop.h"
#include "link/ReceiveTimer.h"
#include "link/gui/TLumoKonfigurator2SetForm.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace lumo::link {

namespace {

// The discovery controls over the window's widgets. The device list reports the user's
// choice through its `activated` signal only, so selecting from here is silent.
class WidgetDiscoveryView final : public DiscoveryView {
public:
    explicit WidgetDiscoveryView(const LinkWidgets& w) : m_w(w) {}

    void clearDevices() override { m_w.seznamZarizeni->clear(); }
    void addDevice(const std::string& text) override { m_w.seznamZarizeni->addItem(QString::fromStdString(text)); }
    int deviceCount() const override { return m_w.seznamZarizeni->count(); }
    std::string deviceText(int index) const override { return m_w.seznamZarizeni->itemText(index).toStdString(); }
    int selectedDevice() const override { return m_w.seznamZarizeni->currentIndex(); }
    void selectDevice(int index) override { m_w.seznamZarizeni->setCurrentIndex(index); }
    std::string listText() const override { return m_w.seznamZarizeni->currentText().toStdString(); }
    void setFirmwareLabel(const std::string& text) override
    {
        m_w.firmwareLabel->setText(QString::fromStdString(text));
    }
    int modeIndex() const override { return m_w.radioGroup1->checkedId() == 1 ? 1 : 0; }
    std::string idEditText() const override { return m_w.idEdit->text().toStdString(); }
    void setIdEditText(const std::string& text) override { m_w.idEdit->setText(QString::fromStdString(text)); }

private:
    LinkWidgets m_w;
};

class QtReceiveTimer final : public ReceiveTimer {
public:
    explicit QtReceiveTimer(QTimer* timer) : m_timer(timer) {}
    void setEnabled(bool on) override
    {
        if (on)
            m_timer->start();
        else
            m_timer->stop();
    }
    bool enabled() const override { return m_timer->isActive(); }

private:
    QTimer* m_timer;
};

} // namespace

struct LinkController::Parts {
    Parts(const LinkWidgets& widgets, std::unique_ptr<FtDriver> d, base::Prompter& prompter, base::Clock& clock,
          ReceiveLog& log)
        : driver(std::move(d)), link(*driver, prompter, clock), view(widgets), timer(widgets.timer1),
          settings(link), discovery(link, view, settings), loop(link, timer, log, discovery)
    {
    }

    std::unique_ptr<FtDriver> driver;
    ConfiguratorLink link;
    WidgetDiscoveryView view;
    QtReceiveTimer timer;
    HardwareSettings settings;
    Discovery discovery;
    ReceiveLoop loop;
    QPointer<TLumoKonfigurator2SetForm> form;
};

LinkController::LinkController(const LinkWidgets& widgets, std::unique_ptr<FtDriver> driver,
                               base::Prompter& prompter, base::Clock& clock, ReceiveLog& log,
                               TLumoKonfigurator2SetForm* settingsForm, QWidget* dialogParent)
    : m(std::make_unique<Parts>(widgets, std::move(driver), prompter, clock, log))
{
    m->form = settingsForm ? settingsForm : new TLumoKonfigurator2SetForm(dialogParent);
    m->form->setSettings(&m->settings);
    m->settings.setDialog(m->form);
}

LinkController::~LinkController()
{
    if (m->form)
        m->form->setSettings(nullptr);
}

ConfiguratorLink& LinkController::link() { return m->link; }
Discovery& LinkController::discovery() { return m->discovery; }
HardwareSettings& LinkController::settings() { return m->settings; }
ReceiveLoop& LinkController::receiveLoop() { return m->loop; }
TLumoKonfigurator2SetForm& LinkController::settingsForm() { return *m->form; }

void LinkController::MenuItem8Click() { m->settings.MenuItem8Click(m->view.listText()); }

void LinkController::closeLink()
{
    m->timer.setEnabled(false);
    if (LinkIsOpen(m->link))
        CloseLink(m->link);
}

} // namespace lumo::link
