// Where the spell dialog goes on the screen, as arithmetic on rectangles (screen coordinates; Right
// and Bottom exclusive).
#include "spell/dialogplacement.h"

namespace qor::spell {

// Works out by rectangle arithmetic, with no window calls, where a dialog goes so that it leaves
// the text in view. AdjustDialogToControl tries the four sides of a control in turn, while
// AvoidSelection decides by mode whether the form must leave the selected word. Moves end in
// AdjustDialogPosition, which applies the monitor's limits. Sums compared with the monitor's edges
// are made in 64 bits, so coordinates near the int32_t limits do not wrap in the test. Rectangles
// that merely touch do not intersect, because Right and Bottom are exclusive.
bool rectsIntersect(const TRect& a, const TRect& b)
{
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

TRect AdjustDialogPosition(const TRect& form, const TRect& monitor, int32_t left, int32_t top)
{
    const int32_t w = form.Width(), h = form.Height();
    if (left < monitor.Left) left = monitor.Left;
    if (top < monitor.Top) top = monitor.Top;
    if (int64_t(left) + w > monitor.Right) left = monitor.Right - w;
    if (int64_t(top) + h > monitor.Bottom) top = monitor.Bottom - h;
    return {left, top, left + w, top + h};
}

TRect AdjustDialogToRect(const TRect& form, const TRect& monitor, const TRect& r, bool horizontal,
                         bool vertical)
{
    const int32_t w = form.Width(), h = form.Height();
    int32_t left = form.Left, top = form.Top;
    if (horizontal) left = (int64_t(r.Left) + w > monitor.Right) ? monitor.Right - w : r.Left;
    // With a monitor Bottom of 1000, a form 200 high and a word spanning 850 to 870, the form
    // would end at 1070, so its top becomes 850 - 200 = 650.
    if (vertical) top = (int64_t(r.Bottom) + h > monitor.Bottom) ? r.Top - h : r.Bottom;
    return AdjustDialogPosition(form, monitor, left, top);
}

TRect AdjustDialogToControl(const TRect& form, const TRect& monitor, const TRect& control,
                            const TRect& selection, bool showImmediate)
{
    TRect r = control;
    if (r.Left == -1 && r.Top == -1 && r.Right == -1 && r.Bottom == -1) r = monitor;
    const int32_t w = form.Width(), h = form.Height();
    int32_t left, top;
    if (int64_t(r.Bottom) + h <= monitor.Bottom) {
        left = r.Left;
        top = r.Bottom;
    } else if (int64_t(r.Right) + w <= monitor.Right) {
        left = r.Right;
        top = r.Top;
    } else if (int64_t(r.Top) - h >= monitor.Top) {
        left = r.Left;
        top = r.Top - h;
    } else if (int64_t(r.Left) - w >= monitor.Left) {
        left = r.Left - w;
        top = r.Top;
    } else if (!showImmediate) {
        return AdjustDialogToRect(form, monitor, selection, true, true);
    } else {
        left = r.Left + (r.Right - r.Left) / 2 - w / 2;
        top = r.Top + (r.Bottom - r.Top) / 2 - h / 2;
    }
    return AdjustDialogPosition(form, monitor, left, top);
}

// Modes 1 and 2 move the form only when it overlaps the selection, 3 and 4 move it regardless.
// Modes 2 and 4 leave the horizontal position to the form. A mode outside 1 to 4 returns the form
// unchanged, without the monitor limits being applied.
TRect AvoidSelection(const TRect& form, const TRect& monitor, const TRect& selection, int mode)
{
    const bool overlap = rectsIntersect(selection, form);
    switch (mode) {
        case 1: return overlap ? AdjustDialogToRect(form, monitor, selection, true, true) : form;
        case 2: return overlap ? AdjustDialogToRect(form, monitor, selection, false, true) : form;
        case 3: return AdjustDialogToRect(form, monitor, selection, true, true);
        case 4: return AdjustDialogToRect(form, monitor, selection, false, true);
        default: return form;
    }
}

}  // namespace qor::spell
