// The item tree: nodes, notifications, options, radio groups, shortcuts and the deferred click.
#include "toolbars/BarItem.h"

#include "platform/visual/forms.h"
#include "toolbars/BarItem_view.h"
#include "toolbars/BarSkinUnit.h"
#include "toolbars/Barcommon.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFont>

#include <algorithm>
#include <map>

namespace {

const char* const IndexOutOfRange = "Toolbar item index out of range";
const char* const AlreadyInserted = "Toolbar item already inserted";
// Link hops a shortcut search follows on one path before it gives up (links may loop).
const int MaxLinkHops = 25;
// Restarts of a shortcut run whose popup handlers keep moving the item (guards a freeze).
const int MaxShortCutRestarts = 16;

// Per thread: the live items, the hidden window that runs a deferred click, and its item.
struct ThreadState {
    // Raised by the item constructor and lowered by the destructor. When it drops to zero the
    // click window goes too.
    int liveCount = 0;
    HWND clickWnd = 0;
    // A single slot, not a queue. The item's destructor empties it, so a message that arrives
    // later finds null and does nothing.
    TBarCustomItem* pendingClick = nullptr;
};
thread_local ThreadState threadState;

// Receives the message that ExecuteDoneAction posts. The slot is emptied before the click runs, so
// a handler that schedules another click does not have its new entry wiped afterwards.
void clickWindowProc(TMessage& M)
{
    if (M.Msg == WM_BAR_CLICKITEM) {
        TBarCustomItem* item = threadState.pendingClick;
        threadState.pendingClick = nullptr;
        if (item) CallGuarded(item, [item] { item->Click(); });
        return;
    }
    M.Result = 0;
}

// Zeroing the handle lets ExecuteDoneAction allocate a new window if items are created on this
// thread again.
void destroyClickWindow()
{
    if (threadState.clickWnd) {
        DeallocateHWnd(threadState.clickWnd);
        threadState.clickWnd = 0;
    }
}

// ---- the shared change event of image lists ----

// An image list has a single change event; the first link takes it over and calls the
// handler that was there before, then every link of the list.
struct ImageListHub {
    TNotifyEvent previous;
    // The handler as installed in the list. Unregister compares against it to see whether the list
    // still calls this hub.
    TNotifyEvent own;
    std::vector<TBarImageChangeLink*> links;
    void changed(TObject* Sender)
    {
        if (previous) previous(Sender);
        auto copy = links;
        for (TBarImageChangeLink* l : copy)
            if (std::find(links.begin(), links.end(), l) != links.end() && l->OnChange) l->OnChange(Sender);
    }
};
// Keyed by image list. An entry is made by the first link registered for a list and erased with
// the last one. The hub sits behind a pointer because its own handler is bound to its address.
std::map<TCustomImageList*, std::unique_ptr<ImageListHub>>& hubs()
{
    static std::map<TCustomImageList*, std::unique_ptr<ImageListHub>> h;
    return h;
}

}  // namespace

void HandleBarException(TObject* Sender) { Application->HandleException(Sender); }

int LiveItemCount() { return threadState.liveCount; }
TBarCustomItem* PendingClickItem() { return threadState.pendingClick; }

// Built on the first call and shared from then on. A first call made before the application object
// exists keeps the plain TFont for good.
TFont* ToolbarFont()
{
    static TFont* font = [] {
        auto* f = new TFont();
        if (QCoreApplication::instance()) {
            QFont q = QApplication::font("QMenu");
            f->SetName(q.family().toStdString());
            // Qt reports -1 as the point size of a font that was set in pixels, so the default
            // size stays in that case.
            if (q.pointSize() > 0) f->SetSize(q.pointSize());
        }
        return f;
    }();
    return font;
}

// ---- image change links ----

TBarImageChangeLink::~TBarImageChangeLink() { Unregister(); }

// Moves the link to List. It leaves its present list first, so a link is in one hub at most; null
// just leaves it unregistered.
void TBarImageChangeLink::Register(TCustomImageList* List)
{
    Unregister();
    if (!List) return;
    auto& hub = hubs()[List];
    if (!hub) {
        hub = std::make_unique<ImageListHub>();
        // The old handler has to be read before ours is assigned, or it would be lost and could
        // not be chained or restored.
        hub->previous = List->OnChange;
        hub->own = TNotifyEvent(hub.get(), &ImageListHub::changed);
        List->OnChange = hub->own;
    }
    hub->links.push_back(this);
    list_ = List;
}

// Does nothing for a link without a list, so Register, changeImages and the destructor can call it
// regardless of state.
void TBarImageChangeLink::Unregister()
{
    if (!list_) return;
    auto it = hubs().find(list_);
    if (it != hubs().end()) {
        auto& links = it->second->links;
        links.erase(std::remove(links.begin(), links.end(), this), links.end());
        if (links.empty()) {
            // Give the list its own handler back unless someone replaced ours meanwhile (a list
            // being destroyed is left alone: its own members are gone already).
            if (!(list_->ComponentState() & csDestroying) && list_->OnChange == it->second->own)
                list_->OnChange = it->second->previous;
            // Erasing destroys the hub, so it comes after the comparison and restore above, which
            // still read it.
            hubs().erase(it);
        }
    }
    list_ = nullptr;
}

