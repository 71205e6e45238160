// Tooltips for bar entries. The class library has no application-wide hint timing, so the bars
// keep their own: an entry under the resting mouse shows its short hint after the application's
// hint pause, moving to another entry while a tooltip shows switches after the short pause, and
// a shown tooltip goes after the hide pause.
#pragma once

#include "platform/classes/geometry.h"

#include <string>

class TBarView;
class THintWindow;

// Told after each mouse or key message of a menu loop (or a move over a toolbar) with the view
// the mouse is in and the last cursor position. The tooltip is for the view's selected entry,
// when the cursor lies over it, it has a short hint, and the view always shows hints or the
// entry asks for it; anything else cancels.
void BarHintTrack(TBarView* View, TPoint CursorPos);
// Hides the tooltip and forgets the pending one (the loop ended, the bar went away).
void BarHintCancel();
// The tooltip window while one shows, else null (for tests).
THintWindow* BarHintWindow();
// The text of the tooltip that shows or waits to show.
std::string BarHintText();

// The long part of a hint (after the first "|"; the whole hint when it has none).
std::string BarLongHint(const std::string& Hint);
// The application's status hint (its Hint, told to OnHint when it changes): the long hint of
// the entry under the mouse or selected in an open menu, empty when there is none.
void BarSetStatusHint(const std::string& Text);
