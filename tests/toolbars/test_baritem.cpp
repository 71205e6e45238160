// The item tree: insertion and removal, notifications, options, radio groups, image changes,
// shortcut search and execution, and the deferred click.
#include "toolbars/BarItem.h"

#include "platform/visual/forms.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Records every notification it receives.
struct Recorder : TObject {
    struct Note {
        TBarCustomItem* Sender;
        bool Relayed;
        TBarItemChangedAction Action;
        int Index;
        TBarCustomItem* Item;
    };
    std::vector<Note> notes;
    // When set, the next notification makes the recorder unregister itself from this item, in the
    // middle of the delivery.
    TBarCustomItem* unregisterFrom = nullptr;
    void Changed(TBarCustomItem* Sender, bool Relayed, TBarItemChangedAction Action, int Index,
                 TBarCustomItem* Item)
    {
        notes.push_back({Sender, Relayed, Action, Index, Item});
        if (unregisterFrom) {
            // The field is cleared before the call, so a notification that arrives during the
            // unregistering cannot start it a second time.
            TBarCustomItem* from = unregisterFrom;
            unregisterFrom = nullptr;
            from->UnregisterNotification(Proc());
        }
    }
    // Builds a new value on each call. Registering and unregistering with separate results works
    // because two such values with the same object and method count as the same subscriber.
    TBarItemChangedProc Proc() { return TBarItemChangedProc(this, &Recorder::Changed); }
    // The actions other than the begin/end-update brackets.
    std::vector<TBarItemChangedAction> actions() const
    {
        std::vector<TBarItemChangedAction> r;
        for (auto& n : notes)
            if (n.Action != tbicSubitemsBeginUpdate && n.Action != tbicSubitemsEndUpdate)
                r.push_back(n.Action);
        return r;
    }
};

// Handlers for OnClick and OnPopup that keep what they were called with, so the tests can check
// both the calls and their order.
struct Clicks : TObject {
    std::vector<TObject*> clicked;
    std::vector<std::string> popups;
    bool throwOnClick = false;
    void Click(TObject* Sender)
    {
        // Recorded before the throw, so a failing click still leaves its trace.
        clicked.push_back(Sender);
        if (throwOnClick) throw Exception("click failed");
    }
    void Popup(TBarCustomItem* Sender, bool FromLink)
    {
        // Popups are kept by name, with "+link" added when the popup came through a link, so one
        // comparison of strings covers item, order and origin.
        popups.push_back(Sender->GetName() + (FromLink ? "+link" : ""));
    }
    // Destroys the item while its own OnClick is still being called; the caller must not touch the
    // item afterwards.
    void FreeSelf(TObject* Sender) { static_cast<TBarCustomItem*>(Sender)->Free(); }
};

class ItemTree : public ::testing::Test {
protected:
    // Declared before root, whose initializer uses it. Items are created with this owner, so those
    // a test does not free go with it at the end.
    std::unique_ptr<TComponent> owner = std::make_unique<TComponent>(nullptr);
    TBarRootItem* root = new TBarRootItem(owner.get());
    // Creates an item, names it and appends it to the given parent or else to root. The name is
    // set before the item has a parent, so subscribers of the tree see the insertion but no name
    // change.
    template <class T = TBarItem>
    T* make(const std::string& name, TBarCustomItem* parent = nullptr)
    {
        T* i = new T(owner.get());
        if (!name.empty()) i->SetName(name);
        (parent ? parent : root)->Add(i);
        return i;
    }
};

}  // namespace

