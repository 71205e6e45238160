// Drag and drop of shell items: the dragged data, the drop source and the tree and list targets.
#include "shell/sxdragdrop.h"

#include "foundation/pathprocessor.h"
#include "shell/sxcontextmenu.h"
#include "shell/sxfileops_ui.h"
#include "shell/sxshelllist.h"
#include "shell/sxshelltree.h"
#include "shell/sxshellutils.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace {

// Lets a shell list or tree act as both drag source and drop target. A filter on the view's
// viewport watches presses and moves to start a drag, and answers the enter, move, leave and drop
// events. What differs between list and tree comes in as callbacks, which the two install
// functions fill in before they attach the filter. For a pointer position the filter finds a
// target path, lets SxDropEffect choose the effect from keys, sources and permissions, and at the
// drop works it out afresh before SxPerformDrop acts. All filters share runningDragSource, by
// which one of them recognises a drag that it began itself.
void putU32(QByteArray& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// Copies the bytes because the offset need not be aligned for a direct 32-bit read. Nothing is
// checked here: the caller makes sure that at + 4 lies within the array.
uint32_t getU32(const QByteArray& b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, b.constData() + at, 4);
    return v;
}

bool isDir(const std::string& p) { return ShellIsFolder(p); }

bool isDesktopApp(const std::string& p)
{
    // The length test comes first so that size() - 8 cannot wrap around on a short path. A string
    // that is nothing but the suffix does not count.
    return p.size() > 8 && p.compare(p.size() - 8, 8, ".desktop") == 0 && !isDir(p) && ShellMayUse(p, R_OK);
}

// Returns a single action even when several bits are set: move wins over copy, and copy over link.
// No bit gives IgnoreAction.
Qt::DropAction actionOf(uint32_t effect)
{
    if (effect & SxDropMove) return Qt::MoveAction;
    if (effect & SxDropCopy) return Qt::CopyAction;
    if (effect & SxDropLink) return Qt::LinkAction;
    return Qt::IgnoreAction;
}

uint32_t keyStateOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    uint32_t k = 0;
    if (buttons & Qt::LeftButton) k |= SxMkLButton;
    if (buttons & Qt::RightButton) k |= SxMkRButton;
    if (buttons & Qt::MiddleButton) k |= SxMkMButton;
    if (mods & Qt::ShiftModifier) k |= SxMkShift;
    if (mods & Qt::ControlModifier) k |= SxMkControl;
    return k;
}

// Accepts a widget that is itself the view or merely contains one, searching its descendants. The
// result is null when there is none, and the install functions then do nothing.
QAbstractItemView* viewOf(QWidget* w)
{
    if (!w) return nullptr;
    if (auto* v = qobject_cast<QAbstractItemView*>(w)) return v;
    return w->findChild<QAbstractItemView*>();
}

// The control whose drag is running, so that its own drop target knows the drag is its own.
QObject* runningDragSource = nullptr;

