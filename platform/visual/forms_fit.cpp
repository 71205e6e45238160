// Forms laid out in fixed pixels grow to fit their texts.
//
// A form's controls are placed for one language and one font; a longer translation or a wider
// face would cut a caption off at its control's edge. Before a form shows, every caption is
// measured as the style draws it: a control too narrow for its text grows to the right, what
// stands to its right on the same row moves along, a container grows around what it holds, and
// the form grows last. What was flush with a container's right edge stays flush (wide controls
// stretch, narrow ones move). A wrapped text taller than its label makes the label taller and
// moves what lies below it down. Nothing ever shrinks, and a control whose text fits is never
// touched, so a form whose texts all fit keeps its designed size exactly.
#include "platform/visual/forms_fit.h"

#include "platform/visual/extctrls.h"
#include "platform/visual/forms.h"
#include "platform/visual/stdctrls_qt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabBar>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <vector>

namespace {

// Room a push button keeps between its caption and its frame on each side, so that a caption
// never runs from edge to edge.
const int ButtonTextGap = 3;
// The least gap kept between two controls on a row once one of them had to grow.
const int MinimumGap = 4;
// How far short of the furthest right edge a control may end and still count as flush with it.
const int FlushSlack = 8;
// How far apart two buttons of one column may stand, in button heights.
const int ColumnSpacing = 2;

std::string withoutAccelerators(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&') {
            if (i + 1 < s.size() && s[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += s[i];
    }
    return out;
}

// The face's advances at one scale are hinted to whole pixels; at another (a 200 % screen) the
// design advances count. The wider of the two holds at both.
QFont unhinted(const QFont& font)
{
    QFont f = font;
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont fontOf(TControl* c)
{
    if (auto* w = dynamic_cast<TWinControl*>(c); w && w->WidgetIfAllocated())
        return w->WidgetIfAllocated()->font();
    return c->GetFont()->GetQFont();
}

}  // namespace

int FittingTextWidth(const QFont& Font, const std::string& Text)
{
    const QString s = QString::fromStdString(Text);
    const qreal w = std::max(QFontMetricsF(Font).horizontalAdvance(s),
                             QFontMetricsF(unhinted(Font)).horizontalAdvance(s));
    return int(std::ceil(w));
}

int FittingTextHeight(const QFont& Font, const std::string& Text, int Width)
{
    const QString s = QString::fromStdString(Text);
    int h = 0;
    for (const QFont& f : {Font, unhinted(Font)})
        h = std::max(
            h, QFontMetrics(f).boundingRect(QRect(0, 0, Width, INT_MAX / 2), Qt::TextWordWrap, s).height());
    return h;
}

int TextWidthNeeded(TControl* c)
{
    if (auto* l = dynamic_cast<TLabel*>(c)) {
        // A label that sizes itself already has its text's width; a wrapped one grows downwards.
        if (l->WordWrap || l->GetAutoSize() || l->GetText().empty()) return 0;
        return FittingTextWidth(fontOf(c),
                                l->ShowAccelChar ? withoutAccelerators(l->GetText()) : l->GetText());
    }
    auto* w = dynamic_cast<TWinControl*>(c);
    QWidget* q = w ? w->WidgetIfAllocated() : nullptr;
    if (!q || c->GetText().empty()) {
        if (auto* pages = dynamic_cast<TPageControl*>(c)) {
            // Every tab shown whole side by side, none behind the row's scroll arrows.
            if (auto* bar = q ? q->findChild<QTabBar*>() : nullptr; bar && bar->count() > 0)
                return bar->sizeHint().width() + (pages->GetWidth() - pages->ClientWidth());
        }
        return 0;
    }
    const std::string text = withoutAccelerators(c->GetText());
    const int textW = FittingTextWidth(q->font(), text);
    if (auto* b = qobject_cast<QAbstractButton*>(q)) {
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        opt.rect = QRect(0, 0, std::max(1, c->GetWidth()), std::max(1, c->GetHeight()));
        if (dynamic_cast<TCheckBox*>(c) || dynamic_cast<TRadioButton*>(c)) {
            // The text starts where the style puts it after the box and runs to the right edge.
            const QStyle::SubElement e =
                dynamic_cast<TCheckBox*>(c) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents;
            return b->style()->subElementRect(e, &opt, b).left() + textW + 1;
        }
        if (dynamic_cast<TButton*>(c)) {
            // The caption is centred inside the button's frame.
            const QRect inside = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
            return (opt.rect.width() - inside.width()) + textW + 2 * ButtonTextGap;
        }
        return 0;
    }
    if (auto* g = qobject_cast<QGroupBox*>(q)) {
        // The title starts where the style puts it and keeps as much room from the right edge.
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = g->title();
        opt.rect = QRect(0, 0, std::max(1, c->GetWidth()), std::max(1, c->GetHeight()));
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        opt.lineWidth = 1;
        opt.textAlignment = Qt::AlignLeft;
        const QRect label =
            g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
        return 2 * std::max(0, label.left()) + FittingTextWidth(q->font(), text + ' ');
    }
    if (dynamic_cast<TCustomPanel*>(c)) {
        auto* p = static_cast<TCustomPanel*>(c);
        const int bevels = (p->BevelOuter != bvNone) + (p->BevelInner != bvNone);
        return textW + 2 * (bevels * p->BevelWidth + 2);
    }
    return 0;
}

namespace {

bool fillsParent(TControl* c) { return c->GetAlign() != alNone || dynamic_cast<TTabSheet*>(c); }

bool sameRow(const TRect& a, const TRect& b) { return a.Top < b.Bottom && b.Top < a.Bottom; }

bool shownOrPage(TControl* c) { return c->GetVisible() || dynamic_cast<TTabSheet*>(c); }

// The furthest right edge of the controls that lie inside a client width of Client.
int rightInside(const std::vector<TControl*>& Controls, int Client)
{
    int right = 0;
    for (TControl* c : Controls)
        if (c->BoundsRect().Right <= Client) right = std::max(right, c->BoundsRect().Right);
    return right;
}

class Fitter {
public:
    // Works out the children's places for P so that every text fits; answers the client width P
    // needs. Changes nothing yet.
    int Measure(TWinControl* P)
    {
        std::vector<TControl*> kids;
        for (int i = 0; i < P->ControlCount(); ++i)
            if (TControl* c = P->Controls(i); shownOrPage(c)) kids.push_back(c);
        const int oldClient = P->ClientWidth();
        client_[P] = oldClient;
        kids_[P] = kids;
        int required = oldClient;
        std::vector<TControl*> placed;
        for (TControl* c : kids) {
            old_[c] = c->BoundsRect();
            innerOld_[c] = c->ClientWidth();
            int need = std::max(c->GetWidth(), TextWidthNeeded(c));
            if (auto* w = dynamic_cast<TWinControl*>(c); w && w->ControlCount() > 0) {
                const int inner = Measure(w);
                need = std::max(need, c->GetWidth() + inner - w->ClientWidth());
            }
            need_[c] = need;
            left_[c] = c->GetLeft();
            if (fillsParent(c))
                required = std::max(required, oldClient + need - c->GetWidth());
            else
                placed.push_back(c);
        }
        // Buttons stacked in a column keep one width.
        auto stacked = [](TControl* a, TControl* b) {
            return dynamic_cast<TButton*>(a) && dynamic_cast<TButton*>(b) && a->GetLeft() == b->GetLeft() &&
                   a->GetWidth() == b->GetWidth() &&
                   std::abs(a->GetTop() - b->GetTop()) <= ColumnSpacing * a->GetHeight();
        };
        for (bool changed = true; changed;) {
            changed = false;
            for (TControl* a : placed)
                for (TControl* b : placed)
                    if (a != b && stacked(a, b) && need_[b] > need_[a]) {
                        need_[a] = need_[b];
                        changed = true;
                    }
        }
        // Left to right: a control moves right as far as a grown or moved left neighbour on its
        // row needs, keeping the designed gap.
        std::stable_sort(placed.begin(), placed.end(),
                         [](TControl* a, TControl* b) { return a->GetLeft() < b->GetLeft(); });
        for (size_t i = 0; i < placed.size(); ++i) {
            TControl* c = placed[i];
            for (size_t j = 0; j < i; ++j) {
                TControl* s = placed[j];
                if (s->GetLeft() >= c->GetLeft() || !sameRow(s->BoundsRect(), c->BoundsRect())) continue;
                if (need_[s] == s->GetWidth() && left_[s] == s->GetLeft()) continue;
                const int designedGap = c->GetLeft() - s->BoundsRect().Right;
                const int gap = designedGap > 0 ? designedGap : MinimumGap;
                left_[c] = std::max(left_[c], left_[s] + need_[s] + gap);
            }
        }
        // The margin at the right stays as designed, for what grew or moved and for what ran past
        // the edge already (a label that sized itself to a longer text).
        const int margin = std::max(0, oldClient - rightInside(placed, oldClient));
        for (TControl* c : placed) {
            const int right = left_[c] + need_[c];
            if (right > c->BoundsRect().Right || right > oldClient)
                required = std::max(required, right + margin);
        }
        return required;
    }

    // Gives P's children their places for a client width of Width (not smaller than Measure's).
    // Works from the bounds Measure saw: growing the form has already realigned some children.
    void Apply(TWinControl* P, int Width)
    {
        const int oldClient = client_[P];
        int minLeft = INT_MAX, maxRight = 0;
        for (TControl* c : kids_[P]) {
            if (fillsParent(c)) continue;
            minLeft = std::min(minLeft, old_[c].Left);
            if (old_[c].Right <= oldClient) maxRight = std::max(maxRight, old_[c].Right);
        }
        std::map<TControl*, int> left, width;
        std::vector<TControl*> moved;
        for (TControl* c : kids_[P]) {
            const TRect& was = old_[c];
            left[c] = left_[c];
            width[c] = need_[c];
            if (fillsParent(c)) {
                // Its parent places it; only what it holds is laid out here.
                width[c] = std::max(width[c], was.Width() + Width - oldClient);
            } else if (Width > oldClient && was.Right >= maxRight - FlushSlack && was.Right <= oldClient) {
                // Flush with the right edge before (or a row that ends with it): it stays flush.
                const int right = Width - (oldClient - was.Right);
                if (was.Left <= minLeft + 2) {
                    width[c] = std::max(width[c], right - left[c]);
                } else {
                    left[c] = std::max(left[c], right - width[c]);
                    moved.push_back(c);
                }
            }
        }
        // What stands on a row left of a control that moved to the right edge (the other buttons
        // of a button row) moves along, unless it starts at the left margin.
        for (TControl* f : moved) {
            const int delta = left[f] - left_[f];
            for (TControl* c : kids_[P])
                if (c != f && !fillsParent(c) && old_[c].Right <= old_[f].Left &&
                    old_[c].Left > minLeft + 2 && sameRow(old_[c], old_[f]) && left[c] == left_[c])
                    left[c] += delta;
        }
        for (TControl* c : kids_[P]) {
            if (!fillsParent(c) && (left[c] != c->GetLeft() || width[c] != c->GetWidth()))
                c->SetBounds(left[c], c->GetTop(), width[c], c->GetHeight());
            if (auto* w = dynamic_cast<TWinControl*>(c); w && kids_.count(w))
                Apply(w, width[c] - (old_[c].Width() - innerOld_[c]));
        }
    }

private:
    std::map<TControl*, int> need_, left_, innerOld_;
    std::map<TControl*, TRect> old_;
    std::map<TWinControl*, int> client_;
    std::map<TWinControl*, std::vector<TControl*>> kids_;
};

// The lowest bottom edge of P's placed children, counting C's at Bottom.
int lowestBottom(TWinControl* P, TControl* C, int Bottom)
{
    int lowest = 0;
    for (int i = 0; i < P->ControlCount(); ++i)
        if (TControl* c = P->Controls(i); shownOrPage(c) && !fillsParent(c))
            lowest = std::max(lowest, c == C ? Bottom : c->BoundsRect().Bottom);
    return lowest;
}

// C has grown downwards from its old bottom edge at Bottom: what stands below it in its parent
// moves down as far, and the parent grows as far as its content now reaches further down.
void growDown(TControl* C, int Bottom)
{
    TWinControl* P = C->GetParent();
    const int delta = C->BoundsRect().Bottom - Bottom;
    if (!P || delta <= 0) return;
    const int before = lowestBottom(P, C, Bottom);
    for (int i = 0; i < P->ControlCount(); ++i) {
        TControl* s = P->Controls(i);
        if (s != C && !fillsParent(s) && s->GetTop() >= Bottom) s->SetTop(s->GetTop() + delta);
    }
    const int grown = lowestBottom(P, nullptr, 0) - before;
    if (grown <= 0) return;
    // A page grows with its page control; that, like any other container, grows in its parent.
    TControl* box = P;
    if (auto* sheet = dynamic_cast<TTabSheet*>(P); sheet && sheet->GetPageControl())
        box = sheet->GetPageControl();
    const int boxBottom = box->BoundsRect().Bottom;
    box->SetHeight(box->GetHeight() + grown);
    if (!dynamic_cast<TCustomForm*>(box)) growDown(box, boxBottom);
}

// Makes every wrapped label under P tall enough for its text at its width.
void fitHeights(TWinControl* P)
{
    for (int i = 0; i < P->ControlCount(); ++i) {
        TControl* c = P->Controls(i);
        if (!shownOrPage(c)) continue;
        if (auto* w = dynamic_cast<TWinControl*>(c)) fitHeights(w);
        auto* l = dynamic_cast<TLabel*>(c);
        if (!l || !l->WordWrap || l->GetText().empty()) continue;
        const std::string text = l->ShowAccelChar ? withoutAccelerators(l->GetText()) : l->GetText();
        const int need = FittingTextHeight(l->GetFont()->GetQFont(), text, l->GetWidth());
        if (need <= l->GetHeight()) continue;
        const int bottom = l->BoundsRect().Bottom;
        l->SetHeight(need);
        growDown(l, bottom);
    }
}

}  // namespace

void FitFormToTexts(TCustomForm* Form)
{
    // Sizeable windows lay themselves out; popups and floating windows hold no captions.
    const TBorderStyle border = Form->GetBorderStyle();
    if (Form->GetParent() || (border != bsDialog && border != bsSingle)) return;
    Form->HandleNeeded();
    Fitter fit;
    const int width = fit.Measure(Form);
    if (width > Form->ClientWidth()) Form->SetClientWidth(width);
    fit.Apply(Form, Form->ClientWidth());
    fitHeights(Form);
}

namespace {

// The scroll bars of ScrollChildrenWhenCut: children of the host's window, not controls of its
// own, so that they stay where they are while its controls move.
class ChildScroller : public QObject {
public:
    explicit ChildScroller(TWinControl* Host) : host_(Host), widget_(Host->Widget())
    {
        setParent(widget_);
        setObjectName("qor_child_scroller");
        vertical_ = new QScrollBar(Qt::Vertical, widget_);
        horizontal_ = new QScrollBar(Qt::Horizontal, widget_);
        for (QScrollBar* bar : {vertical_, horizontal_}) {
            bar->setFocusPolicy(Qt::NoFocus);
            bar->hide();
            connect(bar, &QScrollBar::valueChanged, this, [this] { apply(); });
        }
        widget_->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* Now) { reveal(Now); });
        layOut();
    }

    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Watched != widget_) return false;
        if (Event->type() == QEvent::Resize) layOut();
        if (Event->type() == QEvent::Wheel && !vertical_->isHidden()) {
            QCoreApplication::sendEvent(vertical_, Event);
            return true;
        }
        return false;
    }

    // Shows the bars the controls' extent needs now.
    void layOut()
    {
        // The controls' extent where they were designed (before any scrolling), with the margin
        // their left and top edges keep.
        int right = 0, bottom = 0, left = INT_MAX, top = INT_MAX;
        for (int i = 0; i < host_->ControlCount(); ++i) {
            const TControl* c = host_->Controls(i);
            if (!c->GetVisible()) continue;
            const TRect r = c->BoundsRect();
            left = std::min(left, r.Left + x_);
            top = std::min(top, r.Top + y_);
            right = std::max(right, r.Right + x_);
            bottom = std::max(bottom, r.Bottom + y_);
        }
        if (left != INT_MAX) right += std::clamp(left, 0, 8), bottom += std::clamp(top, 0, 8);
        const int thickV = vertical_->sizeHint().width(), thickH = horizontal_->sizeHint().height();
        const int width = host_->ClientWidth(), height = host_->ClientHeight();
        bool needV = bottom > height, needH = right > width - (needV ? thickV : 0);
        needV = bottom > height - (needH ? thickH : 0);
        vertical_->setVisible(needV);
        horizontal_->setVisible(needH);
        const QSize seen = view();
        vertical_->setGeometry(width - thickV, 0, thickV, seen.height());
        horizontal_->setGeometry(0, height - thickH, seen.width(), thickH);
        vertical_->setRange(0, needV ? bottom - seen.height() : 0);
        horizontal_->setRange(0, needH ? right - seen.width() : 0);
        vertical_->setPageStep(std::max(1, seen.height()));
        horizontal_->setPageStep(std::max(1, seen.width()));
        vertical_->setSingleStep(20);
        horizontal_->setSingleStep(20);
        vertical_->raise();
        horizontal_->raise();
        apply();
    }

