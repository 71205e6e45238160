// The item tree behind every menu, popup menu and toolbar: nodes with caption, image, check
// state, shortcut and options, the change notifications views subscribe to, radio groups,
// shortcut lookup and the deferred click that runs a menu command after its menu has gone.
//
// A tree holds data only. Views (BarItem_view.h) show the children of one node and keep their
// viewers in step through RegisterNotification.
#pragma once

#include "platform/classes/messages.h"
#include "platform/classes/persistent.h"
#include "platform/visual/controls.h"
#include "platform/visual/graphics.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TBarBaseSkin;
class TBarCustomItem;
class TBarItemViewer;
class TBarView;
class TBarPopupWindow;

enum TBarPopupAlignment { tbpaLeft, tbpaRight, tbpaCenter };

QOR_EXCEPTION(EBarItemError, Exception);

// Behaviour bits of an item, fixed by its class.
using TBarItemStyle = uint16_t;
enum : TBarItemStyle {
    tbisSubmenu = 1u << 0,                   // has a submenu (opens a popup)
    tbisSelectable = 1u << 1,                // can be hot-tracked and selected by keyboard
    tbisSeparator = 1u << 2,                 // a separator (line breaks, skipped by accelerators)
    tbisEmbeddedGroup = 1u << 3,             // not shown itself: its children stand in its place
    tbisClicksTransparent = 1u << 4,         // clicks do not act on it
    tbisCombo = 1u << 5,                     // split button: a clicking part and a drop-down part
    tbisNoAutoOpen = 1u << 6,                // the submenu does not open by hovering
    tbisSubitemsEditable = 1u << 7,          // children may be edited at design time
    tbisNoLineBreak = 1u << 8,               // a view never wraps the line before it
    tbisRightAlign = 1u << 9,                // pushed to the far end of its line
    tbisDontSelectFirst = 1u << 10,          // keyboard opening does not select its first entry
    tbisRedrawOnSelChange = 1u << 11,        // redraw when selected or deselected
    tbisRedrawOnMouseOverChange = 1u << 12,  // redraw when the mouse enters or leaves
};

// Options of an item (a byte set).
using TBarItemOptions = uint8_t;
enum : TBarItemOptions {
    tboDefault = 1u << 0,        // drawn bold as the default entry; never inherited
    tboDropdownArrow = 1u << 1,  // a drop-down arrow on a submenu button
    tboImageAboveCaption = 1u << 2,
    tboLongHintInMenuOnly = 1u << 3,
    tboNoRotation = 1u << 4,  // never turn the caption on a vertical toolbar
    tboShowHint = 1u << 5,
    tboToolbarStyle = 1u << 6,  // lay out and paint like a toolbar button in a menu too
    tboToolbarSize = 1u << 7,   // toolbar-sized layout; only with tboToolbarStyle
};

// The option set as object streams name it.
extern const TTypeInfo TypeInfoTBarItemOptions;
enum TBarItemDisplayMode : uint8_t { nbdmDefault, nbdmTextOnly, nbdmTextOnlyInMenus, nbdmImageAndText };

enum TBarItemChangedAction {
    tbicInserted,
    tbicDeleting,
    tbicSubitemsChanged,
    tbicSubitemsBeginUpdate,
    tbicSubitemsEndUpdate,
    tbicInvalidate,
    tbicInvalidateAndResize,
    tbicRecreateItemViewers,
    tbicNameChanged,
    tbicSubMenuImagesChanged,
};

using TBarItemChangedProc = TEvent<void(TBarCustomItem* Sender, bool Relayed, TBarItemChangedAction Action,
                                        int Index, TBarCustomItem* Item)>;
using TBarPopupEvent = TEvent<void(TBarCustomItem* Sender, bool FromLink)>;
using TBarSelectEvent = TEvent<void(TBarCustomItem* Sender, TBarItemViewer* Viewer, bool Selecting)>;

// A subscription of an item to an image list: the list's changes reach the handler, and the
// size last seen tells whether a change needs a new layout. An image list has one change
// event of its own; the links of all items share it.
class TBarImageChangeLink {
public:
    ~TBarImageChangeLink();
    void Register(TCustomImageList* List);
    void Unregister();
    TCustomImageList* List() const { return list_; }
    TNotifyEvent OnChange;
    int32_t LastWidth = -1;
    int32_t LastHeight = -1;

private:
    TCustomImageList* list_ = nullptr;
};

