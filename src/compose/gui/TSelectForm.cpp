/*
 * Builds the pick-list dialog in code: a single-selection list above the OK and Storno buttons. OK
 * or a double click accepts, and Storno rejects. setItems refills the list with nothing selected,
 * and execModal runs the dialog, answering 1 when it is accepted and 0 otherwise. selectedIndex
 * then reads the selection left when the dialog closed.
 */
#include "compose/gui/TSelectForm.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace lumo::compose {

TSelectForm::TSelectForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("TSelectForm");
    setWindowTitle(QStringLiteral("Výběr funkce"));
    resize(300, 360);

    auto* layout = new QVBoxLayout(this);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName("ListBox1");
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(ListBox1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BitBtn1 = new QPushButton(QStringLiteral("&OK"), this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    // As the default button, OK answers Enter.
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Storno"), this);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    layout->addLayout(buttons);

    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // A double click chooses the item, as OK after selecting it does.
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

// Returns the object name set in the constructor, "TSelectForm".
std::string TSelectForm::dialogName() const { return objectName().toStdString(); }

int TSelectForm::execModal() { return exec() == QDialog::Accepted ? 1 : 0; }

void TSelectForm::setItems(const std::vector<std::string>& items)
{
    ListBox1->clear();
    for (const auto& item : items)
        ListBox1->addItem(QString::fromStdString(item));
    // Clearing both the current row and the selection leaves selectedIndex at -1 until the user
    // picks.
    ListBox1->setCurrentRow(-1);
    ListBox1->clearSelection();
}

int TSelectForm::selectedIndex() const
{
    const auto selected = ListBox1->selectedItems();
    // Single selection allows at most one item, and its row is the position in the list given to
    // setItems.
    return selected.isEmpty() ? -1 : ListBox1->row(selected.front());
}

} // namespace lumo::compose
