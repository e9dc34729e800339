#pragma once
#include <QIcon>
#include <QPixmap>

namespace lumo::app {

// The program's own button and status pictures, painted in code so they stay sharp
// at every size and screen density.
enum class Glyph {
    Search,   // Prohledat USB: magnifier
    Send,     // Vyšli: arrow into the bus
    Receive,  // Přijímat: play
    Stop,     // Zastavit: square
    Clear,    // Smazat: eraser
    CopyBack, // history text back into the grid
    Save,     // floppy disk
    Open,     // folder
    Good,     // every grid field encoded
    Bad,      // some grid field could not be encoded
    App,      // window icon; the last
};

// The picture at size x size device-independent pixels, drawn for the screen's
// device pixel ratio.
QPixmap glyphPixmap(Glyph glyph, int size);
// An icon with the picture at the usual button sizes; painted once for the application.
QIcon glyphIcon(Glyph glyph);

} // namespace lumo::app
