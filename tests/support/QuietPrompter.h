#pragma once
#include "base/Prompter.h"

#include <optional>
#include <string>

namespace lumo::test {

// A prompter for runs nobody watches (benchmarks, fuzzing): every box is answered Ok and
// counted, every question and file dialog cancelled.
class QuietPrompter final : public base::Prompter {
public:
    base::PromptAnswer message(base::PromptKind, const std::string&, base::PromptButtons) override
    {
        ++boxes;
        return base::PromptAnswer::Ok;
    }
    std::optional<std::string> input(const std::string&, const std::string&, const std::string&) override
    {
        return std::nullopt;
    }
    std::optional<std::string> openFile(const base::FileDialogSpec&) override { return std::nullopt; }
    std::optional<std::string> saveFile(const base::FileDialogSpec&) override { return std::nullopt; }
    int showModal(base::ModalDialog&) override { return 0; }

    int boxes = 0;
};

} // namespace lumo::test