TEST_F(ItemTree, InsertBoundsAndDoubleInsert)
{
    auto* a = make("a");
    auto* b = new TBarItem(owner.get());
    root->Insert(1, b);  // at count: appends
    EXPECT_EQ(root->IndexOf(b), 1);
    auto* c = new TBarItem(owner.get());
    // With two children the valid positions for an insertion are 0 to 2; 3 and -1 are refused, and
    // c stays without a parent.
    EXPECT_THROW(root->Insert(3, c), EBarItemError);
    EXPECT_THROW(root->Insert(-1, c), EBarItemError);
    // Written as try and catch because the text of the exception is checked, not just its type.
    try {
        root->Insert(0, a);
        FAIL();
    } catch (const EBarItemError& e) {
        EXPECT_STREQ(e.what(), "Toolbar item already inserted");
    }
    auto* other = make("other");
    // b already sits under root, so a different parent refuses it as well; an item must leave its
    // parent before it can enter another.
    EXPECT_THROW(other->Add(b), EBarItemError);  // a child of any node
    EXPECT_THROW(root->GetItem(5), EBarItemError);
    c->Free();
}

TEST_F(ItemTree, DeleteKeepsChildAndFreeRemoves)
{
    auto* a = make("a");
    auto* b = make("b");
    // Delete takes the item out of the list without destroying it, which is why a can be added
    // again below.
    root->Delete(0);
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(root->Count(), 1);
    root->Add(a);
    b->Free();  // the destructor takes it out of its parent
    ASSERT_EQ(root->Count(), 1);
    EXPECT_EQ(root->GetItem(0), a);
    auto* sub = make<TBarSubmenuItem>("sub");
    make("x", sub);
    make("y", sub);
    // Counted after x and y were added, so the difference of 3 below is sub with its two children.
    int live = LiveItemCount();
    sub->Free();  // frees its children too
    EXPECT_EQ(LiveItemCount(), live - 3);
    EXPECT_TRUE(root->ContainsItem(a));
    EXPECT_FALSE(a->ContainsItem(root));
}

TEST_F(ItemTree, NotificationsOfInsertMoveAndChanges)
{
    auto* a = make("a");
    auto* b = make("b");
    Recorder r;
    root->RegisterNotification(r.Proc());
    root->RegisterNotification(r.Proc());  // counted, delivered once
    // A move to the same place sends nothing at all, not even the begin and end of an update.
    root->Move(0, 0);
    EXPECT_TRUE(r.notes.empty());
    // With two items the targets are 0 and 1; unlike Insert, Move does not accept the count as an
    // index. The notes are emptied afterwards, so that the next check sees the valid move alone.
    EXPECT_THROW(root->Move(0, 2), EBarItemError);
    r.notes.clear();
    root->Move(0, 1);
    // A move is reported as a removal followed by an insertion, and the checks below show that one
    // pair of update brackets encloses both.
    EXPECT_EQ(r.actions(), (std::vector<TBarItemChangedAction>{tbicDeleting, tbicInserted}));
    EXPECT_EQ(root->GetItem(1), a);
    ASSERT_GE(r.notes.size(), 2u);
    EXPECT_EQ(r.notes.front().Action, tbicSubitemsBeginUpdate);
    EXPECT_EQ(r.notes.back().Action, tbicSubitemsEndUpdate);

    // Image index: between two images an invalidate, from none a resize.
    b->SetImageIndex(3);
    r.notes.clear();
    // 3 to 5 keeps an image in place, so the item is redrawn at the same size. Going to -1, which
    // means no image, changes the room it needs and asks for a new layout.
    b->SetImageIndex(5);
    b->SetImageIndex(5);  // unchanged: nothing
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_EQ(r.notes[0].Action, tbicInvalidate);
    EXPECT_EQ(r.notes[0].Item, b);
    b->SetImageIndex(-1);
    EXPECT_EQ(r.notes.back().Action, tbicInvalidateAndResize);

    r.notes.clear();
    b->SetCaption("B");
    b->SetEnabled(false);
    b->SetName("bb");
    // Each setter has its own action: a caption may change the size, the enabled state changes the
    // looks alone, and the name is reported for those who look items up by it.
    EXPECT_EQ(r.actions(),
              (std::vector<TBarItemChangedAction>{tbicInvalidateAndResize, tbicInvalidate, tbicNameChanged}));

    // The recorder was registered twice, so this takes the count from 2 to 1 and the caption
    // change is still delivered, once.
    root->UnregisterNotification(r.Proc());
    r.notes.clear();
    b->SetCaption("C");
    EXPECT_EQ(r.notes.size(), 1u);  // one registration left
    root->UnregisterNotification(r.Proc());
    b->SetCaption("D");
    EXPECT_EQ(r.notes.size(), 1u);
}

