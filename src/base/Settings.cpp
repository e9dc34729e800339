/*
 * Builds typed reads and writes over a store that keeps only text, an in-memory store, helpers for
 * the recent-files list and a file's folder, and a prompter wrapper for file dialogs. The typed
 * accessors go only through the virtual value and setValue, so they work with any store.
 * RememberingPrompter reads a dialog's remembered folder before asking the inner prompter. After
 * each chosen file it writes the folder back and reports the choice to onChosen.
 */
#include "base/Settings.h"

#include <algorithm>
#include <charconv>

namespace lumo::base {

bool Settings::boolValue(const std::string& key, bool fallback) const
{
    const auto v = value(key);
    // Only these four exact texts read as a bool; "yes", " 1" or a missing key give fallback.
    if (v == "1" || v == "true")
        return true;
    if (v == "0" || v == "false")
        return false;
    return fallback;
}

int Settings::intValue(const std::string& key, int fallback) const
{
    const auto v = value(key);
    if (!v)
        return fallback;
    int out = 0;
    const auto r = std::from_chars(v->data(), v->data() + v->size(), out);
    // The whole text must be the number: "12x", " 12" or a value outside int range give fallback.
    return r.ec == std::errc() && r.ptr == v->data() + v->size() ? out : fallback;
}

std::vector<std::string> Settings::listValue(const std::string& key) const
{
    std::vector<std::string> out;
    const auto v = value(key);
    if (!v)
        return out;
    // Letting i reach size() takes a last item without a trailing newline. Empty lines are
    // skipped, so "a\n\nb" gives {a, b}.
    for (std::size_t i = 0; i <= v->size();) {
        const auto end = std::min(v->find('\n', i), v->size());
        if (end > i)
            out.push_back(v->substr(i, end - i));
        i = end + 1;
    }
    return out;
}

void Settings::setList(const std::string& key, const std::vector<std::string>& items)
{
    std::string joined;
    for (const auto& item : items)
        if (!item.empty() && item.find('\n') == std::string::npos)
            joined += (joined.empty() ? "" : "\n") + item;
    setValue(key, joined);
}

std::optional<std::string> MemorySettings::value(const std::string& key) const
{
    const auto it = m_values.find(key);
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

std::vector<std::string> withRecent(std::vector<std::string> list, const std::string& path, std::size_t max)
{
    // Removing the path first keeps each path once when it moves to the front.
    std::erase(list, path);
    list.insert(list.begin(), path);
    if (list.size() > max)
        list.resize(max);
    return list;
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    if (slash == std::string::npos)
        return {};
    // A slash at position 0 is kept, so "/file" gives "/" rather than an empty folder that would
    // not be remembered.
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string RememberingPrompter::folderKey(const FileDialogSpec& request)
{
    // Keys are paths of the settings store: "/" and "\" would nest or escape.
    std::string name = request.title.empty() ? request.filter : request.title;
    std::replace(name.begin(), name.end(), '/', '_');
    std::replace(name.begin(), name.end(), '\\', '_');
    return "folders/" + name;
}

std::optional<std::string> RememberingPrompter::fileDialog(const FileDialogSpec& request, bool save)
{
    std::optional<std::string> chosen;
    if (m_nextAnswer) {
        chosen = std::move(m_nextAnswer);
        // The reset is needed because a moved-from optional still holds a value. A queued answer
        // skips the inner prompter, but its folder is still remembered and onChosen still runs.
        m_nextAnswer.reset();
    } else {
        FileDialogSpec asked = request;
        // A name without a folder opens in the remembered one ("/data/" alone: the folder).
        const std::string folder = m_settings.value(folderKey(request)).value_or("");
        // An initial name that already holds a folder keeps it; an empty one becomes the folder
        // alone.
        if (!folder.empty() && asked.initialName.find_first_of("/\\") == std::string::npos)
            asked.initialName = folder + (folder.ends_with('/') ? "" : "/") + asked.initialName;
        chosen = save ? m_inner.saveFile(asked) : m_inner.openFile(asked);
    }
    if (!chosen)
        return chosen;
    // A chosen name without a folder part leaves the remembered folder as it was.
    const std::string folder = folderOf(*chosen);
    if (!folder.empty())
        m_settings.setValue(folderKey(request), folder);
    if (m_onChosen)
        m_onChosen(request, *chosen);
    return chosen;
}

} // namespace lumo::base
