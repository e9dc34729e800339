#pragma once
#include <optional>
#include <string>

namespace lumo::base {

enum class PromptKind { Error, Warning, Information, Plain };
enum class PromptButtons { Ok, Abort, OkCancel, YesNo };
enum class PromptAnswer { Ok, Abort, Cancel, Yes, No };

// A file dialog as the program asks for it. The filter is "Description|*.ext" (one or
// more description/pattern pairs separated by "|").
struct FileDialogSpec {
    std::string title;
    std::string filter;
    std::string defaultExtension; // ".html"; added when the chosen name has none
    bool askOverwrite = false;    // ask before an existing file is replaced
    std::string initialName;
};

// A window shown modally (settings dialog, progress window, ...). The Qt side shows it;
// a scripted prompter returns a queued result instead.
class ModalDialog {
public:
    virtual ~ModalDialog() = default;
    virtual std::string dialogName() const = 0;
    // Runs the dialog; returns 1 when it was accepted, 0 when it was cancelled.
    virtual int execModal() = 0;
};

// Every message box, input box, file dialog and modal dialog goes through this seam.
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual PromptAnswer message(PromptKind kind, const std::string& text, PromptButtons buttons) = 0;
    // A box with its own caption in place of the program's title ("Výsledek převodu").
    virtual PromptAnswer captionedMessage(PromptKind kind, const std::string& caption, const std::string& text,
                                          PromptButtons buttons)
    {
        (void)caption;
        return message(kind, text, buttons);
    }
    // Input box; nothing when cancelled.
    virtual std::optional<std::string> input(const std::string& caption, const std::string& prompt,
                                             const std::string& value) = 0;
    // File dialogs; nothing when cancelled. The returned name already carries the
    // default extension, and an overwrite has been confirmed when the request asks for it.
    virtual std::optional<std::string> openFile(const FileDialogSpec& request) = 0;
    virtual std::optional<std::string> saveFile(const FileDialogSpec& request) = 0;
    virtual int showModal(ModalDialog& dialog) = 0;
};

// Adds the extension (".html") to a file name whose last path component has none.
std::string withDefaultExtension(const std::string& fileName, const std::string& extension);

} // namespace lumo::base
