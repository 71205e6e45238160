// The tree and list view bases: node and item models, the one delegate that paints items
// through the custom-draw wrapper, the views' mouse and key handling, and the list's header.
#include "shell/sxtreelist.h"

#include "platform/classes/typinfo.h"
#include "platform/visual/keys.h"
#include "platform/visual/menus.h"
#include "platform/visual/qorwidget.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QWheelEvent>

#include <algorithm>
#include <unordered_map>

QOR_IMPLEMENT_CLASS(TSxCustomTreeView, TWinControl, "USxTreeList") {}
QOR_IMPLEMENT_CLASS(TSxTreeView, TSxCustomTreeView, "USxTreeList") {}
QOR_IMPLEMENT_CLASS(TSxCustomListView, TWinControl, "USxTreeList") {}
QOR_IMPLEMENT_CLASS(TSxListView, TSxCustomListView, "USxTreeList") {}

namespace {
QString qs(const std::string& s) { return QString::fromUtf8(s.data(), int(s.size())); }
QRect qr(const TRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }
TRect toTRect(const QRect& r) { return Rect(r.left(), r.top(), r.right() + 1, r.bottom() + 1); }
// The gap between an item's icon and its caption.
constexpr int IconGap = 3;
}  // namespace

// ---- the custom-draw wrapper ----------------------------------------------------------------

TSxCustomDraw::TSxCustomDraw(TSxNMCustomDraw* Record, LRESULT* Result, TFont* ControlFont)
    : controlFont_(ControlFont), record_(Record), result_(Result)
{
    CreateFont();
    CreateBrush();
}

TSxCustomDraw::~TSxCustomDraw()
{
    delete font_;
    delete brush_;
    delete canvas_;
}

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
    if (!canvas_->HandleAllocated() && record_->DC) canvas_->BeginPaint(record_->DC);
    return canvas_;
}

TSxCustomDrawStage TSxCustomDraw::GetDrawStage() const
{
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
    resultSet_ = true;
}

void TSxCustomDraw::applyFlags(bool ResultWins)
{
    if (!ResultWins || !resultSet_) *result_ = 0;
    const bool honour = ResultWins && resultSet_;
    if (record_->DrawStage == CDDS_PREPAINT) {
        if (honour) return;
        if (NotifyItemDraw) *result_ |= CDRF_NOTIFYITEMDRAW;
    } else if (record_->DrawStage == CDDS_ITEMPREPAINT) {
        if (SkipDefault) {
            if (!honour) *result_ |= CDRF_SKIPDEFAULT;
            return;
        }
        if (font_ && fontChanged_) {
            const HFONT h = font_->GetHandle();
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

// What one item shows, as the delegate draws it.
struct SxItemLook {
    QString text;
    TCustomImageList* images = nullptr;
    int image = -1;
    int overlayImage = -1;
    bool cut = false;
    bool large = false;  // icon above the caption
};

// The one delegate of both views: asks the control's custom drawing, then draws icon and caption.
class SxItemDelegate : public QStyledItemDelegate {
public:
    SxItemDelegate(TSxCustomTreeView* Tree, TSxCustomListView* List) : tree_(Tree), list_(List) {}
    bool notifyItems = false;  // the pre-paint stage asked for item notifications

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

private:
    // Sizes need no list item's image index: resolving one may ask the disk and the icon
    // theme, and a layout sizes every item while a paint draws only the visible ones.
    SxItemLook look(const QModelIndex& index, bool image = true) const;
    TFont* font() const { return tree_ ? tree_->GetFont() : list_->GetFont(); }
    TSxCustomTreeView* tree_;
    TSxCustomListView* list_;
};

SxItemLook SxItemDelegate::look(const QModelIndex& index, bool image) const
{
    SxItemLook l;
    if (tree_) {
        auto* node = static_cast<TSxTreeNode*>(index.internalPointer());
        l.text = qs(node->GetText());
        l.images = tree_->GetImages();
        if (node == tree_->GetSelected()) {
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
    l.text = qs(list_->GetItemText(item, index.column()));
    if (index.column() == 0) {
        l.large = list_->GetViewStyle() == vsIcon;
        l.images = l.large ? list_->GetLargeImages() : list_->GetSmallImages();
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
    int cut = std::max(fit, 1);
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
    const int w = (iw ? iw + IconGap : 0) + fm.horizontalAdvance(l.text) + 9;
    return QSize(w, std::max(ih, fm.height()) + 2);
}

void SxItemDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    SxItemLook l = look(index);
    QRect r = option.rect;
    if (l.large)
        r.setTop(r.top() + (l.images ? l.images->GetHeight() : 0) + 4);
    else if (l.images)
        r.setLeft(r.left() + l.images->GetWidth() + IconGap - 2);
    editor->setGeometry(r);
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
    rec.ItemSpec = tree_ ? uintptr_t(index.internalPointer()) : uintptr_t(index.row());
    rec.ItemState = (selected ? uint32_t(CDIS_SELECTED) : 0u) | (focused ? uint32_t(CDIS_FOCUS) : 0u);
    rec.ItemParam =
        tree_ ? static_cast<TSxTreeNode*>(index.internalPointer())->Data : list_->Item(index.row())->Data;
    rec.TextColor = selected && active ? ColorToRGB(clHighlightText) : ColorToRGB(font()->GetColor());
    rec.TextBkColor = selected && active ? ColorToRGB(clHighlight) : ColorToRGB(control->GetColor());
    rec.Font = font()->GetHandle();
    const TColor defaultBk = rec.TextBkColor;
    LRESULT result = CDRF_DODEFAULT;
    // Only the caption column is drawn through the item stages.
    if (notifyItems && index.column() == 0) {
        result = tree_ ? tree_->CustomDrawNotify(rec) : list_->CustomDrawNotify(rec);
        if (result & CDRF_SKIPDEFAULT) return;
    }

    p->save();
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
            if (l.image >= 0 && l.image < l.images->Count()) {
                if (l.cut) p->setOpacity(0.5);
                p->drawPixmap(x, y, l.images->Pixmap(l.image));
                if (l.overlayImage >= 0 && l.overlayImage < l.images->Count())
                    p->drawPixmap(x, y, l.images->Pixmap(l.overlayImage));
                p->setOpacity(1);
            }
        }
        const QStringList lines = iconCaption(fm, l.text, r.width() - 8).split(QLatin1Char('\n'));
        int tw = 0;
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
        const bool caption = tree_ || index.column() == 0 || list_->GetViewStyle() != vsReport;
        const int tw = std::min(measure(l.text) + 4, r.right() + 1 - x);
        textRect = QRect(x, r.top(), caption ? tw : r.right() + 1 - x, r.height());
    }
    const bool captionCell = index.column() == 0;
    if (captionCell && (selected || rec.TextBkColor != defaultBk))
        p->fillRect(textRect, ToQColor(selected && !active ? ColorToRGB(clBtnFace) : rec.TextBkColor));
    TColor text = captionCell ? rec.TextColor : ColorToRGB(font()->GetColor());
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
    if (notifyItems && index.column() == 0 && (result & CDRF_NOTIFYPOSTPAINT)) {
        rec.DrawStage = CDDS_ITEMPOSTPAINT;
        if (tree_)
            tree_->CustomDrawNotify(rec);
        else
            list_->CustomDrawNotify(rec);
    }
}

// Runs the control-wide stages around a view's paint.
template <class Control>
static void paintStages(Control* c, SxItemDelegate* d, QPainter* p, QRect r,
                        const std::function<void()>& paint)
{
    TSxNMCustomDraw rec;
    rec.DrawStage = CDDS_PREPAINT;
    rec.DC = p;
    rec.Rect = toTRect(r);
    rec.TextColor = ColorToRGB(c->GetFont()->GetColor());
    rec.TextBkColor = ColorToRGB(c->GetColor());
    rec.Font = c->GetFont()->GetHandle();
    const LRESULT result = c->CustomDrawNotify(rec);
    d->notifyItems = result & CDRF_NOTIFYITEMDRAW;
    paint();
    if (result & CDRF_NOTIFYPOSTPAINT) {
        rec.DrawStage = CDDS_POSTPAINT;
        c->CustomDrawNotify(rec);
    }
}

// Sends a mouse event of a view's viewport to the control as its message, in the control's
// client coordinates (the viewport's events do not pass the widget's dispatcher).
static void mouseToControl(TWinControl* c, QWidget* view, QMouseEvent* e, uint32_t msg)
{
    const QPoint at = e->position().toPoint() + static_cast<QAbstractScrollArea*>(view)->viewport()->pos();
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
static bool wheelToControl(TWinControl* c, QWheelEvent* e)
{
    const int delta = e->angleDelta().y();
    if (std::abs(delta) < 120 || e->angleDelta().x() != 0) return false;
    WPARAM keys = 0;
    if (e->modifiers() & Qt::ShiftModifier) keys |= 0x4;
    if (e->modifiers() & Qt::ControlModifier) keys |= 0x8;
    if (e->buttons() & Qt::LeftButton) keys |= 0x1;
    if (e->buttons() & Qt::RightButton) keys |= 0x2;
    const QPoint g = e->globalPosition().toPoint();
    if (c->Perform(WM_MOUSEWHEEL, keys | (WPARAM(uint16_t(int16_t(delta))) << 16), MAKELPARAM(g.x(), g.y())) == 0)
        return false;
    e->accept();
    return true;
}

static uint32_t mouseMsg(Qt::MouseButton b, int kind)
{
    // kind: 0 down, 1 up, 2 double click
    const uint32_t base = b == Qt::RightButton    ? WM_RBUTTONDOWN
                          : b == Qt::MiddleButton ? WM_MBUTTONDOWN
                                                  : WM_LBUTTONDOWN;
    return base + uint32_t(kind);
}

// The views take the menu keys in KeyDown: the context-menu event the window system makes of
// the same key would ask a second time.
class SxKeyboardMenuFilter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override
    {
        return e->type() == QEvent::ContextMenu &&
               static_cast<QContextMenuEvent*>(e)->reason() == QContextMenuEvent::Keyboard;
    }
};
static SxKeyboardMenuFilter keyboardMenus;

// ---- the tree model and widget --------------------------------------------------------------

class SxTreeModel : public QAbstractItemModel {
public:
    explicit SxTreeModel(TSxCustomTreeView* Tree) : tree_(Tree) {}
    QModelIndex index(int row, int column, const QModelIndex& parent) const override
    {
        if (column != 0 || row < 0) return {};
        if (parent.isValid()) {
            auto* n = node(parent);
            return row < n->Count() ? createIndex(row, 0, n->Item(row)) : QModelIndex();
        }
        return row < tree_->TopCount() ? createIndex(row, 0, tree_->TopItem(row)) : QModelIndex();
    }
    QModelIndex parent(const QModelIndex& child) const override
    {
        if (!child.isValid()) return {};
        TSxTreeNode* p = node(child)->GetParent();
        return p ? createIndex(p->GetIndex(), 0, p) : QModelIndex();
    }
    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? node(parent)->Count() : tree_->TopCount();
    }
    int columnCount(const QModelIndex&) const override { return 1; }
    bool hasChildren(const QModelIndex& parent) const override
    {
        return parent.isValid() ? node(parent)->GetHasChildren() : tree_->TopCount() > 0;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid()) return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole) return qs(node(index)->GetText());
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid()) return Qt::NoItemFlags;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable |
               (tree_->ReadOnly ? Qt::NoItemFlags : Qt::ItemIsEditable);
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::EditRole || !index.isValid()) return false;
        std::string s = value.toString().toStdString();
        tree_->Edit(node(index), s);
        return true;
    }
    static TSxTreeNode* node(const QModelIndex& i) { return static_cast<TSxTreeNode*>(i.internalPointer()); }
    void changed(TSxTreeNode* n)
    {
        const QModelIndex i = tree_->indexOf(n);
        if (i.isValid()) emit dataChanged(i, i);
    }
    using QAbstractItemModel::beginInsertRows;
    using QAbstractItemModel::beginRemoveRows;
    using QAbstractItemModel::beginResetModel;
    using QAbstractItemModel::changePersistentIndex;
    using QAbstractItemModel::createIndex;
    using QAbstractItemModel::endInsertRows;
    using QAbstractItemModel::endRemoveRows;
    using QAbstractItemModel::endResetModel;
    using QAbstractItemModel::layoutAboutToBeChanged;
    using QAbstractItemModel::layoutChanged;
    using QAbstractItemModel::persistentIndexList;