TEST_F(ItemTree, SubscriberUnregisteringItselfDoesNotHideTheNext)
{
    Recorder first, second;
    root->RegisterNotification(first.Proc());
    root->RegisterNotification(second.Proc());
    // The first subscriber leaves during the delivery of the begin-update, while the list of
    // subscribers is being walked; the second, right behind it, must not be skipped.
    first.unregisterFrom = root;
    make("a");
    // The first saw the begin-update and left; the second saw everything.
    EXPECT_EQ(first.notes.size(), 1u);
    EXPECT_EQ(second.actions(), (std::vector<TBarItemChangedAction>{tbicInserted}));
    // Begin-update, inserted and end-update make the three.
    EXPECT_EQ(second.notes.size(), 3u);
    // The recorder is a local and root lives on in the fixture, so the subscription is removed
    // before the recorder goes. The first one has already left by itself.
    root->UnregisterNotification(second.Proc());
}

TEST_F(ItemTree, EmbeddedGroupsAndLinksRelayToTheParent)
{
    auto* group = make<TBarGroupItem>("group");
    auto* library = new TBarSubmenuItem(owner.get());  // a detached tree of shared items
    group->SetLinkSubitems(library);
    Recorder r;
    root->RegisterNotification(r.Proc());
    auto* x = new TBarItem(owner.get());
    // Library has no parent, so the change can reach root solely through the link that group
    // holds.
    library->Add(x);
    // The root's views see the change as one of the link's holder, relayed.
    auto acts = r.actions();
    ASSERT_EQ(acts, (std::vector<TBarItemChangedAction>{tbicInserted}));
    for (auto& n : r.notes) {
        // The sender is the item that holds the link, not library or x, because root's subscribers
        // know group as part of their own tree.
        EXPECT_EQ(n.Sender, group);
        EXPECT_TRUE(n.Relayed);
    }
    r.notes.clear();
    // A real child of the group is reported to root too, not just a linked one.
    make("direct", group);
    EXPECT_EQ(r.actions(), (std::vector<TBarItemChangedAction>{tbicInserted}));
    root->UnregisterNotification(r.Proc());
    library->Free();
    EXPECT_EQ(group->GetLinkSubitems(), nullptr);  // cleared by the free notification
}

TEST_F(ItemTree, RadioGroupsAreSiblingsOnly)
{
    auto* a = make("a");
    auto* b = make("b");
    auto* c = make("c");
    auto* sub = make<TBarSubmenuItem>("sub");
    auto* d = make("d", sub);
    // a and b share parent and group, d has the same group under another parent, and c stays in
    // group 0.
    for (auto* i : {a, b, d}) i->SetGroupIndex(1);
    a->SetChecked(true);
    d->SetChecked(true);
    c->SetChecked(true);  // group 0 unchecks nothing
    b->SetChecked(true);
    EXPECT_FALSE(a->GetChecked());
    EXPECT_TRUE(b->GetChecked());
    EXPECT_TRUE(c->GetChecked());
    EXPECT_TRUE(d->GetChecked());  // another parent
    // AutoCheck on a checked radio item unchecks it.
    b->SetAutoCheck(true);
    // b is checked, so this click turns it off and leaves its group with no checked item; a radio
    // group does not insist on one.
    b->Click();
    EXPECT_FALSE(b->GetChecked());
}