// ---- TBarCustomItem ----

QOR_IMPLEMENT_CLASS(TBarCustomItem, TComponent, "BarItem") {}

TBarCustomItem::TBarCustomItem(TComponent* AOwner) : TComponent(AOwner) { ++threadState.liveCount; }

// Tears the item out of the tree while its own fields are still intact. Freeing a child makes the
// child's destructor call Remove on this item, which shrinks items_ and so ends the loop. The
// parent is then told through Remove, and the links in both directions are cut last.
TBarCustomItem::~TBarCustomItem()
{
    Destroying();
    if (threadState.pendingClick == this) threadState.pendingClick = nullptr;
    while (!items_.empty()) items_.back()->Free();
    if (parent_) parent_->Remove(this);
    // Links pointing here and links from here.
    SetLinkSubitems(nullptr);
    // Runs over a copy because each SetLinkSubitems(nullptr) erases its entry from linkParents_.
    for (TBarCustomItem* lp : std::vector<TBarCustomItem*>(linkParents_))
        if (lp->linkSubitems_ == this) lp->SetLinkSubitems(nullptr);
    imagesLink_.reset();
    subMenuImagesLink_.reset();
    notifications_.reset();
    if (--threadState.liveCount == 0) destroyClickWindow();
}

TBarCustomItem* TBarCustomItem::GetItem(int Index) const
{
    if (Index < 0 || Index >= Count()) throw EBarItemError(IndexOutOfRange);
    return items_[size_t(Index)];
}

// Index may equal Count(), which appends. The item must have no parent yet. Both checks come
// before any change, so a refused insert leaves the tree as it was.
void TBarCustomItem::Insert(int Index, TBarCustomItem* AItem)
{
    if (AItem->parent_) throw EBarItemError(AlreadyInserted);
    if (Index < 0 || Index > Count()) throw EBarItemError(IndexOutOfRange);
    items_.insert(items_.begin() + Index, AItem);
    AItem->parent_ = this;
    ViewBeginUpdate();
    try {
        // The child is already in items_ with its parent set, so subscribers see the finished
        // state. Its inherited options are worked out only now, as they depend on the new parent.
        Notify(this, tbicInserted, Index, AItem);
        AItem->RefreshOptions();
    } catch (...) {
        // The end notice must go out on a throw as well, or subscribers would be left inside an
        // open update. The item itself stays inserted.
        ViewEndUpdate();
        throw;
    }
    ViewEndUpdate();
}

// Detaches the child without freeing it. Subscribers are told first, while the child is still at
// Index and still has its parent.
void TBarCustomItem::Delete(int Index)
{
    if (Index < 0 || Index >= Count()) throw EBarItemError(IndexOutOfRange);
    TBarCustomItem* child = items_[size_t(Index)];
    Notify(this, tbicDeleting, Index, child);
    // A subscriber may have moved things: find the child again.
    auto it = std::find(items_.begin(), items_.end(), child);
    child->parent_ = nullptr;
    if (it != items_.end()) items_.erase(it);
}

// An item that is not a direct child is ignored, unlike a bad index in Delete, which throws.
void TBarCustomItem::Remove(TBarCustomItem* AItem)
{
    int i = IndexOf(AItem);
    if (i >= 0) Delete(i);
}

int TBarCustomItem::IndexOf(TBarCustomItem* AItem) const
{
    auto it = std::find(items_.begin(), items_.end(), AItem);
    return it == items_.end() ? -1 : int(it - items_.begin());
}

void TBarCustomItem::Clear()
{
    while (!items_.empty()) items_.back()->Free();
}

// NewIndex is the place the item has afterwards. With A B C D, Move(0, 2) first leaves B C D and
// then inserts A at 2, giving B C A D. The highest value is Count() - 1, which appends, since the
// list is one shorter by then.
void TBarCustomItem::Move(int CurIndex, int NewIndex)
{
    if (CurIndex == NewIndex) return;
    if (NewIndex < 0 || NewIndex >= Count()) throw EBarItemError(IndexOutOfRange);
    TBarCustomItem* item = GetItem(CurIndex);
    // Wraps the delete and the insert in one update. Insert sends its own begin and end inside it,
    // so subscribers have to cope with nested pairs.
    ViewBeginUpdate();
    try {
        Delete(CurIndex);
        Insert(NewIndex, item);
    } catch (...) {
        ViewEndUpdate();
        throw;
    }
    ViewEndUpdate();
}

// Walks up from AItem, so an item contains itself, and null is contained nowhere.
bool TBarCustomItem::ContainsItem(TBarCustomItem* AItem) const
{
    for (TBarCustomItem* p = AItem; p; p = p->parent_)
        if (p == this) return true;
    return false;
}

