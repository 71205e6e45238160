// Toolbars and the menu bar.
#include "toolbars/BarToolbar.h"

#include "toolbars/BarHint.h"
#include "toolbars/BarItem_popup.h"
#include "toolbars/BarSkinUnit.h"
#include "toolbars/Barcommon.h"
#include "toolbars/Barhook.h"

#include "platform/visual/forms.h"

#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace {

// Toolbars that take their form's shortcuts (and menu bars), in joining order.
std::vector<TBarCustomToolbar*>& shortcutToolbars()
{
    // Holds bare pointers and owns nothing. updateMainWindowHook adds and removes entries, and a
    // toolbar leaves the list in its destructor, so code that calls out to handlers while walking
    // it must expect entries to vanish.
    static std::vector<TBarCustomToolbar*> list;
    return list;
}
// Only the address matters: it identifies this unit's hook to HookMainWindow and UnhookMainWindow.
// The value is not read.
int hookKey;

// The default branch covers top and bottom docks as well as a toolbar that is neither docked nor
// floating, so those lie horizontally.
TBarViewOrientation orientationOf(TBarDockType t)
{
    switch (t) {
        case dtFloating: return tbvoFloating;
        case dtLeftRight: return tbvoVertical;
        default: return tbvoHorizontal;
    }
}

// The keyboard-menu command goes to the docks and menu bars of a form, depth first through its
// showing, enabled controls; the first that answers takes it.
bool sendSysCommand(TWinControl* Parent, TMessage& M)
{
    for (int i = 0; i < Parent->ControlCount(); ++i) {
        auto* c = dynamic_cast<TWinControl*>(Parent->Controls(i));
        // A hidden or disabled control is skipped with everything inside it, so a menu bar on a
        // disabled panel can't be opened from the keyboard.
        if (!c || !c->GetVisible() || !c->GetEnabled()) continue;
        bool dock = dynamic_cast<TBarDock*>(c) != nullptr;
        // SetMenuBar sets csMenuEvents only on menu bars, so plain toolbars are not asked
        // themselves, though their children still are. A nonzero result from Perform means the
        // command was taken and ends the whole search.
        if (dock || (dynamic_cast<TBarCustomToolbar*>(c) && (c->ControlStyle & csMenuEvents)))
            if (c->Perform(WM_SYSCOMMAND, M.WParam, M.LParam) != 0) return true;
        if (c->Showing() && sendSysCommand(c, M)) return true;
    }
    return false;
}

// Installed once for all listed toolbars. It handles two messages: CM_APPSYSCOMMAND, which
// menuBarHook sends for a bare Alt and which is passed down the active form, and CM_APPKEYDOWN,
// which is offered to the toolbars as a shortcut and then checked for F10. Returning true with
// Result 1 marks the message as taken.
bool mainWindowHook(TMessage& M)
{
    if (M.Msg == CM_APPSYSCOMMAND) {
        TCustomForm* f = Screen->ActiveForm();
        if (!f || f->BlockedByModal() || !sendSysCommand(f, M)) return false;
        M.Result = 1;
        return true;
    }
    if (M.Msg != CM_APPKEYDOWN) return false;
    // A form behind a modal window takes none of its shortcuts.
    std::vector<TCustomForm*> forms;
    // The active form goes first so its toolbars win over the main form's when both have the same
    // shortcut. The main form is added only when it is a different form, so no toolbar is asked
    // twice.
    if (Screen->ActiveForm() && !Screen->ActiveForm()->BlockedByModal()) forms.push_back(Screen->ActiveForm());
    if (Application->MainForm() && Application->MainForm() != Screen->ActiveForm() &&
        !Application->MainForm()->BlockedByModal())
        forms.push_back(Application->MainForm());
    for (TCustomForm* f : forms)
        for (TBarCustomToolbar* t : std::vector<TBarCustomToolbar*>(shortcutToolbars())) {
            // The loop runs over a copy because IsShortCut runs handlers that may free a toolbar
            // or switch its shortcuts off. Looking the pointer up in the live list again must come
            // before the first use of t, as the copy may still hold a toolbar that is gone.
            auto& list = shortcutToolbars();
            if (std::find(list.begin(), list.end(), t) == list.end()) continue;
            if (!t->GetProcessShortCuts() || TBGetToolWindowParentForm(t) != f || !f->GetEnabled()) continue;
            if (t->IsShortCut(M)) {
                M.Result = 1;
                return true;
            }
        }
    // F10 opens the menu bar of the active form; Shift+F10 is the focused control's context
    // menu and stays with it.
    if (M.WParam == VK_F10 && !(M.LParam & (LPARAM(1) << 29)) && GetKeyState(VK_SHIFT) >= 0)
        for (TBarCustomToolbar* t : shortcutToolbars())
            if (t->GetMenuBar() && !forms.empty() && TBGetToolWindowParentForm(t) == forms.front() &&
                t->Showing() && t->GetEnabled()) {
                // An LParam of 0 reaches KeyboardOpen as key 0, which selects the first item
                // instead of looking for a letter. The live list can be walked without a copy here
                // because the function returns straight after this call.
                t->Perform(WM_SYSCOMMAND, SC_KEYMENU, 0);
                M.Result = 1;
                return true;
            }
    return false;
}

// Set by a press of Alt, cleared by any other key or button: a release of Alt while it is set
// is a bare Alt.
bool altAlone = false;
// The window that had the keyboard when Alt went down: a release in another is no bare Alt (a
// window manager closed the first on Alt+F4, whose F4 the program never saw). A window, not a
// form: a box of the toolkit's own is no form, and the form active behind it is the one that
// gets the keyboard back when the box closes.
QPointer<QWidget> altWindow;