TEST_F(ItemTree, EffectiveOptions)
{
    auto* sub = make<TBarSubmenuItem>("sub");
    auto* child = make("child", sub);
    sub->SetOptions(tboToolbarSize);
    EXPECT_EQ(sub->GetOptions(), 0);  // size without style is dropped
    sub->SetOptions(tboDefault | tboShowHint | tboToolbarStyle);
    // sub's own options all count for itself, including tboDefault.
    EXPECT_EQ(sub->EffectiveOptions(), tboDefault | tboShowHint | tboToolbarStyle);
    EXPECT_EQ(child->EffectiveOptions(), tboShowHint | tboToolbarStyle);  // default is not inherited
    // The mask is taken away from what the item inherits: hint and style without hint leaves
    // style.
    child->SetMaskOptions(tboShowHint);
    EXPECT_EQ(child->EffectiveOptions(), tboToolbarStyle);
    // The child has set no options of its own, so nothing remains once inheritance is off.
    child->SetInheritOptions(false);
    EXPECT_EQ(child->EffectiveOptions(), 0);
    // A newly inserted child takes its options at once.
    auto* late = make("late", sub);
    EXPECT_EQ(late->EffectiveOptions(), tboShowHint | tboToolbarStyle);
}

TEST_F(ItemTree, ImageListChanges)
{
    TImageList list(nullptr);
    Clicks other;
    list.OnChange = TNotifyEvent(&other, &Clicks::Click);  // a handler the list had before
    auto* a = make("a");
    Recorder r;
    root->RegisterNotification(r.Proc());
    a->SetImages(&list);
    // Even an empty list asks for a new layout when it is first assigned.
    EXPECT_EQ(r.actions().back(), tbicInvalidateAndResize);  // the first list always resizes
    r.notes.clear();
    // A new image width changes the size of the item, whereas clearing the list below merely needs
    // a redraw.
    list.SetWidth(24);
    EXPECT_EQ(r.actions().back(), tbicInvalidateAndResize);
    EXPECT_FALSE(other.clicked.empty());  // the list's own handler still runs
    r.notes.clear();
    list.Clear();
    ASSERT_FALSE(r.actions().empty());
    EXPECT_EQ(r.actions().back(), tbicInvalidate);
    // The item has hooked itself into OnChange while keeping the earlier handler. Letting go of
    // the list must restore that handler, and it has to happen here because the list is a local
    // and dies before the item.
    a->SetImages(nullptr);
    EXPECT_TRUE(list.OnChange == TNotifyEvent(&other, &Clicks::Click));  // given back
    root->UnregisterNotification(r.Proc());
}

TEST_F(ItemTree, ShortCutSearch)
{
    auto* file = make<TBarSubmenuItem>("file");
    auto* open = make("open", file);
    open->SetShortCut(ShortCut('O', ssCtrl));
    auto* save = make("save");
    save->SetShortCut(ShortCut('S', ssCtrl));
    // Receives the child of root through which the match was reached: file for the item inside it,
    // and null when the match is itself a child of root, as save is.
    TBarCustomItem* top = nullptr;
    EXPECT_EQ(root->FindItemWithShortCut(ShortCut('O', ssCtrl), top), open);
    EXPECT_EQ(top, file);
    EXPECT_EQ(root->FindItemWithShortCut(ShortCut('S', ssCtrl), top), save);
    EXPECT_EQ(top, nullptr);
    EXPECT_EQ(root->FindItemWithShortCut(ShortCut('X', ssCtrl), top), nullptr);
    EXPECT_EQ(root->FindItemWithShortCut(0, top), nullptr);  // items without shortcut never match

    // A loop of links ends without result.
    auto* l1 = make<TBarSubmenuItem>("l1");
    auto* l2 = new TBarSubmenuItem(owner.get());
    // l1 leads to l2 and l2 back to l1. Ctrl+Q belongs to no item, so the search has to walk
    // everything and can stop only by noticing the loop.
    l1->SetLinkSubitems(l2);
    l2->SetLinkSubitems(l1);
    EXPECT_EQ(root->FindItemWithShortCut(ShortCut('Q', ssCtrl), top), nullptr);
    // A link to an ancestor loops through the children: it ends too.
    l2->SetLinkSubitems(nullptr);
    l1->SetLinkSubitems(root);
    EXPECT_EQ(root->FindItemWithShortCut(ShortCut('Q', ssCtrl), top), nullptr);
    // The link is removed before the tree is used further, so later walks meet no loop; l2 has no
    // parent and is freed by hand.
    l1->SetLinkSubitems(nullptr);
    l2->Free();

    auto* caption = make("tabbed");
    caption->SetCaption("Find\tCtrl+F");
    // Text after a tab in the caption is taken as the shortcut text. save has no tab, so its text
    // is made from the shortcut itself.
    EXPECT_EQ(caption->GetShortCutText(), "Ctrl+F");
    EXPECT_EQ(save->GetShortCutText(), "Ctrl+S");
    save->SetHint("Save|Saves the document");
    // The part before the bar is the short hint; the rest is the long one.
    EXPECT_EQ(save->GetHintText(), "Save");
}

