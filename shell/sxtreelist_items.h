// What the tree and list view bases share: the one delegate that paints items through the
// custom-draw wrapper, the control-wide paint stages, and the hand-over of a view's mouse,
// wheel and menu-key events to the control. Only the views' own files include it.
#pragma once

#include "shell/sxtreelist.h"

#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <functional>

class QMouseEvent;
class QWheelEvent;

inline QString qs(const std::string& s) { return QString::fromUtf8(s.data(), int(s.size())); }
inline QRect qr(const TRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }
inline TRect toTRect(const QRect& r) { return Rect(r.left(), r.top(), r.right() + 1, r.bottom() + 1); }
// The gap between an item's icon and its caption.
constexpr int IconGap = 3;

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
    // Resting the mouse on a caption cut short shows it whole.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    // Sizes need no list item's image index: resolving one may ask the disk and the icon
    // theme, and a layout sizes every item while a paint draws only the visible ones.
    SxItemLook look(const QModelIndex& index, bool image = true) const;
    TFont* font() const { return tree_ ? tree_->GetFont() : list_->GetFont(); }
    TSxCustomTreeView* tree_;
    TSxCustomListView* list_;
};

// Runs the control-wide stages around a view's paint.
template <class Control>
void paintStages(Control* c, SxItemDelegate* d, QPainter* p, QRect r,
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

// Sends a mouse event of a view's viewport to the control as its message.
void mouseToControl(TWinControl* c, QWidget* view, QMouseEvent* e, uint32_t msg);
// Sends a whole notch of the mouse wheel to the control; true when the control used it.
bool wheelToControl(TWinControl* c, QWheelEvent* e);
// The message of a mouse button's press (0), release (1) or double click (2).
uint32_t mouseMsg(Qt::MouseButton b, int kind);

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
extern SxKeyboardMenuFilter keyboardMenus;
