/*
 * Drives the settings dialog against one simulated configurator found through the fixture's
 * discovery. The tests check the captions, limits and defaults of a fresh dialog. They also check
 * that a preset followed by OK sends one packet and accepts, and that a dropped packet keeps the
 * dialog open with the user's values and an error prompt. The last test checks that Autoset picks
 * a preset from the measured line voltage. Each test sees only the packets and prompts it caused
 * itself.
 */
#include "link/ConnectFixture.h"

#include "link/gui/TLumoKonfigurator2SetForm.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>

namespace lumo::test {
namespace {

class SettingsFormTest : public ConnectFixture {
protected:
    // The device is added before the search button is clicked so discovery finds it. Records and
    // prompts are cleared afterwards so discovery traffic never reaches hostPackets or messages.
    SettingsFormTest()
    {
        device = &addDevice();
        discovery.ProhledatButtonClick();
        device->clearRecords();
        prompter.clear();
        form.setSettings(&settings);
        QObject::connect(&form, &QDialog::accepted, [this] { ++accepted; });
    }
    // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so the
    // test emits it to run the form's preset handling.
    void choosePreset(int index)
    {
        form.RychleCB->setCurrentIndex(index);
        emit form.RychleCB->activated(index);
    }

    sim::SimulatedConfigurator* device = nullptr;
    link::TLumoKonfigurator2SetForm form;
    int accepted = 0;
};

TEST_F(SettingsFormTest, ControlsCaptionsAndDefaults)
{
    // A separate form, not given settings, shows the values it had when constructed.
    link::TLumoKonfigurator2SetForm fresh;
    EXPECT_EQ(fresh.windowTitle(), "Nastavení konfigurátoru");
    EXPECT_EQ(fresh.dialogName(), "TLumoKonfigurator2SetForm");
    EXPECT_EQ(fresh.Label1->text(), "Komparační napětí [V]");
    EXPECT_EQ(fresh.Label2->text(), "Vstupní dělička");
    EXPECT_EQ(fresh.Label3->text(), "Rychlé nastavení");
    EXPECT_EQ(fresh.RefEdit->decimals(), 5);
    EXPECT_DOUBLE_EQ(fresh.RefEdit->minimum(), 0.0);
    EXPECT_DOUBLE_EQ(fresh.RefEdit->maximum(), 5.0);
    EXPECT_DOUBLE_EQ(fresh.RefEdit->singleStep(), 0.15625);
    EXPECT_DOUBLE_EQ(fresh.RefEdit->value(), 2.5);
    ASSERT_EQ(fresh.DelickaCB->count(), 4);
    EXPECT_EQ(fresh.DelickaCB->itemText(0), "100%");
    EXPECT_EQ(fresh.DelickaCB->itemText(3), "25%");
    EXPECT_EQ(fresh.DelickaCB->currentIndex(), 0);
    ASSERT_EQ(fresh.RychleCB->count(), 2);
    EXPECT_EQ(fresh.RychleCB->itemText(0), "Digitál - Lumo");
    EXPECT_EQ(fresh.RychleCB->itemText(1), "Vendra S");
    EXPECT_EQ(fresh.RychleCB->currentIndex(), -1);
    EXPECT_EQ(fresh.BitBtn1->text(), "&OK");
    EXPECT_EQ(fresh.AutoSetBtn->text(), "Autoset");
    EXPECT_FALSE(fresh.AutoSetBtn->icon().isNull());
    ASSERT_NE(fresh.BitBtn2, nullptr);
    for (const char* name : {"Label1", "RefEdit", "Label2", "DelickaCB", "Label3", "RychleCB", "BitBtn1", "AutoSetBtn",
                             "BitBtn2"})
        EXPECT_NE(fresh.findChild<QWidget*>(name), nullptr) << name;
}

TEST_F(SettingsFormTest, PresetThenOkSendsAndCloses)
{
    choosePreset(1);
    EXPECT_DOUBLE_EQ(form.RefEdit->value(), 3.90625);
    EXPECT_EQ(form.DelickaCB->currentText(), "50%");
    form.BitBtn1->click();
    EXPECT_EQ(device->hostPackets(), std::vector<Bytes>{Bytes({18, 4, 200, 1})});
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(SettingsFormTest, FailedOkKeepsTheDialogAndTheUsersValues)
{
    form.RefEdit->setValue(1.25);
    form.DelickaCB->setCurrentIndex(2);
    // The fault hits the next packet starting with 18, the one OK sends. OK therefore fails, and
    // the form must neither accept nor reset the edited values.
    device->failNext({sim::FaultKind::Drop}, 18);
    form.BitBtn1->click();
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{"Chyba při nastavení"});
    EXPECT_EQ(accepted, 0);
    EXPECT_EQ(device->hostPackets(), std::vector<Bytes>{Bytes({18, 4, 64, 2})});
    EXPECT_DOUBLE_EQ(form.RefEdit->value(), 1.25);
    EXPECT_EQ(form.DelickaCB->currentIndex(), 2);
}

TEST_F(SettingsFormTest, AutosetMeasuresTheLine)
{
    // Line voltages of 12.0 and 0.0 pick the two different presets, and each pick also updates the
    // other controls.
    device->setLineVoltage(12.0);
    form.AutoSetBtn->click();
    EXPECT_EQ(form.RychleCB->currentText(), "Vendra S");
    EXPECT_DOUBLE_EQ(form.RefEdit->value(), 3.90625);
    device->setLineVoltage(0.0);
    form.AutoSetBtn->click();
    EXPECT_EQ(form.RychleCB->currentText(), "Digitál - Lumo");
    EXPECT_EQ(form.DelickaCB->currentText(), "100%");
}

} // namespace
} // namespace lumo::test
