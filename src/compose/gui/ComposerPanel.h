#pragma once
#include "compose/Composer.h"
#include "compose/MessageSender.h"

#include <QObject>

#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class QToolButton;
class QWidget;

namespace lumo::base {
class Clock;
class Prompter;
struct NameTables;
} // namespace lumo::base

namespace lumo::compose {

class PickDialog;
class TSelectForm;

// The main window's controls that the composer works with. All pointers are owned by
// the main window and outlive the panel.
struct ComposerWidgets {
    QListWidget* prikazLB = nullptr;          // PrikazLB, the kinds
    QTableWidget* vstupSG = nullptr;          // VstupSG: row 0 titles, row 1 values
    QComboBox* poslanoComboBox = nullptr;     // PoslanoComboBox: the text and the history
    QToolButton* copyBackBtn = nullptr;       // CopyBackBtn
    QToolButton* saveBtn = nullptr;           // SaveBtn, "Uložit příkazy"
    QToolButton* openBtn = nullptr;           // OpenBtn, "Načíst příkazy"
    QLabel* goodImage = nullptr;              // GoodImage
    QLabel* badImage = nullptr;               // BadImage
    QPushButton* vysliButton = nullptr;       // VysliButton, "Vyšli"
    QAction* menuOpakovat = nullptr;          // MenuOpakovat, "Opakovat = 5"
    PickDialog* selectForm = nullptr;         // TSelectForm; null: made on first use by
    std::function<PickDialog*()> makeSelectForm; // this, or without it by the panel
};

// Composing and sending in the main window: the command list, the parameter grid with
// its pick lists, the message text with the validity images, "Vyšli", the history
// with its command files, copy back and the repeat count. The logic is compose's
// Composer and MessageSender; the widgets mirror them. Connects the widgets' signals
// itself, and makes Ctrl+Enter send.
class ComposerPanel : public QObject {
    Q_OBJECT
public:
    // linkParts: the configurator's link, discovery and receive timer at the moment of
    // sending; devId: the configurator's address at the moment a layout needs it.
    ComposerPanel(const ComposerWidgets& widgets, const base::NameTables& tables, base::Prompter& prompter,
                  base::Clock& clock, std::function<SendLink()> linkParts, std::function<int()> devId,
                  QWidget* dialogParent);

    // The pick-list dialog (the program's window 2, created after the main window).
    void setSelectForm(PickDialog* form) { m_w.selectForm = form; }

    // --- handlers, connected by the panel ---
    void PrikazLBClick();
    void VstupSGClick(int column, int row);
    void VstupSGSetEditText(int column, int row);
    // A text that still holds markers goes out only when the question naming its
    // unfilled fields is answered Yes.
    void VysliButtonClick();
    void CopyBackBtnClick();
    void SaveBtnClick();
    void OpenBtnClick();
    void MenuOpakovatClick();

    // The repeat count into MenuOpakovat's caption, after the sender's count was set.
    void showRepeatCount();

    Composer& composer() { return m_composer; }
    MessageSender& sender() { return m_sender; }

private:
    // Ctrl+Enter (either Enter key) on the kinds, the grid, the text and "Vyšli" clicks
    // "Vyšli".
    void addSendShortcuts();
    PickDialog* selectForm();
    // The grid widget, the text and the images from the model (no signals while at it).
    void showGrid();
    void showMessage();
    // The history into the combo box's list; its text stays.
    void showHistory();
    std::string comboText() const;

    ComposerWidgets m_w;
    std::function<SendLink()> m_linkParts;
    QWidget* m_dialogParent;
    base::Prompter& m_prompter;
    TSelectForm* m_ownSelectForm = nullptr;
    Composer m_composer;
    MessageSender m_sender;
    bool m_mirroring = false;
};

} // namespace lumo::compose