// The top-level window a key message reached: the active one, else the message's own.
QWidget* keyWindow(const MSG* Msg)
{
    // The result can be null, when no window is active and the message's handle belongs to no
    // control with a widget. In that case menuBarHook does not arm altAlone.
    if (QWidget* active = QApplication::activeWindow()) return active;
    TWinControl* control = FindControl(Msg->hwnd);
    QWidget* w = control ? control->WidgetIfAllocated() : nullptr;
    return w ? w->window() : nullptr;
}

// Alt+letter reaches the menu bar of the form it was typed in; a bare Alt (pressed and released
// with nothing between) enters the menu bar of the active form.
void menuBarHook(THookProcCode Code, HWND Wnd, WPARAM WParam, LPARAM LParam)
{
    (void)Wnd;
    (void)WParam;
    // For hpGetMessage the LParam points to the message about to be handled, and it may be
    // altered: a key that the menu bar takes is turned into WM_NULL so nothing further acts on it.
    if (Code != hpGetMessage) return;
    auto* msg = reinterpret_cast<MSG*>(LParam);
    if (!msg) return;
    if (MenuLoopRunning()) {
        altAlone = false;  // the Alt that ends a loop opens nothing when released
        return;
    }
    switch (msg->message) {
        case WM_SYSKEYDOWN:
        case WM_KEYDOWN:
            if (msg->wParam == VK_MENU) {
                altWindow = keyWindow(msg);
                altAlone = altWindow != nullptr;
                return;
            }
            // A key other than Alt ends the bare Alt and then leaves the switch, because with Alt
            // held it may still be an accelerator, worked out below. Key releases return from
            // inside the switch instead.
            altAlone = false;
            break;
        case WM_SYSKEYUP:
        case WM_KEYUP:
            // Another key's release also counts as a key between (its press may have gone to
            // the focused control alone).
            if (msg->wParam != VK_MENU) altAlone = false;
            // A window closed between the press and the release (the box a window manager
            // closed on Alt+F4: the program never sees the F4) takes no bare Alt, whether it is
            // only hidden yet or already gone.
            if (msg->wParam == VK_MENU && altAlone && !GetCapture() && altWindow && altWindow->isVisible() &&
                keyWindow(msg) == altWindow) {
                // Cleared before the dispatch, since opening the menu bar may run a whole menu
                // loop before control comes back here, and the flag must not still be set during
                // it.
                altAlone = false;
                TMessage m{CM_APPSYSCOMMAND, SC_KEYMENU, 0, 0};
                if (Application && Application->DispatchToHooks(m)) msg->message = WM_NULL;
            }
            return;
        case WM_SYSCHAR: altAlone = false; break;
        default: altAlone = false; return;
    }
    // The character comes from one of two messages. WM_SYSCHAR carries it directly. WM_SYSKEYDOWN
    // carries a virtual key code, which for letters and digits equals the upper-case character, so
    // Alt+F gives 'F'. Alt+F4 has code 0x73, outside both ranges, so c stays 0 and the key is left
    // alone. A plain WM_KEYDOWN also leaves c at 0.
    char32_t c = 0;
    if (msg->message == WM_SYSCHAR) {
        c = char32_t(msg->wParam);
    } else if (msg->message == WM_SYSKEYDOWN) {
        uint16_t vk = uint16_t(msg->wParam);
        if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) c = vk;
        if (vk == VK_OEM_MINUS) c = U'-';
    }
    // This drops the zero of an unhandled key, control characters, and the space, so Alt+Space
    // stays with the system menu. While the mouse is captured no accelerator opens a menu.
    if (c <= U' ' || GetCapture()) return;
    TCustomForm* form = Screen->ActiveForm() ? Screen->ActiveForm() : Application->MainForm();
    if (!form || form->BlockedByModal()) return;
    for (TBarCustomToolbar* t : std::vector<TBarCustomToolbar*>(shortcutToolbars()))
        if (t->GetMenuBar() && TBGetToolWindowParentForm(t) == form) {
            // The first menu bar found on the form decides, whether or not it takes the key. Its
            // WndProc checks that it is showing and enabled, and returns 0 for a '-' without a
            // match, in which case the message goes on unchanged.
            if (t->Perform(WM_SYSCOMMAND, SC_KEYMENU, LPARAM(c))) msg->message = WM_NULL;
            return;
        }
}

}  // namespace

// ---- the view ----

TBarToolbarView::TBarToolbarView(TBarCustomToolbar* AToolbar)
    : TBarView(AToolbar, nullptr, AToolbar->Items(), AToolbar, true, false,
               !(AToolbar->ComponentState() & csDesigning)),
      Toolbar(AToolbar)
{
    Skin = AToolbar->GetSkin();
    // While the base constructor runs, virtual calls don't reach this class's GetChevronItem and
    // Toolbar is not yet set, so the viewers have to be built again once both are in place. The
    // toolbar must therefore have created its chevron item before it creates the view.
    RecreateAllViewers();  // now with the chevron
}

TBarCustomItem* TBarToolbarView::GetChevronItem() { return Toolbar ? Toolbar->ChevronItem() : nullptr; }

TFont* TBarToolbarView::GetFont()
{
    return (!Toolbar || Toolbar->GetSystemFont()) ? ToolbarFont() : Toolbar->GetFont();
}

TPoint TBarToolbarView::WindowClientOrigin() const
{
    return Toolbar ? Toolbar->ClientOrigin() : TPoint{0, 0};
}

bool TBarToolbarView::IsMenuBar() const { return Toolbar && Toolbar->GetMenuBar(); }