// The drop highlight: a frame over the target row, drawn above the view's own painting.
class Highlight : public QWidget {
public:
    explicit Highlight(QWidget* parent) : QWidget(parent)
    {
        // The frame lies over the row being pointed at; without this it would catch the pointer
        // events meant for the viewport below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QColor fill = palette().color(QPalette::Highlight);
        fill.setAlpha(90);
        p.fillRect(rect(), fill);
        p.setPen(palette().color(QPalette::Highlight));
        // A one-pixel outline is drawn one pixel beyond a rectangle's width and height, so both
        // shrink by one: a frame 100 wide is drawn with 99 and its right edge stays visible.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// What a control answers about the place under the pointer.
struct Place {
    bool item = false;  // an item (or node) with data is there
    std::string path;   // its path ("" for none, or a virtual item)
};

// The drop target and drag source of one shell control, watching the view's viewport.
class DragDrop : public QObject {
public:
    // The view becomes the parent, so the filter is destroyed along with it and needs no other
    // owner.
    DragDrop(QAbstractItemView* View, bool Tree) : QObject(View), view_(View), tree_(Tree)
    {
        // The install functions look for this name among the view's direct children to avoid a
        // second filter, so it must match the string they search for.
        setObjectName("SxDragDrop");
        highlight_ = new Highlight(View->viewport());
    }
    // placeAt, dropOn and dragOn are called without a test and must be set before the filter is
    // installed; a list needs background as well. The tree leaves background empty, since effectAt
    // returns before using it there. The other callbacks are tested before use and may stay empty.
    std::function<Place(QPoint)> placeAt;        // viewport point
    std::function<std::string()> background;     // the list's folder
    std::function<void(QPoint)> expandAt;        // the tree's hover expansion
    std::function<QMimeData*(QPoint)> dragData;  // what a drag from the point carries
    std::function<void()> refresh;
    // The control's own drag from a point begins, and ends (dropped or not).
    std::function<void(QPoint)> dragStarted;
    std::function<void(bool Dropped)> dragEnded;
    // The control's options, read at each use, so that switching them takes effect at once.
    std::function<bool()> dropOn, dragOn;

    // Returning true keeps an event from the view. The drag events are all kept, so the view's own
    // drop handling does not interfere. Presses pass through, as do moves until a drag has run, so
    // ordinary selection still works.
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
            case QEvent::DragEnter: return enter(static_cast<QDragEnterEvent*>(e));
            case QEvent::DragMove: return over(static_cast<QDragMoveEvent*>(e));
            case QEvent::DragLeave: return leave();
            case QEvent::Drop: return drop(static_cast<QDropEvent*>(e));
            case QEvent::MouseButtonPress: return press(static_cast<QMouseEvent*>(e));
            case QEvent::MouseMove: return move(static_cast<QMouseEvent*>(e));
            default: return false;
        }
    }

private:
    bool own() const { return runningDragSource == this; }

    // The target under the pointer and what dropping there would do.
    uint32_t effectAt(QPoint pos, const QMimeData* data, uint32_t keys, std::string& target, bool& lit,
                      bool dropping)
    {
        lit = false;
        target.clear();
        const Place place = placeAt(pos);
        uint32_t allowed = SxSourceEffects(data);
        if (place.item) {
            target = place.path;
            lit = true;
        } else if (tree_) {
            // Blank space in a tree stands for no folder, unlike the background of a list, which
            // stands for the folder it shows.
            return SxDropNone;
        } else if (own()) {
            // The list's own drag onto its background: only with the right button, never a move.
            if (!(keys & SxMkRButton)) return SxDropNone;
            // While the pointer is still moving, copy merely serves as a sign that a drop is
            // possible. The real check against the folder waits for the drop, where the menu then
            // settles the effect.
            if (!dropping) return SxDropCopy;
            allowed &= ~SxDropMove;
            target = background();
        } else {
            target = background();
        }
        if (target.empty()) return SxDropNone;
        uint32_t effect = SxDropEffect(target, SxDraggedFiles(data), keys, allowed);
        // A place that refuses the drop is not lit, even though an item is there.
        if (!effect) lit = false;
        return effect;
    }

    // In the tree's own drag a place that takes no drop shows the dragged node lit instead.
    void light(QPoint pos, bool on)
    {
        if (!on && dragged_.isValid()) {
            lightRow(dragged_);
            return;
        }
        lightRow(on ? view_->indexAt(pos) : QModelIndex());
    }

    void lightRow(const QModelIndex& i)
    {
        // An index that is invalid or has no visible area gives an invalid rectangle, which hides
        // the frame below.
        QRect r = i.isValid() ? view_->visualRect(i) : QRect();
        if (r.isValid()) {
            // In a list the frame spans the whole viewport, whatever the width of the item; in a
            // tree it covers just the node. The right edge of a QRect is inclusive, hence width -
            // 1.
            r.setLeft(tree_ ? r.left() : 0);
            if (!tree_) r.setRight(view_->viewport()->width() - 1);
            // Moves arrive in quick succession, so nothing is redrawn while the frame stays on the
            // same row.
            if (highlight_->geometry() != r || !highlight_->isVisible()) {
                highlight_->setGeometry(r);
                highlight_->show();
                highlight_->raise();
                view_->viewport()->repaint();
            }
        } else if (highlight_->isVisible()) {
            highlight_->hide();
            view_->viewport()->repaint();
        }
    }