// ---- notifications ----

void TBarCustomItem::RegisterNotification(const TBarItemChangedProc& Proc)
{
    // The list exists only while someone is registered. Registering the same Proc twice raises its
    // count but still gives one call per change, and it needs as many calls of
    // UnregisterNotification.
    if (!notifications_) notifications_ = std::make_unique<std::vector<NotifyEntry>>();
    for (NotifyEntry& e : *notifications_)
        if (e.Proc == Proc) {
            ++e.RefCount;
            return;
        }
    notifications_->push_back({Proc, 1});
}

void TBarCustomItem::UnregisterNotification(const TBarItemChangedProc& Proc)
{
    if (!notifications_) return;
    auto& list = *notifications_;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].Proc == Proc) {
            if (--list[i].RefCount <= 0) list.erase(list.begin() + std::ptrdiff_t(i));
            break;
        }
    // Notify tests for this null after each call, because the last subscriber may unregister from
    // within its own callback.
    if (list.empty()) notifications_.reset();
}

// Ancestor is the item where the change happened. When that is this item, the change is first
// relayed to the parents that show its children as part of their own. A relayed call has an
// Ancestor other than the receiver, so it goes no further up, and its subscribers get true as the
// second argument.
void TBarCustomItem::Notify(TBarCustomItem* Ancestor, TBarItemChangedAction Action, int Index,
                            TBarCustomItem* Item)
{
    if (Ancestor == this) {
        // An embedded group or a link makes its parent's views see the change as their own.
        if ((itemStyle_ & tbisEmbeddedGroup) && parent_) parent_->Notify(this, Action, Index, Item);
        for (TBarCustomItem* L : std::vector<TBarCustomItem*>(linkParents_)) {
            if (L == parent_) continue;
            if ((L->itemStyle_ & tbisEmbeddedGroup) && L->parent_) L->parent_->Notify(L, Action, Index, Item);
        }
    }
    size_t i = 0;
    while (notifications_ && i < notifications_->size()) {
        // Copied because the callback may erase its own entry. With subscribers A and B, if A
        // unregisters itself, B moves to index 0; the entry there is no longer A, so the index
        // stays and B is called next.
        TBarItemChangedProc proc = (*notifications_)[i].Proc;
        proc(Ancestor, Ancestor != this, Action, Index, Item);
        // A subscriber may have unregistered itself or others: go on only when the entry at
        // this index is still the one just called.
        if (!notifications_) break;
        if (i < notifications_->size() && (*notifications_)[i].Proc == proc) ++i;
    }
}

void TBarCustomItem::ViewBeginUpdate() { Notify(this, tbicSubitemsBeginUpdate, 0, nullptr); }
void TBarCustomItem::ViewEndUpdate() { Notify(this, tbicSubitemsEndUpdate, 0, nullptr); }

// Views of the parent show this item, so the notice is raised on the parent. An item without a
// parent tells no one.
void TBarCustomItem::Change(bool NeedResize)
{
    if (parent_) parent_->Notify(parent_, NeedResize ? tbicInvalidateAndResize : tbicInvalidate, 0, this);
}

void TBarCustomItem::RecreateItemViewers()
{
    if (parent_) parent_->Notify(parent_, tbicRecreateItemViewers, 0, this);
}

// Raised on the item itself, not on its parent, because it concerns the views that show its
// children.
void TBarCustomItem::SubMenuImagesChanged() { Notify(this, tbicSubMenuImagesChanged, 0, this); }

// ---- property setters ----

void TBarCustomItem::SetCaption(const std::string& Value)
{
    if (caption_ == Value) return;
    caption_ = Value;
    Change(true);
}

void TBarCustomItem::SetChecked(bool Value)
{
    if (checked_ == Value) return;
    checked_ = Value;
    Change(false);
    // Only switching on touches the siblings. They are switched off through this same setter with
    // false, so the calls cannot bounce back and forth.
    if (Value) TurnSiblingsOff();
}

void TBarCustomItem::SetDisplayMode(TBarItemDisplayMode Value)
{
    if (displayMode_ == Value) return;
    displayMode_ = Value;
    Change(true);
}

void TBarCustomItem::SetEnabled(bool Value)
{
    if (enabled_ == Value) return;
    enabled_ = Value;
    EnabledChanged();
}

void TBarCustomItem::SetGroupIndex(int32_t Value)
{
    if (groupIndex_ == Value) return;
    groupIndex_ = Value;
    // A checked item that joins another group wins there: the members already checked are switched
    // off.
    if (checked_) TurnSiblingsOff();
}

void TBarCustomItem::SetImageIndex(int32_t Value)
{
    if (imageIndex_ == Value) return;
    // The size is affected only when the item gains or loses its image. Going from -1 to 3
    // resizes, while going from 3 to 5 only repaints.
    bool resize = (imageIndex_ < 0) != (Value < 0);
    imageIndex_ = Value;
    Change(resize);
}

