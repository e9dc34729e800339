#include "ScriptedPrompter.h"

namespace lumo::test {

base::PromptAnswer ScriptedPrompter::message(base::PromptKind kind, const std::string& text,
                                            base::PromptButtons buttons)
{
    records.push_back({"message", kind, buttons, text, {}});
    // With nothing queued, a box whose buttons are exactly PromptButtons::Abort answers Abort and
    // any other button set answers Ok.
    if (answers.empty())
        return buttons == base::PromptButtons::Abort ? base::PromptAnswer::Abort : base::PromptAnswer::Ok;
    auto a = answers.front();
    answers.pop_front();
    return a;
}

base::PromptAnswer ScriptedPrompter::captionedMessage(base::PromptKind kind, const std::string& caption,
                                                     const std::string& text, base::PromptButtons buttons)
{
    // Going through message takes the answer from the same queue and pushes the record, so the
    // caption is set on the record that message just appended.
    const base::PromptAnswer answer = message(kind, text, buttons);
    records.back().caption = caption;
    return answer;
}

std::optional<std::string> ScriptedPrompter::input(const std::string&, const std::string& prompt,
                                                   const std::string&)
{
    // Only the prompt is recorded; the caption and preset value are dropped, and kind and buttons
    // are fixed at Plain and OkCancel.
    records.push_back({"input", base::PromptKind::Plain, base::PromptButtons::OkCancel, prompt, {}});
    if (inputs.empty())
        return std::nullopt;
    auto v = inputs.front();
    inputs.pop_front();
    return v;
}

std::optional<std::string> ScriptedPrompter::openFile(const base::FileDialogSpec& request)
{
    // The record's text is the dialog's filter, not the chosen file.
    records.push_back({"open", base::PromptKind::Plain, base::PromptButtons::OkCancel, request.filter, {}});
    if (files.empty())
        return std::nullopt;
    auto v = files.front();
    files.pop_front();
    return v;
}

std::optional<std::string> ScriptedPrompter::saveFile(const base::FileDialogSpec& request)
{
    records.push_back({"save", base::PromptKind::Plain, base::PromptButtons::OkCancel, request.filter, {}});
    if (files.empty())
        return std::nullopt;
    auto v = files.front();
    files.pop_front();
    // A queued nullopt stays a cancel; a queued name goes through withDefaultExtension with the
    // request's defaultExtension, as a real save dialog would.
    if (v)
        v = base::withDefaultExtension(*v, request.defaultExtension);
    return v;
}

int ScriptedPrompter::showModal(base::ModalDialog& dialog)
{
    records.push_back({"modal", base::PromptKind::Plain, base::PromptButtons::OkCancel, dialog.dialogName(), {}});
    // A dialog that runs itself leaves modalResults untouched.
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
    // Captioned boxes are recorded as "message" too, so they appear here without their captions.
    for (const auto& r : records)
        if (r.what == "message")
            out.push_back(r.text);
    return out;
}

} // namespace lumo::test