// Implemented by the components that own a root item, so that a streamed child finds the node
// it belongs under.
class IBarItems {
public:
    virtual ~IBarItems() = default;
    virtual TBarCustomItem* GetItems() = 0;
};

class TBarCustomItem : public TComponent {
    QOR_CLASS(TBarCustomItem)
public:
    explicit TBarCustomItem(TComponent* AOwner);
    ~TBarCustomItem() override;

    // ---- the tree ----
    int Count() const { return int(items_.size()); }
    // Raises EBarItemError "Toolbar item index out of range".
    TBarCustomItem* GetItem(int Index) const;
    TBarCustomItem* Items(int Index) const { return GetItem(Index); }
    void Insert(int Index, TBarCustomItem* AItem);
    void Add(TBarCustomItem* AItem) { Insert(Count(), AItem); }
    // Takes the child out (not freed).
    void Delete(int Index);
    void Remove(TBarCustomItem* AItem);
    int IndexOf(TBarCustomItem* AItem) const;
    // Frees every child, the last first.
    void Clear();
    void Move(int CurIndex, int NewIndex);
    // AItem is this item or one of its descendants.
    bool ContainsItem(TBarCustomItem* AItem) const;
    TBarCustomItem* GetParent() const { return parent_; }
    // For a root item: the toolbar, popup menu or container that holds it.
    TComponent* GetParentComponentOfRoot() const { return parentComponent_; }
    void SetParentComponentOfRoot(TComponent* C) { parentComponent_ = C; }

    // ---- notifications ----
    void RegisterNotification(const TBarItemChangedProc& Proc);
    void UnregisterNotification(const TBarItemChangedProc& Proc);
    void Notify(TBarCustomItem* Ancestor, TBarItemChangedAction Action, int Index, TBarCustomItem* Item);
    void ViewBeginUpdate();
    void ViewEndUpdate();
    virtual void Change(bool NeedResize);
    void RecreateItemViewers();
    void SubMenuImagesChanged();

