// Tooltips for bar entries, with the bars' own hint timing.
#include "toolbars/BarHint.h"

#include "toolbars/BarItem_view.h"

#include "platform/visual/extctrls.h"
#include "platform/visual/forms.h"

#include <QTimer>

namespace {

// The pending or shown tooltip. Only copies are kept (text and rectangles), never the entry or
// its view, which may go away before a timer fires.
struct HintState {
    std::string text;
    TRect area{};     // the entry, in screen coordinates
    TPoint cursor{};  // where the mouse rested
    THintWindow* window = nullptr;
    QTimer* showTimer = nullptr;
    QTimer* hideTimer = nullptr;
};

HintState& state()
{
    static HintState s;
    return s;
}

// Below the cursor (the height of an arrow cursor), kept on the monitor by the window.
const int CursorHeight = 20;

void hideWindow()
{
    HintState& s = state();
    if (s.hideTimer) s.hideTimer->stop();
    if (s.window) {
        THintWindow* w = s.window;
        s.window = nullptr;
        delete w;
    }
}

void show()
{
    HintState& s = state();
    if (s.text.empty()) return;
    hideWindow();
    s.window = new THintWindow(nullptr);
    TRect r = s.window->CalcHintRect(Screen->Width() / 2, s.text);
    OffsetRect(r, s.cursor.X, s.cursor.Y + CursorHeight);
    s.window->ActivateHint(r, s.text);
    if (!s.hideTimer) {
        s.hideTimer = new QTimer;
        s.hideTimer->setSingleShot(true);
        QObject::connect(s.hideTimer, &QTimer::timeout, [] { hideWindow(); });
    }
    s.hideTimer->start(Application ? Application->HintHidePause : 2500);
}

void schedule(int Delay)
{
    HintState& s = state();
    if (!s.showTimer) {
        s.showTimer = new QTimer;
        s.showTimer->setSingleShot(true);
        QObject::connect(s.showTimer, &QTimer::timeout, [] { show(); });
    }
    s.showTimer->start(Delay);
}

}  // namespace

void BarHintTrack(TBarView* View, TPoint CursorPos)
{
    HintState& s = state();
    TBarItemViewer* v = View ? View->Selected : nullptr;
    bool wanted = v && View->Window && !View->Capture && (!Application || Application->ShowHint) &&
                  ((View->Style & vsAlwaysShowHints) || (v->Item->EffectiveOptions() & tboShowHint));
    std::string text;
    TRect area{};
    if (wanted) {
        TPoint tl = View->ViewToScreen({v->BoundsRect.Left, v->BoundsRect.Top});
        area = Bounds(tl.X, tl.Y, v->BoundsRect.Width(), v->BoundsRect.Height());
        text = v->Item->GetHintText();
        wanted = !text.empty() && PtInRect(area, CursorPos);
    }
    if (!wanted) {
        BarHintCancel();
        return;
    }
    if (text == s.text && area == s.area) return;  // the same entry: its timers run on
    bool wasShowing = s.window != nullptr;
    hideWindow();
    s.text = text;
    s.area = area;
    s.cursor = CursorPos;
    // From one tooltip to the next the short pause applies.
    int pause = Application ? (wasShowing ? Application->HintShortPause : Application->HintPause) : 500;
    schedule(pause);
}

void BarHintCancel()
{
    HintState& s = state();
    if (s.showTimer) s.showTimer->stop();
    hideWindow();
    s.text.clear();
    s.area = TRect{};
}

THintWindow* BarHintWindow() { return state().window; }

std::string BarHintText() { return state().text; }

std::string BarLongHint(const std::string& Hint)
{
    auto bar = Hint.find('|');
    return bar == std::string::npos ? Hint : Hint.substr(bar + 1);
}

void BarSetStatusHint(const std::string& Text)
{
    if (!Application || Application->Hint == Text) return;
    Application->Hint = Text;
    if (Application->OnHint) Application->OnHint(Application);
}
