#pragma once
#include <QObject>

#include <functional>
#include <string>

class QAction;

namespace lumo::base {
class Prompter;
}
namespace lumo::log {
class LogPanel;
}

namespace lumo::tools {

class THexDecForm;
class TEncryptForm;

// The main window's "Nástroje" menu entries. All pointers are owned by the main window
// and outlive the panel.
struct ToolsPanelWidgets {
    QAction* menuItem10 = nullptr;    // "Hex/Dec translator"
    QAction* bytyNaDouble = nullptr;  // "Byty na Double"
    QAction* sifrovaniItem = nullptr; // "Šifrování"
};

// The tools of the main window: the translator and the float converter read the text
// selected in the shown log view (Vypis, or Filtred while "Filtr" is ticked); the cipher
// window is brought to the front. Connects the three menu entries itself.
class ToolsPanel : public QObject {
    Q_OBJECT
public:
    ToolsPanel(const ToolsPanelWidgets& widgets, base::Prompter& prompter, log::LogPanel& logPanel,
               QObject* parent = nullptr);

    // The tool windows, once they exist.
    void setWindows(THexDecForm* hexDecForm, TEncryptForm* encryptForm);
    // Where the tool windows come from when a menu entry wants them: the program makes
    // each on its first use. A null result leaves the entry without a window.
    void setWindowSources(std::function<THexDecForm*()> hexDecForm, std::function<TEncryptForm*()> encryptForm);

    // The log's selection, when there is one, into the translator's hex field; then the
    // translator shows.
    void MenuItem10Click();
    // The first four bytes of the log's selection as a float both ways, in a box.
    void BytyNaDoubleClick();
    // Shows the cipher window and brings it to the front.
    void SifrovaniItemClick();

private:
    std::string selectedLogText() const;

    ToolsPanelWidgets m_w;
    base::Prompter& m_prompter;
    log::LogPanel& m_logPanel;
    std::function<THexDecForm*()> m_hexDecForm;
    std::function<TEncryptForm*()> m_encryptForm;
};

} // namespace lumo::tools