    // Scrolls by at most one step per interval in each direction, so the speed does not depend on
    // how fast moves arrive. In a corner both bars step together.
    void autoScroll(QPoint pos)
    {
        const int64_t now = SxDragClock();
        if (now - lastScroll_ <= SxAutoScrollInterval) return;
        const QSize size = view_->viewport()->size();
        if (pos.x() < SxAutoScrollMarginX)
            view_->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        else if (pos.x() > size.width() - SxAutoScrollMarginX)
            view_->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        if (pos.y() < SxAutoScrollMarginY)
            view_->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        else if (pos.y() > size.height() - SxAutoScrollMarginY)
            view_->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        // Set even when no bar moved. A pointer that has just reached the margin may therefore
        // wait for up to a full interval before the first step.
        lastScroll_ = now;
    }

    // Measures how long the pointer has rested near hoverAt_. There is no timer: the time is
    // looked at when a move arrives.
    void hover(QPoint pos)
    {
        const int64_t now = SxDragClock();
        const QRect box(QPoint(hoverAt_.x() - SxHoverWidth / 2, hoverAt_.y() - SxHoverHeight / 2),
                        QPoint(hoverAt_.x() + SxHoverWidth, hoverAt_.y() + SxHoverHeight));
        // Inside the box the wait goes on, and small movements do not restart it. Once it has run
        // out, the node at the anchor is expanded, not the one at the present position. Leaving
        // the box, or expanding, sets a new anchor and starts the wait again.
        if (box.contains(pos)) {
            if (now - hoverSince_ <= SxHoverTime) return;
            if (expandAt) expandAt(hoverAt_);
        }
        hoverAt_ = pos;
        hoverSince_ = now;
    }

    bool enter(QDragEnterEvent* e)
    {
        // The event is refused but still reported as handled, so that the view does not take the
        // drop in its own way when the option is off.
        if (!dropOn()) {
            e->ignore();
            return true;
        }
        // Both waits start at the entry, so neither scrolling nor expansion happens the moment the
        // pointer comes in.
        lastScroll_ = SxDragClock();
        hoverAt_ = e->position().toPoint();
        hoverSince_ = lastScroll_;
        // Remembered because the button is already up when the drop arrives; over() and drop() add
        // the stored left and right button bits to what they read.
        keys_ = keyStateOf(e->buttons(), e->modifiers());
        std::string target;
        bool lit = false;
        const uint32_t effect = effectAt(hoverAt_, e->mimeData(), keys_, target, lit, false);
        light(hoverAt_, lit);
        // Taken in any case, so that the moves over the control keep coming.
        e->setDropAction(actionOf(effect));
        e->accept();
        return true;
    }

    bool over(QDragMoveEvent* e)
    {
        const QPoint pos = e->position().toPoint();
        std::string target;
        bool lit = false;
        // Shift and Control are read anew at each move, so the person can change the effect during
        // the drag; the button comes from the entry.
        const uint32_t keys =
            keyStateOf(e->buttons(), e->modifiers()) | (keys_ & (SxMkLButton | SxMkRButton));
        lastEffect_ = effectAt(pos, e->mimeData(), keys, target, lit, false);
        light(pos, lit);
        autoScroll(pos);
        if (tree_) hover(pos);
        if (lastEffect_) {
            e->setDropAction(actionOf(lastEffect_));
            e->accept();
        } else {
            // This refuses the present position, not the drag: a later move over a suitable place
            // can accept again.
            e->ignore();
        }
        return true;
    }

    bool leave()
    {
        // The position does not matter when the light goes off. In the tree's own drag this brings
        // the light back to the dragged node.
        light({}, false);
        return true;
    }

