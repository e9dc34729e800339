/*
 * Checks the HTML export of a log document in three forms: the clipboard form with a header of
 * byte offsets, the bare fragment, and a standalone UTF-8 file, plus saving that file to disk.
 * checkOffsets reads the header's four eight-digit numbers and confirms that each lands on the
 * fragment markers or the string's end. cutOf builds a line from text runs. The tests cover an
 * empty document, colours and styles per attribute, escaping, typed text with no run, saved bytes
 * against exportFile, a failing save, and a line cut from a sent message.
 */
#include "base/FileError.h"
#include "log/HtmlExporter.h"
#include "log/LogDocument.h"
#include "log/RunCutter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

using namespace lumo;
using namespace lumo::log;

namespace {

// The number starts key.size()+3 past the match, skipping "\r\n" and the colon. For
// "\r\nEndHTML:00000123\r\n" the digits begin 10 characters after the match, and exactly eight
// digits must follow.
std::size_t headerNumber(const std::string& html, const std::string& key)
{
    const auto at = html.find("\r\n" + key + ":");
    EXPECT_NE(at, std::string::npos) << key;
    const auto start = at + key.size() + 3;
    const auto end = html.find("\r\n", start);
    EXPECT_EQ(end - start, 8u) << key; // eight digits
    return std::stoul(html.substr(start, end - start));
}

// Checks that the header's offsets point where they must.
void checkOffsets(const std::string& html)
{
    ASSERT_TRUE(html.starts_with("Version:0.9\r\nStartHTML:"));
    const std::size_t startHtml = headerNumber(html, "StartHTML");
    const std::size_t endHtml = headerNumber(html, "EndHTML");
    const std::size_t startFragment = headerNumber(html, "StartFragment");
    const std::size_t endFragment = headerNumber(html, "EndFragment");
    // With no html wrapper in this form, StartHTML and StartFragment minus the 20-character marker
    // both land on the opening marker.
    EXPECT_EQ(html.substr(startHtml, 20), "<!--StartFragment-->");
    EXPECT_EQ(html.substr(startFragment - 20, 20), "<!--StartFragment-->");
    // EndFragment must point at the closing marker that ends the string, and EndHTML at the
    // string's length.
    EXPECT_EQ(html.substr(endFragment), "<!--EndFragment-->");
    EXPECT_EQ(endHtml, html.size());
    EXPECT_EQ(html.find("\r\n<!--StartFragment-->"), startHtml - 2); // header ends right before
}

// Entries hold cumulative end offsets. For {{"ab",X},{"cde",Y}} the text is "abcde" and the
// entries are 2:X and 5:Y.
CutLine cutOf(std::initializer_list<std::pair<const char*, Attr>> runs)
{
    CutLine c;
    for (const auto& [t, a] : runs) {
        c.text += t;
        c.entries.push_back({static_cast<std::uint32_t>(c.text.size()), a});
    }
    return c;
}

// kOpen and kClose frame every export, so an empty document exports exactly these two strings.
constexpr const char* kOpen = "<!--StartFragment--><pre><code><font size=3 face=\"Bitstream Vera Sans Mono,monospace\">";
constexpr const char* kClose = "</font>\r\n</code></pre><!--EndFragment-->";

} // namespace

TEST(HtmlExporter, EmptyLogHoldsOnlyTheFrame)
{
    LogDocument d;
    const std::string html = HtmlExporter::exportDocument(d);
    checkOffsets(html);
    EXPECT_TRUE(html.ends_with(std::string("\r\n") + kOpen + kClose));
    EXPECT_EQ(HtmlExporter::exportFragment(d), std::string(kOpen) + kClose);
}