private:
    TSxCustomTreeView* tree_;
};

// The selection marks a node's caption, not the buttons and lines before it.
class SxTreeStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override
    {
        if (hint == SH_ItemView_ShowDecorationSelected) return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

class SxTreeWidget : public QTreeView {
public:
    explicit SxTreeWidget(TSxCustomTreeView* Tree) : tree_(Tree), delegate_(Tree, nullptr)
    {
        setHeaderHidden(true);
        setUniformRowHeights(true);
        // Expansion goes through the control, which may refuse it or fill the node first.
        setItemsExpandable(false);
        setExpandsOnDoubleClick(false);
        setEditTriggers(NoEditTriggers);
        setSelectionMode(SingleSelection);
        setItemDelegate(&delegate_);
        setFrameShape(QFrame::StyledPanel);
        auto* style = new SxTreeStyle;
        style->setParent(this);
        setStyle(style);
    }
    bool editing() const { return state() == EditingState; }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(viewport());
        paintStages(tree_, &delegate_, &p, viewport()->rect(), [&] {
            p.end();
            QTreeView::paintEvent(e);
        });
    }
    bool onButton(const QPoint& pos) const
    {
        const QModelIndex i = indexAt(pos);
        if (!i.isValid()) return false;
        const QRect r = visualRect(i);
        return pos.x() < r.left() && pos.x() >= r.left() - indentation();
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        mouseToControl(tree_, this, e, mouseMsg(e->button(), 0));
        if (e->button() == Qt::LeftButton && onButton(e->position().toPoint())) {
            TSxTreeNode* n = SxTreeModel::node(indexAt(e->position().toPoint()));
            n->SetExpanded(!n->GetExpanded());
            return;
        }
        // A right click does not move the selection.
        if (e->button() == Qt::RightButton) return;
        QTreeView::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::RightButton) {
            const QPoint at = e->position().toPoint() + viewport()->pos();
            tree_->RightClick(TPoint{at.x(), at.y()});
            const QPoint g = e->globalPosition().toPoint();
            tree_->Perform(WM_CONTEXTMENU, WPARAM(tree_->GetHandle()), MAKELPARAM(g.x(), g.y()));
        }
        mouseToControl(tree_, this, e, mouseMsg(e->button(), 1));
        QTreeView::mouseReleaseEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        mouseToControl(tree_, this, e, mouseMsg(e->button(), 2));
        const QModelIndex i = indexAt(e->position().toPoint());
        if (e->button() == Qt::LeftButton && i.isValid() && !onButton(e->position().toPoint())) {
            TSxTreeNode* n = SxTreeModel::node(i);
            n->SetExpanded(!n->GetExpanded());
        }
    }
    void wheelEvent(QWheelEvent* e) override
    {
        if (!wheelToControl(tree_, e)) QTreeView::wheelEvent(e);
    }
    void contextMenuEvent(QContextMenuEvent* e) override { e->accept(); }
    void keyPressEvent(QKeyEvent* e) override
    {
        TSxTreeNode* n = tree_->GetSelected();
        if (n && !editing()) {
            switch (e->key()) {
                case Qt::Key_Right:
                    if (!n->GetExpanded() && n->GetHasChildren()) {
                        n->Expand();
                        return;
                    }
                    if (n->Count()) {
                        tree_->SetSelected(n->Item(0));
                        return;
                    }
                    return;
                case Qt::Key_Left:
                    if (n->GetExpanded()) {
                        n->Collapse();
                        return;
                    }
                    if (n->GetParent()) tree_->SetSelected(n->GetParent());
                    return;
                case Qt::Key_Plus: n->Expand(); return;
                case Qt::Key_Minus: n->Collapse(); return;
                case Qt::Key_Asterisk: n->Expand(true); return;
                default: break;
            }
        }
        QTreeView::keyPressEvent(e);
    }
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override
    {
        QTreeView::currentChanged(current, previous);
        if (!tree_->syncing_) tree_->syncSelection();
    }
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override
    {
        QTreeView::selectionChanged(selected, deselected);
        if (!tree_->syncing_ && tree_->widget_ == this) tree_->syncSelection();
    }

private:
    TSxCustomTreeView* tree_;
    SxItemDelegate delegate_;
};

// ---- tree nodes -----------------------------------------------------------------------------

TSxTreeNode::~TSxTreeNode() = default;

int TSxTreeNode::GetIndex() const
{
    const auto& list = parent_ ? parent_->children_ : owner_->roots_;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return int(i);
    return -1;
}

static int countBelow(const TSxTreeNode* n)
{
    int c = 0;
    for (int i = 0; i < n->Count(); ++i) c += 1 + countBelow(n->Item(i));
    return c;
}