void TBarCustomItem::SetImages(TCustomImageList* Value)
{
    if (images_ == Value) return;
    // changeImages assigns images_ through its reference parameter before Change runs, so views
    // already read the new list. Its result says whether a resize is needed.
    Change(changeImages(images_, Value, imagesLink_));
}

void TBarCustomItem::SetSubMenuImages(TCustomImageList* Value)
{
    if (subMenuImages_ == Value) return;
    changeImages(subMenuImages_, Value, subMenuImagesLink_);
    SubMenuImagesChanged();
}

void TBarCustomItem::SetOptions(TBarItemOptions Value)
{
    // Fixed before the comparison, so a value that comes out equal to the stored one causes no
    // refresh.
    Value = FixOptions(Value);
    if (options_ == Value) return;
    options_ = Value;
    RefreshOptions();
}

void TBarCustomItem::SetMaskOptions(TBarItemOptions Value)
{
    if (maskOptions_ == Value) return;
    maskOptions_ = Value;
    RefreshOptions();
}

void TBarCustomItem::SetInheritOptions(bool Value)
{
    if (inheritOptions_ == Value) return;
    inheritOptions_ = Value;
    RefreshOptions();
}

void TBarCustomItem::SetVisible(bool Value)
{
    if (visible_ == Value) return;
    visible_ = Value;
    Change(true);
}

void TBarCustomItem::SetLinkSubitems(TBarCustomItem* Value)
{
    // A link to itself counts as no link, as following it would never leave this item.
    if (Value == this) Value = nullptr;
    if (linkSubitems_ == Value) return;
    if (linkSubitems_) {
        auto& lp = linkSubitems_->linkParents_;
        lp.erase(std::remove(lp.begin(), lp.end(), this), lp.end());
        linkSubitems_->RemoveFreeNotification(this);
    }
    linkSubitems_ = Value;
    if (Value) {
        // Both sides of the link are kept in step: the target lists this item in linkParents_ so
        // that Notify can relay its changes here. The free notification clears the link when the
        // target is destroyed.
        Value->linkParents_.push_back(this);
        Value->FreeNotification(this);
    }
    // Left out during destruction, when the destructor calls this only to drop the link.
    if (!(ComponentState() & csDestroying)) Notify(this, tbicSubitemsChanged, 0, nullptr);
}

// Only swaps the pointer and the free notification. No view is told to redraw.
void TBarCustomItem::SetSkin(TBarBaseSkin* Value)
{
    if (skin_ == Value) return;
    if (skin_) skin_->RemoveFreeNotification(this);
    skin_ = Value;
    if (skin_) skin_->FreeNotification(this);
}

// ---- options, radio groups, images ----

void TBarCustomItem::RefreshOptions()
{
    // Inheritance starts from the parent's effective options, not its own ones, so they pass down
    // through several levels. tboDefault is never inherited.
    TBarItemOptions base =
        (inheritOptions_ && parent_) ? TBarItemOptions(parent_->effectiveOptions_ & ~tboDefault) : 0;
    // The mask strips inherited options only; the item's own are added after it. If the parent has
    // tboShowHint and tboNoRotation, the mask is tboNoRotation and the item sets
    // tboImageAboveCaption, the value given to FixOptions is tboShowHint with
    // tboImageAboveCaption.
    TBarItemOptions n = FixOptions(TBarItemOptions((base & ~maskOptions_) | options_));
    // Children build on effectiveOptions_ alone, so when it has not changed the whole branch below
    // can be skipped.
    if (n == effectiveOptions_) return;
    TBarItemOptions changed = n ^ effectiveOptions_;
    effectiveOptions_ = n;
    // A change in only the two hint options needs no new layout, so views are not told.
    if (changed & ~(tboLongHintInMenuOnly | tboShowHint)) Change(true);
    for (TBarCustomItem* c : items_)
        if (c->inheritOptions_) c->RefreshOptions();
}

void TBarCustomItem::TurnSiblingsOff()
{
    // Group 0 means no group. The loop below uses a copy of the list, since each SetChecked
    // notifies subscribers, and they may alter it.
    if (groupIndex_ == 0 || !parent_) return;
    for (TBarCustomItem* s : std::vector<TBarCustomItem*>(parent_->items_))
        if (s != this && s->groupIndex_ == groupIndex_) s->SetChecked(false);
}