void TBarToolbarView::AutoSize(int W, int H)
{
    // Kept even when AutoResize is off, because GetBaseSize hands it out whatever the toolbar's
    // actual size is.
    Toolbar->baseSize_ = BaseSize;
    if (Toolbar->GetAutoResize()) Toolbar->ChangeSize(W, H);
}

void TBarToolbarView::DoUpdatePositions(TPoint& ASize)
{
    // With FullSize the starting size is the wrap limit along the toolbar's length, so a menu bar
    // fills its dock row even when its items need less. Taking the maximum with 0 makes a negative
    // limit count as none.
    ASize = TPoint{0, 0};
    if (Toolbar->GetFullSize()) {
        if (Orientation == tbvoVertical)
            ASize.Y = std::max(ASize.Y, WrapOffset);
        else
            ASize.X = std::max(ASize.X, WrapOffset);
    }
    // The lock is a counter and must come back down on every way out, which is why the exception
    // path lowers it too. A lock left raised would outlast this pass.
    ++Toolbar->arrangeLock_;
    try {
        TBarView::DoUpdatePositions(ASize);
    } catch (...) {
        --Toolbar->arrangeLock_;
        throw;
    }
    --Toolbar->arrangeLock_;
}

void TBarToolbarView::InvalidatePositions() { TBarView::InvalidatePositions(); }

// ---- the toolbar ----

struct TBarCustomToolbar::ResizeState {
    // The state of one resize, from ResizeBegin to ResizeEnd. The sizes are outer sizes of the
    // floating window, sorted largest first along the dragged direction, and start is the window's
    // bounds when the drag began.
    TBarSizeHandle handle;
    TRect start;
    int frameLeft;
    int floatingWidth;
    // The FloatingWidth that ResizeTrackAccept will set, where 0 stands for the one-line
    // arrangement. It starts as the current width, so accepting without any tracking changes
    // nothing.
    int pending;
    std::vector<TPoint> sizes;
    // The distance in pixels around the starting size within which a request counts as that size.
    // ResizeBegin lowers it when a neighbouring arrangement is closer than that.
    int snap = 12;
    bool moved = false;
    bool shrinking = false;
};

const TTypeInfo TypeInfoTBarShortCutEvent = MakeMethodType("TBarShortCutEvent");
const TTypeInfo TypeInfoTBarShrinkMode =
    MakeEnumType("TBarShrinkMode", {"tbsmNone", "tbsmWrap", "tbsmChevron"});

QOR_IMPLEMENT_CLASS(TBarCustomToolbar, TBarCustomDockableWindow, "BarToolbar") {}

QOR_IMPLEMENT_CLASS(TBarToolbar, TBarCustomToolbar, "BarToolbar")
{
    using T = TBarCustomToolbar;
    b.Bool("MenuBar", &T::GetMenuBar, &T::SetMenuBar).Default(0);
    b.Bool("ProcessShortCuts", &T::GetProcessShortCuts, &T::SetProcessShortCuts).Default(0);
    b.Int("FloatingWidth", &T::GetFloatingWidth, &T::SetFloatingWidth).Default(0);
    b.Bool("SystemFont", &T::GetSystemFont, &T::SetSystemFont).Default(1);
    b.Obj("Images", &T::GetImages, &T::SetImages, &TCustomImageList::StaticClass);
    b.Str("ChevronHint", &T::GetChevronHint, &T::SetChevronHint).Stored([](T* t) {
        return t->GetChevronHint() != SBarChevronItemMoreButtonsHint;
    });
    // The items are streamed as the toolbar's children, never as a value.
    b.Obj("Items", &T::Items, nullptr, &TBarRootItem::StaticClass).Stored(false);
    b.Obj("LinkSubitems", &T::GetLinkSubitems, &T::SetLinkSubitems, &TBarCustomItem::StaticClass);
    b.Set("Options", &TypeInfoTBarItemOptions, &T::GetOptions, &T::SetOptions).Default(0);
    b.Enum("ShrinkMode", &TypeInfoTBarShrinkMode, &T::GetShrinkMode, &T::SetShrinkMode).Default(tbsmChevron);
    b.Obj("Skin", &T::GetSkin, &T::SetSkin, &TBarBaseSkin::StaticClass);
    b.Bool("UpdateActions", &T::GetUpdateActions, &T::SetUpdateActions).Default(1);
    b.Event("OnShortCut", &T::OnShortCut, &T::OnShortCut, &TypeInfoTBarShortCutEvent);
}

TBarCustomToolbar::TBarCustomToolbar(TComponent* AOwner) : TBarCustomDockableWindow(AOwner)
{
    // A stream that shows a control on a toolbar names its wrapper's class.
    static const bool wrapperRegistered = (RegisterClass(TBarControlItem::StaticClass()), true);
    (void)wrapperRegistered;
    ControlStyle = (ControlStyle | csAcceptsControls) & ~csCaptureMouse;
    DockableWindowStyles &= uint8_t(~(tbdsResizeEightCorner | tbdsResizeClipCursor));
    // The order matters: the chevron links to the items, and the view asks for the chevron while
    // it is being constructed. Creating the view earlier would leave it without a chevron viewer.
    items_ = new TBarRootItem(this);
    items_->SetParentComponentOfRoot(this);
    chevron_ = new TBarChevronItem(this);
    chevron_->SetLinkSubitems(items_);
    view_ = new TBarToolbarView(this);
    chevron_->ToolbarView = view_;
    view_->BackgroundColor = clBtnFace;
    SetColor(clBtnFace);
    SetBounds(GetLeft(), GetTop(), 23, 22);
}