private:
    // The room the controls are seen in: the host less the bars shown.
    QSize view() const
    {
        return QSize(
            host_->ClientWidth() - (!vertical_->isHidden() ? vertical_->sizeHint().width() : 0),
            host_->ClientHeight() - (!horizontal_->isHidden() ? horizontal_->sizeHint().height() : 0));
    }

    // Moves the controls to where the bars have them.
    void apply()
    {
        const int x = !horizontal_->isHidden() ? horizontal_->value() : 0;
        const int y = !vertical_->isHidden() ? vertical_->value() : 0;
        const int dx = x - x_, dy = y - y_;
        if (!dx && !dy) return;
        x_ = x;
        y_ = y;
        for (int i = 0; i < host_->ControlCount(); ++i) {
            TControl* c = host_->Controls(i);
            c->SetBounds(c->GetLeft() - dx, c->GetTop() - dy, c->GetWidth(), c->GetHeight());
        }
    }

    // A control that takes the focus out of sight (Tab) is scrolled into it. One wider or taller
    // than the room keeps its start in sight, where its text begins: scrolled to its far edge
    // it would cut the start of its own text and of the group caption beside it.
    void reveal(QWidget* Now)
    {
        if (!Now || Now == widget_ || !widget_->isAncestorOf(Now) || Now == vertical_ || Now == horizontal_)
            return;
        const QRect r(Now->mapTo(widget_, QPoint(0, 0)), Now->size());
        const QSize seen = view();
        auto into = [](QScrollBar* Bar, int From, int Length, int Room) {
            if (Bar->isHidden()) return;
            if (From < 0)
                Bar->setValue(Bar->value() + From);
            else if (From + Length > Room && Length <= Room)
                Bar->setValue(Bar->value() + From + Length - Room);
        };
        into(vertical_, r.top(), r.height(), seen.height());
        into(horizontal_, r.left(), r.width(), seen.width());
    }

    TWinControl* host_;
    QWidget* widget_;
    QScrollBar* vertical_ = nullptr;
    QScrollBar* horizontal_ = nullptr;
    int x_ = 0, y_ = 0;  // how far the controls are scrolled
};

}  // namespace

void ScrollChildrenWhenCut(TWinControl* Host)
{
    if (!Host) return;
    Host->HandleNeeded();
    QWidget* w = Host->Widget();
    if (!w) return;
    if (auto* scroller = static_cast<ChildScroller*>(
            w->findChild<QObject*>("qor_child_scroller", Qt::FindDirectChildrenOnly)))
        scroller->layOut();
    else
        new ChildScroller(Host);
}
