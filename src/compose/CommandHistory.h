#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace lumo::compose {

// The sent texts, as PoslanoComboBox lists them: in the order they were first sent or
// as a command file gave them, labels included, each at most once (letter case aside).
//
// Command file: one text per line in list order, CR LF line ends, no byte-order mark
// (unless the first text begins with one); read with CR LF, LF or CR line ends (a
// leading UTF-8 byte-order mark is skipped).
class CommandHistory {
public:
    const std::vector<std::string>& items() const { return m_items; }
    // Appends the text unless the history holds it already, compared without regard to
    // ASCII letter case; true when appended.
    bool add(const std::string& text);
    // Writes the history to the file, replacing it. Throws base::FileError.
    void save(const std::filesystem::path& path) const;
    // Replaces the history by the lines of the file. Throws base::FileError and then
    // leaves the history as it was.
    void load(const std::filesystem::path& path);

    // The lines of a command file's text.
    static std::vector<std::string> splitLines(const std::string& text);

private:
    std::vector<std::string> m_items;
};

} // namespace lumo::compose