TBarCustomToolbar::~TBarCustomToolbar()
{
    // Sets csDestroying first, so the CM_CONTROLCHANGE messages of controls leaving during the
    // teardown no longer touch the wrappers.
    Destroying();
    BarHintCancel();
    if (menuBarHooked_) {
        UninstallHookProc(menuBarHook);
        menuBarHooked_ = false;
    }
    // With both reasons for being listed cleared, updateMainWindowHook takes this toolbar off the
    // shared list, and removes the main window hook if it was the last one.
    menuBar_ = false;
    processShortCuts_ = false;
    updateMainWindowHook();
    delete resize_;
    resize_ = nullptr;
    // Each member is set to null before its object is freed, so a call that comes back during Free
    // meets a null pointer and not a half-destroyed object. The view goes first because it refers
    // to both the chevron and the items, and the items go last because the chevron links to them.
    TBarToolbarView* v = view_;
    view_ = nullptr;
    if (v) v->Free();
    TBarChevronItem* c = chevron_;
    chevron_ = nullptr;
    if (c) c->Free();
    TBarRootItem* i = items_;
    items_ = nullptr;
    if (i) i->Free();
}

QWidget* TBarCustomToolbar::CreateWidget(QWidget* Parent)
{
    QWidget* w = TBarCustomDockableWindow::CreateWidget(Parent);
    // Without mouse tracking Qt delivers move events only while a button is held, and MouseMove
    // would never select the item under a hovering cursor.
    w->setMouseTracking(true);
    return w;
}

void TBarCustomToolbar::updateMainWindowHook()
{
    auto& list = shortcutToolbars();
    // A toolbar is listed while it processes shortcuts or is a menu bar, and never in the
    // designer. The first toolbar to join installs the hook and the last to leave removes it, so
    // calling this again without a change does nothing.
    bool want = (processShortCuts_ || menuBar_) && !(ComponentState() & csDesigning);
    auto it = std::find(list.begin(), list.end(), this);
    if (want && it == list.end()) {
        if (list.empty()) Application->HookMainWindow(&hookKey, mainWindowHook);
        list.push_back(this);
    } else if (!want && it != list.end()) {
        list.erase(it);
        if (list.empty()) Application->UnhookMainWindow(&hookKey);
    }
    inHookList_ = want;
}

void TBarCustomToolbar::SetMenuBar(bool Value)
{
    if (menuBar_ == Value) return;
    menuBar_ = Value;
    if (Value)
        ControlStyle |= csMenuEvents;
    else
        ControlStyle &= ~csMenuEvents;
    if (Value)
        view_->Style |= vsUseHiddenAccels;
    else
        view_->Style &= TBarViewStyle(~vsUseHiddenAccels);
    // A change at run time brings the usual settings of a menu bar or a plain toolbar with it.
    // During loading this is skipped, or the values read from the stream could be overwritten
    // depending on the order in which they arrive.
    if (!(ComponentState() & csLoading)) {
        SetFullSize(Value);
        SetShrinkMode(Value ? tbsmWrap : tbsmChevron);
        SetCloseButton(!Value);
        SetProcessShortCuts(Value);
    }
    // The flag keeps each install paired with one uninstall, and the destructor relies on it to
    // know whether a hook is still in place.
    if (Value && !menuBarHooked_) {
        InstallHookProc(menuBarHook, HookCodes(hpGetMessage), ComponentState() & csDesigning);
        menuBarHooked_ = true;
    } else if (!Value && menuBarHooked_) {
        UninstallHookProc(menuBarHook);
        menuBarHooked_ = false;
    }
    // SetProcessShortCuts refreshes the list only when its own value changes and is not called at
    // all while loading, so the change of menuBar_ needs its own refresh.
    updateMainWindowHook();
    view_->InvalidatePositions();
    Arrange();
}

// ---- child controls ----

namespace {

// The wrappers among the direct children of Items that show Control.
std::vector<TBarControlItem*> wrappersOf(TBarRootItem* Items, TControl* Control)
{
    std::vector<TBarControlItem*> found;
    if (!Items) return found;
    for (int i = 0; i < Items->Count(); ++i)
        if (auto* w = dynamic_cast<TBarControlItem*>(Items->GetItem(i)); w && w->GetControl() == Control)
            found.push_back(w);
    return found;
}

}  // namespace

void TBarCustomToolbar::CreateWrappersForAllControls()
{
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        // Controls that already have a wrapper, such as one read from the stream, are passed over,
        // so this can be called repeatedly without doubling items.
        if (wrappersOf(items_, c).empty()) CreateWrapper(items_->Count(), c);
    }
}

TBarControlItem* TBarCustomToolbar::CreateWrapper(int Index, TControl* Control)
{
    auto* w = new TBarControlItem(GetOwnerComponent(), Control);
    if ((ComponentState() & csDesigning) && GetOwnerComponent()) {
        // In the designer the wrapper needs a name unique within its owner, so it takes the first
        // free number: with TBControlItem1 and TBControlItem2 present it becomes TBControlItem3.
        for (int n = 1;; ++n) {
            std::string name = "TBControlItem" + std::to_string(n);
            if (!GetOwnerComponent()->FindComponent(name)) {
                w->SetName(name);
                break;
            }
        }
    }
    items_->Insert(std::clamp(Index, 0, items_->Count()), w);
    return w;
}

void TBarCustomToolbar::Loaded()
{
    // CM_CONTROLCHANGE makes no wrappers while csLoading is set, so controls that were streamed
    // without one get it here, before the inherited Loaded runs.
    CreateWrappersForAllControls();
    TBarCustomDockableWindow::Loaded();
}

void TBarCustomToolbar::GetChildren(const TGetChildProc& Proc, TComponent* Root)
{
    items_->GetChildren(Proc, Root);
    TBarCustomDockableWindow::GetChildren(Proc, Root);
}

