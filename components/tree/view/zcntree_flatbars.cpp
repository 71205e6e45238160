// The flat scroll-bar looks of the tree view (ScrollBarsStyle): the bars are drawn as flat
// boxes in the button colours; in the hot-tracking look the part under the mouse stands out.
#include "components/tree/view/zcntree_view.h"

#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QWidget>

namespace {

// Paints scroll bars as flat boxes and hands other controls to the base style. drawComplexControl
// fills the track, then draws the two arrow buttons and the slider over it, with colours chosen
// from the option's state. applyScrollBarsStyle puts one of two shared instances on the view's
// bars, or takes it off again for the regular look.
class TFlatScrollBarStyle : public QProxyStyle {
public:
    explicit TFlatScrollBarStyle(bool HotTrack) : hot_(HotTrack) {}

    void drawComplexControl(ComplexControl CC, const QStyleOptionComplex* Opt, QPainter* P,
                            const QWidget* W) const override
    {
        const auto* o = qstyleoption_cast<const QStyleOptionSlider*>(Opt);
        if (CC != CC_ScrollBar || !o) {
            QProxyStyle::drawComplexControl(CC, Opt, P, W);
            return;
        }
        const bool enabled = o->state & State_Enabled;
        // Filled over the whole bar first, so a disabled bar, which gets no slider, shows plain
        // track in its place.
        P->fillRect(o->rect, ToQColor(clBtnHighlight));
        const bool vertical = o->orientation == Qt::Vertical;
        struct Part {
            SubControl sc;
            PrimitiveElement arrow;
        } parts[] = {{SC_ScrollBarSubLine, vertical ? PE_IndicatorArrowUp : PE_IndicatorArrowLeft},
                     {SC_ScrollBarAddLine, vertical ? PE_IndicatorArrowDown : PE_IndicatorArrowRight},
                     {SC_ScrollBarSlider, PE_CustomBase}};
        for (const Part& part : parts) {
            const QRect r = subControlRect(CC, o, part.sc, W);
            if (!r.isValid() || (part.sc == SC_ScrollBarSlider && !enabled)) continue;
            const bool active = o->activeSubControls & part.sc;
            const bool pressed = active && (o->state & State_Sunken);
            const bool lit = hot_ && active && (o->state & State_MouseOver) && enabled;
            P->fillRect(r, ToQColor(pressed ? clBtnShadow : clBtnFace));
            P->setPen(ToQColor(lit ? clHighlight : clBtnShadow));
            P->setBrush(Qt::NoBrush);
            // A one-pixel outline covers one pixel more than the rectangle's size, so 16 is drawn
            // as 15 to stay inside the part.
            P->drawRect(r.adjusted(0, 0, -1, -1));
            // PE_CustomBase stands for "no arrow" in the table; the slider ends here.
            if (part.arrow == PE_CustomBase) continue;
            QStyleOption a(*o);
            a.rect = r.adjusted(3, 3, -3, -3);
            a.state = enabled ? State_Enabled : State_None;
            // Both text roles are set, as the base style may draw its arrows with either.
            a.palette.setColor(QPalette::ButtonText, ToQColor(enabled ? clBtnText : clGrayText));
            a.palette.setColor(QPalette::WindowText, ToQColor(enabled ? clBtnText : clGrayText));
            proxy()->drawPrimitive(part.arrow, &a, P, W);
        }
    }

private:
    bool hot_;
};

QStyle* flatStyle(bool HotTrack)
{
    // One of each for the process: a style set on a widget stays with its owner.
    static QStyle* flat = new TFlatScrollBarStyle(false);
    static QStyle* hot = new TFlatScrollBarStyle(true);
    return HotTrack ? hot : flat;
}

}  // namespace

void TZcCustomTreeView::applyScrollBarsStyle()
{
    QWidget* w = WidgetIfAllocated();
    if (!w) return;
    QStyle* want = scrollBarsStyle_ == ssRegular ? nullptr : flatStyle(scrollBarsStyle_ == ssHotTrack);
    for (QObject* o : w->children()) {
        auto* bar = qobject_cast<QScrollBar*>(o);
        if (!bar) continue;
        // Qt sets this attribute on a widget given a style of its own. It is needed for the
        // regular look, where style() returns the inherited style and never null.
        const bool regular = !bar->testAttribute(Qt::WA_SetStyle);
        // Bars that already have the wanted look are skipped, which saves a needless restyle and
        // repaint.
        if (want ? bar->style() == want : regular) continue;
        bar->setStyle(want);
        // Hover makes Qt repaint the bar as the mouse enters and leaves, which the highlighted
        // outline depends on.
        bar->setAttribute(Qt::WA_Hover, scrollBarsStyle_ == ssHotTrack);
        bar->update();
    }
}