// Swaps the list held in List, which is the caller's field, together with its change link and free
// notification. Returns true when the image size may differ.
bool TBarCustomItem::changeImages(TCustomImageList*& List, TCustomImageList* NewList,
                                  std::unique_ptr<TBarImageChangeLink>& Link)
{
    // These values match no real size, so going from no list to a list counts as a resize.
    int oldW = -1, oldH = -1;
    if (List) {
        oldW = List->GetWidth();
        oldH = List->GetHeight();
        if (Link) Link->Unregister();
        List->RemoveFreeNotification(this);
        if (!NewList) {
            Link.reset();
            List = nullptr;
            return true;
        }
    }
    List = NewList;
    if (!NewList) return false;
    // Replacing a 16 by 16 list with another of the same size gives false, and a repaint is
    // enough.
    bool resize = !(NewList->GetWidth() == oldW && NewList->GetHeight() == oldH);
    if (!Link) {
        Link = std::make_unique<TBarImageChangeLink>();
        Link->OnChange = TNotifyEvent(this, &TBarCustomItem::imageListChanged);
    }
    // Records the size now, so that imageListChanged can later tell a change of size from a change
    // of pictures.
    Link->LastWidth = NewList->GetWidth();
    Link->LastHeight = NewList->GetHeight();
    Link->Register(NewList);
    NewList->FreeNotification(this);
    return resize;
}

void TBarCustomItem::imageListChanged(TObject* Sender)
{
    // The two tests are independent because one list may serve as both Images and SubMenuImages,
    // and then both parts have to run.
    if (Sender == subMenuImages_ && subMenuImagesLink_) {
        subMenuImagesLink_->LastWidth = subMenuImages_->GetWidth();
        subMenuImagesLink_->LastHeight = subMenuImages_->GetHeight();
        SubMenuImagesChanged();
    }
    if (Sender == images_ && imagesLink_) {
        if (images_->GetWidth() != imagesLink_->LastWidth ||
            images_->GetHeight() != imagesLink_->LastHeight) {
            imagesLink_->LastWidth = images_->GetWidth();
            imagesLink_->LastHeight = images_->GetHeight();
            Change(true);
        } else {
            Change(false);
        }
    }
}

// ---- queries ----

std::string TBarCustomItem::GetShortCutText() const
{
    // Text after a tab in the caption takes precedence over the ShortCut property: "Open\tCtrl+O"
    // gives "Ctrl+O". A caption that ends in a tab gives an empty text even when a shortcut is
    // set.
    auto tab = caption_.find('\t');
    if (tab != std::string::npos) return caption_.substr(tab + 1);
    if (shortCut_ != 0) return ShortCutToText(shortCut_);
    return {};
}

std::string TBarCustomItem::GetHintText() const
{
    // "Save|Saves the file" gives "Save". A hint that starts with the bar gives an empty text, for
    // which BarHintTrack shows no tooltip.
    auto bar = hint_.find('|');
    return bar == std::string::npos ? hint_ : hint_.substr(0, bar);
}

namespace {
// Searches depth first, testing each child before its own children. hops is passed by value, so it
// counts the links on one path and not in the whole search. topmost receives the direct child
// whose branch holds the match, and is left alone when that child is itself the match.
TBarCustomItem* findShortCut(TBarCustomItem* node, TShortCut sc, int hops, TBarCustomItem** topmost)
{
    // A linked item's children stand in for the node's own, which are not searched.
    while (node->GetLinkSubitems()) {
        node = node->GetLinkSubitems();
        if (++hops > MaxLinkHops) return nullptr;
    }
    for (int i = 0; i < node->Count(); ++i) {
        TBarCustomItem* c = node->GetItem(i);
        if (c->GetShortCut() == sc) return c;
        // Passes null because only the outermost level reports its child as the topmost one.
        if (TBarCustomItem* r = findShortCut(c, sc, hops, nullptr)) {
            if (topmost) *topmost = c;
            return r;
        }
    }
    return nullptr;
}
}  // namespace

TBarCustomItem* TBarCustomItem::FindItemWithShortCut(TShortCut AShortCut, TBarCustomItem*& TopmostParent)
{
    TopmostParent = nullptr;
    // No key has shortcut 0: items without a shortcut never match.
    if (AShortCut == 0) return nullptr;
    return findShortCut(this, AShortCut, 0, &TopmostParent);
}

// Returns true only when an item was found and clicked, so the caller can let the key go on
// otherwise.
bool TBarCustomItem::IsShortCut(const TMessage& Message)
{
    return ExecuteShortCut(::ShortCut(uint16_t(Message.WParam), KeyDataToShiftState(Message.LParam)));
}