    // ---- properties ----
    bool GetAutoCheck() const { return autoCheck_; }
    void SetAutoCheck(bool V) { autoCheck_ = V; }
    const std::string& GetCaption() const { return caption_; }
    void SetCaption(const std::string& Value);
    bool GetChecked() const { return checked_; }
    void SetChecked(bool Value);
    TBarItemDisplayMode GetDisplayMode() const { return displayMode_; }
    void SetDisplayMode(TBarItemDisplayMode Value);
    bool GetEnabled() const { return enabled_; }
    void SetEnabled(bool Value);
    TBarItemOptions EffectiveOptions() const { return effectiveOptions_; }
    int32_t GetGroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int32_t Value);
    int32_t GetHelpContext() const { return helpContext_; }
    void SetHelpContext(int32_t V) { helpContext_ = V; }
    const std::string& GetHint() const { return hint_; }
    void SetHint(const std::string& V) { hint_ = V; }
    int32_t GetImageIndex() const { return imageIndex_; }
    void SetImageIndex(int32_t Value);
    TCustomImageList* GetImages() const { return images_; }
    void SetImages(TCustomImageList* Value);
    TCustomImageList* GetSubMenuImages() const { return subMenuImages_; }
    void SetSubMenuImages(TCustomImageList* Value);
    TBarItemStyle ItemStyle() const { return itemStyle_; }
    // A drop-down combo whose own part runs something: a click there clicks the item, and only
    // its arrow opens the submenu. A combo without a click handler is a plain submenu, so that
    // its caption, Enter and its accelerator open it instead of closing the menu with nothing done.
    bool SplitsAsCombo() const { return (itemStyle_ & tbisCombo) && OnClick; }
    TBarItemOptions GetMaskOptions() const { return maskOptions_; }
    void SetMaskOptions(TBarItemOptions Value);
    TBarItemOptions GetOptions() const { return options_; }
    void SetOptions(TBarItemOptions Value);
    bool GetInheritOptions() const { return inheritOptions_; }
    void SetInheritOptions(bool Value);
    TShortCut GetShortCut() const { return shortCut_; }
    void SetShortCut(TShortCut V) { shortCut_ = V; }
    TBarCustomItem* GetLinkSubitems() const { return linkSubitems_; }
    void SetLinkSubitems(TBarCustomItem* Value);
    bool GetVisible() const { return visible_; }
    void SetVisible(bool Value);
    // The skin of popups opened from this item (set on a popup menu's root).
    TBarBaseSkin* GetSkin() const { return skin_; }
    void SetSkin(TBarBaseSkin* Value);
    // The items whose LinkSubitems point here.
    const std::vector<TBarCustomItem*>& LinkParents() const { return linkParents_; }

    TNotifyEvent OnClick;
    TBarPopupEvent OnPopup;
    TBarSelectEvent OnSelect;

    // ---- queries ----
    // The caption's part after the first tab, else the text of ShortCut, else empty.
    std::string GetShortCutText() const;
    // The short part of Hint (before '|').
    std::string GetHintText() const;
    // Depth first, in child order, following LinkSubitems (at most 25 link hops on one path).
    // TopmostParent is the child of this item that holds the result, null for a direct child.
    TBarCustomItem* FindItemWithShortCut(TShortCut AShortCut, TBarCustomItem*& TopmostParent);
    // Runs the item whose shortcut the key message (WM_KEYDOWN / WM_SYSKEYDOWN) names, firing
    // the popup events of every submenu on the way; answers whether it was handled.
    bool IsShortCut(const TMessage& Message);
    bool ExecuteShortCut(TShortCut AShortCut);

    // ---- behaviour ----
    virtual void DoPopup(TBarCustomItem* Sender, bool FromLink);
    virtual void EnabledChanged() { Change(false); }
    virtual TBarView* GetChevronParentView() { return nullptr; }
    // A new viewer of the class that shows this item in AView.
    virtual TBarItemViewer* CreateItemViewer(TBarView* AView);
    virtual bool NeedToRecreateViewer(TBarItemViewer* AViewer)
    {
        (void)AViewer;
        return false;
    }
    virtual void Click();
    virtual void InitiateAction() {}

    // ---- popups (BarItem_popup.cpp) ----
    // Opens the children as a modal popup menu at a screen point (first entry not selected).
    void Popup(int X, int Y, bool TrackRightButton, TBarPopupAlignment Alignment = tbpaLeft);
    void OpenPopup(bool SelectFirstItem, bool TrackRightButton, TPoint PopupPoint,
                   TBarPopupAlignment Alignment);
    // Creates, places and shows the popup window of the children.
    virtual TBarPopupWindow* CreatePopup(TBarView* ParentView, TBarItemViewer* ParentViewer,
                                         bool PositionAsSubmenu, bool SelectFirstItem, bool Customizing,
                                         TPoint PopupPoint, TBarPopupAlignment Alignment);

    // ---- component overrides ----
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void SetName(const std::string& NewName) override;
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
    void SetChildOrder(TComponent* Child, int Order) override;
    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* Value) override;

protected:
    void RefreshOptions();
    static TBarItemOptions FixOptions(TBarItemOptions V)
    {
        return (V & tboToolbarStyle) ? V : TBarItemOptions(V & ~tboToolbarSize);
    }
    void TurnSiblingsOff();
    TBarItemStyle itemStyle_ = tbisSelectable | tbisRedrawOnSelChange | tbisRedrawOnMouseOverChange;

private:
    struct NotifyEntry {
        TBarItemChangedProc Proc;
        int32_t RefCount;
    };
    bool changeImages(TCustomImageList*& List, TCustomImageList* NewList,
                      std::unique_ptr<TBarImageChangeLink>& Link);
    void imageListChanged(TObject* Sender);

    bool autoCheck_ = false;
    std::string caption_;
    bool checked_ = false;
    TBarItemDisplayMode displayMode_ = nbdmDefault;
    bool enabled_ = true;
    TBarItemOptions effectiveOptions_ = 0;
    int32_t groupIndex_ = 0;
    int32_t helpContext_ = 0;
    std::string hint_;
    int32_t imageIndex_ = -1;
    TCustomImageList* images_ = nullptr;
    std::unique_ptr<TBarImageChangeLink> imagesLink_;
    std::vector<TBarCustomItem*> items_;
    std::vector<TBarCustomItem*> linkParents_;
    TBarItemOptions maskOptions_ = 0;
    TBarItemOptions options_ = 0;
    bool inheritOptions_ = true;
    std::unique_ptr<std::vector<NotifyEntry>> notifications_;
    TBarCustomItem* parent_ = nullptr;
    TComponent* parentComponent_ = nullptr;
    TShortCut shortCut_ = 0;
    TCustomImageList* subMenuImages_ = nullptr;
    std::unique_ptr<TBarImageChangeLink> subMenuImagesLink_;
    TBarCustomItem* linkSubitems_ = nullptr;
    bool visible_ = true;
    TBarBaseSkin* skin_ = nullptr;
};

