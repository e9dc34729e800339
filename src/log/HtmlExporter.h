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

// Writes a log document as HTML. The fragment, the same everywhere:
//
//   <!--StartFragment--><pre><code><font size=3 face="Bitstream Vera Sans Mono,monospace">
//   lines, CR LF between them; each run in <font color="#RRGGBB"> with <b>/<i> as its
//   attribute says; &, <, > as entities; UTF-8
//   </font> CR LF </code></pre><!--EndFragment-->
//
// Adjacent runs of the same attribute are written as one. The clipboard's "HTML Format"
// puts a description header before it:
//
//   Version:0.9 / StartHTML: / EndHTML: / StartFragment: / EndFragment: (CR LF lines,
//   offsets as eight-digit decimal numbers, more digits only past 99 999 999 bytes)
//
// A saved file is a plain HTML document instead, which browsers open:
//
//   <!DOCTYPE html> <html lang="cs"> <head> <meta charset="utf-8"> <title> </head>
//   <body> the fragment </body> </html> (CR LF after each)
class HtmlExporter {
public:
    // The clipboard's "HTML Format": description header and fragment.
    static std::string exportDocument(const LogDocument& doc, HtmlOffsets* offsets = nullptr);
    // Only the HTML part, from <!--StartFragment--> to <!--EndFragment--> (what goes on
    // the clipboard as text/html; the platform adds the header where it needs one).
    static std::string exportFragment(const LogDocument& doc);
    // The HTML document a saved file holds.
    static std::string exportFile(const LogDocument& doc);
    // Writes exportFile to a file, replacing it. Throws base::FileError with the
    // system's error text when the file cannot be created or written.
    static void saveToFile(const LogDocument& doc, const std::string& path);
    // All lines joined by '\n': the plain text that goes with the HTML on the clipboard.
    static std::string plainText(const LogDocument& doc);
};

} // namespace lumo::log
