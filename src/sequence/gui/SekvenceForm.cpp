/*
 * Builds the sequence window's widgets and lays them out: a top row with the file label and the
 * Otevřít, Spustit and Zastavit buttons, then the status label, the results tree and the read-only
 * summary. Nothing is connected here: the owner wires the buttons and sets which of them are
 * enabled.
 */
#include "sequence/gui/SekvenceForm.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lumo::sequence {

// Qt::Window makes the form its own top-level window even though it has a parent, and it is still
// deleted with that parent.
SekvenceForm::SekvenceForm(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName("SekvenceForm");
    setWindowTitle("Testovací sekvence");
    resize(820, 480);

    SouborLabel = new QLabel("Není otevřen žádný soubor.", this);
    SouborLabel->setObjectName("SouborLabel");
    SouborLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    OtevritButton = new QPushButton("&Otevřít…", this);
    OtevritButton->setObjectName("OtevritButton");
    SpustitButton = new QPushButton("&Spustit", this);
    SpustitButton->setObjectName("SpustitButton");
    // Spustit and Zastavit start disabled, so that until the owner sets them only Otevřít can be
    // used.
    SpustitButton->setEnabled(false);
    ZastavitButton = new QPushButton("&Zastavit", this);
    ZastavitButton->setObjectName("ZastavitButton");
    ZastavitButton->setEnabled(false);
    ZastavitButton->setToolTip("Zastaví běh po kroku, který právě probíhá");

    auto* top = new QHBoxLayout;
    // Stretch 1 gives the file label all the spare width and leaves the buttons at their natural
    // size.
    top->addWidget(SouborLabel, 1);
    top->addWidget(OtevritButton);
    top->addWidget(SpustitButton);
    top->addWidget(ZastavitButton);

    StavLabel = new QLabel(this);
    StavLabel->setObjectName("StavLabel");

    VysledkyTree = new QTreeWidget(this);
    VysledkyTree->setObjectName("VysledkyTree");
    VysledkyTree->setHeaderLabels({"Případ", "Čas", "Výsledek"});
    VysledkyTree->setRootIsDecorated(false);
    VysledkyTree->setUniformRowHeights(true);
    VysledkyTree->setWordWrap(false);
    VysledkyTree->header()->setStretchLastSection(true);
    VysledkyTree->setColumnWidth(ColCase, 260);
    VysledkyTree->setColumnWidth(ColTime, 80);

    SouhrnEdit = new QPlainTextEdit(this);
    SouhrnEdit->setObjectName("SouhrnEdit");
    SouhrnEdit->setReadOnly(true);
    SouhrnEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    SouhrnEdit->setPlaceholderText("Souhrn běhu");

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(StavLabel);
    // The tree and the summary share the spare height 3 to 2.
    layout->addWidget(VysledkyTree, 3);
    layout->addWidget(SouhrnEdit, 2);
}

} // namespace lumo::sequence
