// Helpers the toolbar, menu, dock and skin units stand on, and their messages' texts.
#include "toolbars/Barcommon.h"

#include "toolbars/BarDock.h"

#include "platform/eventsound.h"
#include "platform/registry.h"
#include "platform/visual/controls.h"
#include "platform/visual/forms.h"
#include "platform/visual/qorwidget.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

using namespace qor::platform;

// Mostly independent helpers: they read desktop settings, find the monitor for a rectangle,
// interpret '&' marks in captions, draw inverted outlines and print windows through a painter. The
// monitor lookups for points and windows reduce to the one for rectangles, and the caption
// scanners share one rule for stepping over UTF-8 characters. Printing is recursive: HandleWMPrint
// paints the frame, the client area, the child windows and the owned windows in that order, and
// child and owned windows are sent a WM_PRINT of their own. State kept between calls includes the
// cached menu delay, the tracking count and the shared halftone brush.
uint8_t PopupMenuWindowNCSize = 3;

// ---- the desktop's settings -------------------------------------------------------------------

bool ApplicationIsActive() { return QApplication::activeWindow() != nullptr; }

namespace {
const int DefaultMenuShowDelay = 400;
}

// A missing key or value, or an exception, gives the default of 400. A value that is present but
// of another type, not a whole decimal number, out of int range or negative gives 0: "250" yields
// 250, "25x" yields 0.
int ReadMenuShowDelay()
{
    // The desktop offers no menu delay of its own here, so the user's stored setting decides.
    int result;
    try {
        TRegistry reg(KEY_READ);
        reg.SetRootKey(HKEY_CURRENT_USER);
        if (!reg.OpenKeyReadOnly("Control Panel\\Desktop")) return DefaultMenuShowDelay;
        uint32_t type = REG_NONE;
        std::string data;
        if (!reg.ReadValue("MenuShowDelay", type, data)) return DefaultMenuShowDelay;
        if (type != REG_SZ && type != REG_EXPAND_SZ) return 0;
        // Registry string data can include its terminating NUL, so the text is cut at the first
        // one.
        std::string text = data.substr(0, data.find('\0'));
        const char* begin = text.c_str();
        while (*begin == ' ') ++begin;
        char* end = nullptr;
        errno = 0;
        long v = std::strtol(begin, &end, 10);
        // The whole text must be consumed. long can be wider than int, so the int limits are
        // checked besides ERANGE.
        if (end == begin || *end != '\0' || errno == ERANGE || v > INT_MAX || v < INT_MIN) return 0;
        result = int(v);
    } catch (const std::exception&) {
        return DefaultMenuShowDelay;
    }
    return std::max(result, 0);
}

int GetMenuShowDelay()
{
    // Read on the first call and kept for the life of the process, so a later change of the
    // setting has no effect until a restart.
    static const int delay = ReadMenuShowDelay();
    return delay;
}

// Menus on this desktop are drawn flat and with keyboard cues; the look of the newer desktop
// generation is always available.
bool AreFlatMenusEnabled() { return IsWindowsXP(); }
bool AreKeyboardCuesEnabled() { return true; }
bool AreMenuAnimationsEnabled()
{
    // Fading counts as animation too, so this is true whenever AreMenuFadesEnabled is.
    return QApplication::isEffectEnabled(Qt::UI_AnimateMenu) ||
           QApplication::isEffectEnabled(Qt::UI_FadeMenu);
}
bool AreMenuFadesEnabled() { return QApplication::isEffectEnabled(Qt::UI_FadeMenu); }
bool IsWindowsXP() { return true; }

bool NeedToPlaySound(const std::string& Alias)
{
    (void)Alias;  // one desktop setting covers every input feedback sound
    return qor::platform::InputFeedbackSoundsEnabled();
}

// Only the exact alias MenuCommand plays the click; any other alias plays the popup sound.
void PlayMenuSound(const std::string& Alias)
{
    // The sound theme's names of the two events.
    qor::platform::PlayThemeSound(Alias == "MenuCommand" ? "menu-click" : "menu-popup");
}

