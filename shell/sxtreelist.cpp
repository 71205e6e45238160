// What the tree and list view bases share: the custom-draw wrapper and the one delegate that
// paints items through it, and the hand-over of the views' mouse and key events.
#include "shell/sxtreelist.h"
#include "shell/sxtreelist_items.h"

#include "platform/classes/typinfo.h"
#include "platform/controltext.h"
#include "platform/visual/keys.h"
#include "platform/visual/menus.h"
#include "platform/visual/qorwidget.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QTreeView>
#include <QWheelEvent>

#include <algorithm>
#include <unordered_map>

// Paints tree and list items through one delegate and turns Qt mouse and wheel events into window
// messages for the controls. SxItemDelegate::look gathers an item's text and images, and sizing,
// editor placement, tooltips and painting all work from that result, so their pixel offsets have
// to agree. paint fills a custom-draw record, hands it to the control's CustomDrawNotify and draws
// with the font and colours that come back. TSxCustomDraw wraps such a record with a font, brush
// and canvas, and applyFlags writes changes back to the record and the result.
QOR_IMPLEMENT_CLASS(TSxCustomTreeView, TWinControl, "USxTreeList") {}
QOR_IMPLEMENT_CLASS(TSxTreeView, TSxCustomTreeView, "USxTreeList") {}
QOR_IMPLEMENT_CLASS(TSxCustomListView, TWinControl, "USxTreeList") {}
QOR_IMPLEMENT_CLASS(TSxListView, TSxCustomListView, "USxTreeList") {}

// ---- the custom-draw wrapper ----------------------------------------------------------------

TSxCustomDraw::TSxCustomDraw(TSxNMCustomDraw* Record, LRESULT* Result, TFont* ControlFont)
    : controlFont_(ControlFont), record_(Record), result_(Result)
{
    // Reads the text colour from the record at once, so Record must not be null. The control's
    // font is only copied from and may be null.
    CreateFont();
    CreateBrush();
}

// Font, brush and canvas belong to the wrapper; the record, the result and the control's font stay
// with the caller.
TSxCustomDraw::~TSxCustomDraw()
{
    delete font_;
    delete brush_;
    delete canvas_;
}

// Makes the wrapper ready for another record. Font and brush are dropped, since they hold the old
// record's colours, and are made again on demand. The canvas object is kept, but its painting is
// ended so that GetCanvas can bind it to the new DC.
void TSxCustomDraw::Reset(TSxNMCustomDraw* Record, LRESULT* Result)
{
    record_ = Record;
    result_ = Result;
    resultSet_ = false;
    delete brush_;
    brush_ = nullptr;
    delete font_;
    font_ = nullptr;
    fontChanged_ = brushChanged_ = false;
    if (canvas_) canvas_->EndPaint();
}

void TSxCustomDraw::CreateFont()
{
    font_ = new TFont;
    if (controlFont_) font_->Assign(controlFont_);
    font_->SetColor(record_->TextColor);
    // Only changes made by a handler count.
    font_->OnChange = TNotifyEvent(this, &TSxCustomDraw::fontChange);
    fontChanged_ = false;
}

void TSxCustomDraw::CreateBrush()
{
    brush_ = new TBrush;
    brush_->SetColor(record_->TextBkColor);
    // Hooked up after the colour is set, so that this first assignment does not count as a change.
    brush_->OnChange = TNotifyEvent(this, &TSxCustomDraw::brushChange);
    brushChanged_ = false;
}

TFont* TSxCustomDraw::GetFont()
{
    if (!font_) CreateFont();
    return font_;
}

TBrush* TSxCustomDraw::GetBrush()
{
    if (!brush_) CreateBrush();
    return brush_;
}

TCanvas* TSxCustomDraw::GetCanvas()
{
    if (!canvas_) canvas_ = new TCanvas;
    // Binds only when no handle is held, so repeated calls do not begin painting twice. Without a
    // DC the canvas is returned unbound.
    if (!canvas_->HandleAllocated() && record_->DC) canvas_->BeginPaint(record_->DC);
    return canvas_;
}

TSxCustomDrawStage TSxCustomDraw::GetDrawStage() const
{
    // Compares the whole value, not single bits: a stage combined with a further flag, such as
    // CDDS_SUBITEM, comes out as ptcdsUnknown.
    switch (record_->DrawStage) {
        case CDDS_PREPAINT: return ptcdsPrePaint;
        case CDDS_POSTPAINT: return ptcdsPostPaint;
        case CDDS_ITEMPREPAINT: return ptcdsItemPrePaint;
        case CDDS_ITEMPOSTPAINT: return ptcdsItemPostPaint;
        default: return ptcdsUnknown;
    }
}