void TBarCustomToolbar::SetChildOrder(TComponent* Child, int Order) { items_->SetChildOrder(Child, Order); }

void TBarCustomToolbar::GetTabOrderList(std::vector<TWinControl*>& List)
{
    // The list may already hold controls from elsewhere, so only the part added from this position
    // on is filtered.
    size_t first = List.size();
    TBarCustomDockableWindow::GetTabOrderList(List);
    if (!view_) return;
    std::vector<TControl*> offEdge;
    for (int i = 0; i < view_->ViewerCount(); ++i) {
        TBarItemViewer* v = view_->Viewers(i);
        if (auto* ci = dynamic_cast<TBarControlItem*>(v->Item); ci && v->OffEdge && ci->GetControl())
            offEdge.push_back(ci->GetControl());
    }
    // Walks up from the control to the toolbar, so an edit inside a panel is left out too when the
    // panel's item has run off the edge. Without this, Tab could move the focus to a control that
    // can't be seen.
    auto hidden = [&](TWinControl* W) {
        for (TControl* c = W; c && c != this; c = c->GetParent())
            if (std::find(offEdge.begin(), offEdge.end(), c) != offEdge.end()) return true;
        return false;
    };
    List.erase(std::remove_if(List.begin() + std::ptrdiff_t(first), List.end(), hidden), List.end());
}

void TBarCustomToolbar::SetProcessShortCuts(bool Value)
{
    if (processShortCuts_ == Value) return;
    processShortCuts_ = Value;
    updateMainWindowHook();
}

void TBarCustomToolbar::SetShrinkMode(TBarShrinkMode Value)
{
    if (shrinkMode_ == Value) return;
    shrinkMode_ = Value;
    // Docked, the whole dock is arranged again because a new length here can move its neighbours.
    // Floating, nothing needs doing, as the wrap limit then comes from FloatingWidth whatever the
    // shrink mode.
    if (Docked() && GetCurrentDock())
        GetCurrentDock()->ArrangeToolbars();
    else if (!GetFloating())
        Arrange();
}

void TBarCustomToolbar::SetFloatingWidth(int Value)
{
    if (floatingWidth_ == Value) return;
    floatingWidth_ = Value;
    if (GetFloating()) {
        UpdateViewProperties();
        Arrange();
    }
}

void TBarCustomToolbar::SetSystemFont(bool Value)
{
    if (systemFont_ == Value) return;
    systemFont_ = Value;
    Arrange();
}

void TBarCustomToolbar::SetSkin(TBarBaseSkin* Value)
{
    TBarCustomDockableWindow::SetSkin(Value);
    if (view_) {
        view_->Skin = Value;
        view_->InvalidatePositions();
    }
}

bool TBarCustomToolbar::IsShortCut(const TMessage& Message)
{
    bool handled = false;
    // The event goes first: a handler that sets handled keeps the key from the items.
    if (OnShortCut) OnShortCut(Message, handled);
    return handled || items_->IsShortCut(Message);
}

// Opens the toolbar from the keyboard: key 0 selects the first selectable item, any other key
// looks for an item with that accelerator. False means nothing could be opened, and the caller
// then beeps or passes the key on. Accelerator marks are shown at the start, and the paths out
// hide them again as long as the toolbar still exists.
bool TBarCustomToolbar::KeyboardOpen(char32_t Key, bool RequirePrimaryAccel)
{
    view_->SetAccelsVisibility(true);
    TBarItemViewer* found = nullptr;
    uint8_t options = 0;
    bool only = false;
    if (Key == 0) {
        found = view_->FirstSelectable();
        if (!found) {
            view_->SetAccelsVisibility(false);
            return false;
        }
        view_->SetSelected(found);
        options = tbetKeyboardControl;
    } else {
        found = view_->NextSelectableWithAccel(nullptr, Key, RequirePrimaryAccel, only);
        if (!found || !found->Item->GetEnabled()) {
            view_->SetAccelsVisibility(false);
            return false;
        }
        if (only && !(found->Item->ItemStyle() & tbisSubmenu)) {
            // The marks are hidden before the click and nothing of the toolbar is touched after
            // it, since the click handler may free the toolbar.
            view_->SetAccelsVisibility(false);
            found->Item->Click();
            return true;
        }
        // A submenu that is the only match drops down at once. When several items of a menu bar
        // share the letter, the first is only selected and the loop lets the user choose.
        if (only) {
            view_->SetSelected(found);
            options = tbetDropDownMenus | tbetKeyboardControl;
        } else if (menuBar_) {
            view_->SetSelected(found);
            options = tbetKeyboardControl;
        } else {
            view_->SetAccelsVisibility(false);
            return true;
        }
    }
    // The loop runs item handlers that may free this toolbar, so its members may be used
    // afterwards only if the watch says it is still alive.
    TBarAliveWatch alive(this);
    view_->EnterToolbarLoop(options);
    if (alive.Alive()) view_->SetAccelsVisibility(false);
    return true;
}

void TBarCustomToolbar::GetBaseSize(TPoint& Size)
{
    // baseSize_ is what the view last passed through AutoSize, so outstanding position changes
    // have to be worked out before it is read.
    view_->ValidatePositions();
    Size = baseSize_;
}