    bool drop(QDropEvent* e)
    {
        const QPoint pos = e->position().toPoint();
        // The buttons are up by now: the ones the drag started with decide.
        const uint32_t keys =
            keyStateOf(Qt::NoButton, e->modifiers()) | (keys_ & (SxMkLButton | SxMkRButton));
        std::string target;
        bool lit = false;
        // Worked out again instead of taken from the last move, because the position or the
        // modifiers may have changed since, and because the list's own background is judged
        // differently at a drop.
        uint32_t effect = effectAt(pos, e->mimeData(), keys, target, lit, true);
        light({}, false);
        if (effect && (keys & SxMkRButton)) {
            // The right button asks what to do among what is possible here.
            uint32_t possible = 0;
            // With an effect found and nothing lit, the target is the background. For the
            // control's own drag that is the folder the items are already in, so move is taken
            // out.
            const uint32_t allowed = SxSourceEffects(e->mimeData()) & (own() && !lit ? ~SxDropMove : ~0u);
            // Tries the four key combinations and collects their answers for the menu. For a file
            // going to another folder on the same device with everything allowed, Control gives
            // copy, no key and Shift give move, and both keys give link, so all three are offered.
            for (uint32_t k :
                 {uint32_t(SxMkControl), 0u, uint32_t(SxMkShift), uint32_t(SxMkControl | SxMkShift)})
                possible |= SxDropEffect(target, SxDraggedFiles(e->mimeData()), k, allowed);
            effect = SxDropMenu(possible, view_->viewport()->mapToGlobal(pos));
        }
        // Covers both a place that takes nothing and a menu closed without a choice, which returns
        // 0.
        if (!effect) {
            e->ignore();
            return true;
        }
        // The file names are copied and the event is answered before the operation runs; the view
        // is refreshed after it, so that it shows the result.
        const std::vector<std::string> files = SxDraggedFiles(e->mimeData());
        e->setDropAction(actionOf(effect));
        e->accept();
        SxPerformDrop(target, files, effect);
        if (refresh) refresh();
        return true;
    }

    bool press(QMouseEvent* e)
    {
        // Pressing any other button clears the candidate, so it cannot start a drag.
        pressButton_ =
            (e->button() == Qt::LeftButton || e->button() == Qt::RightButton) ? e->button() : Qt::NoButton;
        pressAt_ = e->position().toPoint();
        return false;
    }

    bool move(QMouseEvent* e)
    {
        // The button that was pressed must still be down. Otherwise a release that this filter did
        // not see would let a later move start a drag.
        if (!dragOn() || pressButton_ == Qt::NoButton || !(e->buttons() & pressButton_)) return false;
        if ((e->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance())
            return false;
        const Qt::MouseButton button = pressButton_;
        // Cleared before the drag starts, so that one press leads to no more than one attempt,
        // even when there turns out to be nothing to drag.
        pressButton_ = Qt::NoButton;
        // Asks about the point of the press, not the present one: the pointer may have left the
        // item while covering the start distance.
        QMimeData* data = dragData ? dragData(pressAt_) : nullptr;
        if (!data) return false;
        const uint32_t allowed = SxSourceEffects(data);
        Qt::DropActions actions;
        if (allowed & SxDropCopy) actions |= Qt::CopyAction;
        if (allowed & SxDropMove) actions |= Qt::MoveAction;
        if (allowed & SxDropLink) actions |= Qt::LinkAction;
        if (!actions) {
            // Until setMimeData hands it to the QDrag the data belongs to this method, so it has
            // to be freed on this way out.
            delete data;
            return false;
        }
        auto* drag = new QDrag(view_);
        drag->setMimeData(data);
        // The drag runs its own event loop, in which the view and this filter with it may be
        // destroyed. The guarded pointer tells afterwards whether the members may still be
        // touched.
        QPointer<DragDrop> self(this);
        runningDragSource = this;
        // Stays invalid for a list, where lightRow then simply hides the frame. The index is
        // persistent because the hover expansion can add rows to the model during the drag.
        if (tree_) dragged_ = view_->indexAt(pressAt_);
        lightRow(dragged_);
        if (dragStarted) dragStarted(pressAt_);
        // Blocks until the drag is over. A left drag suggests move and a right drag copy; the
        // target can still choose another of the allowed actions.
        const Qt::DropAction done =
            SxDragLoop(drag, actions, button == Qt::RightButton ? Qt::CopyAction : Qt::MoveAction);
        // Compares the address without following it, so it may come before the test of self. It
        // has to: the global must not keep pointing at a destroyed filter.
        if (runningDragSource == this) runningDragSource = nullptr;
        if (!self) return true;
        dragged_ = QPersistentModelIndex();
        lightRow(QModelIndex());
        if (dragEnded) dragEnded(done != Qt::IgnoreAction);
        return true;
    }

    QAbstractItemView* view_;
    bool tree_;
    Highlight* highlight_;
    uint32_t keys_ = 0, lastEffect_ = 0;
    int64_t lastScroll_ = 0, hoverSince_ = 0;
    QPoint hoverAt_, pressAt_;
    QPersistentModelIndex dragged_;  // the tree's node in its own drag
    Qt::MouseButton pressButton_ = Qt::NoButton;
};

}  // namespace