// Walks down from this item to the one with the shortcut, running the popup handlers on the way as
// if each menu had been opened. Handlers can thus enable, disable or rebuild items before the
// click. A disabled item anywhere on the path ends the run with false.
bool TBarCustomItem::ExecuteShortCut(TShortCut sc)
{
    bool designing = ComponentState() & csDesigning;
    for (int restart = 0; restart < MaxShortCutRestarts; ++restart) {
        TBarCustomItem* top = nullptr;
        if (!FindItemWithShortCut(sc, top)) return false;
        TBarCustomItem* P = this;
        for (;;) {
            if (!P->enabled_) return false;
            // S holds the children in use: the link target's if there is one, else P's own.
            TBarCustomItem* S = P->linkSubitems_ ? P->linkSubitems_ : P;
            if (!designing)
                for (TBarCustomItem* c : std::vector<TBarCustomItem*>(S->items_)) c->InitiateAction();
            // An embedded group never opens as a menu of its own, so it has no popup to run.
            if (!(P->itemStyle_ & tbisEmbeddedGroup)) {
                if (S != P) CallGuarded(S, [S, P] { S->DoPopup(P, true); });
                CallGuarded(P, [P] { P->DoPopup(P, false); });
            }
            // Searched again from P, since the handlers may have changed what lies below. For File
            // > Recent > Doc, P goes from the root to File and then to Recent; there top is null,
            // as Doc is a direct child, and Doc is clicked.
            TBarCustomItem* found = P->FindItemWithShortCut(sc, top);
            if (!found) break;  // the popup handlers moved it: search again from the root
            if (top) {
                P = top;
                continue;
            }
            if (!found->enabled_) return false;
            CallGuarded(found, [found] { found->Click(); });
            return true;
        }
    }
    return false;
}

// ---- behaviour ----

void TBarCustomItem::DoPopup(TBarCustomItem* Sender, bool FromLink)
{
    if (OnPopup) OnPopup(Sender, FromLink);
    // Opening a plain submenu counts as clicking it.
    if (!(itemStyle_ & tbisCombo)) Click();
}

void TBarCustomItem::Click()
{
    // Lets waiting repaints happen before the handler, which may take long.
    ProcessPaintMessages();
    // Flipped before OnClick, so the handler already sees the new state. OnClick comes last, and
    // nothing here touches the item after it.
    if (autoCheck_) SetChecked(!checked_);
    if (OnClick) OnClick(this);
}

// ---- component overrides ----

void TBarCustomItem::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    linkParents_.erase(std::remove(linkParents_.begin(), linkParents_.end(), AComponent), linkParents_.end());
    // Going through the setters also tells the views. The skin pointer is only cleared.
    if (AComponent == images_) SetImages(nullptr);
    if (AComponent == subMenuImages_) SetSubMenuImages(nullptr);
    if (AComponent == linkSubitems_) SetLinkSubitems(nullptr);
    if (AComponent == skin_) skin_ = nullptr;
}

void TBarCustomItem::SetName(const std::string& NewName)
{
    std::string old = GetName();
    TComponent::SetName(NewName);
    // Compared after the base call, so subscribers hear only of a name that really changed.
    if (GetName() != old && parent_) parent_->Notify(parent_, tbicNameChanged, parent_->IndexOf(this), this);
}

void TBarCustomItem::GetChildren(const TGetChildProc& Proc, TComponent* Root)
{
    (void)Root;
    // Works on a copy, so Proc may add or remove children.
    for (TBarCustomItem* c : std::vector<TBarCustomItem*>(items_)) Proc(c);
}

void TBarCustomItem::SetChildOrder(TComponent* Child, int Order)
{
    // A component that is no bar item becomes null in the cast, gets index -1 and is ignored.
    int i = IndexOf(dynamic_cast<TBarCustomItem*>(Child));
    if (i >= 0) Move(i, Order);
}

TComponent* TBarCustomItem::GetParentComponent() const
{
    // Children of a container's root report the container as their parent, so the root stays
    // hidden. SetParentComponent accepts the same container through IBarItems.
    if (parent_ && parent_->parentComponent_) return parent_->parentComponent_;
    return parent_;
}

void TBarCustomItem::SetParentComponent(TComponent* Value)
{
    // Leaves the old parent first, as Insert refuses an item that still has one. If Value is null
    // or is neither an item nor a holder of items, the item ends up without a parent.
    if (parent_) parent_->Remove(this);
    if (auto* item = dynamic_cast<TBarCustomItem*>(Value))
        item->Add(this);
    else if (auto* holder = dynamic_cast<IBarItems*>(Value))
        holder->GetItems()->Add(this);
}

// ---- descendants ----

QOR_IMPLEMENT_CLASS(TBarRootItem, TBarCustomItem, "BarItem") {}

TBarGroupItem::TBarGroupItem(TComponent* AOwner) : TBarCustomItem(AOwner)
{
    // The group flag is what makes Notify pass changes on to the parent and ExecuteShortCut skip
    // the popup.
    itemStyle_ |= tbisEmbeddedGroup | tbisSubitemsEditable;
}

TBarSubmenuItem::TBarSubmenuItem(TComponent* AOwner) : TBarCustomItem(AOwner)
{
    itemStyle_ |= tbisSubmenu | tbisSubitemsEditable;
}

void TBarSubmenuItem::SetDropdownCombo(bool Value)
{
    if (GetDropdownCombo() == Value) return;
    // With the combo flag set, DoPopup no longer counts opening the submenu as a click.
    if (Value)
        itemStyle_ |= tbisCombo;
    else
        itemStyle_ &= TBarItemStyle(~tbisCombo);
    Change(true);
}

