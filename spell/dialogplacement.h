// Where the spell dialog goes on the screen, as arithmetic on rectangles (screen
// coordinates; Right and Bottom exclusive): the dialog's side supplies its form's rectangle,
// the monitor's work area and the text's rectangles (from the TControlParser), and moves its
// form to the rectangle these functions answer.
#pragma once

#include "spell/parser.h"

namespace qor::spell {

inline int32_t rectWidth(const TScreenRect& r) { return r.Right - r.Left; }
inline int32_t rectHeight(const TScreenRect& r) { return r.Bottom - r.Top; }
bool rectsIntersect(const TScreenRect& a, const TScreenRect& b);

// The form moved to (left, top), kept on the monitor (pushed back from its right and bottom
// edges, and never left of or above its origin).
TScreenRect AdjustDialogPosition(const TScreenRect& form, const TScreenRect& monitor, int32_t left, int32_t top);

// The form next to a rectangle: aligned with its left edge (horizontal), below it, or above
// it when there is no room below (vertical); then kept on the monitor.
TScreenRect AdjustDialogToRect(const TScreenRect& form, const TScreenRect& monitor, const TScreenRect& r,
                               bool horizontal, bool vertical);

// Outside the control's rectangle: below, right of, above or left of it, the first that
// fits; else next to the selection, or (with showImmediate, nothing selected yet) centred on
// the control. A control of all -1 counts as the whole monitor.
TScreenRect AdjustDialogToControl(const TScreenRect& form, const TScreenRect& monitor, const TScreenRect& control,
                                  const TScreenRect& selection, bool showImmediate);

// At every stop, by the avoid mode (0 none, 1 avoid, 2 avoid up/down, 3 move, 4 move
// up/down): keeps the form off the selected word.
TScreenRect AvoidSelection(const TScreenRect& form, const TScreenRect& monitor, const TScreenRect& selection,
                           int mode);

}  // namespace qor::spell
