#pragma once
#include "log/RunCutter.h"

#include <string>
#include <string_view>

namespace lumo::log {

// The shown text that RunCutter::cut gives for a message line as MessageRenderer writes
// it (after its time column, when on), without cutting it into runs when its runs would
// show it as written: for an output that shows only the text. Only for the renderer's
// lines: a line of other text is not checked for what would change its spacing.
class RenderedText {
public:
    void shownText(std::string_view line, std::string& out);

private:
    RunCutter m_cutter;  // the lines whose runs respace them
    CutLine m_cut;
    std::string m_valid; // scratch of the UTF-8 check
};

} // namespace lumo::log