// Qt reads QT_QPA_PLATFORM while the application object is constructed, so this must run before
// that. A platform already chosen in the environment stands. True means that the variable was set
// here.
bool ChooseWindowPlatform()
{
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    if (!wayland || !*wayland || (chosen && *chosen)) return false;
    return setenv("QT_QPA_PLATFORM", "xcb", 1) == 0;
}

// ---- monitors ---------------------------------------------------------------------------------

namespace {
TRect pick(const TMonitor& M, bool WorkArea) { return WorkArea ? M.WorkareaRect : M.BoundsRect; }

// The monitor sharing the largest area with R, else the nearest one.
TMonitor monitorOfRect(const TRect& R)
{
    long long best = 0;
    std::optional<TMonitor> found;
    for (int i = 0; i < Screen->MonitorCount(); ++i) {
        TMonitor m = Screen->Monitors(i);
        TRect x;
        if (!IntersectRect(x, m.BoundsRect, R)) continue;
        long long area = (long long)x.Width() * x.Height();
        // Strictly larger, so on equal shares the monitor listed first wins. A rectangle from x
        // 1900 to 2100 over two monitors that meet at 1920 shares 20 columns with the left one and
        // 180 with the right one, which is chosen.
        if (area > best) {
            best = area;
            found = m;
        }
    }
    return found ? *found : Screen->MonitorFromRect(R);
}
}  // namespace

TRect GetRectOfPrimaryMonitor(bool WorkArea)
{
    for (int i = 0; i < Screen->MonitorCount(); ++i) {
        TMonitor m = Screen->Monitors(i);
        if (m.Primary) return pick(m, WorkArea);
    }
    // Reached when no monitor is marked as primary: the screen's overall figures stand in.
    if (WorkArea) return Screen->WorkAreaRect();
    return Rect(0, 0, Screen->Width(), Screen->Height());
}

bool UsingMultipleMonitors() { return Screen->MonitorCount() > 1; }

TRect GetRectOfMonitorContainingRect(const TRect& R, bool WorkArea)
{
    if (!UsingMultipleMonitors()) return GetRectOfPrimaryMonitor(WorkArea);
    return pick(monitorOfRect(R), WorkArea);
}

TRect GetRectOfMonitorContainingPoint(const TPoint& P, bool WorkArea)
{
    // The rectangle is one pixel large because its right and bottom edges are exclusive; an empty
    // one would share no area with a monitor. A point at x 1920 thus belongs to the monitor that
    // starts there.
    return GetRectOfMonitorContainingRect(Rect(P.X, P.Y, P.X + 1, P.Y + 1), WorkArea);
}

TRect GetRectOfMonitorContainingWindow(HWND Wnd, bool WorkArea)
{
    TWinControl* c = FindControl(Wnd);
    QWidget* w = c ? c->WidgetIfAllocated() : nullptr;
    if (!w || !UsingMultipleMonitors()) return GetRectOfPrimaryMonitor(WorkArea);
    QRect g = w->frameGeometry();
    // The geometry of a child widget is relative to its parent, so its corner is moved to screen
    // coordinates before monitors are compared.
    if (w->parentWidget() && !w->isWindow()) g.moveTopLeft(w->mapToGlobal(QPoint(0, 0)));
    // QRect's right() and bottom() name the last pixel inside, while TRect's edges lie one past
    // it, hence the + 1.
    return GetRectOfMonitorContainingRect(Rect(g.left(), g.top(), g.right() + 1, g.bottom() + 1), WorkArea);
}

// ---- mouse-leave tracking ---------------------------------------------------------------------

namespace {
int trackUsers = 0;
}

void InitTrackMouseEvent() { ++trackUsers; }
void DoneTrackMouseEvent()
{
    // A surplus call leaves the count at zero, so the next InitTrackMouseEvent still takes effect.
    if (trackUsers > 0) --trackUsers;
}
// Starts no tracking itself: it answers whether there is a registered user and the handle belongs
// to a control.
bool CallTrackMouseEvent(HWND Wnd, uint32_t Flags)
{
    (void)Flags;
    return trackUsers > 0 && FindControl(Wnd) != nullptr;
}

// ---- text -------------------------------------------------------------------------------------

int GetTextHeight(TCanvas* Canvas) { return QFontMetrics(Canvas->GetFont()->GetQFont()).height(); }

