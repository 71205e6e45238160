// Popup windows and popup menus: where a popup goes on the screen (a pure function), the popup
// window with its frame and its view, and the popup menu component.
#pragma once

#include "toolbars/BarItem_view.h"
#include "toolbars/Baranim.h"

#include "platform/visual/menus.h"

#include <vector>

// Where the last popup went relative to its toolbar button (read by the skinned painting).
enum TBarPopupPosition { tbpOther, tbpTop, tbpRight };

// What places a popup.
struct TBarPopupPlacement {
    enum Kind { Point, Submenu, Chevron, DropDown };
    Kind How = Point;
    // The parent viewer's rectangle on the screen (an empty rectangle at the point for Point).
    TRect Anchor;
    TRect Monitor;
    int Width = 0, Height = 0;
    int Border = 3;
    bool HasParentView = false;
    bool ParentIsToolbar = false;
    bool ParentVertical = false;      // the parent is a vertical toolbar
    bool ParentOpposite = false;      // the parent popup opened to the left
    bool ParentIsPlainPopup = false;  // a popup that is not a chevron popup
    bool DropAlignRight = false;      // the desktop aligns drop-downs on the right
    TBarPopupAlignment Alignment = tbpaLeft;
    // The shown viewers of the parent view, on the screen: a place covering fewer is better.
    std::vector<TRect> ParentViewers;
    // Skins: the parent's (or the default) skin overlaps popups; the parent has a skin of its
    // own; the popup's skin is the office look.
    bool ParentSkinOverlaps = false;
    bool ParentHasSkin = false;
    bool PopupOffice = false;
};

struct TBarPopupPlace {
    TPoint Pos;
    TBarPopupPosition Position = tbpOther;
    bool Opposite = false;  // a submenu that opened to the left
    TBarAnimationDirection Direction = 0;
};

TBarPopupPlace PlacePopup(const TBarPopupPlacement& P);

// The position the last popup took (per thread).
TBarPopupPosition LastPopupPosition();

// The shadows of a popup that belongs to a toolbar button under the office look. Where the popup
// meets its button the two look joined, so the shadow continues along the button's free sides:
// beside a button that opened a popup below it, under a button whose popup opened beside or above
// it, and under the part of a button a narrower popup leaves uncovered. The popup's own shadow
// under a button it covers (a popup above the button) is kept off the button by its clip range.
struct TBarJointShadow {
    TRect Bounds;  // on the screen; empty when not needed
    bool Vertical = false;
    bool Corner1 = false, Corner2 = false;
};
struct TBarPopupShadows {
    TRect Right, Bottom;  // the popup's own strips
    int BottomClipStart = -1, BottomClipFinish = 0;
    TBarJointShadow Joint[2];
};
// Button and Popup on the screen; T the shadow thickness.
TBarPopupShadows CalcPopupShadows(const TRect& Popup, const TRect* Button, int T);

class TBarPopupWindow;

// The client area of a popup window: the view draws here, inside the frame.
class TBarPopupClient : public TCustomControl {
public:
    explicit TBarPopupClient(TBarPopupWindow* Owner);
    void Paint() override;

protected:
    void WndProc(TMessage& Message) override;
    QWidget* CreateWidget(QWidget* Parent) override;

private:
    TBarPopupWindow* popup_;
};

class TBarPopupWindow : public TCustomControl {
    QOR_CLASS(TBarPopupWindow)
public:
    TBarPopupWindow(TComponent* AOwner, TBarView* ParentView, TBarCustomItem* Item, bool Customizing);
    ~TBarPopupWindow() override;
    void BeforeDestruction() override;

    TBarView* View() const { return view_; }
    TBarBaseSkin* Skin() const { return skin_; }
    TBarPopupClient* Client() const { return client_; }
    int Border() const { return border_; }
    // The toolbar button that opened this popup, on the screen; false when none did.
    bool ParentButtonRect(TRect& R) const;
    // The shadows: 0 right, 1 bottom, 2 and 3 the joint shadows (null when not made).
    class TShadow* Shadow(int Index) const { return Index >= 0 && Index < 4 ? shadows_[Index] : nullptr; }
    TBarAnimationDirection AnimationDirection = 0;
    // Sizes the window so that its client area is W × H.
    void SetClientSize(int W, int H);
    void PaintScrollArrows(TCanvas* Canvas);
    void Paint() override;

protected:
    QWidget* CreateWidget(QWidget* Parent) override;
    void WndProc(TMessage& Message) override;

private:
    friend class TBarPopupClient;
    TBarView* view_ = nullptr;
    TBarBaseSkin* skin_ = nullptr;
    TBarPopupClient* client_ = nullptr;
    int border_ = 3;
    // Places, prepares and shows the shadows beside the popup just shown.
    void placeShadows();
    // Right, bottom, and the two joint shadows.
    class TShadow* shadows_[4] = {nullptr, nullptr, nullptr, nullptr};
};

// The view of a popup window: its window is the popup's client area.
class TBarPopupWindowView : public TBarPopupView {
public:
    TBarPopupWindowView(TBarPopupWindow* Popup, TBarView* AParentView, TBarCustomItem* AParentItem,
                        bool ACustomizing);
    void AutoSize(int W, int H) override;
    TBarPopupWindow* Popup() const { return popup_; }

private:
    TBarPopupWindow* popup_;
};

// The popup's background under the items, and its frame (BarItem_paint.cpp).
void PaintPopupBackground(TBarView* View, TCanvas* Canvas, const TRect& R);
void PaintPopupFrame(TBarPopupWindow* Window, TCanvas* Canvas);

class TBarPopupMenu : public TPopupMenu, public IBarItems {
    QOR_CLASS(TBarPopupMenu)
public:
    explicit TBarPopupMenu(TComponent* AOwner);
    ~TBarPopupMenu() override;
    TBarCustomItem* GetItems() override { return root_; }
    TCustomImageList* GetImages() const { return root_->GetSubMenuImages(); }
    void SetImages(TCustomImageList* V) { root_->SetSubMenuImages(V); }
    TBarBaseSkin* GetSkin() const { return skin_; }
    void SetSkin(TBarBaseSkin* Value);
    TBarPopupAlignment Alignment = tbpaLeft;
    // A menu opened by a right-button press follows that button: its release over an entry
    // chooses the entry.
    bool TrackRightButton = true;
    void Popup(int X, int Y) override;
    bool IsShortCut(const TMessage& Message) { return root_->IsShortCut(Message); }
    // The item with the shortcut runs (the control's popup menus come first for keys).
    bool IsShortCut(uint16_t Key, TShiftState Shift) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

private:
    void rootItemClick(TObject* Sender);
    TBarRootItem* root_;
    TBarBaseSkin* skin_ = nullptr;
};