namespace {
// Builds a key-down message as the window procedure would get it. With Alt held it is
// WM_SYSKEYDOWN with bit 29 of LParam set, the context code of Windows key messages.
TMessage keyMessage(uint16_t vk, bool alt = false)
{
    TMessage m;
    m.Msg = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
    m.WParam = vk;
    m.LParam = alt ? (1 << 29) : 0;
    return m;
}
}  // namespace

TEST_F(ItemTree, ShortCutExecutionFiresPopupsAndHonoursDisabledMenus)
{
    Clicks c;
    auto* file = make<TBarSubmenuItem>("file");
    file->OnPopup = TBarPopupEvent(&c, &Clicks::Popup);
    auto* recent = make<TBarSubmenuItem>("recent", file);
    recent->OnPopup = TBarPopupEvent(&c, &Clicks::Popup);
    auto* item = make("item", recent);
    item->SetShortCut(ShortCut(VK_F6, 0));
    item->OnClick = TNotifyEvent(&c, &Clicks::Click);

    EXPECT_TRUE(root->IsShortCut(keyMessage(VK_F6)));
    ASSERT_EQ(c.clicked.size(), 1u);
    EXPECT_EQ(c.clicked[0], item);
    // OnPopup runs for the submenus on the way from the outermost inwards, although no menu is
    // shown, so handlers that prepare their entries get their chance. No name carries "+link", as
    // the path has no links.
    EXPECT_EQ(c.popups, (std::vector<std::string>{"file", "recent"}));
    EXPECT_FALSE(root->IsShortCut(keyMessage(VK_F7)));

    // Inside a disabled submenu: not run, not handled.
    recent->SetEnabled(false);
    c.clicked.clear();
    EXPECT_FALSE(root->IsShortCut(keyMessage(VK_F6)));
    EXPECT_TRUE(c.clicked.empty());
    recent->SetEnabled(true);
    item->SetEnabled(false);
    // A disabled item leaves the key unhandled too, just like a disabled menu around it.
    EXPECT_FALSE(root->IsShortCut(keyMessage(VK_F6)));
    item->SetEnabled(true);

    // An exception of the click goes to the application's handler; the key counts as handled.
    std::string reported;
    struct Sink : TObject {
        std::string* out;
        void Report(TObject*, const std::exception& e) { *out = e.what(); }
    } sink;
    sink.out = &reported;
    // Application outlives the local sink, so the handler is taken off again at the end of the
    // test.
    Application->OnException = TExceptionEvent(&sink, &Sink::Report);
    c.throwOnClick = true;
    EXPECT_TRUE(root->IsShortCut(keyMessage(VK_F6)));
    EXPECT_EQ(reported, "click failed");
    Application->OnException = nullptr;
}