namespace {
// The length of the UTF-8 sequence that starts with byte C (1 for stray bytes).
size_t seqLen(unsigned char C)
{
    // Continuation bytes (0x80 to 0xBF) and bytes from 0xF8 up count as 1, so a scan over
    // malformed text still moves forward.
    if (C >= 0xF0 && C < 0xF8) return 4;
    if (C >= 0xE0) return C < 0xF0 ? 3 : 1;
    if (C >= 0xC0) return 2;
    return 1;
}

char32_t decodeAt(const std::string& S, size_t I)
{
    // The length is cut at the end of the string, so a truncated last sequence does not read
    // beyond it.
    QString q = QString::fromUtf8(S.data() + I, int(std::min(seqLen((unsigned char)S[I]), S.size() - I)));
    return q.isEmpty() ? U'\0' : q.toUcs4().value(0);
}
}  // namespace

// Yields the text as displayed: "&File" becomes "File" and "A && B" becomes "A & B". A lone '&' at
// the very end is dropped.
std::string StripAccelChars(const std::string& S)
{
    std::string r;
    r.reserve(S.size());
    for (size_t i = 0; i < S.size();) {
        if (S[i] == '&') {
            ++i;
            if (i >= S.size()) break;
            if (S[i] == '&') {
                r += '&';
                ++i;
                continue;
            }
        }
        size_t n = std::min(seqLen((unsigned char)S[i]), S.size() - i);
        r.append(S, i, n);
        i += n;
    }
    return r;
}

int GetTextWidth(TCanvas* Canvas, const std::string& S, bool Prefix)
{
    return Canvas->TextWidth(Prefix ? StripAccelChars(S) : S);
}

// The last single '&' wins: "&Save &As" gives 'A'. A doubled '&' is a literal and marks nothing,
// and 0 means that no accelerator was found. Case is left as written.
char32_t FindAccelChar(const std::string& S)
{
    char32_t result = 0;
    for (size_t i = 0; i < S.size();) {
        if (S[i] == '&') {
            ++i;
            if (i >= S.size()) break;
            if (S[i] == '&') {
                ++i;
                continue;
            }
            result = decodeAt(S, i);
        }
        i += std::min(seqLen((unsigned char)S[i]), S.size() - i);
    }
    return result;
}

void CreateRotatedFont(TCanvas* Canvas, TFont* Result)
{
    // The turn itself happens when drawing (DrawRotatedText); the face is the part to choose.
    Result->Assign(Canvas->GetFont());
    if (Result->GetName() == "MS Sans Serif" || Result->GetName() == "Microsoft Sans Serif")
        Result->SetName("Arial");
}

void DrawRotatedText(TCanvas* Canvas, const std::string& Text, const TRect& R, uint32_t Format)
{
    QPainter* p = Canvas->Painter();
    if (!p) return;
    TFont font;
    CreateRotatedFont(Canvas, &font);
    QFont qf = font.GetQFont();
    QFontMetrics fm(qf);
    std::string plain = StripAccelChars(Text);
    QString q = QString::fromStdString(plain);
    int textWidth = fm.horizontalAdvance(q);
    // Centres the turned text, whose width on screen is the font height. In a 20 by 100 rectangle
    // at the origin, a text 14 high and 60 long gets x 3 and y 20; drawing starts from (17, 20)
    // and covers x 3 to 17, y 20 to 80.
    int x = R.Left + (R.Width() - fm.height()) / 2;
    int y = R.Top + (R.Height() - textWidth) / 2;
    p->save();
    p->setFont(qf);
    p->setPen(ToQColor(Canvas->GetFont()->GetColor()));
    // Turned a quarter clockwise: the text runs downwards, its top towards the right edge.
    p->translate(x + fm.height(), y);
    p->rotate(90);
    p->drawText(0, fm.ascent(), q);
    if (!(Format & DT_HIDEPREFIX)) {
        // The accelerator: the character after the last single '&'.
        int accelIndex = -1, visible = 0;
        // The index counts characters as they appear in the stripped text, so "&&" counts once. In
        // "A && &B" the mark falls on index 4, which is the B of "A & B".
        for (size_t i = 0; i < Text.size();) {
            if (Text[i] == '&' && i + 1 < Text.size()) {
                if (Text[i + 1] == '&') {
                    i += 2;
                    ++visible;
                    continue;
                }
                accelIndex = visible;
                ++i;
                continue;
            }
            i += std::min(seqLen((unsigned char)Text[i]), Text.size() - i);
            ++visible;
        }
        QString ucs = q;
        if (accelIndex >= 0 && accelIndex < ucs.size()) {
            int from = fm.horizontalAdvance(ucs.left(accelIndex));
            int to = fm.horizontalAdvance(ucs.left(accelIndex + 1));
            // This is the last pixel row of the text height. The line ends at to - 1 because
            // drawLine includes both end points.
            int lineY = fm.ascent() + fm.descent() - 2 + 1;
            p->drawLine(from, lineY, to - 1, lineY);
        }
    }
    p->restore();
}

