#pragma once
#include <QDialog>

class QPushButton;

namespace lumo::controls {
class TGauge;
}

namespace lumo::firmware {

// Progress of the firmware update ("Pracuji"), shown non-modally while it runs: Gauge1
// counts the blocks written, Gauge2 is hidden, "Stop" (BitBtn1) hides the window, which
// the update takes as the request to stop after the block in progress. Closing the window
// does the same.
class TProgressForm : public QDialog {
    Q_OBJECT
public:
    explicit TProgressForm(QWidget* parent = nullptr);

    controls::TGauge* Gauge1 = nullptr;
    controls::TGauge* Gauge2 = nullptr;
    QPushButton* BitBtn1 = nullptr;

public slots:
    void BitBtn1Click();
};

} // namespace lumo::firmware
