#pragma once
#include "base/Prompter.h"

#include <deque>
#include <string>
#include <vector>

namespace lumo::test {

// Prompter for tests: records every prompt and answers from queues. An empty queue
// answers Ok for messages, cancel (nothing) for inputs and files, 0 for dialogs.
class ScriptedPrompter : public base::Prompter {
public:
    struct Record {
        std::string what; // "message", "input", "open", "save", "modal"
        base::PromptKind kind = base::PromptKind::Plain;
        base::PromptButtons buttons = base::PromptButtons::Ok;
        std::string text; // message text, input prompt, dialog filter or dialog name
        std::string caption; // of a box with its own caption; empty for the program's title
    };

    base::PromptAnswer message(base::PromptKind kind, const std::string& text,
                              base::PromptButtons buttons) override;
    base::PromptAnswer captionedMessage(base::PromptKind kind, const std::string& caption, const std::string& text,
                                        base::PromptButtons buttons) override;
    std::optional<std::string> input(const std::string& caption, const std::string& prompt,
                                     const std::string& value) override;
    std::optional<std::string> openFile(const base::FileDialogSpec& request) override;
    std::optional<std::string> saveFile(const base::FileDialogSpec& request) override;
    int showModal(base::ModalDialog& dialog) override;

    std::vector<Record> records;
    std::deque<base::PromptAnswer> answers;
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