TPoint TBarCustomToolbar::DoArrange(bool CanMoveControls, TBarDockType PreviousDockType, bool NewFloating,
                                    TBarDock* NewDock)
{
    (void)PreviousDockType;
    // A real arrangement: the view takes its limits from the toolbar's current place, and the
    // items and controls are moved. The lock is held meanwhile and released on an exception as
    // well.
    if (CanMoveControls) {
        UpdateViewProperties();
        view_->InvalidatePositions();
        ++arrangeLock_;
        TPoint size;
        try {
            size = view_->UpdatePositions();
        } catch (...) {
            --arrangeLock_;
            throw;
        }
        --arrangeLock_;
        return size;
    }
    // A trial for a place the toolbar may not be in yet: the orientation and limits come from
    // NewDock and NewFloating, and nothing is moved. Only the line count is kept.
    TBarViewOrientation o = orientationOf(TBGetDockTypeOf(NewDock, NewFloating));
    TPoint base, total{0, 0};
    int lines = 1;
    view_->CalculatePositions(false, o, CalcWrapOffset(NewFloating ? nullptr : NewDock),
                              CalcChevronOffset(NewDock, o), tbChevronSize, base, total, lines);
    lastWrappedLines_ = lines;
    return total;
}

void TBarCustomToolbar::GetMinShrinkSize(int& AMinimumSize)
{
    bool lr = GetCurrentDock() && TBGetDockTypeOf(GetCurrentDock(), false) == dtLeftRight;
    // The smallest useful length is the item with the highest priority, the frame and the chevron:
    // an item 40 wide in a frame of 10 gives 50 plus tbChevronSize. With no such item the caller's
    // starting value stays and the other two are still added.
    if (TBarItemViewer* v = view_->HighestPriorityViewer())
        AMinimumSize = lr ? v->BoundsRect.Height() : v->BoundsRect.Width();
    AMinimumSize += lr ? GetNonClientHeight() : GetNonClientWidth();
    AMinimumSize += tbChevronSize;
}

void TBarCustomToolbar::ReadPositionData(const TBarReadPositionData& Data)
{
    // A missing entry gives 0, the one-line arrangement, and a negative one is raised to 0. The
    // entry name must match the one WritePositionData uses.
    if (Data.ReadIntProc)
        SetFloatingWidth(std::max(0, Data.ReadIntProc(GetName(), "FloatRightX", 0, Data.ExtraData)));
}

void TBarCustomToolbar::WritePositionData(const TBarWritePositionData& Data)
{
    if (Data.WriteIntProc) Data.WriteIntProc(GetName(), "FloatRightX", floatingWidth_, Data.ExtraData);
}

void TBarCustomToolbar::UpdateViewProperties()
{
    TBarDock* dock = GetCurrentDock();
    view_->Orientation = orientationOf(TBGetDockTypeOf(dock, GetFloating()));
    view_->ChevronSize = tbChevronSize;
    if (dock || GetFloating()) {
        view_->ChevronOffset = CalcChevronOffset(dock, view_->Orientation);
        view_->WrapOffset = CalcWrapOffset(GetFloating() ? nullptr : dock);
    } else {
        view_->ChevronOffset = 0;
        view_->WrapOffset = 0;
        // Placed directly on a form, the toolbar is limited by its own width, but only when it
        // doesn't size itself, as otherwise the width would depend on a limit taken from that same
        // width. At 200 wide with a frame of 10, the limit is 190.
        if (!GetAutoResize()) {
            int w = GetWidth() - GetNonClientWidth();
            if (shrinkMode_ == tbsmChevron)
                view_->ChevronOffset = w;
            else if (shrinkMode_ == tbsmWrap)
                view_->WrapOffset = w;
        }
    }
}

int TBarCustomToolbar::CalcWrapOffset(TBarDock* Dock)
{
    // No dock means floating. In the result 0 stands for no wrapping; otherwise it is the length
    // available to the items, which on a side dock runs along the height: a client height of 600
    // less a frame of 8 gives 592.
    if (!Dock) return floatingWidth_;
    if (shrinkMode_ != tbsmWrap) return 0;
    TRect c = Dock->GetClientRect();
    if (Dock->GetPosition() == dpLeft || Dock->GetPosition() == dpRight)
        return c.Height() - GetNonClientHeight();
    return c.Width() - GetNonClientWidth();
}

int TBarCustomToolbar::CalcChevronOffset(TBarDock* Dock, TBarViewOrientation Orientation)
{
    // ArrangedLength is the length the current dock has granted, so it says nothing about another
    // dock, and a trial for one gets 0, meaning no chevron limit.
    if (shrinkMode_ != tbsmChevron || !Docked() || !Dock || Dock != GetCurrentDock()) return 0;
    int nc = Orientation == tbvoVertical ? GetNonClientHeight() : GetNonClientWidth();
    return std::max(0, ArrangedLength - nc);
}

std::vector<TPoint> TBarCustomToolbar::BuildPotentialSizesList()
{
    std::vector<TPoint> list;
    std::vector<int> lines;
    TBarMargins m;
    view_->GetMargins(tbvoFloating, m);
    int M = m.Left + m.Right;
    // The trials write floatingWidth_ directly, as SetFloatingWidth would arrange the live toolbar
    // each time. The saved value must be put back before returning.
    int saved = floatingWidth_;
    auto trial = [&](int width) {
        floatingWidth_ = width;
        TPoint base, total{0, 0};
        int n = 1;
        view_->CalculatePositions(false, tbvoFloating, width, 0, 0, base, total, n);
        lastWrappedLines_ = n;
        return total;
    };
    TPoint s = trial(0);
    list.push_back(s);
    lines.push_back(lastWrappedLines_);
    // Narrows the width step by step. If one line is 200 wide, 199 is tried; an arrangement 150
    // wide comes back, so the search jumps to 150, which fits exactly and is added as two lines.
    // Then 149 is tried. The width falls on every pass, so the loop ends at the margins or when
    // the items no longer fit.
    for (int w = s.X - 1; w >= M;) {
        TPoint t = trial(w);
        if (t.X > w) break;
        if (t.X == w) {
            if (lastWrappedLines_ == lines.back()) {
                // The same number of lines in less width replaces the previous entry, so each line
                // count keeps its narrowest arrangement.
                list.back() = t;
            } else {
                list.push_back(t);
                lines.push_back(lastWrappedLines_);
            }
            --w;
        } else {
            w = t.X;
        }
    }
    floatingWidth_ = saved;
    return list;
}

