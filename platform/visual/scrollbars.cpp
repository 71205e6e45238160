// The scroll bars of a window and the calls that drive them.
#include "platform/visual/scrollbars.h"

#include "platform/visual/controls.h"
#include "platform/visual/graphics.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>

namespace {

// A window's scroll bar. A new position repaints only where the thumb was and is, not the whole
// bar: the style draws a bar's full length with antialiased lines, which costs the better part of
// a millisecond, and a bar moves on every scroll. The bar is opaque, so the window is never
// asked to paint what lies under it.
class TWindowScrollBar : public QScrollBar {
public:
    TWindowScrollBar(Qt::Orientation O, QWidget* Parent) : QScrollBar(O, Parent)
    {
        setAutoFillBackground(true);
    }

protected:
    void paintEvent(QPaintEvent* E) override
    {
        thumb_ = thumbRect();
        atMin_ = value() == minimum();
        atMax_ = value() == maximum();
        QScrollBar::paintEvent(E);
    }
    void sliderChange(SliderChange Change) override
    {
        // A bar that fades in and out shows itself on a change: it repaints whole.
        if (Change != SliderValueChange || thumb_.isEmpty() ||
            style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this))
            return QScrollBar::sliderChange(Change);
        const QRect now = thumbRect();
        QRegion r = movedThumb(thumb_, now);
        // At an end of the range a style may show that end's arrow as not usable: the arrow is
        // repainted when the position reaches or leaves its end. The arrow at the other end
        // is left alone, so that a step off one end repaints that end's arrow and the thumb,
        // not the whole length of the bar between them.
        const bool atMin = value() == minimum(), atMax = value() == maximum();
        if (atMin != atMin_ || atMax != atMax_) {
            const QStyleOptionSlider o = option();
            if (atMin != atMin_)
                r += style()->subControlRect(QStyle::CC_ScrollBar, &o, QStyle::SC_ScrollBarSubLine, this);
            if (atMax != atMax_)
                r += style()->subControlRect(QStyle::CC_ScrollBar, &o, QStyle::SC_ScrollBarAddLine, this);
        }
        update(r);
        thumb_ = now;
        atMin_ = atMin;
        atMax_ = atMax;
    }

private:
    QStyleOptionSlider option() const
    {
        QStyleOptionSlider o;
        initStyleOption(&o);
        o.subControls = QStyle::SC_All;
        return o;
    }
    QRect thumbRect() const
    {
        const QStyleOptionSlider o = option();
        return style()->subControlRect(QStyle::CC_ScrollBar, &o, QStyle::SC_ScrollBarSlider, this);
    }
    // Where the bar can look different after its thumb moved from Was to Now. Apart, the two
    // places alone: the groove between them looks the same before and after. A thumb of one size
    // that moves less than its length changes only around its two ends, since the style draws
    // the thumb's body and the groove alike all along the bar: only the strips its ends swept
    // are repainted. The style's lines along a bar are blended pixel by pixel, and a blend of
    // more than about a hundred pixels is handed to worker threads, which costs many times the
    // drawing itself; the strips keep a step of the thumb to a few short lines.
    QRegion movedThumb(const QRect& Was, const QRect& Now) const
    {
        // The thumb's own drawing may reach a little past its rectangle.
        const QRect was = Was.adjusted(-ThumbMargin, -ThumbMargin, ThumbMargin, ThumbMargin);
        const QRect now = Now.adjusted(-ThumbMargin, -ThumbMargin, ThumbMargin, ThumbMargin);
        if (Was.size() != Now.size() || !was.intersects(now)) return QRegion(was) + now;
        const QRect box = was.united(now);
        if (!drawsThumbAlike()) return box;
        const bool across = orientation() == Qt::Horizontal;
        // The strip along the bar between two places of one end, across the whole bar.
        auto strip = [&](int A, int B) {
            const int from = std::min(A, B) - ThumbMargin, to = std::max(A, B) + ThumbMargin;
            return across ? QRect(QPoint(from, box.top()), QPoint(to, box.bottom()))
                          : QRect(QPoint(box.left(), from), QPoint(box.right(), to));
        };
        return across ? QRegion(strip(Was.left(), Now.left())) + strip(Was.right(), Now.right())
                      : QRegion(strip(Was.top(), Now.top())) + strip(Was.bottom(), Now.bottom());
    }
    // Whether the style is one known to draw the thumb's body alike all along (a plain fill and
    // its outline, ends within the margin); another style may draw a grip in its middle, which
    // a step of the thumb moves.
    bool drawsThumbAlike() const
    {
        const QString name = style()->name();
        return name.compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0 ||
               name.compare(QLatin1String("windows"), Qt::CaseInsensitive) == 0;
    }
    static constexpr int ThumbMargin = 4;
    QRect thumb_;  // where the thumb was painted last
    bool atMin_ = true, atMax_ = true;  // where the position was when painted or moved last
};