int TSxTreeNode::GetAbsoluteIndex() const
{
    int index = 0;
    const TSxTreeNode* n = this;
    while (n) {
        const int own = n->GetIndex();
        for (int i = 0; i < own; ++i) {
            const TSxTreeNode* s = n->parent_ ? n->parent_->Item(i) : owner_->TopItem(i);
            index += 1 + countBelow(s);
        }
        n = n->parent_;
        if (n) ++index;
    }
    return index;
}

int TSxTreeNode::GetLevel() const
{
    int l = 0;
    for (const TSxTreeNode* p = parent_; p; p = p->parent_) ++l;
    return l;
}

bool TSxTreeNode::HasAsParent(const TSxTreeNode* Node) const
{
    for (const TSxTreeNode* p = parent_; p; p = p->parent_)
        if (p == Node) return true;
    return false;
}

void TSxTreeNode::changed() { owner_->model_->changed(this); }

void TSxTreeNode::SetText(const std::string& Value)
{
    if (text_ == Value) return;
    text_ = Value;
    changed();
}
void TSxTreeNode::SetImageIndex(int Value)
{
    if (imageIndex_ == Value) return;
    imageIndex_ = Value;
    changed();
}
void TSxTreeNode::SetSelectedIndex(int Value)
{
    if (selectedIndex_ == Value) return;
    selectedIndex_ = Value;
    changed();
}
void TSxTreeNode::SetOverlayIndex(int Value)
{
    if (overlayIndex_ == Value) return;
    overlayIndex_ = Value;
    changed();
}
void TSxTreeNode::SetCut(bool Value)
{
    if (cut_ == Value) return;
    cut_ = Value;
    changed();
}
void TSxTreeNode::SetHasChildren(bool Value)
{
    if (hasChildren_ == Value) return;
    hasChildren_ = Value;
    // The button appears or goes: the view asks hasChildren again on a layout change.
    emit owner_->model_->layoutAboutToBeChanged();
    emit owner_->model_->layoutChanged();
}

bool TSxTreeNode::GetExpanded() const
{
    auto* w = static_cast<QTreeView*>(owner_->widget_);
    return w && w->isExpanded(owner_->indexOf(this));
}

void TSxTreeNode::SetExpanded(bool Value)
{
    if (Value)
        Expand();
    else
        Collapse();
}

void TSxTreeNode::Expand(bool Recurse)
{
    auto* w = static_cast<QTreeView*>(owner_->Widget());
    if (!GetExpanded() && GetHasChildren()) {
        if (!owner_->CanExpand(this)) return;
        if (!children_.empty()) {
            w->expand(owner_->indexOf(this));
            owner_->Expanded(this);
        } else {
            // Nothing to show: the button goes.
            SetHasChildren(false);
        }
    }
    if (Recurse)
        for (int i = 0; i < Count(); ++i) Item(i)->Expand(true);
}

void TSxTreeNode::Collapse(bool Recurse)
{
    if (Recurse)
        for (int i = 0; i < Count(); ++i) Item(i)->Collapse(true);
    if (!GetExpanded() || !owner_->CanCollapse(this)) return;
    static_cast<QTreeView*>(owner_->Widget())->collapse(owner_->indexOf(this));
    owner_->Collapsed(this);
}

bool TSxTreeNode::GetSelected() const { return owner_->selected_ == this; }

void TSxTreeNode::SetSelected(bool Value)
{
    if (Value)
        owner_->SetSelected(this);
    else if (GetSelected())
        owner_->SetSelected(nullptr);
}

void TSxTreeNode::MakeVisible()
{
    for (TSxTreeNode* p = parent_; p; p = p->parent_)
        if (!p->GetExpanded()) p->Expand();
    if (auto* w = static_cast<QTreeView*>(owner_->widget_)) w->scrollTo(owner_->indexOf(this));
}

bool TSxTreeNode::EditText()
{
    if (owner_->ReadOnly || !owner_->CanEdit(this)) return false;
    auto* w = static_cast<QTreeView*>(owner_->Widget());
    MakeVisible();
    w->setCurrentIndex(owner_->indexOf(this));
    w->edit(owner_->indexOf(this));
    return owner_->IsEditing();
}

TRect TSxTreeNode::DisplayRect(bool TextOnly) const
{
    auto* w = static_cast<QTreeView*>(owner_->widget_);
    if (!w) return {};
    QRect r = w->visualRect(owner_->indexOf(this));
    if (r.isEmpty()) return {};
    r.translate(w->viewport()->pos());
    if (!TextOnly) return Rect(0, r.top(), w->width(), r.bottom() + 1);
    const int iw = owner_->images_ ? owner_->images_->GetWidth() + IconGap : 0;
    QFontMetrics fm(owner_->GetFont()->GetQFont());
    const int left = r.left() + 1 + iw;
    return Rect(left, r.top(), left + fm.horizontalAdvance(qs(text_)) + 4, r.bottom() + 1);
}

void TSxTreeNode::Delete() { owner_->removeNode(this); }

void TSxTreeNode::DeleteChildren()
{
    while (!children_.empty()) owner_->removeNode(children_.back().get());
}

// ---- the tree view --------------------------------------------------------------------------

TSxCustomTreeView::TSxCustomTreeView(TComponent* AOwner) : TWinControl(AOwner), model_(new SxTreeModel(this))
{
    ownPaint_ = false;
    tabStop_ = true;
    ControlStyle &= ~csCaptureMouse;
    SetColor(clWindow);
    SetBounds(0, 0, 121, 97);
}

TSxCustomTreeView::~TSxCustomTreeView()
{
    destroying_ = true;
    // Every node goes through Delete once, children first, while the view still exists.
    ClearNodes();
    DestroyWnd();
    customDraw_.reset();
    delete model_;
}

QWidget* TSxCustomTreeView::CreateWidget(QWidget* Parent)
{
    auto* w = new QorWidgetT<SxTreeWidget>(this, this);
    w->setParent(Parent);
    w->installEventFilter(&keyboardMenus);
    // Setting the model moves the current index: nothing to report yet.
    syncing_ = true;
    w->setModel(model_);
    syncing_ = false;
    return w;
}

void TSxCustomTreeView::CreateWnd()
{
    TWinControl::CreateWnd();
    auto* w = static_cast<SxTreeWidget*>(widget_);
    w->setIndentation(indent_);
    w->setRootIsDecorated(ShowRoot);
    w->setFont(GetFont()->GetQFont());
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, ToQColor(GetColor()));
    w->setPalette(pal);
    if (selected_) {
        syncing_ = true;
        w->selectionModel()->setCurrentIndex(indexOf(selected_), QItemSelectionModel::ClearAndSelect);
        syncing_ = false;
    }
}

void TSxCustomTreeView::DestroyWnd() { TWinControl::DestroyWnd(); }

QModelIndex TSxCustomTreeView::indexOf(const TSxTreeNode* Node) const
{
    if (!Node) return {};
    const int row = Node->GetIndex();
    return row < 0 ? QModelIndex() : model_->createIndex(row, 0, const_cast<TSxTreeNode*>(Node));
}

TSxTreeNode* TSxCustomTreeView::AddChild(TSxTreeNode* Parent, const std::string& Text)
{
    auto& list = Parent ? Parent->children_ : roots_;
    const int row = int(list.size());
    model_->beginInsertRows(indexOf(Parent), row, row);
    list.push_back(std::make_unique<TSxTreeNode>(this, Parent));
    TSxTreeNode* n = list.back().get();
    n->text_ = Text;
    model_->endInsertRows();
    return n;
}

TSxTreeNode* TSxCustomTreeView::GetNodeAt(int AbsoluteIndex) const
{
    if (AbsoluteIndex < 0) return nullptr;
    std::function<TSxTreeNode*(const std::vector<std::unique_ptr<TSxTreeNode>>&)> walk =
        [&](const std::vector<std::unique_ptr<TSxTreeNode>>& list) -> TSxTreeNode* {
        for (const auto& n : list) {
            if (AbsoluteIndex-- == 0) return n.get();
            if (TSxTreeNode* f = walk(n->children_)) return f;
        }
        return nullptr;
    };
    return walk(roots_);
}

TSxTreeNode* TSxCustomTreeView::GetNodeAtPoint(int X, int Y) const
{
    auto* w = static_cast<QTreeView*>(widget_);
    if (!w) return nullptr;
    const QModelIndex i = w->indexAt(QPoint(X, Y) - w->viewport()->pos());
    return i.isValid() ? SxTreeModel::node(i) : nullptr;
}

int TSxCustomTreeView::NodeCount() const
{
    int c = 0;
    for (const auto& n : roots_) c += 1 + countBelow(n.get());
    return c;
}

