// The HTML export of a log built and edited from the input: the offsets of the header
// point at the fragment markers, tags are balanced, the text comes back when tags and
// entities are taken out, the output is UTF-8 when the log is, and the saved file is
// byte for byte the file export, the same fragment in its body.
#include "FuzzSupport.h"

#include "log/HtmlExporter.h"
#include "log/LogDocument.h"
#include "log/RunCutter.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using namespace lumo;

std::size_t count(std::string_view s, std::string_view what)
{
    std::size_t n = 0;
    for (auto at = s.find(what); at != std::string_view::npos; at = s.find(what, at + 1))
        ++n;
    return n;
}

// The text of a fragment: tags out, entities back.
std::string textOf(std::string_view html)
{
    std::string out;
    for (std::size_t i = 0; i < html.size(); ++i) {
        if (html[i] == '<') {
            i = html.find('>', i);
            FUZZ_CHECK(i != std::string_view::npos);
        } else if (html[i] == '&') {
            const auto end = html.find(';', i);
            FUZZ_CHECK(end != std::string_view::npos);
            const std::string_view entity = html.substr(i, end - i + 1);
            FUZZ_CHECK(entity == "&amp;" || entity == "&lt;" || entity == "&gt;");
            out += entity == "&amp;" ? '&' : entity == "&lt;" ? '<' : '>';
            i = end;
        } else {
            out += html[i];
        }
    }
    return out;
}

std::size_t headerNumber(const std::string& s, std::string_view label)
{
    const auto at = s.find(label);
    FUZZ_CHECK(at != std::string::npos);
    return std::stoul(s.substr(at + label.size(), s.find('\r', at) - at - label.size()));
}

// The file saved for every input.
std::string savedPath() { return (fuzz::ownFolder("export") / "export.html").string(); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    log::LogDocument doc;
    log::RunCutter cutter;
    for (int op = 0; op < 64 && !in.empty(); ++op) {
        const std::uint8_t what = in.byte();
        switch (what % 5) {
        case 0: doc.writeLine(cutter.cut(in.part('\n'))); break;
        case 1: doc.appendRun(in.part('\n'), static_cast<log::Attr>(in.byte() % log::kAttrCount)); break;
        case 2: doc.endLine(); break;
        case 3: {
            const log::TextPos at{in.byte(), in.byte()};
            std::string text = in.part(0);
            doc.insertText(at, text);
            break;
        }
        default: doc.removeText({in.byte(), in.byte()}, {in.byte(), in.byte()}); break;
        }
    }

    log::HtmlOffsets o;
    const std::string s = log::HtmlExporter::exportDocument(doc, &o);
    FUZZ_CHECK(o.endHtml == s.size());
    FUZZ_CHECK(s.compare(o.startHtml, 20, "<!--StartFragment-->") == 0);
    FUZZ_CHECK(o.startFragment == o.startHtml + 20);
    FUZZ_CHECK(s.compare(o.endFragment, std::string::npos, "<!--EndFragment-->") == 0);
    FUZZ_CHECK(headerNumber(s, "StartHTML:") == o.startHtml);
    FUZZ_CHECK(headerNumber(s, "EndHTML:") == o.endHtml);
    FUZZ_CHECK(headerNumber(s, "StartFragment:") == o.startFragment);
    FUZZ_CHECK(headerNumber(s, "EndFragment:") == o.endFragment);
    FUZZ_CHECK(log::HtmlExporter::exportFragment(doc) == s.substr(o.startHtml));

    const std::string_view html = std::string_view(s).substr(o.startFragment, o.endFragment - o.startFragment);
    FUZZ_CHECK(count(html, "<font") == count(html, "</font>"));
    FUZZ_CHECK(count(html, "<b>") == count(html, "</b>"));
    FUZZ_CHECK(count(html, "<i>") == count(html, "</i>"));
    std::string plain = log::HtmlExporter::plainText(doc);
    std::string expected;
    for (char c : plain)
        c == '\n' ? (void)(expected += "\r\n") : (void)(expected += c);
    FUZZ_CHECK(textOf(html) == expected + "\r\n");

    // UTF-8 lines whose runs end between characters (as the cutter cuts them; raw runs
    // appended here may end inside one, and a tag then splits the character).
    bool utf8 = true;
    for (std::size_t i = 0; i < doc.lineCount(); ++i) {
        utf8 = utf8 && fuzz::isUtf8(doc.lineText(i));
        for (const auto e : doc.lineEntries(i))
            utf8 = utf8 && fuzz::atCharBoundary(doc.lineText(i), log::LogDocument::endOf(e));
    }
    FUZZ_CHECK(!utf8 || fuzz::isUtf8(s));

    log::HtmlExporter::saveToFile(doc, savedPath());
    std::ifstream back(savedPath(), std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(back)), std::istreambuf_iterator<char>());
    FUZZ_CHECK(saved == log::HtmlExporter::exportFile(doc));
    FUZZ_CHECK(saved.find(s.substr(o.startHtml)) != std::string::npos);
    return 0;
}
