// Texts that came from outside (a page's bytes, a file's name) shown to a person: on a
// terminal, in a tab, in a window's caption or a box. Control characters in them drive the
// terminal (an escape sequence clears the screen, sets the title, or moves the cursor back
// over a line already written) or turn the order of what follows around (a right-to-left
// override makes "invoice<U+202E>lmth.exe" show as "invoiceexe.html"). They are shown as
// text instead: "\x1b", "\u202e".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qor::platform {

// Whether the character is one that is shown escaped: the C0 controls but the tab, DEL, the
// C1 controls, and the controls of the bidirectional order (U+061C, U+200E, U+200F,
// U+202A..U+202E, U+2066..U+2069).
bool isEscapedCharacter(uint32_t c);

enum ControlTextFlags : unsigned {
    // Line feeds stay (a box's text has lines; a line of a terminal's output does not).
    KeepLineFeeds = 1,
    // The controls of the bidirectional order stay: for a name a view escapes when it shows
    // it and an edit takes as it is.
    KeepBidiControls = 2,
};

// The UTF-8 text with every escaped character written as "\xNN" (C0 and DEL) or "\uNNNN"
// (the others), and every byte that starts no UTF-8 character as "\xNN"; the text itself when
// nothing in it is escaped.
std::string escapeControls(std::string_view text, unsigned flags = 0);

// Whether escapeControls would change the text.
bool needsEscape(std::string_view text, unsigned flags = 0);

// A file name as a line of output shows it: as it stands when nothing in it is escaped,
// otherwise between double quotes, with its escaped characters, a line feed as "\n", a
// carriage return as "\r", and '"' and '\' escaped, so that no name can end the line it is
// written in and begin one of its own making.
std::string displayName(std::string_view name);

// A name (a file's, a page's, a link's target) inside a box's or a status text, between double
// quotes, with every escaped character escaped, a line feed included: the box keeps the lines
// of its own text, never one a name brings.
std::string quotedName(std::string_view name);

}  // namespace qor::platform
