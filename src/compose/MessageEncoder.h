#pragma once
#include "base/NameTables.h"
#include "compose/ParamGrid.h"

#include <cstdint>
#include <string>

// The message encoder: the grid read column by column into the hex text of one bus
// message, with the check sum, and whether every column could be encoded.
namespace lumo::compose {

// How a grid column goes onto the bus: the same reading serves the encoder and copy back.
enum class ColumnForm {
    None,         // no bytes (parameters an extended entry does not have)
    Byte,         // one byte, hex (or 'x', or a name in column 5 / "DevType")
    HighFirst16,  // cfgID "DevType", cfgWriteLumoVar "Value"
    LowFirst16,   // Extended "EID"
    LowFirst32,   // Long "Value", Extended value type 13 (hex, or decimal when the title of
                  // column 6 has a text in parentheses)
    HighFirst32,  // cfgRandChangeID "RandID"
    Single,       // Double "Value", Extended value type 11: decimal as IEEE single, low first
    Counted,      // Extended parameter "name(n)": a decimal number as n bytes, high first
    TextZero,     // file and directory names: the text's bytes, then a zero byte
    Mode,         // cfgOpenFile "Mode": up to 3 bytes of text, zero-padded to 4 (longer: whole, not good)
    Text,         // Text "Text": the text's bytes
};

struct ColumnCodec {
    ColumnForm form = ColumnForm::Byte;
    int width = 1;        // bytes (Counted: n; TextZero, Mode, Text: as the text needs)
    bool decimal = false; // LowFirst32 read as a decimal number
};

// The form of column c (1 .. second-to-last) of the grid as it stands; the rules apply
// in a fixed order, the first that fits wins.
ColumnCodec columnCodec(const ParamGrid& grid, const base::NameTables& tables, int column);

// Markers that stand for a column that cannot be encoded.
inline constexpr const char* kMarkByte = "?? ";
inline constexpr const char* kMark16 = "???? ";
inline constexpr const char* kMark32 = "???????? ";
inline constexpr const char* kMarkCounted = "?";

struct EncodedMessage {
    std::string text;  // "01 00 FE 07 00 09 0F": one token per field, the check sum last
    bool good = false; // every column encoded
};

// Reads the whole grid into the message text. The check sum is written into the last
// column unless that is the edited one (what the user types there stays; the text
// still ends with the computed sum). "Delka" is encoded as the grid holds it.
EncodedMessage EncodeMessage(ParamGrid& grid, const base::NameTables& tables, int editedColumn);

} // namespace lumo::compose
