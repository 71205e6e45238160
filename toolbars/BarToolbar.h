// Toolbars and the menu bar: a dockable window that shows an item tree as a row of buttons,
// turns presses, Alt and accelerator keys into the menu loop, routes its form's shortcuts to
// its items, and sizes itself from its layout while docked or floating.
#pragma once

#include "toolbars/BarDock.h"
#include "toolbars/BarItem_loop.h"

#include <vector>

class TBarCustomToolbar;

class TBarToolbarView : public TBarView {
public:
    explicit TBarToolbarView(TBarCustomToolbar* AToolbar);
    void AutoSize(int W, int H) override;
    void DoUpdatePositions(TPoint& ASize) override;
    TBarCustomItem* GetChevronItem() override;
    TFont* GetFont() override;
    void InvalidatePositions() override;
    bool IsMenuBar() const override;
    TPoint WindowClientOrigin() const override;
    TBarCustomToolbar* Toolbar;
};

using TBarShortCutEvent = TEvent<void(const TMessage& Message, bool& Handled)>;
extern const TTypeInfo TypeInfoTBarShortCutEvent;
extern const TTypeInfo TypeInfoTBarShrinkMode;

// Options of EnterToolbarLoop.
enum : uint8_t { tbetMouseDown = 1, tbetDropDownMenus = 2, tbetKeyboardControl = 4 };
// The keyboard-menu command of WM_SYSCOMMAND.
enum : uint32_t { SC_KEYMENU = 0xF100 };

class TBarCustomToolbar : public TBarCustomDockableWindow, public IBarItems {
    QOR_CLASS(TBarCustomToolbar)
public:
    explicit TBarCustomToolbar(TComponent* AOwner);
    ~TBarCustomToolbar() override;

    TBarCustomItem* GetItems() override { return items_; }
    TBarRootItem* Items() const { return items_; }
    TBarToolbarView* View() const { return view_; }
    TBarChevronItem* ChevronItem() const { return chevron_; }

    bool GetMenuBar() const { return menuBar_; }
    void SetMenuBar(bool Value);
    bool GetProcessShortCuts() const { return processShortCuts_; }
    void SetProcessShortCuts(bool Value);
    void SetShrinkMode(TBarShrinkMode Value);
    int GetFloatingWidth() const { return floatingWidth_; }
    void SetFloatingWidth(int Value);
    bool GetSystemFont() const { return systemFont_; }
    void SetSystemFont(bool Value);
    bool GetUpdateActions() const { return updateActions_; }
    void SetUpdateActions(bool Value) { updateActions_ = Value; }
    TBarCustomItem* GetLinkSubitems() const { return items_->GetLinkSubitems(); }
    void SetLinkSubitems(TBarCustomItem* V) { items_->SetLinkSubitems(V); }
    TBarItemOptions GetOptions() const { return items_->GetOptions(); }
    void SetOptions(TBarItemOptions V) { items_->SetOptions(V); }
    TCustomImageList* GetImages() const { return items_->GetSubMenuImages(); }
    void SetImages(TCustomImageList* V) { items_->SetSubMenuImages(V); }
    std::string GetChevronHint() const { return chevron_->GetHint(); }
    void SetChevronHint(const std::string& V) { chevron_->SetHint(V); }
    TBarShortCutEvent OnShortCut;

    // OnShortCut, then the items' shortcuts; answers whether the key was taken.
    bool IsShortCut(const TMessage& Message);
    // Alt, F10 or an accelerator key (Key 0 for a bare Alt or F10); answers whether handled.
    bool KeyboardOpen(char32_t Key, bool RequirePrimaryAccel);
    void BeginUpdate()
    {
        ++updating_;
        view_->BeginUpdate();
    }
    void EndUpdate()
    {
        --updating_;
        view_->EndUpdate();
    }

    // ---- child controls: each shows through an item (a wrapper) of Items ----
    // Wraps every child control that no wrapper among the direct children of Items shows, at the
    // end of Items in child-control order.
    void CreateWrappersForAllControls();
    // A wrapper for Control, owned by the toolbar's owner and inserted into Items at Index; while
    // designing it is named "TBControlItem<n>" with the first n from 1 that is free.
    TBarControlItem* CreateWrapper(int Index, TControl* Control);
    void Loaded() override;
    // The items first, then the child controls.
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
    // Orders items only.
    void SetChildOrder(TComponent* Child, int Order) override;
    // Tab order without the controls pushed off the edge (in the chevron) and those inside them.
    void GetTabOrderList(std::vector<TWinControl*>& List) override;

    // ---- the dockable window's sizing ----
    void GetBaseSize(TPoint& Size) override;
    TPoint DoArrange(bool CanMoveControls, TBarDockType PreviousDockType, bool NewFloating,
                     TBarDock* NewDock) override;
    void GetMinShrinkSize(int& AMinimumSize) override;
    TBarShrinkMode GetShrinkMode() override { return shrinkMode_; }
    void SetSkin(TBarBaseSkin* Value) override;
    bool IsMenuBar() const override { return menuBar_; }
    void ReadPositionData(const TBarReadPositionData& Data) override;
    void WritePositionData(const TBarWritePositionData& Data) override;

    void UpdateViewProperties();
    int CalcWrapOffset(TBarDock* Dock);
    int CalcChevronOffset(TBarDock* Dock, TBarViewOrientation Orientation);
    // The narrowest floating arrangement per number of lines, from one line down.
    std::vector<TPoint> BuildPotentialSizesList();
    int LastWrappedLines() const { return lastWrappedLines_; }

protected:
    QWidget* CreateWidget(QWidget* Parent) override;
    void Paint() override;
    void WndProc(TMessage& Message) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void ResizeBegin(TBarSizeHandle SizeHandle) override;
    void ResizeTrack(TRect& Rect, const TRect& OrigRect) override;
    void ResizeTrackAccept() override;
    void ResizeEnd() override;

private:
    friend class TBarToolbarView;
    void updateMainWindowHook();
    TPoint baseSize_{23, 22};
    TBarChevronItem* chevron_ = nullptr;
    int arrangeLock_ = 0;
    int floatingWidth_ = 0;
    bool menuBarHooked_ = false;
    bool inMouseLoop_ = false;
    int updating_ = 0;
    TBarRootItem* items_ = nullptr;
    int lastWrappedLines_ = 1;
    bool menuBar_ = false;
    bool processShortCuts_ = false;
    bool inHookList_ = false;
    TBarShrinkMode shrinkMode_ = tbsmChevron;
    bool systemFont_ = true;
    bool updateActions_ = true;
    TBarToolbarView* view_ = nullptr;
    struct ResizeState;
    ResizeState* resize_ = nullptr;
};

class TBarToolbar : public TBarCustomToolbar {
    QOR_CLASS(TBarToolbar)
public:
    explicit TBarToolbar(TComponent* AOwner) : TBarCustomToolbar(AOwner) {}
};