// Lays out a count, then n + 1 offsets with the parent's first, then the lists themselves. For two
// items the header takes 4 * (2 + 2) = 16 bytes, so the parent starts at 16; if it is 10 bytes
// long, the first item starts at 26. A missing list is written as an empty one, so that the
// offsets still match the items.
QByteArray SxMakeIdListArray(const PItemIDList& Parent, const std::vector<PItemIDList>& Items)
{
    const PItemIDList parent = Parent ? Parent : PItemIDList::Empty();
    const size_t n = Items.size();
    size_t size = 4 * (n + 2) + parent.Size();
    for (const PItemIDList& i : Items) size += (i ? i : PItemIDList::Empty()).Size();
    QByteArray block(static_cast<qsizetype>(size), '\0');
    putU32(block, 0, static_cast<uint32_t>(n));
    size_t at = 4 * (n + 2);
    for (size_t k = 0; k <= n; ++k) {
        const PItemIDList list = k == 0 ? parent : Items[k - 1] ? Items[k - 1] : PItemIDList::Empty();
        putU32(block, 4 * (k + 1), static_cast<uint32_t>(at));
        std::memcpy(block.data() + at, list.Data(), list.Size());
        at += list.Size();
    }
    return block;
}

// Reads the layout written by SxMakeIdListArray, trusting neither the count nor the offsets. On
// failure Parent and Items may already be partly filled, so they are of use only after a true
// result. A count of 0 is accepted and yields just the parent.
bool SxParseIdListArray(const QByteArray& Block, PItemIDList& Parent, std::vector<PItemIDList>& Items)
{
    Items.clear();
    const size_t size = static_cast<size_t>(Block.size());
    if (size < 4) return false;
    const uint32_t n = getU32(Block, 0);
    // The first test keeps the multiplication in the second from overflowing. The second asks for
    // the full header: one item needs at least 4 * (1 + 2) = 12 bytes.
    if (n > size / 4 || 4 * (static_cast<size_t>(n) + 2) > size) return false;
    for (uint32_t k = 0; k <= n; ++k) {
        const size_t at = getU32(Block, 4 * (k + 1));
        // A list may not begin inside the header, and at least the two bytes of its terminator
        // must fit behind the offset.
        if (at < 4 * (static_cast<size_t>(n) + 2) || at + 2 > size) return false;
        const auto* bytes = reinterpret_cast<const uint8_t*>(Block.constData()) + at;
        PItemIDList list = PItemIDList::FromBytes(bytes, size - at);
        // The list must end with its own terminator inside the block.
        if (list.IsNone() || at + list.Size() > size || bytes[list.Size() - 2] || bytes[list.Size() - 1])
            return false;
        if (k == 0)
            Parent = list;
        else
            Items.push_back(list);
    }
    return true;
}

// Writes a 20-byte header, then each path with a closing NUL, then one more NUL to end the list.
// "/a" and "/bc" take 20 + 3 + 4 + 1 = 28 bytes: the names start at 20 and 23, and the final NUL
// is at 27.
QByteArray SxMakeFileDropBlock(const std::vector<std::string>& Paths)
{
    size_t size = 20 + 1;
    for (const std::string& p : Paths) size += p.size() + 1;
    QByteArray block(static_cast<qsizetype>(size), '\0');
    putU32(block, 0, 20);  // where the names start; the point, the flags stay 0
    size_t at = 20;
    for (const std::string& p : Paths) {
        std::memcpy(block.data() + at, p.data(), p.size());
        // The block was filled with zeros, so stepping over one byte is enough to leave the
        // terminator in place.
        at += p.size() + 1;
    }
    return block;
}

