// The pictures the desktop program draws for itself: the program's icon
// and the tool-bar buttons' icons where the desktop theme has none.
#pragma once

#include <QIcon>

namespace corvane::gui {

// The program's icon (the page of coloured lines), drawn at every size.
QIcon ProgramIcon();

// The tool-bar buttons that have a drawing of their own.
enum class Glyph { Open, Cut, Copy, Paste, Undo, Redo, CopyAll, Save, Browser, Convert };

// The glyph drawn at 24 by 24 pixels.
QIcon DrawnIcon(Glyph g);

// The desktop theme's icon of that name, else the glyph's drawing.
QIcon ToolIcon(const char* themeName, Glyph g);

}  // namespace corvane::gui
