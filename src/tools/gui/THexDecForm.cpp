/*
 * Builds the translator dialog and connects each field's textChanged to its conversion. typed()
 * runs HexDecTranslator::type and copies the model's other two fields into their edits with
 * signals blocked. It then repaints all three edits from the model's red flags, so the dialog
 * shows what the model holds.
 */
#include "tools/gui/THexDecForm.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

namespace lumo::tools {

namespace {

// The size is passed explicitly so 0x00 bytes are kept; byte sequences that are not valid UTF-8
// come out as replacement characters from QString::fromUtf8.
QString fromBytes(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

} // namespace

THexDecForm::THexDecForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("THexDecForm");
    setWindowTitle(QStringLiteral("Hex/Dec translator"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    outer->setSpacing(3);
    // Builds one caption above its edit; the label is the edit's buddy, so its mnemonic moves
    // focus to the edit.
    auto field = [&](QLabel*& label, const char* labelName, const char* caption, QLineEdit*& edit,
                     const char* editName) {
        label = new QLabel(QString::fromLatin1(caption), this);
        label->setObjectName(labelName);
        edit = new QLineEdit(this);
        edit->setObjectName(editName);
        edit->setMinimumHeight(29);
        label->setBuddy(edit);
        outer->addWidget(label);
        outer->addWidget(edit);
        outer->addSpacing(4);
    };
    field(Label1, "Label1", "Hex", HexEdit, "HexEdit");
    field(Label2, "Label2", "Dec", DecEdit, "DecEdit");
    field(Label3, "Label3", "Text", TextEdit, "TextEdit");
    outer->addStretch(1);

    // The platform's own Close button, caption and all, centred under the fields.
    auto* closeBox = new QDialogButtonBox(QDialogButtonBox::Close, this);
    BitBtn1 = closeBox->button(QDialogButtonBox::Close);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    BitBtn1->setMinimumSize(107, 38);
    BitBtn1->setAutoDefault(false);
    closeBox->setCenterButtons(true);
    outer->addWidget(closeBox);
    // The box emits rejected for its Close button, which closes the dialog.
    connect(closeBox, &QDialogButtonBox::rejected, this, &QDialog::close);

    // Taken before any field is coloured, so it is the palette that undoes the red.
    m_normalPalette = HexEdit->palette();
    connect(HexEdit, &QLineEdit::textChanged, this, [this] { HexEditChange(); });
    connect(DecEdit, &QLineEdit::textChanged, this, [this] { DecEditChange(); });
    connect(TextEdit, &QLineEdit::textChanged, this, [this] { TextEditChange(); });

    resize(552, 254);
}

void THexDecForm::HexEditChange() { typed(TranslatorField::Hex, HexEdit); }
void THexDecForm::DecEditChange() { typed(TranslatorField::Dec, DecEdit); }
void THexDecForm::TextEditChange() { typed(TranslatorField::Text, TextEdit); }

// Text, and any value outside the three, maps to TextEdit.
QLineEdit* THexDecForm::edit(TranslatorField field) const
{
    switch (field) {
    case TranslatorField::Hex: return HexEdit;
    case TranslatorField::Dec: return DecEdit;
    case TranslatorField::Text: break;
    }
    return TextEdit;
}

void THexDecForm::typed(TranslatorField field, QLineEdit* source)
{
    const bool valid = m_model.type(field, source->text().toUtf8().toStdString());
    for (TranslatorField f : {TranslatorField::Hex, TranslatorField::Dec, TranslatorField::Text}) {
        QLineEdit* e = edit(f);
        if (valid && f != field) {
            // Blocks textChanged while writing, so filling in a field does not start that field's
            // own conversion and overwrite the field just typed.
            const QSignalBlocker quiet(e);
            e->setText(fromBytes(m_model.field(f)));
        }
        // Each pass starts from the normal palette, so a field that is no longer red loses its
        // colour.
        QPalette pal = m_normalPalette;
        if (m_model.isRed(f))
            pal.setColor(QPalette::Base, QColor(0xFF, 0x00, 0x00));
        e->setPalette(pal);
    }
}

} // namespace lumo::tools
