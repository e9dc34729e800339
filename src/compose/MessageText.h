#pragma once
#include "bus/BusMessage.h"

#include <optional>
#include <string_view>

// Message texts as the combo box and command files hold them: an optional label ending
// with the first ":", then hex.
namespace lumo::compose {

// The text after the label: everything after the first ":", or the whole text.
std::string_view withoutLabel(std::string_view text);

// The bytes "Vyšli" sends: two hex digits in a row form a byte, a single digit before a
// non-hex character or the end forms a byte, and every other character separates
// ("1 2 3" = 01 02 03, "012" = 01 02, "x1y2" = 01 02; markers "??" send nothing).
bus::Bytes sendBytes(std::string_view text);

// The stricter reading of copy back: hex digit pairs, spaces between them (a single
// digit before a space or at the end forms a byte). Nothing when any other character
// appears.
std::optional<bus::Bytes> copyBackBytes(std::string_view text);

} // namespace lumo::compose
