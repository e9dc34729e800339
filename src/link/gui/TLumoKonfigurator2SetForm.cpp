/*
 * Builds the configurator settings dialog in code and keeps its three controls in step with the
 * fields of an attached HardwareSettings. loadFields copies the fields into the controls under the
 * m_loading flag, so the change signals this raises do not write back. User edits of the voltage
 * or divider go straight into the fields through storeFields. A preset pick, Autoset and OK hand
 * over to HardwareSettings and then reload the controls.
 */
#include "link/gui/TLumoKonfigurator2SetForm.h"

#include "link/HardwareSettings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumo::link {

namespace {

// Autoset: a measured wave with a level line through it.
QIcon autosetIcon()
{
    QIcon icon;
    // The same drawing at four pixmap sizes; coordinates and pen widths are fractions of the side,
    // so at 16 px the dashed line is 1 px wide and the wave 1.6 px.
    for (int size : {16, 20, 24, 32}) {
        QPixmap pm(size, size);
        // Filled transparent first so only the lines show on any background.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal s = size;
        p.setPen(QPen(QColor(0x80, 0x80, 0x80), s / 16.0, Qt::DashLine));
        p.drawLine(QPointF(s * 0.06, s * 0.5), QPointF(s * 0.94, s * 0.5));
        QPainterPath wave;
        // A square wave of two periods, low at 78 % of the height and high at 22 %, crossing the
        // dashed line at mid-height.
        wave.moveTo(s * 0.06, s * 0.78);
        wave.lineTo(s * 0.25, s * 0.78);
        wave.lineTo(s * 0.25, s * 0.22);
        wave.lineTo(s * 0.5, s * 0.22);
        wave.lineTo(s * 0.5, s * 0.78);
        wave.lineTo(s * 0.75, s * 0.78);
        wave.lineTo(s * 0.75, s * 0.22);
        wave.lineTo(s * 0.94, s * 0.22);
        p.setPen(QPen(QColor(0x00, 0x60, 0xC0), s / 10.0));
        p.drawPath(wave);
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace

TLumoKonfigurator2SetForm::TLumoKonfigurator2SetForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("TLumoKonfigurator2SetForm");
    setWindowTitle(QStringLiteral("Nastavení konfigurátoru"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->setSpacing(10);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    outer->addLayout(grid);

    Label1 = new QLabel(QStringLiteral("Komparační napětí [V]"), this);
    Label1->setObjectName("Label1");
    RefEdit = new QDoubleSpinBox(this);
    RefEdit->setObjectName("RefEdit");
    // Values loaded from the fields are rounded to five decimals and clamped to 0 to 5 V by the
    // spin box.
    RefEdit->setDecimals(5);
    RefEdit->setRange(0.0, 5.0);
    RefEdit->setSingleStep(kComparatorStepVolts);
    RefEdit->setValue(2.5);
    Label1->setBuddy(RefEdit);

    Label2 = new QLabel(QStringLiteral("Vstupní dělička"), this);
    Label2->setObjectName("Label2");
    DelickaCB = new QComboBox(this);
    DelickaCB->setObjectName("DelickaCB");
    for (const char* name : kDividerNames)
        DelickaCB->addItem(QString::fromUtf8(name));
    DelickaCB->setCurrentIndex(0);
    Label2->setBuddy(DelickaCB);

    Label3 = new QLabel(QStringLiteral("Rychlé nastavení"), this);
    Label3->setObjectName("Label3");
    RychleCB = new QComboBox(this);
    RychleCB->setObjectName("RychleCB");
    for (const auto& preset : kInputPresets)
        RychleCB->addItem(QString::fromUtf8(preset.name));
    // Index -1 shows no preset as chosen.
    RychleCB->setCurrentIndex(-1);
    Label3->setBuddy(RychleCB);

    grid->addWidget(Label1, 0, 0);
    grid->addWidget(RefEdit, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(DelickaCB, 1, 1);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(RychleCB, 2, 1);
    grid->setColumnStretch(1, 1);
    outer->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    outer->addLayout(buttons);
    AutoSetBtn = new QPushButton(autosetIcon(), QStringLiteral("Autoset"), this);
    AutoSetBtn->setObjectName("AutoSetBtn");
    // With auto-default off, Enter presses OK even while Autoset has the focus.
    AutoSetBtn->setAutoDefault(false);
    BitBtn1 = new QPushButton(QStringLiteral("&OK"), this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    BitBtn1->setDefault(true);
    // The platform's own Cancel button, caption and all.
    auto* cancelBox = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    // BitBtn2 is the button box's own button, owned by the box.
    BitBtn2 = cancelBox->button(QDialogButtonBox::Cancel);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    buttons->addWidget(AutoSetBtn);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(cancelBox);

    // Both signals also fire when loadFields sets the controls; storeFields ignores those calls
    // through m_loading.
    connect(RefEdit, &QDoubleSpinBox::valueChanged, this, [this] { storeFields(); });
    connect(DelickaCB, &QComboBox::currentIndexChanged, this, [this] { storeFields(); });
    // activated fires only on a user's pick, including the preset already shown, and never on
    // setCurrentIndex in loadFields.
    connect(RychleCB, &QComboBox::activated, this, &TLumoKonfigurator2SetForm::RychleCBChange);
    connect(AutoSetBtn, &QPushButton::clicked, this, &TLumoKonfigurator2SetForm::AutoSetBtnClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TLumoKonfigurator2SetForm::BitBtn1Click);
    // Cancel only closes the window; the fields already hold the edits, since storeFields runs on
    // every change.
    connect(cancelBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    resize(330, 210);
}

void TLumoKonfigurator2SetForm::setSettings(HardwareSettings* settings)
{
    m_settings = settings;
    // Null leaves the controls showing their last values.
    loadFields();
}

std::string TLumoKonfigurator2SetForm::dialogName() const { return objectName().toStdString(); }

int TLumoKonfigurator2SetForm::execModal()
{
    // The fields may have changed since the last showing, so the controls are refreshed before
    // every run.
    loadFields();
    return exec() == QDialog::Accepted ? 1 : 0;
}

void TLumoKonfigurator2SetForm::loadFields()
{
    if (!m_settings)
        return;
    // Setting each control emits its change signal; the flag keeps storeFields from writing partly
    // loaded values back.
    m_loading = true;
    const InputSettingsFields& f = m_settings->fields;
    RefEdit->setValue(f.refVolts);
    DelickaCB->setCurrentIndex(f.dividerCode);
    RychleCB->setCurrentIndex(f.presetIndex);
    m_loading = false;
}

void TLumoKonfigurator2SetForm::storeFields()
{
    if (m_loading || !m_settings)
        return;
    m_settings->fields.refVolts = RefEdit->value();
    // An empty selection (-1) is stored as divider 0.
    m_settings->fields.dividerCode = DelickaCB->currentIndex() < 0 ? 0 : DelickaCB->currentIndex();
}

void TLumoKonfigurator2SetForm::RychleCBChange()
{
    if (!m_settings)
        return;
    // The index is stored before the settings apply the preset, and loadFields then shows whatever
    // the preset set.
    m_settings->fields.presetIndex = RychleCB->currentIndex();
    m_settings->RychleCBChange(RychleCB->currentIndex());
    loadFields();
}

void TLumoKonfigurator2SetForm::AutoSetBtnClick()
{
    if (!m_settings)
        return;
    m_settings->AutoSetBtnClick();
    loadFields();
}

void TLumoKonfigurator2SetForm::BitBtn1Click()
{
    if (!m_settings) {
        accept();
        return;
    }
    // Stores the controls once more, then closes only when the settings accept them; on false the
    // window stays open.
    storeFields();
    if (m_settings->BitBtn1Click())
        accept();
}

} // namespace lumo::link
