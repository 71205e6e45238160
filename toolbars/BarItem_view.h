// Views of an item tree: a view shows the children of one item inside one window and keeps
// one viewer per shown child (its size, rectangle and flags), in step with the tree through
// its notifications. It tracks the selected viewer and lays the viewers out
// (BarItem_layout.cpp).
#pragma once

#include "toolbars/BarItem.h"
#include "toolbars/BarSkinUnit.h"

#include "platform/classes/geometry.h"

#include <memory>
#include <vector>

class TBarPopupWindow;
struct TBarItemEventData;

// Measures texts for the layout; the screen's fonts by default, a fixed measure in tests.
class TBarTextMeasurer {
public:
    virtual ~TBarTextMeasurer() = default;
    virtual int TextWidth(TFont* Font, const std::string& Text);
    virtual int FontHeight(TFont* Font);
    virtual int ExternalLeading(TFont* Font);
};
// The measurer views use unless they are given one of their own.
TBarTextMeasurer* DefaultBarTextMeasurer();

// The skin type in force for a view's skin: its own, else the application's default skin.
TBarSkins SkinTypeOf(TBarBaseSkin* Skin);

class TBarItemViewer : public TObject {
public:
    TBarItemViewer(TBarView* AView, TBarCustomItem* AItem) : Item(AItem), View(AView) {}
    ~TBarItemViewer() override = default;

    TRect BoundsRect;
    bool Clipped = false;
    TBarCustomItem* Item;
    bool OffEdge = false;
    bool Show = false;
    TBarView* View;
    // Repaint over a freshly erased background (set by Invalidate, cleared by drawing).
    bool NeedsErase = false;
    // A separator that ends a wrapped line and is drawn across the view.
    bool LineSeparator = false;

    // The size of the item in its view (Font is the view's, bold for a default entry).
    virtual void CalcSize(TBarTextMeasurer& M, TFont* Font, int& W, int& H);
    virtual void Entering();
    virtual void Leaving();
    virtual void LosingCapture();
    virtual std::string GetCaptionText() const;
    // X, Y in viewer coordinates: on the clicking part (not the drop-down part).
    virtual bool IsPtInButtonPart(int X, int Y) const;
    virtual bool CaptionShown() const;
    // The menu loop's mouse and keys (BarItem_loop.cpp); X, Y in viewer coordinates.
    virtual void MouseDown(TShiftState Shift, int X, int Y, TBarItemEventData& EventData);
    virtual void MouseMove(int X, int Y, TBarItemEventData& EventData);
    virtual void MouseUp(int X, int Y, TBarItemEventData& EventData);
    virtual void KeyDown(uint16_t& Key, TShiftState Shift, TBarItemEventData& EventData);
    // Draws the item into R of the canvas (BarItem_paint.cpp).
    virtual void Paint(TCanvas* Canvas, const TRect& R, bool IsSelected, bool IsPushed,
                       bool UseDisabledShadow);
    void DrawItemCaption(TCanvas* Canvas, TRect R, const std::string& Caption, bool Disabled, uint32_t Format,
                         bool Relief);

    bool IsToolbarStyle() const;
    bool IsToolbarSize() const;
    bool IsRotated() const;
    bool ImageShown() const;
    TCustomImageList* GetImageList() const;
    int GetIndex() const;
    TPoint ScreenToClient(TPoint P) const;
};

class TBarSeparatorItemViewer : public TBarItemViewer {
public:
    using TBarItemViewer::TBarItemViewer;
    void CalcSize(TBarTextMeasurer& M, TFont* Font, int& W, int& H) override;
    void Paint(TCanvas* Canvas, const TRect& R, bool IsSelected, bool IsPushed,
               bool UseDisabledShadow) override;
};

class TBarChevronItemViewer : public TBarItemViewer {
public:
    using TBarItemViewer::TBarItemViewer;
    void Paint(TCanvas* Canvas, const TRect& R, bool IsSelected, bool IsPushed,
               bool UseDisabledShadow) override;
};

enum TBarViewOrientation { tbvoHorizontal, tbvoVertical, tbvoFloating };

