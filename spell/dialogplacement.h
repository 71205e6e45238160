// Where the spell dialog goes on the screen, as arithmetic on rectangles (screen
// coordinates; Right and Bottom exclusive): the dialog's side supplies its form's rectangle,
// the monitor's work area and the text's rectangles (from the TControlParser), and moves its
// form to the rectangle these functions answer.
#pragma once

#include "spell/parser.h"

namespace qor::spell {

bool rectsIntersect(const TRect& a, const TRect& b);

// The form moved to (left, top), kept on the monitor (pushed back from its right and bottom
// edges, and never left of or above its origin).
TRect AdjustDialogPosition(const TRect& form, const TRect& monitor, int32_t left, int32_t top);

// The form next to a rectangle: aligned with its left edge (horizontal), below it, or above
// it when there is no room below (vertical); then kept on the monitor.
TRect AdjustDialogToRect(const TRect& form, const TRect& monitor, const TRect& r, bool horizontal,
                         bool vertical);

// Outside the control's rectangle: below, right of, above or left of it, the first that
// fits; else next to the selection, or (with showImmediate, nothing selected yet) centred on
// the control. A control of all -1 counts as the whole monitor.
TRect AdjustDialogToControl(const TRect& form, const TRect& monitor, const TRect& control,
                            const TRect& selection, bool showImmediate);

// At every stop, by the avoid mode (0 none, 1 avoid, 2 avoid up/down, 3 move, 4 move
// up/down): keeps the form off the selected word.
TRect AvoidSelection(const TRect& form, const TRect& monitor, const TRect& selection, int mode);

}  // namespace qor::spell
