#pragma once
#include "app/Prompter.h"

#include <deque>
#include <string>
#include <vector>

namespace lumo::test {

// Prompter for tests: records every prompt and answers from queues. An empty queue
// answers Ok for messages, cancel (nothing) for inputs and files, 0 for dialogs.
class ScriptedPrompter : public app::Prompter {
public:
    struct Record {
        std::string what; // "message", "input", "open", "save", "modal"
        app::PromptKind kind = app::PromptKind::Plain;
        app::PromptButtons buttons = app::PromptButtons::Ok;
        std::string text; // message text, input prompt, dialog filter or dialog name
    };

    app::PromptAnswer message(app::PromptKind kind, const std::string& text,
                              app::PromptButtons buttons) override;
    std::optional<std::string> input(const std::string& caption, const std::string& prompt,
                                     const std::string& value) override;
    std::optional<std::string> openFile(const app::FileDialogSpec& request) override;
    std::optional<std::string> saveFile(const app::FileDialogSpec& request) override;
    int showModal(app::ModalDialog& dialog) override;

    std::vector<Record> records;
    std::deque<app::PromptAnswer> answers;
    std::deque<std::optional<std::string>> inputs;
    std::deque<std::optional<std::string>> files;
    std::deque<int> modalResults;
    // When set, showModal runs the dialog's own execModal instead of a queued result.
    bool runModals = false;

    // Texts of the message boxes shown so far, in order.
    std::vector<std::string> messages() const;
    void clear() { records.clear(); }
};

} // namespace lumo::test