// ---- the XOR outline --------------------------------------------------------------------------

TRegion OutlineRing(const TRect* R, TSize Size)
{
    TRegion ring;
    if (!R || IsRectEmpty(*R)) return ring;
    TRect inner = *R;
    InflateRect(inner, -Size.cx, -Size.cy);
    ring = TRegion::FromRect(*R);
    // What remains is a frame Size thick: a 100 by 50 rectangle with size 4 loses its inner 92 by
    // 42. If the rectangle is too small to have an inside, the whole of it stays as a solid block.
    if (!IsRectEmpty(inner)) ring.Combine(TRegion::FromRect(inner), RGN_DIFF);
    return ring;
}

namespace {
void invertRegion(QPainter* P, const TRegion& Rgn, TBrush* Brush)
{
    if (Rgn.IsEmpty()) return;
    P->save();
    P->setClipRegion(Rgn.Region);
    // XOR undoes itself: painting the same region with the same brush a second time restores the
    // pixels. DrawInvertRect relies on this to erase an old outline.
    P->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    // Inverting the pattern: the pattern's white bits flip the pixels under them.
    QBrush b = Brush ? Brush->GetQBrush() : QBrush(Qt::white);
    // A solid brush of another colour would flip only some of the colour bits, so every solid
    // brush is replaced by white, which inverts fully.
    if (!Brush || (Brush->GetStyle() == bsSolid && !Brush->GetBitmap())) b = QBrush(Qt::white);
    P->fillRect(Rgn.Region.boundingRect(), b);
    P->restore();
}
}  // namespace

// Moves an outline: OldRect must be the rectangle drawn last, with its size and brush, or traces
// stay behind. A null OldRect only draws and a null NewRect only erases. A null BrushLast means
// the same brush as Brush.
void DrawInvertRect(TCanvas* Canvas, const TRect* NewRect, const TRect* OldRect, TSize NewSize, TSize OldSize,
                    TBrush* Brush, TBrush* BrushLast)
{
    QPainter* p = Canvas->Painter();
    if (!p) return;
    if (!BrushLast) BrushLast = Brush;
    TRegion newRing = OutlineRing(NewRect, NewSize);
    TRegion oldRing = OutlineRing(OldRect, OldSize);
    if (BrushLast == Brush) {
        // One pass over what changed: the parts both outlines share stay as they are.
        TRegion diff = newRing;
        diff.Combine(oldRing, RGN_XOR);
        invertRegion(p, diff, Brush);
    } else {
        // With two brushes the shared parts do not cancel out, so the old outline is undone with
        // its own brush before the new one is drawn.
        invertRegion(p, oldRing, BrushLast);
        invertRegion(p, newRing, Brush);
    }
}