// View state bits.
using TBarViewState = uint8_t;
enum : TBarViewState {
    vsOpen = 1u << 0,  // the view runs its menu loop
    vsMouseInWindow = 1u << 1,
    vsDrawInOrder = 1u << 2,    // paint all viewers in order once
    vsOppositePopup = 1u << 3,  // this submenu opened to the left of its parent
    vsIgnoreFirstMouseUp = 1u << 4,
    vsShowAccels = 1u << 5,     // accelerator underlines are shown
    vsDropDownMenus = 1u << 6,  // moving over another button opens its menu at once
    vsNoAnimation = 1u << 7,    // the next popup opens without animation
};
using TBarViewStyle = uint8_t;
enum : TBarViewStyle { vsUseHiddenAccels = 1u << 0, vsAlwaysShowHints = 1u << 1 };

enum TBarViewTimerID { tiOpen, tiClose, tiScrollUp, tiScrollDown };

struct TBarMargins {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TBarView : public TComponent {
    QOR_CLASS(TBarView)
public:
    TBarView(TComponent* AOwner, TBarView* AParentView, TBarCustomItem* AParentItem, TWinControl* AWindow,
             bool AIsToolbar, bool ACustomizing, bool AUsePriorityList);
    ~TBarView() override;

    // ---- members read by the layout, painting and the menu loop ----
    uint8_t Timers = 0;  // bit per TBarViewTimerID that runs
    TColor BackgroundColor = clDefault;
    TPoint BaseSize;
    bool Capture = false;
    int ChevronOffset = 0;
    TBarView* ChevronParentView = nullptr;
    int ChevronSize = 0;
    TBarCustomItem* CurParentItem = nullptr;
    bool Customizing = false;
    int InternalViewersAtEnd = 0;
    int InternalViewersAtFront = 0;
    bool IsPopup = false;
    bool IsToolbar = false;
    int MaxHeight = 0;
    TRect MonitorRect;
    bool MouseOverSelected = false;
    TBarItemViewer* OpenViewer = nullptr;
    TBarView* OpenPopupView = nullptr;
    TWinControl* OpenPopupWindow = nullptr;  // a TBarPopupWindow
    TBarView* ParentView = nullptr;
    TBarCustomItem* ParentItem = nullptr;
    TBarViewOrientation Orientation = tbvoHorizontal;
    int ScrollOffset = 0;
    TBarItemViewer* Selected = nullptr;
    bool ShowDownArrow = false;
    bool ShowUpArrow = false;
    TBarBaseSkin* Skin = nullptr;
    TBarViewState State = 0;
    TBarViewStyle Style = 0;
    bool UsePriorityList = false;
    bool Validated = false;
    TWinControl* Window = nullptr;
    int WrapOffset = 0;

    int ViewerCount() const { return int(viewers_.size()); }
    TBarItemViewer* Viewers(int Index) const { return viewers_.at(size_t(Index)); }
    const std::vector<TBarItemViewer*>& PriorityList() const { return priority_; }

    // ---- virtual operations ----
    virtual void AutoSize(int W, int H);
    virtual void DoUpdatePositions(TPoint& ASize);
    virtual TBarCustomItem* GetChevronItem() { return nullptr; }
    virtual void GetMargins(TBarViewOrientation AOrientation, TBarMargins& Margins);
    virtual TFont* GetFont();
    virtual void InvalidatePositions();
    // The view of the menu bar (measured a little flatter in the office look).
    virtual bool IsMenuBar() const { return false; }

    // ---- tree following ----
    void UpdateCurParentItem();
    void RecreateAllViewers();
    void RecreateItemViewer(int Index);
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void ImagesChanged();
    void ValidatePositions();
    void TryValidatePositions();
    TPoint UpdatePositions();
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    void SetCustomizing(bool Value);

    // ---- lookups ----
    // Raises EBarItemError when AItem has no viewer here.
    TBarItemViewer* Find(TBarCustomItem* AItem) const;
    int IndexOf(const TBarItemViewer* AViewer) const;
    bool ContainsView(const TBarView* AView) const;
    TBarView* GetParentToolbarView();
    TBarItemViewer* ViewerFromPoint(TPoint Pt);