TEST_F(ItemTree, DeferredClickRunsFromTheMessageLoopAndIsCancelledByFree)
{
    Clicks c;
    auto* a = make("a");
    a->OnClick = TNotifyEvent(&c, &Clicks::Click);
    TBarDoneActionData d;
    d.DoneAction = tbdaClickItem;
    d.ClickItem = a;
    // The click is queued rather than made here, and PendingClickItem names the item until the
    // message loop gets to it.
    ExecuteDoneAction(d);
    EXPECT_TRUE(c.clicked.empty());  // not yet: it waits for the loop
    EXPECT_EQ(PendingClickItem(), a);
    ProcessMessages();
    ASSERT_EQ(c.clicked.size(), 1u);
    EXPECT_EQ(PendingClickItem(), nullptr);

    ExecuteDoneAction(d);
    // d still holds the old pointer after this; it is given a new item before it is used again.
    a->Free();  // freed before the loop runs: the click is dropped
    EXPECT_EQ(PendingClickItem(), nullptr);
    ProcessMessages();
    EXPECT_EQ(c.clicked.size(), 1u);

    // An item that frees itself in its own click.
    auto* b = make("b");
    b->OnClick = TNotifyEvent(&c, &Clicks::FreeSelf);
    d.ClickItem = b;
    ExecuteDoneAction(d);
    ProcessMessages();
    // a was freed above and b by its own handler, so root is empty; getting here also shows that
    // the item was not used after its click.
    EXPECT_EQ(root->Count(), 0);
}

TEST_F(ItemTree, StreamingParents)
{
    TBarItemContainer container(nullptr);
    auto* a = new TBarItem(owner.get());
    // The container is a component but no item, so the item goes under the container's root item,
    // while GetParentComponent answers the container again.
    a->SetParentComponent(&container);  // through the container's root
    EXPECT_EQ(a->GetParent(), container.GetItems());
    EXPECT_EQ(a->GetParentComponent(), &container);
    auto* sub = make<TBarSubmenuItem>("sub");
    // A second parent component moves the item: it leaves the container's root and enters sub.
    a->SetParentComponent(sub);
    EXPECT_EQ(a->GetParent(), sub);
    EXPECT_EQ(container.GetItems()->Count(), 0);
    std::vector<TComponent*> seen;
    // Children are listed one level deep; a, which now lies under sub, is not among them.
    root->GetChildren([&](TComponent* c) { seen.push_back(c); }, nullptr);
    EXPECT_EQ(seen, (std::vector<TComponent*>{sub}));
    auto* b = make("b");
    root->SetChildOrder(b, 0);
    EXPECT_EQ(root->GetItem(0), b);
}

TEST_F(ItemTree, ControlItemFreesItsControlUnlessAsked)
{
    auto* c1 = new TControl(nullptr);
    auto* i1 = new TBarControlItem(owner.get(), c1);
    root->Add(i1);
    bool gone = false;
    // Raises a flag when it is told that a component is being removed, so the test can learn of
    // the control's end without touching freed memory.
    struct Watch : TComponent {
        bool* flag;
        explicit Watch(bool* f) : TComponent(nullptr), flag(f) {}
        void Notification(TComponent*, TOperation op) override
        {
            if (op == opRemove) *flag = true;
        }
    } watch(&gone);
    c1->FreeNotification(&watch);
    i1->Free();
    EXPECT_TRUE(gone);

    auto* c2 = new TControl(nullptr);
    auto* i2 = new TBarControlItem(owner.get(), c2);
    // Now the control survives its item and is merely taken off its parent, which lets the test
    // wrap the same control in another item.
    i2->DontFreeControl = true;
    i2->Free();
    EXPECT_EQ(c2->GetParent(), nullptr);  // still alive
    auto* i3 = new TBarControlItem(owner.get(), c2);
    // The opposite order: the control goes first and the item must drop its pointer, or freeing
    // the item would reach a dead control.
    c2->Free();  // the item forgets it
    EXPECT_EQ(i3->GetControl(), nullptr);
    i3->Free();
}