void TSxCustomTreeView::SortChildren(TSxTreeNode* Node,
                                     const std::function<int(TSxTreeNode*, TSxTreeNode*)>& Compare)
{
    auto& list = Node ? Node->children_ : roots_;
    emit model_->layoutAboutToBeChanged();
    const QModelIndexList before = model_->persistentIndexList();
    std::vector<TSxTreeNode*> nodes;
    for (const QModelIndex& i : before) nodes.push_back(SxTreeModel::node(i));
    std::stable_sort(list.begin(), list.end(),
                     [&](const auto& a, const auto& b) { return Compare(a.get(), b.get()) < 0; });
    for (int k = 0; k < before.size(); ++k)
        model_->changePersistentIndex(before[k], indexOf(nodes[size_t(k)]));
    emit model_->layoutChanged();
}

void TSxCustomTreeView::removeNode(TSxTreeNode* Node)
{
    deleting(Node);
    auto& list = Node->parent_ ? Node->parent_->children_ : roots_;
    const int row = Node->GetIndex();
    if (selected_ == Node || (selected_ && selected_->HasAsParent(Node))) selected_ = nullptr;
    model_->beginRemoveRows(indexOf(Node->parent_), row, row);
    list.erase(list.begin() + row);
    model_->endRemoveRows();
    if (!destroying_ && widget_) syncSelection();
}

void TSxCustomTreeView::deleting(TSxTreeNode* Node)
{
    for (auto& c : Node->children_) deleting(c.get());
    Delete(Node);
}

void TSxCustomTreeView::Delete(TSxTreeNode* Node)
{
    if (OnDeletion) OnDeletion(this, Node);
}

void TSxCustomTreeView::ClearNodes()
{
    for (auto& n : roots_) deleting(n.get());
    model_->beginResetModel();
    selected_ = nullptr;
    roots_.clear();
    model_->endResetModel();
}

void TSxCustomTreeView::SetSelected(TSxTreeNode* Node)
{
    if (Node == selected_) return;
    if (!widget_) {
        selected_ = Node;
        return;
    }
    auto* w = static_cast<QTreeView*>(widget_);
    if (Node) {
        Node->MakeVisible();
        w->selectionModel()->setCurrentIndex(indexOf(Node), QItemSelectionModel::ClearAndSelect);
    } else {
        w->selectionModel()->clear();
        syncSelection();
    }
}

void TSxCustomTreeView::syncSelection()
{
    auto* w = static_cast<QTreeView*>(widget_);
    const QModelIndexList sel = w->selectionModel()->selectedIndexes();
    TSxTreeNode* n = sel.isEmpty() ? nullptr : SxTreeModel::node(sel.front());
    if (n == selected_) return;
    if (!CanChange(n)) {
        syncing_ = true;
        w->selectionModel()->setCurrentIndex(indexOf(selected_), QItemSelectionModel::ClearAndSelect);
        syncing_ = false;
        return;
    }
    selected_ = n;
    Change(n);
}

bool TSxCustomTreeView::IsEditing() const
{
    return widget_ && static_cast<SxTreeWidget*>(widget_)->editing();
}

void TSxCustomTreeView::BeginUpdate()
{
    if (updating_++ == 0 && widget_) widget_->setUpdatesEnabled(false);
}

void TSxCustomTreeView::EndUpdate()
{
    if (--updating_ == 0 && widget_) widget_->setUpdatesEnabled(true);
}

void TSxCustomTreeView::InvalidateNode(TSxTreeNode* Node, bool TextOnly, bool)
{
    auto* w = static_cast<QTreeView*>(widget_);
    if (!w || !Node) return;
    TRect r = Node->DisplayRect(TextOnly);
    w->viewport()->update(qr(r).translated(-w->viewport()->pos()));
}

void TSxCustomTreeView::SetImages(TCustomImageList* Value)
{
    images_ = Value;
    if (widget_) widget_->update();
}

void TSxCustomTreeView::SetIndent(int Value)
{
    indent_ = Value;
    if (widget_) static_cast<QTreeView*>(widget_)->setIndentation(Value);
}

LRESULT TSxCustomTreeView::CustomDrawNotify(TSxNMCustomDraw& Record)
{
    LRESULT result = 0;
    if (IsDesigning()) return result;
    customDraw_.reset();
    SxCustomDraw(&Record, &result);
    return result;
}

TSxCustomDraw* TSxCustomTreeView::CreateCustomDraw(TSxNMCustomDraw* Record, LRESULT* Result)
{
    auto* cd = new TSxTvCustomDraw(Record, Result, GetFont());
    cd->NotifyItemDraw = true;
    return cd;
}

TSxCustomDraw* TSxCustomTreeView::SxCustomDraw(TSxNMCustomDraw* Record, LRESULT* Result)
{
    TSxTreeNode* node = nullptr;
    const bool item = Record->DrawStage & CDDS_ITEM;
    if (OnSxCustomDrawEx) {
        customDraw_.reset(CreateCustomDraw(Record, Result));
        if (item) node = reinterpret_cast<TSxTreeNode*>(Record->ItemSpec);
        OnSxCustomDrawEx(this, customDraw_.get(), node);
    }
    if (OnSxCustomDraw && (Record->DrawStage & CDDS_ITEMPREPAINT) == CDDS_ITEMPREPAINT) {
        if (!customDraw_) customDraw_.reset(CreateCustomDraw(Record, Result));
        if (!node) node = reinterpret_cast<TSxTreeNode*>(Record->ItemSpec);
        OnSxCustomDraw(this, customDraw_.get(), node);
    }
    if (customDraw_) customDraw_->Apply();
    if ((Record->DrawStage & CDDS_PREPAINT) && (OnSxCustomDraw || OnSxCustomDrawEx))
        *Result |= CDRF_NOTIFYITEMDRAW;
    return customDraw_.get();
}

void TSxCustomTreeView::popupAt(TPopupMenu* Menu, TPoint Client)
{
    Menu->SetPopupComponent(this);
    const TPoint s = ClientToScreen(Client);
    Menu->Popup(s.X, s.Y);
}

void TSxCustomTreeView::RightClick(TPoint Client)
{
    if (IsDesigning()) return;
    TSxTreeNode* node = GetNodeAtPoint(Client.X, Client.Y);
    if (!node) return;
    TPopupMenu* menu = GetPopupMenu();
    TPoint at = Client;
    NodeContextMenu(node, at, menu);
    if (menu) popupAt(menu, at);
    menuShown_ = true;
}

void TSxCustomTreeView::KeyDown(uint16_t& Key, TShiftState Shift)
{
    const TShiftState mods = Shift & (ssShift | ssAlt | ssCtrl);
    if ((Key == VK_APPS && mods == 0) || (Key == VK_F10 && mods == ssShift)) {
        Key = 0;
        DoPreNodeContextMenu();
    }
    TWinControl::KeyDown(Key, Shift);
}

void TSxCustomTreeView::DoPreNodeContextMenu()
{
    if (!selected_) {
        if (TPopupMenu* m = GetPopupMenu()) popupAt(m, TPoint{0, 0});
        return;
    }
    const TRect r = selected_->DisplayRect(true);
    DoNodeContextMenu(selected_, TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
}

void TSxCustomTreeView::DoNodeContextMenu(TSxTreeNode* Node, TPoint Point)
{
    TPopupMenu* menu = GetPopupMenu();
    NodeContextMenu(Node, Point, menu);
    if (menu != GetPopupMenu()) menuShown_ = true;
    if (menu) popupAt(menu, Point);
}

void TSxCustomTreeView::NodeContextMenu(TSxTreeNode* Node, TPoint& Point, TPopupMenu*& Menu)
{
    if (OnNodeContextMenu) OnNodeContextMenu(this, Node, Point, Menu);
}

void TSxCustomTreeView::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
        case WM_CONTEXTMENU:
            Message.Result = 1;
            if (IsDesigning() || selected_ || menuShown_) return;
            if (Message.LParam == -1)
                DoPreNodeContextMenu();
            else
                DoNodeContextMenu(nullptr, ScreenToClient(TPoint{LoWordSigned(Message.LParam),
                                                                 HiWordSigned(Message.LParam)}));
            return;
        case WM_RBUTTONUP:
            if (menuShown_ && GetPopupMenu()) {
                TPopupMenu* m = GetPopupMenu();
                const bool was = m->GetAutoPopup();
                m->SetAutoPopup(false);
                TWinControl::WndProc(Message);
                m->SetAutoPopup(was);
                menuShown_ = false;
                return;
            }
            TWinControl::WndProc(Message);
            return;
        case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return;
        default: TWinControl::WndProc(Message);
    }
}

void TSxCustomTreeView::GetImageIndex(TSxTreeNode* Node)
{
    if (OnGetImageIndex) OnGetImageIndex(this, Node);
}

void TSxCustomTreeView::GetSelectedIndex(TSxTreeNode* Node)
{
    if (OnGetSelectedIndex) OnGetSelectedIndex(this, Node);
}

