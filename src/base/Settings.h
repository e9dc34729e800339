#pragma once
#include "base/Prompter.h"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lumo::base {

// What the program remembers for the user between runs (window geometry, the last
// folder of each file dialog, ticked boxes, the repeat count, recent files): text values
// under keys such as "log/casy". The program keeps them per user (QSettings); tests and
// --no-settings keep them in memory, so such a run starts from the defaults and leaves
// nothing behind.
class Settings {
public:
    virtual ~Settings() = default;
    virtual std::optional<std::string> value(const std::string& key) const = 0;
    virtual void setValue(const std::string& key, const std::string& value) = 0;

    // Typed reads: the default when the key is missing or its text does not read.
    bool boolValue(const std::string& key, bool fallback) const;
    int intValue(const std::string& key, int fallback) const;
    void setBool(const std::string& key, bool on) { setValue(key, on ? "1" : "0"); }
    void setInt(const std::string& key, int v) { setValue(key, std::to_string(v)); }
    // A list of texts without line breaks (file paths), stored one per line.
    std::vector<std::string> listValue(const std::string& key) const;
    void setList(const std::string& key, const std::vector<std::string>& items);
};

class MemorySettings final : public Settings {
public:
    std::optional<std::string> value(const std::string& key) const override;
    void setValue(const std::string& key, const std::string& value) override { m_values[key] = value; }
    const std::map<std::string, std::string>& values() const { return m_values; }

private:
    std::map<std::string, std::string> m_values;
};

// The recent-files list with path put first: newest first, each path once, at most max.
std::vector<std::string> withRecent(std::vector<std::string> list, const std::string& path, std::size_t max);

// The folder part of a chosen file's path ("/home/a/site.lumocap" -> "/home/a"); empty
// when it has none.
std::string folderOf(const std::string& path);

// A prompter in front of another that remembers, per file dialog (by its title, or its
// filter when it has none), the folder of the last file chosen, and opens the dialog
// there the next time: the request's initial name gets that folder in front, a lone
// folder ending with "/" when it had none. Every chosen file is also reported to onChosen (recent files).
// A path handed to answerNextWith answers the next file dialog without showing it (how
// "Nedávné" reopens a file through the command that opens it).
class RememberingPrompter final : public Prompter {
public:
    RememberingPrompter(Prompter& inner, Settings& settings) : m_inner(inner), m_settings(settings) {}

    void setOnChosen(std::function<void(const FileDialogSpec&, const std::string&)> f) { m_onChosen = std::move(f); }
    void answerNextWith(const std::string& path) { m_nextAnswer = path; }
    void forgetNextAnswer() { m_nextAnswer.reset(); }

    PromptAnswer message(PromptKind kind, const std::string& text, PromptButtons buttons) override
    {
        return m_inner.message(kind, text, buttons);
    }
    PromptAnswer captionedMessage(PromptKind kind, const std::string& caption, const std::string& text,
                                  PromptButtons buttons) override
    {
        return m_inner.captionedMessage(kind, caption, text, buttons);
    }
    std::optional<std::string> input(const std::string& caption, const std::string& prompt,
                                     const std::string& value) override
    {
        return m_inner.input(caption, prompt, value);
    }
    std::optional<std::string> openFile(const FileDialogSpec& request) override { return fileDialog(request, false); }
    std::optional<std::string> saveFile(const FileDialogSpec& request) override { return fileDialog(request, true); }
    int showModal(ModalDialog& dialog) override { return m_inner.showModal(dialog); }

    // The settings key of a dialog's folder.
    static std::string folderKey(const FileDialogSpec& request);

private:
    std::optional<std::string> fileDialog(const FileDialogSpec& request, bool save);

    Prompter& m_inner;
    Settings& m_settings;
    std::function<void(const FileDialogSpec&, const std::string&)> m_onChosen;
    std::optional<std::string> m_nextAnswer;
};

} // namespace lumo::base