// The square where a window's two bars meet: it belongs to neither bar nor to the client area,
// so nothing else paints it; it takes the colour of the window frame's faces.
class TScrollBarCorner : public QWidget {
public:
    explicit TScrollBarCorner(QWidget* Parent) : QWidget(Parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent* E) override { QPainter(this).fillRect(E->rect(), ToQColor(clBtnFace)); }
};

}  // namespace

struct TWindowScrollBars {
    struct Bar {
        QScrollBar* bar = nullptr;
        SCROLLINFO info;
        bool shownByCaller = true;  // ShowScrollBar(false) hides it whatever the range
        bool wanted = false;        // the window has a bar of this kind
        bool disableNoScroll = false;
        bool enabled = true;
        int trackPos = 0;
    } bars[2];
    QWidget* corner = nullptr;
};

int ScrollBarExtent()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return 16;
    return std::max(8, QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

struct ScrollAccess {
    static TWindowScrollBars* state(HWND Wnd, bool create)
    {
        TWinControl* c = FindControl(Wnd);
        if (!c) return nullptr;
        if (!c->scrollBars_ && create) c->scrollBars_ = new TWindowScrollBars;
        return c->scrollBars_;
    }
    static bool needed(const TWindowScrollBars::Bar& b)
    {
        if (!b.wanted || !b.shownByCaller) return false;
        if (b.disableNoScroll) return true;
        const SCROLLINFO& i = b.info;
        if (i.nMax <= i.nMin) return false;
        return !(i.nPage > 0 && int64_t(i.nMax) - i.nMin + 1 <= int64_t(i.nPage));
    }
    static void post(HWND wnd, int kind, int code, int pos)
    {
        PostMessage(wnd, kind == SB_VERT ? WM_VSCROLL : WM_HSCROLL,
                    WPARAM(uint32_t(code & 0xFFFF) | (uint32_t(pos & 0xFFFF) << 16)), 0);
    }
    static void makeBar(TWinControl* c, TWindowScrollBars::Bar& b, int kind)
    {
        if (b.bar || !c->WidgetIfAllocated()) return;
        b.bar = new TWindowScrollBar(kind == SB_VERT ? Qt::Vertical : Qt::Horizontal, c->WidgetIfAllocated());
        b.bar->setFocusPolicy(Qt::NoFocus);
        HWND wnd = c->GetHandle();
        QScrollBar* qb = b.bar;
        QObject::connect(qb, &QAbstractSlider::actionTriggered, qb, [wnd, kind, qb](int action) {
            TWindowScrollBars* s = state(wnd, false);
            if (!s) return;
            TWindowScrollBars::Bar& bb = s->bars[kind];
            int code = -1;
            switch (action) {
                case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
                case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
                case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
                case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
                case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
                case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
                case QAbstractSlider::SliderMove:
                    bb.trackPos = qb->sliderPosition();
                    post(wnd, kind, SB_THUMBTRACK, bb.trackPos);
                    return;
                default: return;
            }
            // The window decides the new position.
            qb->setSliderPosition(bb.info.nPos);
            post(wnd, kind, code, 0);
            post(wnd, kind, SB_ENDSCROLL, 0);
        });
        QObject::connect(qb, &QAbstractSlider::sliderReleased, qb, [wnd, kind, qb] {
            TWindowScrollBars* s = state(wnd, false);
            if (!s) return;
            s->bars[kind].trackPos = qb->sliderPosition();
            post(wnd, kind, SB_THUMBPOSITION, s->bars[kind].trackPos);
            post(wnd, kind, SB_ENDSCROLL, 0);
        });
    }
    // Brings the Qt bars in line with the state: both, or only the one of Only.
    static void apply(TWinControl* c, TWindowScrollBars& s, int Only = SB_BOTH)
    {
        bool changed = false;
        for (int kind = 0; kind < 2; ++kind) {
            if (Only != SB_BOTH && Only != kind) continue;
            auto& b = s.bars[kind];
            bool show = needed(b);
            if (show) makeBar(c, b, kind);
            if (!b.bar) continue;
            const SCROLLINFO& i = b.info;
            int page = int(std::max<uint32_t>(1, std::min<uint32_t>(i.nPage, uint32_t(INT32_MAX))));
            int hi = std::max(i.nMin, int(std::min<int64_t>(INT32_MAX, int64_t(i.nMax) - page + 1)));
            QSignalBlocker block(b.bar);
            b.bar->setRange(i.nMin, hi);
            b.bar->setPageStep(page);
            b.bar->setSingleStep(1);
            b.bar->setValue(std::clamp(i.nPos, i.nMin, hi));
            bool canScroll =
                i.nMax > i.nMin && !(i.nPage > 0 && int64_t(i.nMax) - i.nMin + 1 <= int64_t(i.nPage));
            b.bar->setEnabled(b.enabled && canScroll);
            if (b.bar->isVisibleTo(c->WidgetIfAllocated()) != show) {
                b.bar->setVisible(show);
                changed = true;
            }
        }
        layout(c, s);
        if (changed) {
            // The client area changed: as after a resize.
            c->Realign();
            c->Resize();
            c->Invalidate();
        }
    }
    static void layout(TWinControl* c, TWindowScrollBars& s)
    {
        int e = ScrollBarExtent();
        bool v = s.bars[SB_VERT].bar && s.bars[SB_VERT].bar->isVisibleTo(c->WidgetIfAllocated());
        bool h = s.bars[SB_HORZ].bar && s.bars[SB_HORZ].bar->isVisibleTo(c->WidgetIfAllocated());
        int w = c->GetWidth(), hh = c->GetHeight();
        if (v) s.bars[SB_VERT].bar->setGeometry(w - e, 0, e, hh - (h ? e : 0));
        if (h) s.bars[SB_HORZ].bar->setGeometry(0, hh - e, w - (v ? e : 0), e);
        if (v && h && !s.corner) s.corner = new TScrollBarCorner(c->WidgetIfAllocated());
        if (s.corner) {
            s.corner->setGeometry(w - e, hh - e, e, e);
            s.corner->setVisible(v && h);
        }
    }
};

void LayoutWindowScrollBars(TWinControl* c)
{
    if (c->scrollBars_ && c->WidgetIfAllocated()) ScrollAccess::layout(c, *c->scrollBars_);
}

void ApplyWindowScrollBars(TWinControl* c)
{
    if (c->scrollBars_ && c->WidgetIfAllocated()) ScrollAccess::apply(c, *c->scrollBars_);
}

void FreeWindowScrollBars(TWindowScrollBars*& s)
{
    delete s;
    s = nullptr;
}

void ForgetWindowScrollBarWidgets(TWindowScrollBars* s)
{
    if (!s) return;
    for (auto& b : s->bars) b.bar = nullptr;
    s->corner = nullptr;
}

TRect ClientRectWithoutScrollBars(const TWinControl* c, int w, int h)
{
    if (!c->scrollBars_) return Rect(0, 0, w, h);
    int e = ScrollBarExtent();
    const auto& s = *c->scrollBars_;
    bool v = ScrollAccess::needed(s.bars[SB_VERT]);
    bool hz = ScrollAccess::needed(s.bars[SB_HORZ]);
    return Rect(0, 0, std::max(0, w - (v ? e : 0)), std::max(0, h - (hz ? e : 0)));
}

int SetScrollInfo(HWND Wnd, int Bar, const SCROLLINFO& Info, bool Redraw)
{
    (void)Redraw;
    if (Bar != SB_HORZ && Bar != SB_VERT) return 0;
    TWindowScrollBars* s = ScrollAccess::state(Wnd, true);
    if (!s) return 0;
    auto& b = s->bars[Bar];
    b.wanted = true;
    if (Info.fMask & SIF_RANGE) {
        b.info.nMin = Info.nMin;
        b.info.nMax = Info.nMax;
    }
    if (Info.fMask & SIF_PAGE) b.info.nPage = Info.nPage;
    if (Info.fMask & SIF_POS) b.info.nPos = Info.nPos;
    b.disableNoScroll = Info.fMask & SIF_DISABLENOSCROLL;
    // The position stays within what the range and page allow.
    int64_t hi = int64_t(b.info.nMax) - std::max<int64_t>(int64_t(b.info.nPage) - 1, 0);
    hi = std::max<int64_t>(hi, b.info.nMin);
    b.info.nPos = int32_t(std::clamp<int64_t>(b.info.nPos, b.info.nMin, hi));
    ScrollAccess::apply(FindControl(Wnd), *s, Bar);
    return b.info.nPos;
}

bool GetScrollInfo(HWND Wnd, int Bar, SCROLLINFO& Info)
{
    if (Bar != SB_HORZ && Bar != SB_VERT) return false;
    TWindowScrollBars* s = ScrollAccess::state(Wnd, false);
    if (!s || !s->bars[Bar].wanted) return false;
    const auto& b = s->bars[Bar];
    if (Info.fMask & SIF_RANGE) {
        Info.nMin = b.info.nMin;
        Info.nMax = b.info.nMax;
    }
    if (Info.fMask & SIF_PAGE) Info.nPage = b.info.nPage;
    if (Info.fMask & SIF_POS) Info.nPos = b.info.nPos;
    // Where the thumb was dragged to, until the window moves it (the message of the release
    // is handled after the button is up).
    if (Info.fMask & SIF_TRACKPOS) Info.nTrackPos = b.bar ? b.bar->sliderPosition() : b.info.nPos;
    return true;
}

int SetScrollPos(HWND Wnd, int Bar, int Pos, bool Redraw)
{
    int old = GetScrollPos(Wnd, Bar);
    SCROLLINFO i;
    i.fMask = SIF_POS;
    i.nPos = Pos;
    SetScrollInfo(Wnd, Bar, i, Redraw);
    return old;
}

int GetScrollPos(HWND Wnd, int Bar)
{
    SCROLLINFO i;
    i.fMask = SIF_POS;
    return GetScrollInfo(Wnd, Bar, i) ? i.nPos : 0;
}

bool SetScrollRange(HWND Wnd, int Bar, int Min, int Max, bool Redraw)
{
    SCROLLINFO i;
    i.fMask = SIF_RANGE;
    i.nMin = Min;
    i.nMax = Max;
    return SetScrollInfo(Wnd, Bar, i, Redraw) >= Min || true;
}

bool ShowScrollBar(HWND Wnd, int Bar, bool Show)
{
    TWindowScrollBars* s = ScrollAccess::state(Wnd, true);
    if (!s) return false;
    for (int kind = 0; kind < 2; ++kind)
        if (Bar == kind || Bar == SB_BOTH) {
            s->bars[kind].wanted = true;
            s->bars[kind].shownByCaller = Show;
            if (Show && s->bars[kind].info.nMax <= s->bars[kind].info.nMin)
                s->bars[kind].disableNoScroll = true;
        }
    ScrollAccess::apply(FindControl(Wnd), *s);
    return true;
}

bool EnableScrollBar(HWND Wnd, int Bar, bool Enable)
{
    TWindowScrollBars* s = ScrollAccess::state(Wnd, true);
    if (!s) return false;
    for (int kind = 0; kind < 2; ++kind)
        if (Bar == kind || Bar == SB_BOTH) s->bars[kind].enabled = Enable;
    ScrollAccess::apply(FindControl(Wnd), *s);
    return true;
}