// ---- resizing a floating toolbar: it snaps to whole arrangements ----

void TBarCustomToolbar::ResizeBegin(TBarSizeHandle SizeHandle)
{
    delete resize_;
    resize_ = new ResizeState();
    TWinControl* p = GetParent();
    resize_->handle = SizeHandle;
    // A floating toolbar sits in its floating window, and it is that window's bounds that are
    // dragged.
    resize_->start = p ? p->BoundsRect() : BoundsRect();
    TPoint tl, br;
    GetFloatingNCArea(tl, br);
    resize_->frameLeft = tl.X;
    resize_->floatingWidth = floatingWidth_;
    resize_->pending = floatingWidth_;
    bool vertical = SizeHandle == twshTop || SizeHandle == twshBottom;
    // Each arrangement as the floating window's outer size, to compare with its bounds.
    for (TPoint s : BuildPotentialSizesList()) {
        TSize e = AddFloatingNCAreaToSize(TSize{s.X, s.Y});
        resize_->sizes.push_back(TPoint{e.cx, e.cy});
    }
    std::sort(resize_->sizes.begin(), resize_->sizes.end(),
              [&](TPoint a, TPoint b) { return vertical ? a.Y > b.Y : a.X > b.X; });
    int cur = vertical ? resize_->start.Height() : resize_->start.Width();
    for (size_t i = 0; i < resize_->sizes.size(); ++i) {
        int v = vertical ? resize_->sizes[i].Y : resize_->sizes[i].X;
        if (v != cur) continue;
        if (i > 0) {
            int n = vertical ? resize_->sizes[i - 1].Y : resize_->sizes[i - 1].X;
            // The snap range stays below the gap to the neighbouring size: from 200 with a
            // neighbour at 192 it becomes 7, so 193 still counts as 200 but 192 does not.
            // Otherwise that neighbour could not be reached by asking for its exact size.
            resize_->snap = std::min(resize_->snap, std::abs(n - v) - 1);
        }
        if (i + 1 < resize_->sizes.size()) {
            int n = vertical ? resize_->sizes[i + 1].Y : resize_->sizes[i + 1].X;
            resize_->snap = std::min(resize_->snap, std::abs(n - v) - 1);
        }
    }
    // Two entries of equal size give a gap of 0 and so a range of -1, raised here to 0, which
    // turns snapping off.
    resize_->snap = std::max(0, resize_->snap);
}

void TBarCustomToolbar::ResizeTrack(TRect& Rect, const TRect& OrigRect)
{
    if (!resize_) return;
    ResizeState& r = *resize_;
    bool vertical = r.handle == twshTop || r.handle == twshBottom;
    int startSize = vertical ? r.start.Height() : r.start.Width();
    int request = vertical ? Rect.Height() : Rect.Width();
    bool shrinking = request < startSize;
    // Snapping applies until the window has first changed, and again when the drag changes between
    // growing and shrinking. With a start of 200 and a range of 12, a shrinking request of 190 is
    // treated as 200 and keeps that arrangement.
    if (shrinking != r.shrinking || !r.moved) {
        if (startSize - r.snap <= request && request < startSize + r.snap) request = startSize;
        r.shrinking = shrinking;
    }
    TRect result = OrigRect;
    auto apply = [&](TPoint e, bool oneLine) {
        // Takes the frame off both sides to get back to the width of the items: an outer width of
        // 158 with a left frame of 4 gives 150. The one-line arrangement is stored as 0, so it
        // stays on one line if items are added later.
        r.pending = oneLine ? 0 : e.X - 2 * r.frameLeft;
        switch (r.handle) {
            case twshRight:
                result.Right = result.Left + e.X;
                result.Bottom = result.Top + e.Y;
                break;
            case twshLeft:
                // Dragging the left edge keeps the right one in place, and dragging the top keeps
                // the bottom, so the window grows towards the mouse.
                result.Left = result.Right - e.X;
                result.Bottom = result.Top + e.Y;
                break;
            case twshBottom:
                result.Bottom = result.Top + e.Y;
                result.Right = result.Left + e.X;
                break;
            case twshTop:
                result.Top = result.Bottom - e.Y;
                result.Right = result.Left + e.X;
                break;
            default: break;
        }
    };
    const auto& s = r.sizes;
    if (s.empty()) return;
    // The one-line arrangement is the widest (and the lowest).
    auto isOneLine = [&](size_t i) {
        size_t widest = 0;
        for (size_t k = 1; k < s.size(); ++k)
            if (s[k].X > s[widest].X) widest = k;
        return i == widest;
    };
    // The entries lie largest first. Growing walks from the largest down and applies the first
    // and every entry larger than the request; shrinking walks from the smallest up and applies
    // the first and every entry not larger than it. The last one applied wins, so a request past
    // either end keeps that end's arrangement.
    if (!shrinking) {
        for (size_t k = 0; k < s.size(); ++k) {
            int v = vertical ? s[k].Y : s[k].X;
            if (k == 0 || v > request) apply(s[k], isOneLine(k));
        }
    } else {
        // With sizes 260, 200 and 150 and a request of 160, 150 is applied and 200 is too large,
        // so 150 stays. A request of 140 also ends at 150, the smallest there is.
        for (size_t k = s.size(); k-- > 0;) {
            int v = vertical ? s[k].Y : s[k].X;
            if (k == s.size() - 1 || v <= request) apply(s[k], isOneLine(k));
        }
    }
    if (result != OrigRect) r.moved = true;
    Rect = result;
}

