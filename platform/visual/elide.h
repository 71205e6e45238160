// A text too wide for its room, shown with its middle left out.
#pragma once

#include <QFont>

#include <string>

// Text as it fits in Width pixels in Font, measured as FittingTextWidth measures it (so it
// fits at any scale): Text itself when it fits, else its start and its end, as many characters
// of each as fit (the start gets the odd one), around "…". The cuts fall between characters as
// a person sees them, never inside a surrogate pair or a combining sequence. Where not even
// one character fits beside it, "…" alone.
std::string ElideMiddle(const QFont& Font, const std::string& Text, int Width);