bool TSxCustomTreeView::CanExpand(TSxTreeNode* Node)
{
    bool allow = true;
    if (OnExpanding) OnExpanding(this, Node, allow);
    return allow;
}

void TSxCustomTreeView::Expanded(TSxTreeNode* Node)
{
    if (OnExpanded) OnExpanded(this, Node);
}

bool TSxCustomTreeView::CanCollapse(TSxTreeNode* Node)
{
    bool allow = true;
    if (OnCollapsing) OnCollapsing(this, Node, allow);
    return allow;
}

void TSxCustomTreeView::Collapsed(TSxTreeNode* Node)
{
    if (OnCollapsed) OnCollapsed(this, Node);
}

bool TSxCustomTreeView::CanChange(TSxTreeNode* Node)
{
    bool allow = true;
    if (OnChanging) OnChanging(this, Node, allow);
    return allow;
}

void TSxCustomTreeView::Change(TSxTreeNode* Node)
{
    if (OnChange) OnChange(this, Node);
}

bool TSxCustomTreeView::CanEdit(TSxTreeNode* Node)
{
    bool allow = true;
    if (OnEditing) OnEditing(this, Node, allow);
    return allow;
}

void TSxCustomTreeView::Edit(TSxTreeNode* Node, std::string& S)
{
    if (OnEdited) OnEdited(this, Node, S);
    Node->SetText(S);
}

// ---- the list model, widgets and header -----------------------------------------------------

class SxListModel : public QAbstractItemModel {
public:
    explicit SxListModel(TSxCustomListView* List) : list_(List) {}
    QModelIndex index(int row, int column, const QModelIndex& parent) const override
    {
        if (parent.isValid() || row < 0 || row >= list_->ItemCount() || column < 0 || column >= columns())
            return {};
        return createIndex(row, column);
    }
    QModelIndex parent(const QModelIndex&) const override { return {}; }
    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : list_->ItemCount();
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : columns(); }
    bool hasChildren(const QModelIndex& parent) const override { return !parent.isValid(); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid()) return {};
        if (role == Qt::DisplayRole) return qs(list_->GetItemText(list_->Item(index.row()), index.column()));
        if (role == Qt::EditRole) return qs(list_->GetItemText(list_->Item(index.row()), 0));
        return {};
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || section >= list_->ColumnCount()) return {};
        if (role == Qt::DisplayRole) return qs(list_->Column(section).Caption);
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid()) return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.column() == 0 && !list_->ReadOnly) f |= Qt::ItemIsEditable;
        return f;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::EditRole || !index.isValid()) return false;
        std::string s = value.toString().toStdString();
        list_->Edit(list_->Item(index.row()), s);
        return true;
    }
    int columns() const { return std::max(1, list_->ColumnCount()); }
    using QAbstractItemModel::beginInsertRows;
    using QAbstractItemModel::beginRemoveRows;
    using QAbstractItemModel::beginResetModel;
    using QAbstractItemModel::changePersistentIndex;
    using QAbstractItemModel::createIndex;
    using QAbstractItemModel::endInsertRows;
    using QAbstractItemModel::endRemoveRows;
    using QAbstractItemModel::endResetModel;
    using QAbstractItemModel::headerDataChanged;
    using QAbstractItemModel::layoutAboutToBeChanged;
    using QAbstractItemModel::layoutChanged;
    using QAbstractItemModel::persistentIndexList;

private:
    TSxCustomListView* list_;
};

// The list's header: native with the sort indicator, or drawn by the list.
class SxListHeader : public QHeaderView {
public:
    explicit SxListHeader(TSxCustomListView* List) : QHeaderView(Qt::Horizontal), list_(List)
    {
        setSectionsClickable(true);
        setHighlightSections(false);
        setStretchLastSection(false);
    }

protected:
    void paintSection(QPainter* p, const QRect& rect, int logicalIndex) const override
    {
        if (!list_->HeaderOwnerDrawn()) {
            QHeaderView::paintSection(p, rect, logicalIndex);
            return;
        }
        // The frame stays the style's; the list draws the section's face.
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = rect;
        opt.section = logicalIndex;
        opt.text.clear();
        opt.sortIndicator = QStyleOptionHeader::None;
        style()->drawControl(QStyle::CE_Header, &opt, p, this);
        TCanvas canvas;
        canvas.BeginPaint(p);
        list_->DrawHeader(&canvas, logicalIndex, toTRect(rect));
        canvas.EndPaint();
    }

private:
    TSxCustomListView* list_;
};

template <class V>
class SxListWidget : public V {
public:
    explicit SxListWidget(TSxCustomListView* List) : list_(List), delegate_(nullptr, List)
    {
        this->setEditTriggers(QAbstractItemView::NoEditTriggers);
        this->setSelectionMode(List->MultiSelect ? QAbstractItemView::ExtendedSelection
                                                 : QAbstractItemView::SingleSelection);
        this->setItemDelegate(&delegate_);
        this->setFrameShape(QFrame::StyledPanel);
    }
    bool editing() const { return this->state() == QAbstractItemView::EditingState; }
    SxItemDelegate* delegate() { return &delegate_; }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this->viewport());
        paintStages(list_, &delegate_, &p, this->viewport()->rect(), [&] {
            p.end();
            V::paintEvent(e);
        });
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        mouseToControl(list_, this, e, mouseMsg(e->button(), 0));
        // A right click on an unselected item selects it, as a left click does.
        if (e->button() == Qt::RightButton) {
            const QModelIndex i = this->indexAt(e->position().toPoint());
            if (i.isValid() && !this->selectionModel()->isSelected(i))
                this->selectionModel()->setCurrentIndex(
                    i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            return;
        }
        V::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::RightButton) {
            const QPoint at = e->position().toPoint() + this->viewport()->pos();
            list_->RightClick(TPoint{at.x(), at.y()});
            const QPoint g = e->globalPosition().toPoint();
            list_->Perform(WM_CONTEXTMENU, WPARAM(list_->GetHandle()), MAKELPARAM(g.x(), g.y()));
        }
        mouseToControl(list_, this, e, mouseMsg(e->button(), 1));
        V::mouseReleaseEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        if (this->indexAt(e->position().toPoint()).isValid() || e->button() != Qt::LeftButton)
            mouseToControl(list_, this, e, mouseMsg(e->button(), 2));
    }
    void wheelEvent(QWheelEvent* e) override
    {
        if (!wheelToControl(list_, e)) V::wheelEvent(e);
    }
    void contextMenuEvent(QContextMenuEvent* e) override { e->accept(); }
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override
    {
        V::currentChanged(current, previous);
        if (list_->widget_ == this && current.row() != previous.row())
            list_->Change(current.isValid() ? list_->Item(current.row()) : nullptr);
    }
    // A change of the selection is a change of those items' state too.
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override
    {
        V::selectionChanged(selected, deselected);
        if (list_->widget_ != this) return;
        const QModelIndexList changed = selected.isEmpty() ? deselected.indexes() : selected.indexes();
        if (!changed.isEmpty() && changed.first().row() < list_->ItemCount())
            list_->Change(list_->Item(changed.first().row()));
    }

private:
    TSxCustomListView* list_;
    SxItemDelegate delegate_;
};

using SxReportWidget = SxListWidget<QTreeView>;
using SxIconWidget = SxListWidget<QListView>;

static QAbstractItemView* view(QWidget* w) { return static_cast<QAbstractItemView*>(w); }
// The report view of a list's widget; none while the widget shows icons (or is not made).
static QTreeView* reportOf(QWidget* w) { return qobject_cast<QTreeView*>(w); }

// ---- list items -----------------------------------------------------------------------------

int TSxListItem::GetIndex() const { return owner_->IndexOf(this); }
std::string TSxListItem::GetCaption() const { return caption_; }
void TSxListItem::SetCaption(const std::string& Value)
{
    caption_ = Value;
    Update();
}

bool TSxListItem::GetSelected() const
{
    QWidget* w = owner_->widget_;
    return w && view(w)->selectionModel()->isSelected(owner_->indexOf(this));
}