TEST(HtmlExporter, RunsColoursStylesAndEscaping)
{
    LogDocument d;
    d.writeLine(cutOf({{"Kolize <&> ", Attr::Status}}));
    d.writeLine(cutOf({{"Config ", Attr::Prikaz}, {"Komu=FE ", Attr::ID}, {"Odkud=01 ", Attr::ID},
                       {"Délka=01 ", Attr::Params}, {"CRC=9E ", Attr::CRC}}));
    // The text goes onto the empty line left after the last writeLine. With no run of its own, it
    // is exported without a font tag.
    d.insertText(d.endPos(), "typed");
    HtmlOffsets o;
    const std::string html = HtmlExporter::exportDocument(d, &o);
    checkOffsets(html);
    EXPECT_EQ(html.substr(o.startFragment, o.endFragment - o.startFragment),
              std::string("<pre><code><font size=3 face=\"Bitstream Vera Sans Mono,monospace\">"
                          "<font color=\"#008000\"><i>Kolize &lt;&amp;&gt; </i></font>\r\n"
                          "<font color=\"#FF0000\"><b>Config </b></font>"
                          "<font color=\"#0000FF\"><b>Komu=FE Odkud=01 </b></font>"
                          "<font color=\"#000080\"><b>Délka=01 </b></font>"
                          "<font color=\"#008000\"><b>CRC=9E </b></font>\r\n"
                          "typed") +
                  "</font>\r\n</code></pre>");
    // plainText joins lines with "\n" where the HTML uses "\r\n", and leaves <, & and > unescaped.
    EXPECT_EQ(HtmlExporter::plainText(d), "Kolize <&> \nConfig Komu=FE Odkud=01 Délka=01 CRC=9E \ntyped");
}

// A saved file is an HTML document a browser renders as UTF-8, the fragment in its body;
// the clipboard's description header is no part of it.
TEST(HtmlExporter, SavedFileIsAPlainUtf8Document)
{
    LogDocument d;
    // The same head and body shape is required for an empty document and for one with lines,
    // including non-ASCII text.
    for (bool withLines : {false, true}) {
        if (withLines) {
            d.writeLine(cutOf({{"Text ", Attr::Prikaz}, {"Obývák 21.5 °C <&> ", Attr::Data}}));
            d.writeLine(cutOf({{"Kolize", Attr::Status}}));
        }
        const std::string file = HtmlExporter::exportFile(d);
        EXPECT_TRUE(file.starts_with("<!DOCTYPE html>\r\n<html lang=\"cs\">\r\n<head>\r\n<meta charset=\"utf-8\">\r\n"))
            << file;
        const std::string body = "</head>\r\n<body>\r\n" + HtmlExporter::exportFragment(d) + "\r\n</body>\r\n</html>\r\n";
        EXPECT_TRUE(file.ends_with(body)) << file;
        EXPECT_EQ(file.find("Version:"), std::string::npos);
        EXPECT_EQ(file.find("StartHTML:"), std::string::npos);
    }
}

TEST(HtmlExporter, SavesTheSameBytesAndReportsFailures)
{
    LogDocument d;
    for (int i = 0; i < 20000; ++i) // larger than one write buffer
        d.writeLine(cutOf({{"Wait ", Attr::Prikaz}, {"Time=200ms ", Attr::Params}}));
    // The process id in the directory name keeps concurrent test runs from sharing a file.
    const auto dir = std::filesystem::temp_directory_path() / ("lumo_log_html_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = (dir / "log.html").string();
    HtmlExporter::saveToFile(d, path);
    std::stringstream ss;
    {
        std::ifstream in(path, std::ios::binary);
        ss << in.rdbuf();
    } // closed: Windows removes no open file
    EXPECT_EQ(ss.str(), HtmlExporter::exportFile(d));
    std::filesystem::remove_all(dir);

    // The directory has just been removed, so the parent of this path does not exist. saveToFile
    // must throw FileError rather than create it.
    EXPECT_THROW(HtmlExporter::saveToFile(d, (dir / "missing" / "log.html").string()), base::FileError);
}

// The head of a sent message and the check field of a damaged one keep their own
// colours in the export.
TEST(HtmlExporter, SentAndDamagedLinesKeepTheirColours)
{
    LogDocument d;
    RunCutter cutter;
    // RunCutter splits raw text into runs. The expected fragment keeps the whole head through "×5
    // " in one bold italic run, and gives the mismatched CRC field a colour of its own.
    d.writeLine(cutter.cut("Vysláno 14.12. 9:05:03.042 ×5 Wait Komu=FE Odkud=01 Delka=07 UID=00 Time=200ms CRC=5A≠D8"));
    const std::string html = HtmlExporter::exportFragment(d);
    EXPECT_NE(html.find("<font color=\"#008B8B\"><b><i>Vysláno 14.12. 9:05:03.042 ×5 </i></b></font>"
                        "<font color=\"#FF0000\"><b>Wait </b></font>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("<font color=\"#E65C00\"><b>CRC=5A≠D8 </b></font>"), std::string::npos) << html;
}
