#pragma once
#include "base/Prompter.h"

#include <QStringList>

class QWidget;

namespace lumo::app {

// The program's prompts as real Qt boxes and dialogs. Boxes open over the active
// window, or over the parent given here when no window is active.
class QtPrompter final : public base::Prompter {
public:
    explicit QtPrompter(QWidget* parent = nullptr) : m_parent(parent) {}

    base::PromptAnswer message(base::PromptKind kind, const std::string& text, base::PromptButtons buttons) override;
    base::PromptAnswer captionedMessage(base::PromptKind kind, const std::string& caption, const std::string& text,
                                        base::PromptButtons buttons) override;
    std::optional<std::string> input(const std::string& caption, const std::string& prompt,
                                     const std::string& value) override;
    std::optional<std::string> openFile(const base::FileDialogSpec& request) override;
    std::optional<std::string> saveFile(const base::FileDialogSpec& request) override;
    int showModal(base::ModalDialog& dialog) override;

private:
    QWidget* dialogParent() const;
    QWidget* m_parent;
};

// "Description|*.ext|Other|*.a;*.b" as Qt name filters: "Description (*.ext)",
// "Other (*.a *.b)". "*.*" means every file ("*"); a description without a pattern
// matches every file.
QStringList qtNameFilters(const std::string& filter);

} // namespace lumo::app