void TSxCustomDraw::SetResult(LRESULT Value)
{
    *result_ = Value;
    // Marks the result as the handler's own, which applyFlags keeps when it is called with
    // ResultWins.
    resultSet_ = true;
}

void TSxCustomDraw::applyFlags(bool ResultWins)
{
    // Starts from 0 unless the handler set a result and that result is to win. In that case the
    // flags for item drawing and skipping are not added, but font and brush changes are still
    // written below.
    if (!ResultWins || !resultSet_) *result_ = 0;
    const bool honour = ResultWins && resultSet_;
    if (record_->DrawStage == CDDS_PREPAINT) {
        if (honour) return;
        if (NotifyItemDraw) *result_ |= CDRF_NOTIFYITEMDRAW;
    } else if (record_->DrawStage == CDDS_ITEMPREPAINT) {
        // With default drawing skipped, font and colours would not be used, so they are not
        // written back.
        if (SkipDefault) {
            if (!honour) *result_ |= CDRF_SKIPDEFAULT;
            return;
        }
        if (font_ && fontChanged_) {
            const HFONT h = font_->GetHandle();
            // CDRF_NEWFONT is raised only for a different handle; the text colour is written after
            // any font change.
            if (h != record_->Font) {
                record_->Font = h;
                *result_ |= CDRF_NEWFONT;
            }
            record_->TextColor = ColorToRGB(font_->GetColor());
        }
        if (brush_ && brushChanged_) record_->TextBkColor = ColorToRGB(brush_->GetColor());
    }
}

// ---- painting items -------------------------------------------------------------------------

SxItemLook SxItemDelegate::look(const QModelIndex& index, bool image) const
{
    SxItemLook l;
    if (tree_) {
        auto* node = static_cast<TSxTreeNode*>(index.internalPointer());
        l.text = qs(qor::platform::escapeControls(node->GetText()));
        l.images = tree_->GetImages();
        if (node == tree_->GetSelected()) {
            // The return value is not used: the call comes first so that the control can set the
            // index on the node before it is read. The branch below does the same for the normal
            // image.
            tree_->GetSelectedIndex(node);
            l.image = node->GetSelectedIndex();
        } else {
            tree_->GetImageIndex(node);
            l.image = node->GetImageIndex();
        }
        l.overlayImage = tree_->Overlays.ImageOf(node->GetOverlayIndex());
        l.cut = node->GetCut();
        return l;
    }
    TSxListItem* item = list_->Item(index.row());
    l.text = qs(qor::platform::escapeControls(list_->GetItemText(item, index.column())));
    // Only the first column carries images, overlays and the cut state; further columns have text
    // alone.
    if (index.column() == 0) {
        l.large = list_->GetViewStyle() == vsIcon;
        l.images = l.large ? list_->GetLargeImages() : list_->GetSmallImages();
        // Callers that need only text and sizes pass false and so spare the control the question
        // for the item's image.
        if (image) l.image = list_->GetItemImage(item);
        l.overlayImage = (l.large ? list_->LargeOverlays : list_->SmallOverlays).ImageOf(item->OverlayIndex);
        l.cut = item->Cut;
    }
    return l;
}

// The caption under a large icon, in at most two lines of Width: broken after the last blank,
// dot, dash or underscore that fits on the first line (else where the width ends); a rest
// too long for the second line ends in an ellipsis.
static QString iconCaption(const QFontMetrics& fm, const QString& text, int width)
{
    if (fm.horizontalAdvance(text) <= width) return text;
    int fit = 0;
    while (fit < text.size() && fm.horizontalAdvance(text.left(fit + 1)) <= width) ++fit;
    // At least one character goes on the first line, even when the width is too small for it.
    int cut = std::max(fit, 1);
    // Walks back from the last character that fits to a separator, which stays on the first line.
    // If 8 characters of "report_final.txt" fit, the search starts at "report_f", finds the
    // underscore at i = 7 and breaks into "report_" and "final.txt".
    for (int i = fit; i > 1; --i)
        if (QStringLiteral(" .-_").contains(text[i - 1])) {
            cut = i;
            break;
        }
    return text.left(cut) + QLatin1Char('\n') + fm.elidedText(text.mid(cut), Qt::ElideRight, width);
}