void TSxListItem::SetSelected(bool Value)
{
    QAbstractItemView* v = view(owner_->Widget());
    v->selectionModel()->select(
        owner_->indexOf(this),
        (Value ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
}

bool TSxListItem::GetFocused() const
{
    QWidget* w = owner_->widget_;
    return w && view(w)->currentIndex().row() == GetIndex();
}

void TSxListItem::SetFocused(bool Value)
{
    if (Value) owner_->SetItemFocused(this);
}

void TSxListItem::MakeVisible()
{
    if (QWidget* w = owner_->widget_) view(w)->scrollTo(owner_->indexOf(this));
}

bool TSxListItem::EditCaption()
{
    if (owner_->ReadOnly || !owner_->CanEdit(this)) return false;
    QAbstractItemView* v = view(owner_->Widget());
    MakeVisible();
    v->edit(owner_->indexOf(this));
    return owner_->IsEditing();
}

void TSxListItem::Update()
{
    QWidget* w = owner_->widget_;
    if (w) view(w)->update(owner_->indexOf(this));
}

TRect TSxListItem::IconRect() const
{
    QWidget* w = owner_->widget_;
    if (!w) return {};
    QRect r = view(w)->visualRect(owner_->indexOf(this));
    r.translate(view(w)->viewport()->pos());
    TCustomImageList* images = owner_->viewStyle_ == vsIcon ? owner_->largeImages_ : owner_->smallImages_;
    const int iw = images ? images->GetWidth() : 16, ih = images ? images->GetHeight() : 16;
    if (owner_->viewStyle_ == vsIcon) {
        const int x = r.left() + (r.width() - iw) / 2;
        return Rect(x, r.top() + 2, x + iw, r.top() + 2 + ih);
    }
    const int y = r.top() + (r.height() - ih) / 2;
    return Rect(r.left() + 1, y, r.left() + 1 + iw, y + ih);
}

// ---- the list view --------------------------------------------------------------------------

TSxCustomListView::TSxCustomListView(TComponent* AOwner) : TWinControl(AOwner), model_(new SxListModel(this))
{
    ownPaint_ = false;
    tabStop_ = true;
    ControlStyle &= ~csCaptureMouse;
    SetColor(clWindow);
    SetBounds(0, 0, 250, 150);
}

TSxCustomListView::~TSxCustomListView()
{
    DestroyWnd();
    for (auto& i : items_) Delete(i.get());
    items_.clear();
    customDraw_.reset();
    delete model_;
}

QWidget* TSxCustomListView::CreateWidget(QWidget* Parent)
{
    QAbstractItemView* v;
    if (viewStyle_ == vsReport) {
        auto* t = new QorWidgetT<SxReportWidget>(this, this);
        t->setRootIsDecorated(false);
        t->setUniformRowHeights(true);
        t->setAllColumnsShowFocus(true);
        t->setItemsExpandable(false);
        auto* h = new SxListHeader(this);
        t->setHeader(h);
        auto clicked = [this](int c) {
            // A click repaints the whole header (the glyph moves).
            if (QWidget* w = widget_) static_cast<QTreeView*>(w)->header()->viewport()->update();
            ColClick(c);
        };
        QObject::connect(h, &QHeaderView::sectionClicked, t, clicked);
        // Two quick clicks on a caption are two clicks: the second comes as a double click.
        QObject::connect(h, &QHeaderView::sectionDoubleClicked, t, clicked);
        v = t;
    } else {
        auto* l = new QorWidgetT<SxIconWidget>(this, this);
        // Large icons all take one cell; small icons and the list style are as wide as their
        // own caption, so that no name is cut.
        l->setUniformItemSizes(viewStyle_ == vsIcon);
        l->setResizeMode(QListView::Adjust);
        l->setWrapping(true);
        l->setMovement(QListView::Static);
        if (viewStyle_ == vsIcon) {
            l->setViewMode(QListView::IconMode);
            l->setFlow(QListView::LeftToRight);
            l->setSpacing(2);
        } else {
            l->setViewMode(QListView::ListMode);
            l->setFlow(viewStyle_ == vsList ? QListView::TopToBottom : QListView::LeftToRight);
        }
        v = l;
    }
    v->setParent(Parent);
    v->installEventFilter(&keyboardMenus);
    v->setModel(model_);
    if (QTreeView* t = reportOf(v)) {
        // The tree view makes its header clickable and stretched only when it sorts itself.
        t->header()->setSectionsClickable(true);
        t->header()->setStretchLastSection(false);
        t->header()->setMinimumSectionSize(0);
    }
    return v;
}

void TSxCustomListView::CreateWnd()
{
    TWinControl::CreateWnd();
    QAbstractItemView* v = view(widget_);
    v->setFont(GetFont()->GetQFont());
    QPalette pal = v->palette();
    pal.setColor(QPalette::Base, ToQColor(GetColor()));
    v->setPalette(pal);
    if (viewStyle_ == vsReport) {
        auto* t = static_cast<QTreeView*>(v);
        for (int i = 0; i < ColumnCount(); ++i) t->setColumnWidth(i, columns_[size_t(i)].Width);
    }
    for (TSxListItem* i : keptSelection_)
        if (IndexOf(i) >= 0) i->SetSelected(true);
    if (keptFocus_ && IndexOf(keptFocus_) >= 0)
        v->selectionModel()->setCurrentIndex(indexOf(keptFocus_), QItemSelectionModel::NoUpdate);
    keptSelection_.clear();
    keptFocus_ = nullptr;
    SetHeaderODStyle();
}

void TSxCustomListView::DestroyWnd()
{
    if (widget_) {
        rememberWidths();
        keptSelection_ = SelectedItems();
        keptFocus_ = GetItemFocused();
    }
    TWinControl::DestroyWnd();
}

void TSxCustomListView::rememberWidths()
{
    QTreeView* t = reportOf(widget_);
    if (!t) return;
    for (int i = 0; i < ColumnCount(); ++i) columns_[size_t(i)].Width = t->columnWidth(i);
}

QModelIndex TSxCustomListView::indexOf(const TSxListItem* Item) const
{
    const int row = IndexOf(Item);
    return row < 0 ? QModelIndex() : model_->createIndex(row, 0);
}

int TSxCustomListView::IndexOf(const TSxListItem* Item) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == Item) return int(i);
    return -1;
}

TSxListItem* TSxCustomListView::AddItem(const std::string& Caption)
{
    std::vector<std::unique_ptr<TSxListItem>> one;
    one.push_back(std::make_unique<TSxListItem>(this));
    one.back()->caption_ = Caption;
    TSxListItem* item = one.back().get();
    AddItems(std::move(one));
    return item;
}

void TSxCustomListView::AddItems(std::vector<std::unique_ptr<TSxListItem>> Items)
{
    if (Items.empty()) return;
    const int first = ItemCount();
    model_->beginInsertRows({}, first, first + int(Items.size()) - 1);
    items_.reserve(items_.size() + Items.size());
    for (auto& i : Items) {
        i->owner_ = this;
        items_.push_back(std::move(i));
    }
    model_->endInsertRows();
}

void TSxCustomListView::DeleteItem(TSxListItem* Item)
{
    DeleteItems([Item](TSxListItem* i) { return i == Item; });
}

void TSxCustomListView::DeleteItems(const std::function<bool(TSxListItem*)>& Gone)
{
    // From the last to the first, one removal per run of neighbours.
    int end = ItemCount();
    while (end > 0) {
        int last = end - 1;
        while (last >= 0 && !Gone(items_[size_t(last)].get())) --last;
        if (last < 0) break;
        int first = last;
        while (first > 0 && Gone(items_[size_t(first - 1)].get())) --first;
        for (int k = first; k <= last; ++k) Delete(items_[size_t(k)].get());
        model_->beginRemoveRows({}, first, last);
        items_.erase(items_.begin() + first, items_.begin() + last + 1);
        model_->endRemoveRows();
        end = first;
    }
}

void TSxCustomListView::ClearItems()
{
    for (auto& i : items_) Delete(i.get());
    model_->beginResetModel();
    items_.clear();
    model_->endResetModel();
}

void TSxCustomListView::SortItems(const std::function<int(TSxListItem*, TSxListItem*)>& Compare)
{
    std::vector<TSxListItem*> order;
    order.reserve(items_.size());
    for (const auto& i : items_) order.push_back(i.get());
    std::stable_sort(order.begin(), order.end(), [&](TSxListItem* a, TSxListItem* b) { return Compare(a, b) < 0; });
    ReorderItems(order);
}

void TSxCustomListView::ReorderItems(const std::vector<TSxListItem*>& Order)
{
    if (Order.size() != items_.size()) return;
    std::unordered_map<const TSxListItem*, int> rows;  // the present row of each item
    rows.reserve(items_.size());
    for (size_t i = 0; i < items_.size(); ++i) rows.emplace(items_[i].get(), int(i));
    std::vector<int> from(Order.size()), to(items_.size(), -1);
    for (size_t i = 0; i < Order.size(); ++i) {
        auto at = rows.find(Order[i]);
        if (at == rows.end() || to[size_t(at->second)] >= 0) return;  // not a permutation: unchanged
        from[i] = at->second;
        to[size_t(at->second)] = int(i);
    }
    emit model_->layoutAboutToBeChanged();
    const QModelIndexList before = model_->persistentIndexList();
    std::vector<std::unique_ptr<TSxListItem>> sorted(items_.size());
    for (size_t i = 0; i < from.size(); ++i) sorted[i] = std::move(items_[size_t(from[i])]);
    items_ = std::move(sorted);
    for (const QModelIndex& i : before)
        model_->changePersistentIndex(i, model_->createIndex(to[size_t(i.row())], i.column()));
    emit model_->layoutChanged();
}