// The root of a toolbar, popup menu or container.
class TBarRootItem : public TBarCustomItem {
    QOR_CLASS(TBarRootItem)
public:
    explicit TBarRootItem(TComponent* AOwner) : TBarCustomItem(AOwner) {}
};

// A plain menu entry or toolbar button.
class TBarItem : public TBarCustomItem {
    QOR_CLASS(TBarItem)
public:
    explicit TBarItem(TComponent* AOwner) : TBarCustomItem(AOwner) {}
};

// Not shown itself: its children appear in its place.
class TBarGroupItem : public TBarCustomItem {
    QOR_CLASS(TBarGroupItem)
public:
    explicit TBarGroupItem(TComponent* AOwner);
};

class TBarSubmenuItem : public TBarCustomItem {
    QOR_CLASS(TBarSubmenuItem)
public:
    explicit TBarSubmenuItem(TComponent* AOwner);
    bool GetDropdownCombo() const { return (itemStyle_ & tbisCombo) != 0; }
    void SetDropdownCombo(bool Value);
};

class TBarSeparatorItem : public TBarCustomItem {
    QOR_CLASS(TBarSeparatorItem)
public:
    explicit TBarSeparatorItem(TComponent* AOwner);
    bool GetBlank() const { return blank_; }
    void SetBlank(bool Value);
    TBarItemViewer* CreateItemViewer(TBarView* AView) override;

private:
    bool blank_ = false;
};

// Shows a control in the item's place.
class TBarControlItem : public TBarCustomItem {
    QOR_CLASS(TBarControlItem)
public:
    explicit TBarControlItem(TComponent* AOwner);
    TBarControlItem(TComponent* AOwner, TControl* AControl);
    ~TBarControlItem() override;
    TControl* GetControl() const { return control_; }
    void SetControl(TControl* Value);
    // Keeps the control alive when the item is freed.
    bool DontFreeControl = false;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TControl* control_ = nullptr;
};

// The "more buttons" item at the end of a toolbar.
class TBarChevronItem : public TBarCustomItem {
    QOR_CLASS(TBarChevronItem)
public:
    explicit TBarChevronItem(TComponent* AOwner);
    TBarItemViewer* CreateItemViewer(TBarView* AView) override;
    // Its popup shows the hidden items of this toolbar view.
    TBarView* GetChevronParentView() override { return ToolbarView; }
    TBarView* ToolbarView = nullptr;
};

// A component that owns a root item (for trees shared by several toolbars or menus).
class TBarItemContainer : public TComponent, public IBarItems {
    QOR_CLASS(TBarItemContainer)
public:
    explicit TBarItemContainer(TComponent* AOwner);
    ~TBarItemContainer() override;
    TBarCustomItem* GetItems() override { return item_; }
    TCustomImageList* GetImages() const { return item_->GetSubMenuImages(); }
    void SetImages(TCustomImageList* V) { item_->SetSubMenuImages(V); }
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

private:
    TBarRootItem* item_;
};

// ---- the command that runs after a menu closes ----

enum TBarDoneAction { tbdaNone, tbdaClickItem, tbdaOpenSystemMenu, tbdaHelpContext };

struct TBarDoneActionData {
    TBarDoneAction DoneAction = tbdaNone;
    TBarCustomItem* ClickItem = nullptr;
    bool Sound = false;
    HWND Wnd = 0;
    uint16_t Key = 0;
    int32_t ContextID = 0;
};

// Runs a done action once the menu loop and its windows are gone: a click is posted to the
// thread's click window and runs from the message loop.
void ExecuteDoneAction(const TBarDoneActionData& Data);
// The message the click window takes.
enum : uint32_t { WM_BAR_CLICKITEM = WM_USER + 256 };
// The item whose click is queued on this thread (null when none).
TBarCustomItem* PendingClickItem();
// Hands the exception being handled to the application's handler.
void HandleBarException(TObject* Sender);
// Calls a handler of an item, handing an exception it raises to the application.
template <class F>
void CallGuarded(TObject* Sender, F&& f)
{
    try {
        f();
    } catch (...) {
        HandleBarException(Sender);
    }
}

// The font views measure and draw with (the system's menu font).
TFont* ToolbarFont();

// The number of live items on this thread (the click window lives while it is above zero).
int LiveItemCount();