// The items are relative to Parent. The caller owns the result, which is null when there are no
// items.
QMimeData* SxMakeDragData(const PItemIDList& Parent, const std::vector<PItemIDList>& Items)
{
    if (Items.empty()) return nullptr;
    std::vector<std::string> paths;
    QList<QUrl> urls;
    for (const PItemIDList& i : Items) {
        const std::string p = ShellPathOfIdList(ConcatIdLists(Parent, i));
        // An item without a path stays in the id list block but gets no URL. If no item has a
        // path, SxDraggedFiles later finds nothing and SxDropEffect refuses the drop.
        if (p.empty()) continue;
        paths.push_back(p);
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p)));
    }
    auto* data = new QMimeData;
    data->setData(SxIdListArrayMime, SxMakeIdListArray(Parent, Items));
    data->setData(SxFileDropMime, SxMakeFileDropBlock(paths));
    if (!urls.isEmpty()) data->setUrls(urls);
    return data;
}

// Cancelling is tested first: pressing the right button during a left drag ends it even while the
// left one is still held. With no other button down, releasing the drag button means drop.
int32_t SxQueryContinueDrag(bool EscapePressed, uint32_t KeyState, uint32_t DragButton)
{
    const uint32_t others = (KeyState & (SxMkLButton | SxMkRButton | SxMkMButton)) & ~DragButton;
    if (EscapePressed || others) return SxDragCancel;
    if (KeyState & DragButton) return SxDragContinue;
    return SxDragDrop;
}

uint32_t SxSourceEffects(const QMimeData* Data)
{
    // A drag without an id list block, such as one from another program, sets no limits of its
    // own, so all three effects are left to the target.
    if (!Data || !Data->hasFormat(SxIdListArrayMime)) return SxDropCopy | SxDropMove | SxDropLink;
    PItemIDList parent;
    std::vector<PItemIDList> items;
    if (!SxParseIdListArray(Data->data(SxIdListArrayMime), parent, items) || items.empty()) return SxDropNone;
    IShellFolderPtr desktop, folder;
    if (FAILED(ShellGetDesktopFolder(desktop))) return SxDropNone;
    // An empty parent list stands for the desktop itself, which needs no binding.
    if (parent.IsEmpty())
        folder = desktop;
    else if (FAILED(desktop->BindToObject(parent, folder)) || !folder)
        return SxDropNone;
    // Goes in as the attributes asked about and comes back as the answer; the return keeps just
    // the three effect bits, whatever else the folder may have set.
    uint32_t mask = SxDropCopy | SxDropMove | SxDropLink;
    if (FAILED(folder->GetAttributesOf(static_cast<unsigned>(items.size()), items.data(), mask)))
        return SxDropNone;
    return mask & (SxDropCopy | SxDropMove | SxDropLink);
}

// Addresses that are not local files are left out. A drag made up entirely of web links gives an
// empty list, for which SxDropEffect returns none.
std::vector<std::string> SxDraggedFiles(const QMimeData* Data)
{
    std::vector<std::string> out;
    if (!Data) return out;
    for (const QUrl& u : Data->urls())
        if (u.isLocalFile()) out.push_back(u.toLocalFile().toStdString());
    return out;
}

