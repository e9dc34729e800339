#pragma once
#include "tools/HexDecTranslator.h"

#include <QDialog>
#include <QPalette>

class QLabel;
class QLineEdit;
class QPushButton;

namespace lumo::tools {

// The hex/decimal/text translator: typing into one of the three fields converts the
// text at once into the other two (HexDecTranslator); an invalid hex or decimal text
// turns its field red and leaves the others as they are.
class THexDecForm : public QDialog {
    Q_OBJECT
public:
    explicit THexDecForm(QWidget* parent = nullptr);

    // The three conversions, run by each field's change of text. Each writes the other
    // two fields without running their conversions.
    void HexEditChange();
    void DecEditChange();
    void TextEditChange();

    QLabel* Label1 = nullptr;
    QLineEdit* HexEdit = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* DecEdit = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* TextEdit = nullptr;
    QPushButton* BitBtn1 = nullptr; // Close

private:
    void typed(TranslatorField field, QLineEdit* edit);
    QLineEdit* edit(TranslatorField field) const;

    HexDecTranslator m_model;
    QPalette m_normalPalette;
};

} // namespace lumo::tools