TSxListItem* TSxCustomListView::GetItemAt(int X, int Y) const
{
    if (!widget_) return nullptr;
    QAbstractItemView* v = view(widget_);
    const QModelIndex i = v->indexAt(QPoint(X, Y) - v->viewport()->pos());
    return i.isValid() ? items_[size_t(i.row())].get() : nullptr;
}

void TSxCustomListView::BeginUpdate()
{
    if (updating_++ == 0 && widget_) widget_->setUpdatesEnabled(false);
}

void TSxCustomListView::EndUpdate()
{
    if (--updating_ == 0 && widget_) widget_->setUpdatesEnabled(true);
}

void TSxCustomListView::UpdateItems()
{
    if (widget_) view(widget_)->viewport()->update();
}

TSxListItem* TSxCustomListView::GetSelected() const
{
    if (!widget_) return nullptr;
    QAbstractItemView* v = view(widget_);
    const QModelIndex cur = v->currentIndex();
    if (cur.isValid() && v->selectionModel()->isSelected(cur.siblingAtColumn(0)))
        return items_[size_t(cur.row())].get();
    const QModelIndexList rows = v->selectionModel()->selectedRows();
    if (rows.isEmpty()) return nullptr;
    int first = rows.front().row();
    for (const QModelIndex& i : rows) first = std::min(first, i.row());
    return items_[size_t(first)].get();
}

int TSxCustomListView::SelCount() const
{
    return widget_ ? int(view(widget_)->selectionModel()->selectedRows().size()) : 0;
}

std::vector<TSxListItem*> TSxCustomListView::SelectedItems() const
{
    std::vector<TSxListItem*> out;
    if (!widget_) return out;
    QModelIndexList rows = view(widget_)->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& i : rows) out.push_back(items_[size_t(i.row())].get());
    return out;
}

TSxListItem* TSxCustomListView::GetItemFocused() const
{
    if (!widget_) return nullptr;
    const QModelIndex cur = view(widget_)->currentIndex();
    return cur.isValid() ? items_[size_t(cur.row())].get() : nullptr;
}

void TSxCustomListView::SetItemFocused(TSxListItem* Item)
{
    QAbstractItemView* v = view(Widget());
    v->selectionModel()->setCurrentIndex(indexOf(Item), QItemSelectionModel::NoUpdate);
}

void TSxCustomListView::ClearSelection()
{
    if (widget_) view(widget_)->selectionModel()->clearSelection();
}

void TSxCustomListView::SelectAll()
{
    if (MultiSelect) view(Widget())->selectAll();
}

bool TSxCustomListView::IsEditing() const
{
    if (!widget_) return false;
    if (auto* r = dynamic_cast<SxReportWidget*>(widget_)) return r->editing();
    return static_cast<SxIconWidget*>(widget_)->editing();
}

void TSxCustomListView::AddColumn(const std::string& Caption, int Width, TAlignment Alignment)
{
    model_->beginResetModel();
    columns_.push_back(TSxListColumn{Caption, Width, Alignment});
    model_->endResetModel();
    if (QTreeView* t = reportOf(widget_)) t->setColumnWidth(ColumnCount() - 1, Width);
}

void TSxCustomListView::ClearColumns()
{
    model_->beginResetModel();
    columns_.clear();
    model_->endResetModel();
}

int TSxCustomListView::ColumnWidth(int Index) const
{
    if (QTreeView* t = reportOf(widget_)) return t->columnWidth(Index);
    return columns_.at(size_t(Index)).Width;
}

void TSxCustomListView::SetColumnWidth(int Index, int Width)
{
    columns_.at(size_t(Index)).Width = Width;
    if (QTreeView* t = reportOf(widget_)) t->setColumnWidth(Index, Width);
}

void TSxCustomListView::SetViewStyle(TSxViewStyle Value)
{
    if (viewStyle_ == Value) return;
    if (widget_) {
        rememberWidths();
        keptSelection_ = SelectedItems();
        keptFocus_ = GetItemFocused();
    }
    viewStyle_ = Value;
    // A report and an icon arrangement are different Qt views: the widget is made again.
    if (widget_) RecreateWnd();
}

void TSxCustomListView::SetSmallImages(TCustomImageList* Value)
{
    smallImages_ = Value;
    UpdateItems();
}

void TSxCustomListView::SetLargeImages(TCustomImageList* Value)
{
    largeImages_ = Value;
    UpdateItems();
}

std::string TSxCustomListView::GetItemText(TSxListItem* Item, int Column)
{
    if (Column == 0) return Item->caption_;
    return size_t(Column - 1) < Item->SubItems.size() ? Item->SubItems[size_t(Column - 1)] : std::string();
}

int TSxCustomListView::GetItemImage(TSxListItem* Item) { return Item->ImageIndex; }

// ---- header ---------------------------------------------------------------------------------

bool TSxCustomListView::HeaderOwnerDrawn() const
{
    // The native header shows the sort arrow right of the text.
    return displayMode_ != ptlvNone && displayMode_ != ptlvRightOfText;
}

void TSxCustomListView::SetHeaderODStyle()
{
    QTreeView* t = reportOf(widget_);
    if (!t || restyling_) return;
    ++restyling_;
    ++restyles_;
    QHeaderView* h = t->header();
    const bool native = !HeaderOwnerDrawn() && displayMode_ != ptlvNone && sortColumn_ >= 0;
    h->setSortIndicatorShown(native);
    if (native)
        h->setSortIndicator(sortColumn_,
                            sortDirection_ == ptsdAsc ? Qt::AscendingOrder : Qt::DescendingOrder);
    h->viewport()->update();
    --restyling_;
}

void TSxCustomListView::SetHeaderSortColumn(int Value)
{
    if (sortColumn_ == Value) return;
    sortColumn_ = Value;
    SetHeaderODStyle();
}

void TSxCustomListView::SetHeaderSortDirection(TSxLvSortDirection Value)
{
    if (sortDirection_ == Value) return;
    sortDirection_ = Value;
    SetHeaderODStyle();
}

void TSxCustomListView::SetHeaderSortDisplayMode(TSxLvHeaderSortDisplayMode Value)
{
    if (displayMode_ == Value) return;
    displayMode_ = Value;
    SetHeaderODStyle();
}

TRect TSxCustomListView::GlyphBox(const TRect& T)
{
    const int s = (T.Top + T.Bottom) / 2 - 1;
    TRect b;
    b.Left = T.Left;
    b.Right = T.Left + s + 1;
    b.Top = (T.Top + T.Bottom - s) / 2 - 1;
    b.Bottom = b.Top + s;
    return b;
}

void TSxCustomListView::DrawHeader(TCanvas* Canvas, int Column, const TRect& Rect)
{
    Canvas->SetFont(GetFont());
    Canvas->GetBrush()->SetColor(clBtnFace);
    TRect inset = Rect;
    inset.Left += 2;
    inset.Top += 2;
    inset.Right -= 2;
    inset.Bottom -= 2;
    if (HeaderDefaultDrawing) DefaultDrawHeader(Canvas, Column, inset);
}

void TSxCustomListView::DefaultDrawHeader(TCanvas* Canvas, int Column, const TRect& R)
{
    if (Column < 0 || Column >= ColumnCount()) return;
    const TSxListColumn& col = columns_[size_t(Column)];
    TRect text = R;
    text.Left += 4;
    text.Right -= 4;
    Canvas->SetClipRect(R);
    Canvas->GetBrush()->SetStyle(bsClear);
    uint32_t align = col.Alignment == taRightJustify ? DT_RIGHT
                     : col.Alignment == taCenter     ? DT_CENTER
                                                     : DT_LEFT;
    const uint32_t flags = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
    TRect box = GlyphBox(text);
    const int s = box.Right - box.Left;
    auto drawCaption = [&](TRect r) { Canvas->DrawText(col.Caption, r, flags | align); };
    switch (displayMode_) {
        case ptlvNone: drawCaption(text); break;
        case ptlvLeftAlign:
            if (Column == sortColumn_ && R.Right - R.Left > 15) {
                DrawHeaderGlyphs(Canvas, Column, box);
                text.Left = box.Right + 5;
            }
            drawCaption(text);
            break;
        case ptlvRightOfText:
            if (col.Alignment != taRightJustify) {
                drawCaption(text);
                const int w = Canvas->TextWidth(col.Caption);
                box.Left = text.Left + w + 5;
                box.Right = box.Left + s;
                DrawHeaderGlyphs(Canvas, Column, box);
                break;
            }
            [[fallthrough]];
        case ptlvRightAlign:
            box.Right = text.Right - 5;
            box.Left = box.Right - s;
            if (Column == sortColumn_) {
                DrawHeaderGlyphs(Canvas, Column, box);
                text.Right = box.Left - 4;
            }
            drawCaption(text);
            break;
    }
    Canvas->ClearClip();
}