uint32_t SxDropEffect(const std::string& Target, const std::vector<std::string>& Sources, uint32_t KeyState,
                      uint32_t Allowed)
{
    if (Sources.empty() || Target.empty()) return SxDropNone;
    // A target that is no folder takes files just when it is a readable desktop application, and
    // then as a copy whatever keys are held, since the files are opened and not moved.
    if (!isDir(Target)) return isDesktopApp(Target) && (Allowed & SxDropCopy) ? SxDropCopy : SxDropNone;
    // Looked at through the door: a folder on the way that is another user's link takes nothing.
    struct stat ts;
    if (!ShellMayUse(Target, W_OK) || !ShellLookAt(Target, ts, true)) return SxDropNone;
    bool sameFolder = true, sameDevice = true;
    for (const std::string& s : Sources) {
        struct stat ss;
        if (!ShellLookAt(s, ss, false)) return SxDropNone;  // gone since the drag began
        // A folder cannot be moved or copied into a place within itself; one such source refuses
        // the whole drop.
        if (S_ISDIR(ss.st_mode) && SxIsInside(Target, s)) return SxDropNone;
        // Stays true only if every source lies directly in the target. One file from elsewhere is
        // enough to keep move allowed. The folders are compared as text.
        sameFolder = sameFolder && folderOfPath(s) == Target;
        sameDevice = sameDevice && ss.st_dev == ts.st_dev;
    }
    if (sameFolder) Allowed &= ~SxDropMove;  // already there
    // Control asks for copy, Shift for move and both for link. Without keys it is move within one
    // device, and copy across devices or when everything is already in the target.
    uint32_t wanted;
    const uint32_t mods = KeyState & (SxMkControl | SxMkShift);
    if (mods == (SxMkControl | SxMkShift))
        wanted = SxDropLink;
    else if (mods == SxMkControl)
        wanted = SxDropCopy;
    else if (mods == SxMkShift)
        wanted = SxDropMove;
    else
        wanted = sameDevice && !sameFolder ? SxDropMove : SxDropCopy;
    if (Allowed & wanted) return wanted;
    if (mods) return SxDropNone;  // what the keys ask for cannot be done
    // Without keys another effect may stand in. If move would be the default but just copy and
    // link are allowed, the result is copy; with Shift held the same drop is refused above.
    for (uint32_t e : {SxDropCopy, SxDropMove, SxDropLink})
        if (Allowed & e) return e;
    return SxDropNone;
}

void SxPerformDrop(const std::string& Target, const std::vector<std::string>& Sources, uint32_t Effect)
{
    if (!isDir(Target)) {
        // A desktop application is started with the files.
        SxOpenWithApplication(Target, Sources);
        return;
    }
    TSxFileOperation op;
    op.Kind = Effect & SxDropMove ? sxfoMove : Effect & SxDropLink ? sxfoLink : sxfoCopy;
    op.Sources = Sources;
    op.TargetFolder = Target;
    SxRunFileOperation(op);
}

// Milliseconds from a steady clock, so that setting the system time during a drag cannot upset the
// hover and scroll waits. Just differences between two readings mean anything.
std::function<int64_t()> SxDragClock = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
};

std::function<Qt::DropAction(QDrag*, Qt::DropActions, Qt::DropAction)> SxDragLoop =
    [](QDrag* Drag, Qt::DropActions Actions, Qt::DropAction Default) { return Drag->exec(Actions, Default); };

// Shows the effects present in Allowed and returns the chosen one as a single bit. Cancel carries
// 0, and closing the menu without choosing gives 0 too.
std::function<uint32_t(uint32_t, QPoint)> SxDropMenu = [](uint32_t Allowed, QPoint Screen) -> uint32_t {
    QMenu menu;
    struct {
        uint32_t effect;
        const char* caption;
    } choices[] = {{SxDropCopy, "&Copy Here"}, {SxDropMove, "&Move Here"}, {SxDropLink, "Create &Link Here"}};
    for (const auto& c : choices)
        if (Allowed & c.effect) menu.addAction(c.caption)->setData(c.effect);
    menu.addSeparator();
    menu.addAction("Cancel")->setData(0);
    QAction* chosen = menu.exec(Screen);
    return chosen ? chosen->data().toUInt() : 0;
};

