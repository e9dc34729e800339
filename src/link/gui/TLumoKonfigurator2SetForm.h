#pragma once
#include "base/Prompter.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace lumo::link {

class HardwareSettings;

// "Nastavení konfigurátoru": the analogue input of the newer configurator. The window
// mirrors the fields of a HardwareSettings, which holds the logic; shown modally
// through the prompter.
class TLumoKonfigurator2SetForm : public QDialog, public base::ModalDialog {
    Q_OBJECT
public:
    explicit TLumoKonfigurator2SetForm(QWidget* parent = nullptr);

    // The settings whose fields the window shows and edits (may be null: the buttons
    // then only close the window).
    void setSettings(HardwareSettings* settings);
    HardwareSettings* settings() const { return m_settings; }

    std::string dialogName() const override;
    // Loads the controls from the fields, then runs the window.
    int execModal() override;

    // The controls from the fields.
    void loadFields();

    void RychleCBChange();
    void AutoSetBtnClick();
    void BitBtn1Click();

    QLabel* Label1 = nullptr;
    QDoubleSpinBox* RefEdit = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* DelickaCB = nullptr;
    QLabel* Label3 = nullptr;
    QComboBox* RychleCB = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* AutoSetBtn = nullptr;
    QPushButton* BitBtn2 = nullptr;

private:
    void storeFields();

    HardwareSettings* m_settings = nullptr;
    bool m_loading = false;
};

} // namespace lumo::link