QSize SxItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    SxItemLook l = look(index, false);
    QFontMetrics fm(font()->GetQFont());
    const int iw = l.images ? l.images->GetWidth() : 0, ih = l.images ? l.images->GetHeight() : 0;
    // Room for a caption of two lines under every large icon.
    if (l.large) return QSize(std::max(iw + 8, 75), ih + 6 + 2 * fm.height() + 2);
    // paint needs 6 pixels besides the text: 1 at the left, 2 on each side of the caption and 1
    // for rounding. The 9 here leaves 3 spare.
    const int w = (iw ? iw + IconGap : 0) + fm.horizontalAdvance(l.text) + 9;
    return QSize(w, std::max(ih, fm.height()) + 2);
}

void SxItemDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    // The editor covers the caption and leaves the image visible. Under a large icon its top is
    // the same image height plus 4 that paint uses for the text; keep the two in step.
    SxItemLook l = look(index);
    QRect r = option.rect;
    if (l.large)
        r.setTop(r.top() + (l.images ? l.images->GetHeight() : 0) + 4);
    else if (l.images)
        r.setLeft(r.left() + l.images->GetWidth() + IconGap - 2);
    editor->setGeometry(r);
}

bool SxItemDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                               const QModelIndex& index)
{
    // Only tooltip requests for a valid item are handled here; everything else goes to the base
    // class.
    if (!event || event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const SxItemLook l = look(index, false);
    const QFontMetrics fm(font()->GetQFont());
    bool cut;
    if (l.large) {
        // Runs the same line breaking as paint. An ellipsis makes the joined lines differ from the
        // full text, which shows that something was cut.
        cut = iconCaption(fm, l.text, option.rect.width() - 8).remove(QLatin1Char('\n')) != l.text;
    } else {
        int room = option.rect.width() - 2;
        if (l.images) room -= l.images->GetWidth() + IconGap;
        // Only the part of the row the view shows counts: a tree's row runs on past its edge.
        const QRect shown = option.rect.intersected(view->viewport()->rect());
        // Takes off the part of the row outside the viewport: of a row 300 wide with 200 shown,
        // 100 is lost.
        room -= option.rect.width() - shown.width();
        // The 5 matches paint's rounding pixel and two insets of 2. In a fully visible cell 100
        // wide without images the room is 98, so a text of 93 gets no tip and one of 94 does.
        cut = fm.horizontalAdvance(l.text) + 5 > room;
    }
    if (!cut || l.text.isEmpty()) {
        // Removes a tip that may still be showing for another item.
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), l.text, view->viewport(), option.rect);
    return true;
}

void SxItemDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    SxItemLook l = look(index);
    const bool selected = option.state & QStyle::State_Selected;
    const bool focused = option.state & QStyle::State_HasFocus;
    TWinControl* control = tree_ ? static_cast<TWinControl*>(tree_) : list_;
    const bool active = control->Widget()->hasFocus();

    TSxNMCustomDraw rec;
    rec.DrawStage = CDDS_ITEMPREPAINT;
    rec.DC = p;
    rec.Rect = toTRect(option.rect);
    // A tree item is identified by its node pointer, a list item by its row number.
    rec.ItemSpec = tree_ ? uintptr_t(index.internalPointer()) : uintptr_t(index.row());
    rec.ItemState = (selected ? uint32_t(CDIS_SELECTED) : 0u) | (focused ? uint32_t(CDIS_FOCUS) : 0u);
    rec.ItemParam =
        tree_ ? static_cast<TSxTreeNode*>(index.internalPointer())->Data : list_->Item(index.row())->Data;
    // Highlight colours are used only while the view has the focus. A selected item in an
    // unfocused view starts with the normal colours and gets its own background and text colour
    // further down.
    rec.TextColor = selected && active ? ColorToRGB(clHighlightText) : ColorToRGB(font()->GetColor());
    rec.TextBkColor = selected && active ? ColorToRGB(clHighlight) : ColorToRGB(control->GetColor());
    rec.Font = font()->GetHandle();
    // Kept from before the notification, so that a background changed by the handler can be told
    // apart later.
    const TColor defaultBk = rec.TextBkColor;
    LRESULT result = CDRF_DODEFAULT;
    // Only the caption column is drawn through the item stages.
    if (notifyItems && index.column() == 0) {
        result = tree_ ? tree_->CustomDrawNotify(rec) : list_->CustomDrawNotify(rec);
        // The handler has drawn the item itself. Nothing has been saved on the painter yet, so
        // nothing needs restoring, and no post-paint notification follows.
        if (result & CDRF_SKIPDEFAULT) return;
    }

    p->save();
    // The record's handle is turned back into a Qt font only if the handler replaced it.
    QFont f = rec.Font == font()->GetHandle() ? font()->GetQFont() : FontOfHandle(rec.Font);
    p->setFont(f);
    const QFontMetrics fm = p->fontMetrics();
    // Advances are rounded: a caption gets a pixel more than its measure so it is not cut.
    auto measure = [&](const QString& t) { return fm.horizontalAdvance(t) + 1; };
    QRect r = option.rect;
    int iw = l.images ? l.images->GetWidth() : 0, ih = l.images ? l.images->GetHeight() : 0;
    QRect textRect;
    if (l.large) {
        if (l.images) {
            const int x = r.left() + (r.width() - iw) / 2, y = r.top() + 2;
            // An index outside the image list draws nothing, but the image's room is still kept,
            // so captions stay in line.
            if (l.image >= 0 && l.image < l.images->Count()) {
                // A cut item's image is drawn half transparent together with its overlay; the
                // opacity is reset so that the text is drawn in full.
                if (l.cut) p->setOpacity(0.5);
                p->drawPixmap(x, y, l.images->Pixmap(l.image));
                if (l.overlayImage >= 0 && l.overlayImage < l.images->Count())
                    p->drawPixmap(x, y, l.images->Pixmap(l.overlayImage));
                p->setOpacity(1);
            }
        }
        const QStringList lines = iconCaption(fm, l.text, r.width() - 8).split(QLatin1Char('\n'));
        int tw = 0;
        // The caption rectangle is as wide as its longest line and centred in the cell, so the
        // selection covers the text and not the whole cell.
        for (const QString& line : lines) tw = std::max(tw, measure(line) + 4);
        textRect = QRect(r.left() + (r.width() - tw) / 2, r.top() + ih + 4, tw, int(lines.size()) * fm.height() + 1);
    } else {
        int x = r.left() + 1;
        if (l.images) {
            if (l.image >= 0 && l.image < l.images->Count()) {
                const int y = r.top() + (r.height() - ih) / 2;
                if (l.cut) p->setOpacity(0.5);
                p->drawPixmap(x, y, l.images->Pixmap(l.image));
                if (l.overlayImage >= 0 && l.overlayImage < l.images->Count())
                    p->drawPixmap(x, y, l.images->Pixmap(l.overlayImage));
                p->setOpacity(1);
            }
            x += iw + IconGap;
        }
        // Captions get a rectangle that fits the text, while further report columns take the rest
        // of the cell, which gives right and centred alignment its room.
        const bool caption = tree_ || index.column() == 0 || list_->GetViewStyle() != vsReport;
        // QRect::right() is the last pixel inside, hence the + 1. A cell from 0 with width 100 and
        // x at 1 leaves 99 pixels, and a longer text is held to that.
        const int tw = std::min(measure(l.text) + 4, r.right() + 1 - x);
        textRect = QRect(x, r.top(), caption ? tw : r.right() + 1 - x, r.height());
    }
    const bool captionCell = index.column() == 0;
    // An unselected item with an unchanged background is not filled, so whatever the view painted
    // there stays visible.
    if (captionCell && (selected || rec.TextBkColor != defaultBk))
        p->fillRect(textRect, ToQColor(selected && !active ? ColorToRGB(clBtnFace) : rec.TextBkColor));
    TColor text = captionCell ? rec.TextColor : ColorToRGB(font()->GetColor());
    // Without the focus a selected caption uses the window text colour, to go with the button-face
    // fill. CDRF_NEWFONT keeps the colour from the record.
    if (selected && !active && captionCell && !(result & CDRF_NEWFONT)) text = ColorToRGB(clWindowText);
    p->setPen(ToQColor(text));
    Qt::Alignment align = Qt::AlignVCenter | Qt::AlignLeft;
    if (list_ && index.column() > 0 && index.column() < list_->ColumnCount()) {
        const TAlignment a = list_->Column(index.column()).Alignment;
        align = Qt::AlignVCenter | (a == taRightJustify ? Qt::AlignRight
                                    : a == taCenter     ? Qt::AlignHCenter
                                                        : Qt::AlignLeft);
    }
    if (l.large) align = Qt::AlignTop | Qt::AlignHCenter;
    // Takes back the 4 pixels added to the width. A text measuring 50 gets a rectangle of 55 and
    // an inner width of 51, so it is not shortened by the rounding.
    const QRect inner = textRect.adjusted(2, 0, -2, 0);
    p->drawText(inner, int(align),
                l.large ? iconCaption(fm, l.text, r.width() - 8) : fm.elidedText(l.text, Qt::ElideRight, inner.width()));
    if (captionCell && focused && active) {
        QStyleOptionFocusRect fo;
        fo.rect = textRect;
        fo.backgroundColor = ToQColor(rec.TextBkColor);
        control->Widget()->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &fo, p, control->Widget());
    }
    p->restore();
    // Sent after restore, so the painter is back in the state the view handed over. The record
    // still carries the colours and font from the first notification, and the result of this call
    // is not used.
    if (notifyItems && index.column() == 0 && (result & CDRF_NOTIFYPOSTPAINT)) {
        rec.DrawStage = CDDS_ITEMPOSTPAINT;
        if (tree_)
            tree_->CustomDrawNotify(rec);
        else
            list_->CustomDrawNotify(rec);
    }
}