void SxInstallDragDrop(TSxCustomShellList* List)
{
    QAbstractItemView* view = viewOf(List->Widget());
    // Installing twice on the same view does nothing the second time; two filters would each carry
    // out the drop.
    if (!view || view->findChild<QObject*>("SxDragDrop", Qt::FindDirectChildrenOnly)) return;
    auto* dd = new DragDrop(view, false);
    // The callbacks hold the plain List pointer, so the list has to exist for as long as its view
    // can receive events.
    dd->dropOn = [List] { return List->HasOption(ptsloOleDrop); };
    dd->dragOn = [List] { return List->HasOption(ptsloOleDrag); };
    dd->placeAt = [List, view](QPoint pos) {
        // The filter works in viewport points while the list expects points of the whole view.
        // With a header 24 pixels high above the viewport, y = 10 becomes 34.
        const QPoint client = pos + view->viewport()->pos();
        Place place;
        TSxListItem* item = List->GetItemAt(client.x(), client.y());
        if (TSxShListData* d = List->GetDataFromItem(item)) {
            place.item = true;
            place.path = d->GetPathName();
        }
        return place;
    };
    dd->background = [List] {
        IShellFolderPtr f = List->ShellListFolder();
        // Without a folder the path is empty, and effectAt answers that nothing can be dropped.
        return f ? f->Path() : std::string();
    };
    // The point is ignored: the whole selection is dragged, which the view has already updated at
    // the press. With nothing selected the result is null and no drag starts.
    dd->dragData = [List](QPoint) -> QMimeData* {
        std::vector<PItemIDList> items;
        for (TSxListItem* i : List->SelectedItems())
            if (TSxShListData* d = List->GetDataFromItem(i)) items.push_back(d->GetRelativeIdList());
        return SxMakeDragData(List->ShellListFolderIdList(), items);
    };
    dd->refresh = [List] { List->RefreshItems(); };
    dd->dragStarted = [List](QPoint) { List->BeginOwnDrag(); };
    dd->dragEnded = [List](bool Dropped) { List->EndOwnDrag(Dropped); };
    view->viewport()->setAcceptDrops(true);
    view->viewport()->installEventFilter(dd);
}

void SxInstallDragDrop(TSxCustomShellTree* Tree)
{
    QAbstractItemView* view = viewOf(Tree->Widget());
    if (!view || view->findChild<QObject*>("SxDragDrop", Qt::FindDirectChildrenOnly)) return;
    auto* dd = new DragDrop(view, true);
    dd->dropOn = [Tree] { return Tree->HasOption(ptstoOleDrop); };
    dd->dragOn = [Tree] { return Tree->HasOption(ptstoOleDrag); };
    // Shared by value with the callbacks below, since they outlive this function. It makes the
    // same shift from viewport to view points as the list does.
    auto nodeAt = [Tree, view](QPoint pos) {
        const QPoint client = pos + view->viewport()->pos();
        return Tree->GetNodeAtPoint(client.x(), client.y());
    };
    dd->placeAt = [nodeAt](QPoint pos) {
        Place place;
        if (TSxShTreeData* d = TSxCustomShellTree::GetDataFromNode(nodeAt(pos))) {
            place.item = true;
            place.path = d->GetPathName();
        }
        return place;
    };
    dd->expandAt = [nodeAt](QPoint pos) {
        if (TSxTreeNode* n = nodeAt(pos)) {
            try {
                n->Expand();
            } catch (...) {
                // A folder that cannot be read stays closed; the drag goes on.
            }
        }
    };
    dd->dragData = [nodeAt](QPoint pos) -> QMimeData* {
        TSxShTreeData* d = TSxCustomShellTree::GetDataFromNode(nodeAt(pos));
        // The root is never dragged.
        if (!d || !d->GetParentData()) return nullptr;
        // The node is given relative to its parent, as SxMakeDragData expects; a tree drag carries
        // this one node.
        return SxMakeDragData(d->GetParentData()->GetAbsPidl(), {d->GetRelPidl()});
    };
    dd->refresh = [Tree] { Tree->RefreshNodes(); };
    dd->dragStarted = [Tree, nodeAt](QPoint pos) { Tree->BeginOwnDrag(nodeAt(pos)); };
    dd->dragEnded = [Tree](bool Dropped) { Tree->EndOwnDrag(Dropped); };
    // Drag events go to the viewport, not to the view around it, so both the permission and the
    // filter belong there.
    view->viewport()->setAcceptDrops(true);
    view->viewport()->installEventFilter(dd);
}
