#include "ScriptedPrompter.h"

namespace lumo::test {

app::PromptAnswer ScriptedPrompter::message(app::PromptKind kind, const std::string& text,
                                            app::PromptButtons buttons)
{
    records.push_back({"message", kind, buttons, text});
    if (answers.empty())
        return buttons == app::PromptButtons::Abort ? app::PromptAnswer::Abort : app::PromptAnswer::Ok;
    auto a = answers.front();
    answers.pop_front();
    return a;
}

std::optional<std::string> ScriptedPrompter::input(const std::string&, const std::string& prompt,
                                                   const std::string&)
{
    records.push_back({"input", app::PromptKind::Plain, app::PromptButtons::OkCancel, prompt});
    if (inputs.empty())
        return std::nullopt;
    auto v = inputs.front();
    inputs.pop_front();
    return v;
}

std::optional<std::string> ScriptedPrompter::openFile(const app::FileDialogSpec& request)
{
    records.push_back({"open", app::PromptKind::Plain, app::PromptButtons::OkCancel, request.filter});
    if (files.empty())
        return std::nullopt;
    auto v = files.front();
    files.pop_front();
    return v;
}

std::optional<std::string> ScriptedPrompter::saveFile(const app::FileDialogSpec& request)
{
    records.push_back({"save", app::PromptKind::Plain, app::PromptButtons::OkCancel, request.filter});
    if (files.empty())
        return std::nullopt;
    auto v = files.front();
    files.pop_front();
    if (v)
        v = app::withDefaultExtension(*v, request.defaultExtension);
    return v;
}

int ScriptedPrompter::showModal(app::ModalDialog& dialog)
{
    records.push_back({"modal", app::PromptKind::Plain, app::PromptButtons::OkCancel, dialog.dialogName()});
    if (runModals)
        return dialog.execModal();
    if (modalResults.empty())
        return 0;
    int r = modalResults.front();
    modalResults.pop_front();
    return r;
}

std::vector<std::string> ScriptedPrompter::messages() const
{
    std::vector<std::string> out;
    for (const auto& r : records)
        if (r.what == "message")
            out.push_back(r.text);
    return out;
}

} // namespace lumo::test