void TSxCustomListView::DrawHeaderGlyphs(TCanvas* Canvas, int Column, const TRect& Box)
{
    if (Column != sortColumn_ || Column < 0) return;
    const int width = ColumnWidth(Column);
    if (width <= 2 * (Box.Right - Box.Left)) return;
    if (sortDirection_ == ptsdDesc)
        DrawUpArrow(Canvas, Box, clBtnFace, clBtnShadow, clBtnHighlight);
    else
        DrawDownArrow(Canvas, Box, clBtnFace, clBtnShadow, clBtnHighlight);
}

// The no-colour value of the class library: nothing is filled.
static constexpr TColor NoFill = TColor(0x1FFFFFFF);

static int arrowHeight(const TRect& R)
{
    int h = R.Bottom - R.Top - 1;
    if (h % 2 == 0) --h;
    return std::max(h, 1);
}

void TSxCustomListView::DrawUpArrow(TCanvas* Canvas, const TRect& R, TColor Fill, TColor Dark, TColor Light)
{
    const int h = arrowHeight(R), w = h + 1;
    if (Fill != NoFill) {
        Canvas->GetBrush()->SetStyle(bsSolid);
        Canvas->GetBrush()->SetColor(Fill);
        Canvas->FillRect(R);
    }
    const int l = R.Left, t = R.Top, b = R.Top + h, mid = l + w / 2;
    Canvas->GetPen()->SetColor(Dark);
    Canvas->MoveTo(mid, t);
    Canvas->LineTo(l, b);
    Canvas->GetPen()->SetColor(Light);
    Canvas->MoveTo(l, b);
    Canvas->LineTo(l + w, b);
    Canvas->MoveTo(mid, t);
    Canvas->LineTo(l + w, b);
}

void TSxCustomListView::DrawDownArrow(TCanvas* Canvas, const TRect& R, TColor Fill, TColor Dark, TColor Light)
{
    const int h = arrowHeight(R), w = h + 1;
    if (Fill != NoFill) {
        Canvas->GetBrush()->SetStyle(bsSolid);
        Canvas->GetBrush()->SetColor(Fill);
        Canvas->FillRect(R);
    }
    const int l = R.Left, t = R.Top, b = R.Top + h, mid = l + w / 2;
    Canvas->GetPen()->SetColor(Dark);
    Canvas->MoveTo(l, t);
    Canvas->LineTo(mid, b);
    Canvas->MoveTo(l, t);
    Canvas->LineTo(l + w, t);
    Canvas->GetPen()->SetColor(Light);
    Canvas->MoveTo(l + w, t);
    Canvas->LineTo(mid, b);
}

// ---- custom drawing, menus and events of the list -------------------------------------------

LRESULT TSxCustomListView::CustomDrawNotify(TSxNMCustomDraw& Record)
{
    LRESULT result = 0;
    if (IsDesigning()) return result;
    customDraw_.reset();
    SxCustomDraw(&Record, &result);
    return result;
}

TSxCustomDraw* TSxCustomListView::CreateCustomDraw(TSxNMCustomDraw* Record, LRESULT* Result)
{
    return new TSxLvCustomDraw(Record, Result, GetFont());
}

TSxCustomDraw* TSxCustomListView::SxCustomDraw(TSxNMCustomDraw* Record, LRESULT* Result)
{
    TSxListItem* item = nullptr;
    const bool isItem = Record->DrawStage & CDDS_ITEM;
    auto itemOf = [&] { return Record->ItemSpec < items_.size() ? items_[Record->ItemSpec].get() : nullptr; };
    if (OnSxCustomDrawEx) {
        customDraw_.reset(CreateCustomDraw(Record, Result));
        if (isItem) item = itemOf();
        OnSxCustomDrawEx(this, customDraw_.get(), item);
    }
    if (OnSxCustomDraw && (Record->DrawStage & CDDS_ITEMPREPAINT) == CDDS_ITEMPREPAINT) {
        if (!customDraw_) customDraw_.reset(CreateCustomDraw(Record, Result));
        if (!item) item = itemOf();
        OnSxCustomDraw(this, customDraw_.get(), item);
    }
    if (customDraw_) customDraw_->Apply();
    if (Record->DrawStage & CDDS_PREPAINT) *Result |= CDRF_NOTIFYITEMDRAW;
    return customDraw_.get();
}

void TSxCustomListView::popupAt(TPopupMenu* Menu, TPoint Client)
{
    Menu->SetPopupComponent(this);
    const TPoint s = ClientToScreen(Client);
    Menu->Popup(s.X, s.Y);
}

void TSxCustomListView::RightClick(TPoint Client)
{
    if (IsDesigning()) return;
    // A click opens the menu where the pointer is; only the keyboard's opens at the item.
    TSxListItem* focused = GetItemFocused();
    if (focused && (focused->GetSelected() || GetSelected()))
        DoItemContextMenu(Client);
    else
        DoPreItemContextMenu(Client);
}

void TSxCustomListView::KeyDown(uint16_t& Key, TShiftState Shift)
{
    const TShiftState mods = Shift & (ssShift | ssAlt | ssCtrl);
    if ((Key == VK_APPS && mods == 0) || (Key == VK_F10 && mods == ssShift)) {
        Key = 0;
        DoPreItemContextMenu(TPoint{0, 0});
    }
    TWinControl::KeyDown(Key, Shift);
}

void TSxCustomListView::DoPreItemContextMenu(TPoint Point)
{
    TSxListItem* focused = GetItemFocused();
    TSxListItem* target = nullptr;
    if (focused && focused->GetSelected())
        target = focused;
    else
        target = GetSelected();
    if (!focused || !target) {
        menuShown_ = true;  // the context-menu message that follows a click shows nothing more
        if (TPopupMenu* m = GetPopupMenu()) popupAt(m, Point);
        return;
    }
    const TRect r = target->IconRect();
    DoItemContextMenu(TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
}

void TSxCustomListView::DoItemContextMenu(TPoint Point)
{
    TPopupMenu* menu = GetPopupMenu();
    ItemContextMenu(GetItemFocused(), Point, menu);
    menuShown_ = true;
    if (menu) popupAt(menu, Point);
}

void TSxCustomListView::ItemContextMenu(TSxListItem* Item, TPoint& Point, TPopupMenu*& Menu)
{
    if (OnItemContextMenu) OnItemContextMenu(this, Item, Point, Menu);
}

void TSxCustomListView::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
        case WM_CONTEXTMENU: {
            if (menuShown_) {
                Message.Result = 1;
                return;
            }
            if (IsDesigning() || !GetSelected() || !GetItemFocused()) {
                TWinControl::WndProc(Message);
                return;
            }
            if (Message.LParam == -1) {
                DoPreItemContextMenu(TPoint{0, 0});
            } else {
                const TPoint s{LoWordSigned(Message.LParam), HiWordSigned(Message.LParam)};
                DoItemContextMenu(ScreenToClient(s));
            }
            Message.Result = 1;
            return;
        }
        case WM_RBUTTONUP:
            if (menuShown_ && GetPopupMenu()) {
                TPopupMenu* m = GetPopupMenu();
                const bool was = m->GetAutoPopup();
                m->SetAutoPopup(false);
                TWinControl::WndProc(Message);
                m->SetAutoPopup(was);
            } else {
                TWinControl::WndProc(Message);
            }
            menuShown_ = false;
            return;
        case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return;
        default: TWinControl::WndProc(Message);
    }
}

void TSxCustomListView::ColClick(int Column)
{
    if (OnColumnClick) OnColumnClick(this, Column);
}

void TSxCustomListView::Change(TSxListItem* Item)
{
    if (OnChange) OnChange(this, Item);
}

bool TSxCustomListView::CanEdit(TSxListItem* Item)
{
    bool allow = true;
    if (OnEditing) OnEditing(this, Item, allow);
    return allow;
}

void TSxCustomListView::Edit(TSxListItem* Item, std::string& S)
{
    if (OnEdited) OnEdited(this, Item, S);
    Item->SetCaption(S);
}

void TSxCustomListView::Delete(TSxListItem* Item)
{
    if (OnDeletion) OnDeletion(this, Item);
}
