#pragma once
#include <cstddef>
#include <string>

namespace lumo::log {

class LogDocument;

// Offsets of the clipboard HTML description header, in bytes from the start of the
// output.
struct HtmlOffsets {
    std::size_t startHtml = 0;
    std::size_t endHtml = 0;
    std::size_t startFragment = 0;
    std::size_t endFragment = 0;
};

// Writes a log document as an HTML fragment in the clipboard "HTML Format":
//
//   Version:0.9 / StartHTML: / EndHTML: / StartFragment: / EndFragment: (CR LF lines,
//   offsets as eight-digit decimal numbers, more digits only past 99 999 999 bytes)
//   <!--StartFragment--><pre><code><font size=3 face="Bitstream Vera Sans Mono,monospace">
//   lines, CR LF between them; each run in <font color="#RRGGBB"> with <b>/<i> as its
//   attribute says; &, <, > as entities; UTF-8
//   </font> CR LF </code></pre><!--EndFragment-->
//
// Adjacent runs of the same attribute are written as one.
class HtmlExporter {
public:
    // The whole output, description header included (what a saved file holds).
    static std::string exportDocument(const LogDocument& doc, HtmlOffsets* offsets = nullptr);
    // Only the HTML part, from <!--StartFragment--> to <!--EndFragment--> (what goes on
    // the clipboard as text/html; the platform adds the header where it needs one).
    static std::string exportFragment(const LogDocument& doc);
    // Writes exportDocument to a file, replacing it. Throws base::FileError with the
    // system's error text when the file cannot be created or written.
    static void saveToFile(const LogDocument& doc, const std::string& path);
    // All lines joined by '\n': the plain text that goes with the HTML on the clipboard.
    static std::string plainText(const LogDocument& doc);
};

} // namespace lumo::log