    // ---- selection and painting requests ----
    void Invalidate(TBarItemViewer* AViewer);
    void SetSelected(TBarItemViewer* V);
    // Pt: a screen point, or null.
    void UpdateSelection(const TPoint* Pt, bool AllowNewSelection);
    void GivePriority(TBarItemViewer* V);
    TBarItemViewer* HighestPriorityViewer();
    TBarItemViewer* NextSelectable(TBarItemViewer* Cur, bool GoForward);
    TBarItemViewer* FirstSelectable();
    void SetCapture() { Capture = true; }
    void CancelCapture();
    // Closes the open submenu (its own submenus first) and frees its window.
    void CloseChildPopups();
    // Opens the selected item's submenu unless it is open; answers whether one is open now.
    bool OpenChildPopup(bool SelectFirstItem);

    // ---- painting (BarItem_paint.cpp) ----
    void DrawSubitems(TCanvas* Canvas);
    void DrawItem(TBarItemViewer* Viewer, TCanvas* Canvas);

    // ---- the menu loop (BarItem_loop.cpp) ----
    virtual void KeyDown(uint16_t& Key, TShiftState Shift, TBarItemEventData& EventData);
    // Runs the menu loop on a toolbar view (options tbetMouseDown, tbetDropDownMenus,
    // tbetKeyboardControl), then the chosen command.
    void EnterToolbarLoop(uint8_t Options);
    // Answers whether the loop ends.
    bool ClickSelectedItem(TBarItemEventData& EventData);
    void StartTimer(TBarViewTimerID ID, int Interval);
    void StopTimer(TBarViewTimerID ID);
    void StopAllTimers();
    void SetAccelsVisibility(bool Show);
    TBarItemViewer* NextSelectableWithAccel(TBarItemViewer* Cur, char32_t Key, bool RequirePrimaryAccel,
                                            bool& IsOnly);
    void Scroll(bool Down);
    void ScrollSelectedIntoView();

    // ---- layout ----
    // See BarItem_layout.cpp. Answers whether something visible changed.
    bool CalculatePositions(bool CanMoveControls, TBarViewOrientation AOrientation, int AWrapOffset,
                            int AChevronOffset, int AChevronSize, TPoint& ABaseSize, TPoint& ATotalSize,
                            int& AWrappedLines);
    // The measurer of texts (the default one unless a test sets another).
    TBarTextMeasurer* Measurer = nullptr;
    // The screen point of the last mouse message the view saw (set by the menu loop and the
    // windows); used to tell whether the mouse is over the selected viewer.
    static TPoint LastCursorPos;
    // Where the view's client area starts in its window (inside a frame the window draws itself).
    virtual TPoint WindowClientOrigin() const { return TPoint{0, 0}; }
    // Screen points and the view's coordinates (the window's client area, inside any frame).
    TPoint ScreenToView(TPoint P) const;
    TPoint ViewToScreen(TPoint P) const;
    // Whether a screen point lies over this view's window (the window's own test by default).
    virtual bool PointInWindow(TPoint ScreenPt) const;

protected:
    void ItemNotification(TBarCustomItem* Sender, bool Relayed, TBarItemChangedAction Action, int Index,
                          TBarCustomItem* Item);
    void LinkNotification(TBarCustomItem* Sender, bool Relayed, TBarItemChangedAction Action, int Index,
                          TBarCustomItem* Item);
    void InitiateActions();
    void DeletingViewer(TBarItemViewer* V);
    TBarItemViewer* makeViewer(TBarCustomItem* Item);
    void addPriority(TBarItemViewer* V);
    void freeViewers();
    bool loading() const;

    std::vector<TBarItemViewer*> viewers_;
    std::vector<TBarItemViewer*> priority_;
    int updateCount_ = 0;
};

class TBarPopupView : public TBarView {
public:
    using TBarView::TBarView;
    TFont* GetFont() override;
};