// One brush is created on first use and shared by all callers, who must neither change nor delete
// it. Its checkerboard of white and black inverts every other pixel, since black leaves a pixel as
// it is under XOR.
TBrush* HalftoneBrush()
{
    static TBrush* brush = [] {
        auto* b = new TBrush;
        TBitmap pattern;
        pattern.SetSize(8, 8);
        QImage& img = pattern.Image();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                img.setPixel(x, y, ((x + y) % 2 == 0) ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        b->SetBitmap(&pattern);
        return b;
    }();
    return brush;
}

void DrawHalftoneInvertRect(TCanvas* Canvas, const TRect* NewRect, const TRect* OldRect, TSize NewSize,
                            TSize OldSize)
{
    DrawInvertRect(Canvas, NewRect, OldRect, NewSize, OldSize, HalftoneBrush(), nullptr);
}

// ---- messages ---------------------------------------------------------------------------------

void ProcessPaintMessages()
{
    if (!QCoreApplication::instance()) return;
    // Delivers only the pending repaint events, for all widgets. Input and other posted events
    // stay queued, so no user action is handled in the middle of the caller's work.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
}

void RemoveMessages(uint32_t Min, uint32_t Max)
{
    MSG m;
    bool quit = false;
    int quitCode = 0;
    while (PeekMessage(m, 0, Min, Max, true)) {
        if (m.message == WM_QUIT) {
            quit = true;
            quitCode = int(m.wParam);
        }
    }
    // A quit request taken out with the rest is posted again with its exit code, so the
    // application still ends. Doing so inside the loop could let the peek pick it up again and
    // again.
    if (quit) PostQuitMessage(quitCode);
}

// ---- lists and arithmetic ---------------------------------------------------------------------

TRegion CreateNullRegion() { return TRegion(); }

// Creates the list on first use and refuses duplicates, answering false for an item already
// present. RemoveFromList is the counterpart that frees the list.
bool AddToList(TList*& List, void* Item)
{
    if (!List) List = new TList;
    if (List->IndexOf(Item) >= 0) return false;
    List->Add(Item);
    return true;
}

// The list is deleted with its last item and the caller's pointer set to null. Other copies of
// that pointer are then dangling, and code that loops over the list must not go on using it after
// a removal.
void RemoveFromList(TList*& List, void* Item)
{
    if (!List) return;
    List->Remove(Item);
    if (List->Count() == 0) {
        delete List;
        List = nullptr;
    }
}

void ListSortEx(TList* List, TListSortExCompare Compare, void* ExtraData)
{
    if (List) List->SortBy([&](void* a, void* b) { return Compare(a, b, ExtraData); });
}

// For positive values a remainder adds one: 7 by 2 gives 3 + 1 = 4, while 8 by 2 stays 4. D must
// not be zero.
int DivRoundUp(int X, int D)
{
    int q = X / D;
    if (X % D != 0) q += q >= 0 ? 1 : -1;
    return q;
}

// ---- drawing a window into a given painter ----

namespace {

// Where the client area starts inside the window's own rectangle.
QPoint clientOffset(TWinControl* W)
{
    // Only dockable windows draw a frame of their own around a client area.
    if (auto* d = dynamic_cast<TBarCustomDockableWindow*>(W))
        return QPoint(d->ClientOrigin().X, d->ClientOrigin().Y);
    return QPoint(0, 0);
}

// Prints a window into its place: through its own WM_PRINT, else as it shows.
void printInto(TWinControl* W, QPainter* DC, QPoint At, uint32_t Flags)
{
    DC->save();
    DC->translate(At);
    // Intersecting keeps the clip the caller has already set, so a nested window cannot paint
    // outside its parent's printed area.
    DC->setClipRect(0, 0, W->GetWidth(), W->GetHeight(), Qt::IntersectClip);
    // A result of 0 counts as not handled and falls back to Qt's own rendering. HandleWMPrint sets
    // 1 even when it then paints nothing, so a window it skips is not rendered here either.
    if (W->Perform(WM_PRINT, WPARAM(DC), LPARAM(Flags)) == 0) {
        QWidget::RenderFlags f = QWidget::DrawWindowBackground;
        if (Flags & PRF_CHILDREN) f |= QWidget::DrawChildren;
        W->Widget()->render(DC, QPoint(0, 0), QRegion(), f);
    }
    DC->restore();
}

}  // namespace

// Rgn is in screen coordinates and is moved to the window's own: with the window at (100, 50), the
// screen point (110, 60) becomes (10, 10). The clip replaces any earlier one on the painter.
void SelectNCUpdateRgn(TWinControl* Wnd, QPainter* DC, const TRegion* Rgn)
{
    if (!Wnd || !DC || !Rgn) return;
    QPoint origin = Wnd->Widget()->mapToGlobal(QPoint(0, 0));
    if (Rgn->IsEmpty()) {
        // A region that selects nothing stands for the whole window.
        DC->setClipRect(0, 0, Wnd->GetWidth(), Wnd->GetHeight());
        return;
    }
    DC->setClipRegion(Rgn->Region.translated(-origin));
}

void HandleWMPrint(TWinControl* Wnd, TMessage& Message, TBarNCPaintProc NCPaint, void* Data)
{
    Message.Result = 1;
    // The message carries a QPainter pointer in place of a device context, so the sender must keep
    // that painter alive and active during the call.
    auto* DC = reinterpret_cast<QPainter*>(Message.WParam);
    uint32_t flags = uint32_t(Message.LParam);
    if (!Wnd || !DC || !Wnd->HandleAllocated()) return;
    QWidget* w = Wnd->Widget();
    if ((flags & PRF_CHECKVISIBLE) && !w->isVisible()) return;
    bool framed = false;
    if ((flags & PRF_NONCLIENT) && NCPaint) {
        DC->save();
        NCPaint(Wnd, DC, Data);
        DC->restore();
        framed = true;
    }
    if (flags & PRF_CLIENT) {
        DC->save();
        // The client area is shifted inside the frame only if the frame was painted too. Printed
        // alone, it starts at the painter's origin.
        if (framed) {
            TRect c = Wnd->GetClientRect();
            DC->translate(clientOffset(Wnd));
            DC->setClipRect(0, 0, c.Width(), c.Height(), Qt::IntersectClip);
        }
        if (flags & PRF_ERASEBKGND) Wnd->Perform(WM_ERASEBKGND, WPARAM(DC), 0);
        Wnd->Perform(WM_PRINTCLIENT, WPARAM(DC), LPARAM(flags));
        DC->restore();
    }
    if (flags & PRF_CHILDREN)
        for (int i = 0; i < Wnd->ControlCount(); ++i) {
            auto* c = dynamic_cast<TWinControl*>(Wnd->Controls(i));
            // isVisibleTo asks whether the child would show if this window did, so children are
            // printed even while the window itself is hidden.
            if (!c || !c->HandleAllocated() || !c->Widget()->isVisibleTo(w)) continue;
            // Children get a fixed set of flags, so nested children are printed in full whatever
            // the caller asked for, but windows owned by a child are not.
            printInto(c, DC, c->Widget()->mapTo(w, QPoint(0, 0)),
                      PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
        }
    if (flags & PRF_OWNED) {
        QPoint origin = w->mapToGlobal(QPoint(0, 0));
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top == w || !top->isVisible() || top->parentWidget() != w) continue;
            auto* base = dynamic_cast<QorWidgetBase*>(top);
            auto* c = base ? dynamic_cast<TWinControl*>(base->control) : nullptr;
            // The flags are passed on unchanged, PRF_OWNED included, so windows owned by this one
            // print their own in turn.
            if (c) printInto(c, DC, top->mapToGlobal(QPoint(0, 0)) - origin, flags);
        }
    }
}

void HandleWMPrintClient(TWinControl* Control, TMessage& Message)
{
    auto* DC = reinterpret_cast<QPainter*>(Message.WParam);
    Message.Result = 0;
    if (!Control || !DC || !Control->HandleAllocated()) return;
    QPoint off = clientOffset(Control);
    QRect client(off, QSize(Control->ClientWidth(), Control->ClientHeight()));
    DC->save();
    // The source region is the client area; its corner lands on the painter's origin.
    Control->Widget()->render(DC, QPoint(0, 0), QRegion(client), QWidget::RenderFlags());
    DC->restore();
}

// ---- the cursor while sizing ----

TPoint ConfinedCursorPos(const TRect& Clip, TPoint P)
{
    // An empty clip confines nothing. The check also protects std::clamp, whose behaviour is
    // undefined when the lower bound exceeds the upper.
    if (Clip.Right <= Clip.Left || Clip.Bottom <= Clip.Top) return P;
    // Right and bottom are exclusive: with a clip from 0 to 100, an X of 150 becomes 99.
    return TPoint{std::clamp(P.X, Clip.Left, Clip.Right - 1), std::clamp(P.Y, Clip.Top, Clip.Bottom - 1)};
}