void TBarCustomToolbar::ResizeTrackAccept()
{
    // The only place where a drag changes FloatingWidth. If ResizeEnd comes without this call, the
    // old width remains.
    if (resize_) SetFloatingWidth(resize_->pending);
}

void TBarCustomToolbar::ResizeEnd()
{
    delete resize_;
    resize_ = nullptr;
}

// ---- painting, mouse, keys ----

void TBarCustomToolbar::Paint()
{
    if (TBarBaseSkin* s = EffectiveSkin(); s && s->GetSkinType() == tbsOfficeXP && Docked()) {
        // A menu bar is filled with its own Color unless the skin's tboMenuTBColor option asks for
        // the toolbar colour, which every other toolbar gets.
        TColor c = (menuBar_ && !(s->GetOptions() & tboMenuTBColor)) ? GetColor() : s->RGBColor(cToolbar);
        Canvas()->GetBrush()->SetColor(c);
        Canvas()->FillRect(Rect(0, 0, GetClientRect().Width(), GetClientRect().Height()));
    }
    view_->DrawSubitems(Canvas());
}

void TBarCustomToolbar::MouseMove(TShiftState Shift, int X, int Y)
{
    // A running menu loop does its own tracking, so the selection and hints are left alone until
    // it ends.
    if (!(ComponentState() & csDesigning) && !MenuLoopRunning()) {
        TPoint p = view_->ViewToScreen(TPoint{X, Y});
        TBarView::LastCursorPos = p;
        view_->UpdateSelection(&p, true);
        TBarItemViewer* s = view_->Selected;
        // With nothing selected the hint becomes empty, so the text of the button just left
        // doesn't linger.
        SetHint((s && !(s->Item->EffectiveOptions() & tboLongHintInMenuOnly)) ? s->Item->GetHint() : "");
        // The status line shows the long hint of the button under the mouse.
        BarSetStatusHint(BarLongHint(GetHint()));
        // Button tooltips follow the toolbar's ShowHint.
        if (GetShowHint())
            view_->Style |= vsAlwaysShowHints;
        else
            view_->Style &= TBarViewStyle(~vsAlwaysShowHints);
        BarHintTrack(view_, p);
    }
    TBarCustomDockableWindow::MouseMove(Shift, X, Y);
}

void TBarCustomToolbar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    BarHintCancel();
    if (Button == mbLeft && !(ComponentState() & csDesigning) && !MenuLoopRunning()) {
        TPoint p = view_->ViewToScreen(TPoint{X, Y});
        TBarView::LastCursorPos = p;
        view_->UpdateSelection(&p, true);
        // A press on empty space or on an item that lets clicks through goes to the inherited
        // handler, as if the item weren't there.
        if (view_->Selected && !(view_->Selected->Item->ItemStyle() & tbisClicksTransparent)) {
            // Tells CM_MOUSELEAVE that the loop owns the selection, so the item pressed isn't
            // deselected when the pointer leaves. The loop may free the toolbar, so the flag is
            // reset only if it is still alive.
            inMouseLoop_ = true;
            TBarAliveWatch alive(this);
            view_->EnterToolbarLoop(tbetMouseDown);
            if (alive.Alive()) inMouseLoop_ = false;
            return;
        }
    }
    TBarCustomDockableWindow::MouseDown(Button, Shift, X, Y);
}

void TBarCustomToolbar::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
        case CM_MOUSELEAVE:
            if (!MenuLoopRunning()) {
                BarHintCancel();
                if (!GetHint().empty()) {
                    SetHint("");
                    BarSetStatusHint("");
                }
            }
            if (!inMouseLoop_ && view_ && !MenuLoopRunning()) view_->UpdateSelection(nullptr, false);
            break;
        case CM_COLORCHANGED:
            if (view_) view_->BackgroundColor = GetColor();
            break;
        case CM_CONTROLCHANGE:
            // While loading, Loaded makes the wrappers instead, and during destruction the items
            // are freed as a whole.
            if (items_ && !(ComponentState() & (csDestroying | csLoading))) {
                auto* c = reinterpret_cast<TControl*>(Message.WParam);
                if (Message.LParam) {
                    // A control placed on the toolbar shows through a wrapper at the end.
                    if (!updating_ && wrappersOf(items_, c).empty()) {
                        CreateWrapper(items_->Count(), c);
                        Arrange();  // the toolbar takes the size the control needs
                    }
                } else {
                    // A control taken off loses its wrappers, which leave the control alive.
                    auto gone = wrappersOf(items_, c);
                    for (TBarControlItem* w : gone) {
                        w->DontFreeControl = true;
                        w->Free();
                    }
                    if (!gone.empty()) Arrange();
                }
            }
            break;
        case WM_SYSCOMMAND:
            // The low four bits of a system command are used by Windows itself and are masked off
            // before comparing. A space is refused so that the system menu can have it.
            if ((Message.WParam & 0xFFF0) == SC_KEYMENU && menuBar_ && GetEnabled() && Showing() &&
                Message.LParam != ' ' && !MenuLoopRunning()) {
                char32_t key = char32_t(Message.LParam);
                if (!KeyboardOpen(key, false)) {
                    // Returning without a Result tells the sender the key was not taken. Any other
                    // key without a match beeps and still counts as taken, so it isn't offered
                    // elsewhere.
                    if (key == '-') return;  // left to the system
                    QApplication::beep();
                }
                Message.Result = 1;
                return;
            }
            break;
        default: break;
    }
    TBarCustomDockableWindow::WndProc(Message);
}