// Sends a mouse event of a view's viewport to the control as its message, in the control's
// client coordinates (the viewport's events do not pass the widget's dispatcher).
void mouseToControl(TWinControl* c, QWidget* view, QMouseEvent* e, uint32_t msg)
{
    // view must be a scroll area, since the cast is not checked. The viewport's offset turns its
    // coordinates into the control's: with the viewport at (1, 25), an event at (10, 5) is sent as
    // (11, 30).
    const QPoint at = e->position().toPoint() + static_cast<QAbstractScrollArea*>(view)->viewport()->pos();
    // Collects the held keys and buttons as bits, so Ctrl with the left button gives 0x9. The
    // middle button adds none.
    WPARAM keys = 0;
    if (e->modifiers() & Qt::ShiftModifier) keys |= 0x4;
    if (e->modifiers() & Qt::ControlModifier) keys |= 0x8;
    if (e->buttons() & Qt::LeftButton) keys |= 0x1;
    if (e->buttons() & Qt::RightButton) keys |= 0x2;
    c->Perform(msg, keys, MAKELPARAM(at.x(), at.y()));
}

// Sends a notch of the mouse wheel over a view to the control as its message (screen
// coordinates, as the message carries them); true when the control used it. Fractions of a
// notch (touchpads, fine wheels) stay with the view's own smooth scrolling.
bool wheelToControl(TWinControl* c, QWheelEvent* e)
{
    const int delta = e->angleDelta().y();
    // Anything with a horizontal part is left to the view as well.
    if (std::abs(delta) < 120 || e->angleDelta().x() != 0) return false;
    WPARAM keys = 0;
    if (e->modifiers() & Qt::ShiftModifier) keys |= 0x4;
    if (e->modifiers() & Qt::ControlModifier) keys |= 0x8;
    if (e->buttons() & Qt::LeftButton) keys |= 0x1;
    if (e->buttons() & Qt::RightButton) keys |= 0x2;
    const QPoint g = e->globalPosition().toPoint();
    // The delta goes into the high word as 16 bits. The casts keep a negative value from spreading
    // into higher bits: 120 becomes 0x0078 and -120 becomes 0xFF88.
    if (c->Perform(WM_MOUSEWHEEL, keys | (WPARAM(uint16_t(int16_t(delta))) << 16), MAKELPARAM(g.x(), g.y())) == 0)
        return false;
    // Accepted only when the control answered with a non-zero result; otherwise the event is left
    // untouched for the caller.
    e->accept();
    return true;
}

uint32_t mouseMsg(Qt::MouseButton b, int kind)
{
    // kind: 0 down, 1 up, 2 double click
    const uint32_t base = b == Qt::RightButton    ? WM_RBUTTONDOWN
                          : b == Qt::MiddleButton ? WM_MBUTTONDOWN
                                                  : WM_LBUTTONDOWN;
    // Relies on the down, up and double-click messages of a button being numbered in a row, as
    // they are in the Windows API: right with kind 2 gives WM_RBUTTONDBLCLK. Buttons other than
    // right and middle count as left.
    return base + uint32_t(kind);
}

SxKeyboardMenuFilter keyboardMenus;