TBarSeparatorItem::TBarSeparatorItem(TComponent* AOwner) : TBarCustomItem(AOwner)
{
    itemStyle_ =
        TBarItemStyle((itemStyle_ & ~(tbisSelectable | tbisRedrawOnSelChange | tbisRedrawOnMouseOverChange)) |
                      tbisSeparator | tbisClicksTransparent);
}

void TBarSeparatorItem::SetBlank(bool Value)
{
    if (blank_ == Value) return;
    blank_ = Value;
    Change(false);
}

TBarControlItem::TBarControlItem(TComponent* AOwner) : TBarCustomItem(AOwner)
{
    itemStyle_ = TBarItemStyle((itemStyle_ & ~tbisSelectable) | tbisClicksTransparent);
}

TBarControlItem::TBarControlItem(TComponent* AOwner, TControl* AControl) : TBarControlItem(AOwner)
{
    // Asks to be told when the control is destroyed, so that Notification can clear the pointer.
    control_ = AControl;
    if (control_) control_->FreeNotification(this);
}

// Frees the control along with the item, unless DontFreeControl is set or the control is marked
// csAncestor. control_ is cleared first, so nothing reached while freeing can still find the
// control through this item.
TBarControlItem::~TBarControlItem()
{
    TControl* c = control_;
    control_ = nullptr;
    if (c) {
        c->RemoveFreeNotification(this);
        if (!DontFreeControl && !(c->ComponentState() & csAncestor)) c->Free();
    }
}

// The previous control is released but not freed; only the destructor frees one.
void TBarControlItem::SetControl(TControl* Value)
{
    if (control_ == Value) return;
    if (control_) control_->RemoveFreeNotification(this);
    control_ = Value;
    if (control_) control_->FreeNotification(this);
    Change(true);
}

void TBarControlItem::Notification(TComponent* AComponent, TOperation Operation)
{
    TBarCustomItem::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == control_) SetControl(nullptr);
}

TBarChevronItem::TBarChevronItem(TComponent* AOwner) : TBarCustomItem(AOwner)
{
    itemStyle_ |= tbisSubmenu | tbisNoAutoOpen;
    // The trailing bar leaves the long part empty: GetHintText gives "More Buttons", while
    // BarLongHint gives an empty text.
    SetHint("More Buttons|");
}

// ---- container ----

QOR_IMPLEMENT_CLASS(TBarItemContainer, TComponent, "BarItem") {}

TBarItemContainer::TBarItemContainer(TComponent* AOwner) : TComponent(AOwner)
{
    item_ = new TBarRootItem(this);
    // Makes items placed in the root name this container as their parent component.
    item_->SetParentComponentOfRoot(this);
}

TBarItemContainer::~TBarItemContainer()
{
    TBarRootItem* r = item_;
    // Cleared before the root is freed, so GetChildren finds nothing to walk in the meantime.
    item_ = nullptr;
    if (r) r->Free();
}

void TBarItemContainer::GetChildren(const TGetChildProc& Proc, TComponent* Root)
{
    // Passes on the root's children directly; the root itself is not reported.
    if (item_) item_->GetChildren(Proc, Root);
}

// ---- done actions ----

void ExecuteDoneAction(const TBarDoneActionData& Data)
{
    switch (Data.DoneAction) {
        case tbdaNone: break;
        case tbdaClickItem:
            if (!Data.ClickItem) break;
            if (Data.Sound && NeedToPlaySound("MenuCommand")) PlayMenuSound("MenuCommand");
            // The click is posted, not made here, so it runs from the message loop after the
            // caller has returned. A second request before delivery replaces the first: the first
            // message then clicks the newer item and the second finds the slot empty.
            threadState.pendingClick = Data.ClickItem;
            if (!threadState.clickWnd) threadState.clickWnd = AllocateHWnd(clickWindowProc);
            PostMessage(threadState.clickWnd, WM_BAR_CLICKITEM, 0, 0);
            break;
        case tbdaOpenSystemMenu:
            SendMessage(Data.Wnd, WM_SYSCOMMAND, 0xF100 /* keyboard menu */, Data.Key);
            break;
        case tbdaHelpContext: Application->HelpContext(Data.ContextID); break;
    }
}

// ---- published properties ----

const TTypeInfo TypeInfoTBarItemOption = MakeEnumType(
    "TBarItemOption", {"tboDefault", "tboDropdownArrow", "tboImageAboveCaption", "tboLongHintInMenuOnly",
                       "tboNoRotation", "tboShowHint", "tboToolbarStyle", "tboToolbarSize"});
const TTypeInfo TypeInfoTBarItemOptions = MakeSetType("TBarItemOptions", &TypeInfoTBarItemOption);
const TTypeInfo TypeInfoTBarItemDisplayMode = MakeEnumType(
    "TBarItemDisplayMode", {"nbdmDefault", "nbdmTextOnly", "nbdmTextOnlyInMenus", "nbdmImageAndText"});

namespace {
// Shared by TBarItem and TBarSubmenuItem. The defaults describe a new item, such as Enabled on and
// ImageIndex -1, so a changed starting value in the class needs the same change here.
template <class T>
void publishCommon(TClassBuilder<T>& b)
{
    using M = TBarCustomItem;
    b.Bool("AutoCheck", &M::GetAutoCheck, &M::SetAutoCheck).Default(0);
    b.Str("Caption", &M::GetCaption, &M::SetCaption);
    b.Bool("Checked", &M::GetChecked, &M::SetChecked).Default(0);
    b.Enum("DisplayMode", &TypeInfoTBarItemDisplayMode, &M::GetDisplayMode, &M::SetDisplayMode).Default(0);
    b.Bool("Enabled", &M::GetEnabled, &M::SetEnabled).Default(1);
    b.Int("GroupIndex", &M::GetGroupIndex, &M::SetGroupIndex).Default(0);
    b.Int("HelpContext", &M::GetHelpContext, &M::SetHelpContext).Default(0);
    b.Str("Hint", &M::GetHint, &M::SetHint);
    b.Int("ImageIndex", &M::GetImageIndex, &M::SetImageIndex).Default(-1);
    b.Obj("Images", &M::GetImages, &M::SetImages, &TCustomImageList::StaticClass);
    b.Bool("InheritOptions", &M::GetInheritOptions, &M::SetInheritOptions).Default(1);
    b.Set("MaskOptions", &TypeInfoTBarItemOptions, &M::GetMaskOptions, &M::SetMaskOptions).Default(0);
    b.Set("Options", &TypeInfoTBarItemOptions, &M::GetOptions, &M::SetOptions).Default(0);
    b.Int("ShortCut", &M::GetShortCut, &M::SetShortCut).Default(0);
    b.Bool("Visible", &M::GetVisible, &M::SetVisible).Default(1);
    b.Event("OnClick", &M::OnClick, &M::OnClick);
}
}  // namespace

QOR_IMPLEMENT_CLASS(TBarItem, TBarCustomItem, "BarItem") { publishCommon(b); }

// Publishes only the options and the link, as the group's children appear in place of the group
// itself.
QOR_IMPLEMENT_CLASS(TBarGroupItem, TBarCustomItem, "BarItem")
{
    using M = TBarCustomItem;
    b.Bool("InheritOptions", &M::GetInheritOptions, &M::SetInheritOptions).Default(1);
    b.Obj("LinkSubitems", &M::GetLinkSubitems, &M::SetLinkSubitems, &TBarCustomItem::StaticClass);
    b.Set("MaskOptions", &TypeInfoTBarItemOptions, &M::GetMaskOptions, &M::SetMaskOptions).Default(0);
    b.Set("Options", &TypeInfoTBarItemOptions, &M::GetOptions, &M::SetOptions).Default(0);
}

QOR_IMPLEMENT_CLASS(TBarSubmenuItem, TBarCustomItem, "BarItem")
{
    publishCommon(b);
    b.Bool("DropdownCombo", &TBarSubmenuItem::GetDropdownCombo, &TBarSubmenuItem::SetDropdownCombo)
        .Default(0);
    b.Obj("LinkSubitems", &TBarCustomItem::GetLinkSubitems, &TBarCustomItem::SetLinkSubitems,
          &TBarCustomItem::StaticClass);
    b.Obj("SubMenuImages", &TBarCustomItem::GetSubMenuImages, &TBarCustomItem::SetSubMenuImages,
          &TCustomImageList::StaticClass);
}

QOR_IMPLEMENT_CLASS(TBarSeparatorItem, TBarCustomItem, "BarItem")
{
    b.Bool("Blank", &TBarSeparatorItem::GetBlank, &TBarSeparatorItem::SetBlank).Default(0);
    b.Str("Hint", &TBarCustomItem::GetHint, &TBarCustomItem::SetHint);
    b.Bool("Visible", &TBarCustomItem::GetVisible, &TBarCustomItem::SetVisible).Default(1);
}

QOR_IMPLEMENT_CLASS(TBarControlItem, TBarCustomItem, "BarItem")
{
    b.Obj("Control", &TBarControlItem::GetControl, &TBarControlItem::SetControl, &TControl::StaticClass);
}

QOR_IMPLEMENT_CLASS(TBarChevronItem, TBarCustomItem, "BarItem") {}

// ---- viewers of the item classes ----

TBarItemViewer* TBarCustomItem::CreateItemViewer(TBarView* AView) { return new TBarItemViewer(AView, this); }
TBarItemViewer* TBarSeparatorItem::CreateItemViewer(TBarView* AView)
{
    return new TBarSeparatorItemViewer(AView, this);
}
TBarItemViewer* TBarChevronItem::CreateItemViewer(TBarView* AView)
{
    return new TBarChevronItemViewer(AView, this);
}
