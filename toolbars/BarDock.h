// Docks and dockable windows.
//
// A dock (TBarDock) is a strip along one edge of a form that holds dockable windows in rows: it
// sorts them into rows, gives each a position and a length, shrinks or wraps them when a row is
// too short, stretches those that ask for it, and sizes itself across its edge to its rows.
//
// A dockable window (TBarCustomDockableWindow) is the base of toolbars, the menu bar and tool
// windows: it sits in a dock or floats in a small form of its own (TBarFloatingWindowParent),
// moves between them by dragging, is sized while floating, and decides when a floating window
// shows. It draws its own frame (border, drag handle, close button) around its client area:
// descendants paint and receive mouse messages in client coordinates, as on a window whose
// frame is its non-client area.
#pragma once

#include "platform/visual/controls.h"
#include "platform/visual/forms.h"
#include "toolbars/BarSkinUnit.h"
#include "toolbars/Barcommon.h"

#include <functional>
#include <string>
#include <vector>

class TBarCustomDockableWindow;
class TBarFloatingWindowParent;

enum TBarDockPosition { dpTop, dpBottom, dpLeft, dpRight };
// Sets of dock positions (bit 1 << position).
using TBarDockableTo = uint8_t;
inline constexpr TBarDockableTo DockableToAll = 0x0F;
inline constexpr TBarDockableTo DockableTo(TBarDockPosition P) { return TBarDockableTo(1u << P); }

enum TBarDockType { dtNotDocked, dtFloating, dtTopBottom, dtLeftRight };
enum TBarShrinkMode { tbsmNone, tbsmWrap, tbsmChevron };
enum TBarDockMode { dmCanFloat, dmCannotFloat, dmCannotFloatOrChangeDocks };
enum TBarDragHandleStyle { dhDouble, dhNone, dhSingle };
enum TBarFloatingMode { fmOnTopOfParentForm, fmOnTopOfAllForms };
enum TBarSizeHandle {
    twshLeft,
    twshRight,
    twshTop,
    twshTopLeft,
    twshTopRight,
    twshBottom,
    twshBottomLeft,
    twshBottomRight
};
// Bound lines of a dock (a set).
enum : uint8_t { blTop = 1, blBottom = 2, blLeft = 4, blRight = 8 };
using TBarDockBoundLines = uint8_t;
// Styles of a dockable window (a set).
enum : uint8_t { tbdsResizeEightCorner = 1, tbdsResizeClipCursor = 2 };
using TBarDockableWindowStyles = uint8_t;

// Hit codes of the hand-drawn frames: the docked frame and drag handle, the close button, the
// floating caption.
enum : int { HT_BarBorder = 2000, HT_BarClose = 2001, HT_BarCaption = 2002 };
// The system's hit codes the frames answer: the client area and the sizing borders (the sizing
// codes less HTLEFT are the TBarSizeHandle values).
enum : int {
    HTNOWHERE = 0,
    HTCLIENT = 1,
    HTLEFT = 10,
    HTRIGHT,
    HTTOP,
    HTTOPLEFT,
    HTTOPRIGHT,
    HTBOTTOM,
    HTBOTTOMLEFT,
    HTBOTTOMRIGHT,
};
// Frame metrics of floating windows: the sizing border, the fixed border, the small caption.
inline constexpr int FloatingFrameSize = 4;
inline constexpr int FloatingDialogFrameSize = 3;
inline constexpr int SmallCaptionHeight = 16;

// Ends a drag or sizing of the window at once (the window is going away).
void EndDragOf(TBarCustomDockableWindow* Window);

using TBarInsertRemoveEvent = TEvent<void(TObject* Sender, bool Inserting, TBarCustomDockableWindow* Bar)>;
using TBarRequestDockEvent = TEvent<void(TObject* Sender, TBarCustomDockableWindow* Bar, bool& Accept)>;
using TBarDockChangingEvent = TEvent<void(TObject* Sender, bool Floating, class TBarDock* DockingTo)>;
using TBarCloseQueryEvent = TEvent<void(TObject* Sender, bool& CanClose)>;

// ---- backgrounds -------------------------------------------------------------------------------

// A background drawn in docks and, when they ask for it, behind their windows.
class TBarBasicBackground : public TComponent {
    QOR_CLASS(TBarBasicBackground)
public:
    using TComponent::TComponent;
    // Draws into the painter's area DrawRect, the tiles starting at DrawRect's top-left corner.
    virtual void Draw(QPainter* Painter, const TRect& DrawRect) = 0;
    virtual void RegisterChanges(TNotifyEvent Proc) = 0;
    virtual void UnregisterChanges(TNotifyEvent Proc) = 0;
    virtual void SysColorChanged() = 0;
    virtual bool UsingBackground() const = 0;
};

// A tiled bitmap, optionally over a colour (Transparent: the bitmap's bottom-left colour shows
// BkColor).
class TBarBackground : public TBarBasicBackground {
    QOR_CLASS(TBarBackground)
public:
    explicit TBarBackground(TComponent* AOwner);
    ~TBarBackground() override;
    TBitmap* GetBitmap() const { return bitmap_; }
    void SetBitmap(TBitmap* Value);
    TColor GetBkColor() const { return bkColor_; }
    void SetBkColor(TColor Value);
    bool GetTransparent() const { return transparent_; }
    void SetTransparent(bool Value);

    void Draw(QPainter* Painter, const TRect& DrawRect) override;
    void RegisterChanges(TNotifyEvent Proc) override;
    void UnregisterChanges(TNotifyEvent Proc) override;
    void SysColorChanged() override;
    bool UsingBackground() const override;

private:
    void changed();
    TBitmap* bitmap_;
    TColor bkColor_ = clBtnFace;
    bool transparent_ = false;
    QPixmap prepared_;
    std::vector<TNotifyEvent> changes_;
};

// ---- the dock -------------------------------------------------------------------------------

class TBarDock : public TCustomControl {
    QOR_CLASS(TBarDock)
public:
    explicit TBarDock(TComponent* AOwner);
    ~TBarDock() override;

    bool GetAllowDrag() const { return allowDrag_; }
    void SetAllowDrag(bool Value);
    TBarDockBoundLines GetBoundLines() const { return boundLines_; }
    void SetBoundLines(TBarDockBoundLines Value);
    bool GetFixAlign() const { return fixAlign_; }
    void SetFixAlign(bool Value);
    bool GetLimitToOneRow() const { return limitToOneRow_; }
    void SetLimitToOneRow(bool Value);
    TBarDockPosition GetPosition() const { return position_; }
    // Raises EInvalidOperation when the dock holds controls.
    void SetPosition(TBarDockPosition Value);
    TBarBasicBackground* GetBackground() const { return background_; }
    void SetBackground(TBarBasicBackground* Value);
    bool GetBackgroundOnToolbars() const { return backgroundOnToolbars_; }
    void SetBackgroundOnToolbars(bool Value);
    // A background is set and has something to draw.
    virtual bool UsingBackground() const;
    // Draws the background into a rectangle of the painter whose tiles start at the top-left
    // corner of the dock's parent's client area; Origin is that corner in the painter's coordinates.
    virtual void DrawBackground(QPainter* Painter, const TRect& Clip, TPoint Origin);
    // Windows drawing the dock's background (on toolbars and in use).
    bool BackgroundOnWindows() const { return backgroundOnToolbars_ && UsingBackground(); }

    TBarInsertRemoveEvent OnInsertRemoveBar;
    TBarRequestDockEvent OnRequestDock;

    // The windows visible on the dock, in arranged order.
    int ToolbarCount() const { return int(visible_.size()); }
    TBarCustomDockableWindow* Toolbars(int Index) const { return visible_.at(size_t(Index)); }
    // Every window whose dock or last dock this is.
    const std::vector<TBarCustomDockableWindow*>& DockList() const { return dockList_; }

    void BeginUpdate();
    void EndUpdate();
    void ArrangeToolbars();
    void ChangeDockList(bool Insert, TBarCustomDockableWindow* Bar);
    void ToolbarVisibilityChanged(TBarCustomDockableWindow* Bar, bool ForceRemove);
    void CommitPositions();
    bool HasVisibleToolbars() const;
    bool ToolbarVisibleOnDock(const TBarCustomDockableWindow* Bar) const;
    int GetHighestRow(bool HighestEffective) const;
    int GetCurrentRowSize(int Row, bool& AFullSize) const;
    int GetMinRowSize(int Row, const TBarCustomDockableWindow* ExcludeBar) const;
    int GetDesignModeRowOf(int XY) const;
    void ChangeWidthHeight(int NewWidth, int NewHeight);
    // Offers the message to the floating menu bars of the dock list; answers the first non-zero result.
    LRESULT RelayMsgToFloatingBars(TMessage& Message);
    void SetParent(TWinControl* AParent) override;
    // The client area inside the bound lines.
    TRect GetClientRect() const override;
    int NonClientWidth() const { return ncWidth_; }
    int NonClientHeight() const { return ncHeight_; }

    // Drag state written by the dragged window.
    TBarCustomDockableWindow* DragWindow = nullptr;
    bool KeepOrder = false;
    bool Squeezed = false;
    bool CommitNext = false;

protected:
    void CreateWnd() override;
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void AlignControls(TControl* AControl, TRect& Rect) override;
    void PaintWindow(QPainter* Painter) override;
    // The bound lines around the dock (its frame).
    void DrawBoundLines(QPainter* Painter);
    void WndProc(TMessage& Message) override;

private:
    friend class TBarCustomDockableWindow;
    void updateNC();
    void backgroundChanged(TObject* Sender);
    void invalidateAll();
    TBarBasicBackground* background_ = nullptr;
    bool backgroundOnToolbars_ = true;
    bool allowDrag_ = true;
    TBarDockBoundLines boundLines_ = 0;
    bool fixAlign_ = false;
    bool limitToOneRow_ = false;
    TBarDockPosition position_ = dpTop;
    std::vector<TBarCustomDockableWindow*> dockList_;
    std::vector<TBarCustomDockableWindow*> visible_;
    int lock_ = 0;
    bool arrangePending_ = false;
    int ncWidth_ = 0, ncHeight_ = 0;
};

// A dock along the left or right edge (its rows run down).
inline bool TBIsLeftRight(TBarDockPosition P) { return P == dpLeft || P == dpRight; }
TBarDockType TBGetDockTypeOf(const TBarDock* Dock, bool Floating);
// The outermost form among Window's parents (for a floating parent, the form it belongs to).
TCustomForm* TBGetToolWindowParentForm(const TControl* Window);
// The same, or EInvalidOperation when there is none.
TCustomForm* TBValidToolWindowParentForm(const TControl* Window);

// ---- position data --------------------------------------------------------------------------

struct TBarReadPositionData {
    std::function<int(const std::string& Window, const std::string& Value, int Default, void* Extra)>
        ReadIntProc;
    std::function<std::string(const std::string& Window, const std::string& Value, const std::string& Default,
                              void* Extra)>
        ReadStringProc;
    void* ExtraData = nullptr;
};
struct TBarWritePositionData {
    std::function<void(const std::string& Window, const std::string& Value, int V, void* Extra)> WriteIntProc;
    std::function<void(const std::string& Window, const std::string& Value, const std::string& V,
                       void* Extra)>
        WriteStringProc;
    void* ExtraData = nullptr;
};

// ---- the dockable window --------------------------------------------------------------------

class TBarCustomDockableWindow : public TCustomControl {
    QOR_CLASS(TBarCustomDockableWindow)
public:
    explicit TBarCustomDockableWindow(TComponent* AOwner);
    ~TBarCustomDockableWindow() override;

    // ---- properties ----
    bool GetActivateParent() const { return activateParent_; }
    void SetActivateParent(bool V) { activateParent_ = V; }
    bool GetAutoResize() const { return autoResize_; }
    void SetAutoResize(bool Value);
    TBorderStyle GetBorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle Value);
    bool GetCloseButton() const { return closeButton_; }
    void SetCloseButton(bool Value);
    bool GetCloseButtonWhenDocked() const { return closeButtonWhenDocked_; }
    void SetCloseButtonWhenDocked(bool Value);
    TBarDock* GetCurrentDock() const { return currentDock_; }
    void SetCurrentDock(TBarDock* Value);
    TBarDock* GetDefaultDock() const { return defaultDock_; }
    void SetDefaultDock(TBarDock* Value);
    TBarDockableTo GetDockableTo() const { return dockableTo_; }
    void SetDockableTo(TBarDockableTo V) { dockableTo_ = V; }
    TBarDockMode GetDockMode() const { return dockMode_; }
    void SetDockMode(TBarDockMode V) { dockMode_ = V; }
    int GetDockPos() const { return dockPos_; }
    void SetDockPos(int Value);
    int GetDockRow() const { return dockRow_; }
    void SetDockRow(int Value);
    TAlignment GetDockTextAlign() const { return dockTextAlign_; }
    void SetDockTextAlign(TAlignment V);
    TBarDragHandleStyle GetDragHandleStyle() const { return dragHandleStyle_; }
    void SetDragHandleStyle(TBarDragHandleStyle Value);
    TBarFloatingMode GetFloatingMode() const { return floatingMode_; }
    void SetFloatingMode(TBarFloatingMode Value);
    bool GetFullSize() const { return fullSize_; }
    void SetFullSize(bool Value);
    bool GetHideWhenInactive() const { return hideWhenInactive_; }
    void SetHideWhenInactive(bool Value);
    TBarDock* GetLastDock() const { return lastDock_; }
    void SetLastDock(TBarDock* Value);
    bool GetResizable() const { return resizable_; }
    void SetResizable(bool Value);
    bool GetShowCaption() const { return showCaption_; }
    void SetShowCaption(bool Value);
    TBarBaseSkin* GetSkin() const { return skin_; }
    virtual void SetSkin(TBarBaseSkin* Value);
    // The skin that draws: the window's own unless it is classic, then the default skin.
    TBarBaseSkin* EffectiveSkin() const;
    bool GetSmoothDrag() const { return smoothDrag_; }
    void SetSmoothDrag(bool V) { smoothDrag_ = V; }
    bool GetStretch() const { return stretch_; }
    void SetStretch(bool Value);
    bool GetUseLastDock() const { return useLastDock_; }
    void SetUseLastDock(bool Value);
    bool GetFloating() const { return isFloating_; }
    void SetFloating(bool Value);
    bool Docked() const { return docked_; }
    TPoint GetFloatingPosition() const { return floatingPosition_; }
    void SetFloatingPosition(TPoint Value);
    TBarDockableWindowStyles DockableWindowStyles = tbdsResizeEightCorner | tbdsResizeClipCursor;
    TBarFloatingWindowParent* FloatingParent() const { return floatParent_; }

    // ---- events ----
    TNotifyEvent OnClose, OnDockChanged, OnMove, OnRecreated, OnRecreating, OnVisibleChanged;
    TBarCloseQueryEvent OnCloseQuery;
    TBarDockChangingEvent OnDockChanging, OnDockChangingHidden;

    // ---- operations ----
    void MoveOnScreen(bool OnlyIfFullyOffscreen);
    void Arrange();
    void ChangeSize(int AWidth, int AHeight);
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    void AddDockForm(TCustomForm* Form);
    void RemoveDockForm(TCustomForm* Form);
    void Close();
    bool IsMovable() const;
    // Starts a drag at a point of the window (client coordinates of the whole window). The drag
    // follows the mouse until the button is released (accepted) or Esc, another press or the loss
    // of the capture ends it (cancelled).
    void BeginMoving(int InitX, int InitY);
    void BeginSizing(TBarSizeHandle SizeHandle);
    bool DragInProgress() const { return dragging_; }
    void DoubleClick();

    // ---- frame ----
    int GetNonClientWidth() const;
    int GetNonClientHeight() const;
    // The docked frame: left-top and right-bottom sizes for the given orientation.
    void GetDockedNCArea(TPoint& TopLeft, TPoint& BottomRight, bool LeftRight) const;
    TSize AddDockedNCAreaToSize(TSize S, bool LeftRight) const;
    void GetFloatingNCArea(TPoint& TopLeft, TPoint& BottomRight) const;
    TSize AddFloatingNCAreaToSize(TSize S) const;
    // The size of the drag handle along the rows (0 without one).
    int DragHandleSize() const;
    // Where the client area lies inside the window (the frame's left-top sizes).
    TPoint ClientOrigin() const { return ncTopLeft_; }
    TRect GetClientRect() const override;
    // The hit code at a point of the window: HTCLIENT, HT_BarBorder or HT_BarClose.
    int NCHitTest(TPoint P) const;
    TRect GetDockedCloseButtonRect(bool LeftRight) const;
    void RedrawNCArea();
    virtual int GetFloatingBorderSize() const;

    // ---- what the dock reads and writes ----
    int EffectiveRow = -1;
    int EffectivePos = 0;
    int ArrangedLength = 0;
    int ArrangedThickness = 0;
    bool NewRow = false;
    int BoundsUpdating = 0;
    bool ArrangePending = false;

    virtual void GetBaseSize(TPoint& Size) = 0;
    virtual TPoint DoArrange(bool CanMoveControls, TBarDockType PreviousDockType, bool NewFloating,
                             TBarDock* NewDock) = 0;
    virtual void GetMinShrinkSize(int& AMinimumSize) { (void)AMinimumSize; }
    virtual void GetMinMaxSize(int& AMinClientWidth, int& AMinClientHeight, int& AMaxClientWidth,
                               int& AMaxClientHeight);
    virtual TBarShrinkMode GetShrinkMode() { return tbsmNone; }
    virtual void SizeChanging(int AWidth, int AHeight);
    // Position data of descendants (tool windows add their client size, toolbars their width).
    virtual void ReadPositionData(const TBarReadPositionData& Data) { (void)Data; }
    virtual void WritePositionData(const TBarWritePositionData& Data) { (void)Data; }
    virtual void DoneReadingPositionData(const TBarReadPositionData& Data) { (void)Data; }
    // A menu bar draws its docked frame in the face colour.
    virtual bool IsMenuBar() const { return false; }

    void SetParent(TWinControl* AParent) override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void SetVisible(bool Value) override;
    // Whether the window shows now (visible, not hidden for a change, and for a floating window the
    // conditions of its floating mode).
    bool ShowingNow() const;
    // Re-evaluates the showing state of a floating window.
    void UpdateVisibility();
    void Moved();

protected:
    void CreateWnd() override;
    // Makes the floating parent (descendants may give their own kind).
    virtual TBarFloatingWindowParent* CreateFloatingWindowParent();
    virtual void DoDockChangingHidden(bool NewFloating, TBarDock* DockingTo);
    virtual void CalcNCSizes();
    virtual void ResizeBegin(TBarSizeHandle SizeHandle) { (void)SizeHandle; }
    virtual void ResizeEnd() {}
    virtual void ResizeTrack(TRect& Rect, const TRect& OrigRect)
    {
        (void)Rect;
        (void)OrigRect;
    }
    virtual void ResizeTrackAccept() {}
    // Draws the docked frame (the area outside the client area).
    virtual void DrawDockedFrame(QPainter* Painter);
    void PaintWindow(QPainter* Painter) override;
    void WndProc(TMessage& Message) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Loaded() override;

private:
    friend class TBarDock;
    friend class TBarFloatingWindowParent;
    friend class DragLoop;
    void recomputeFrame();
    void closeButtonTrack(TPoint ScreenPos);
    bool handleNCMouse(TMessage& Message);

    bool activateParent_ = true;
    bool autoResize_ = true;
    TBorderStyle borderStyle_ = bsSingle;
    bool closeButton_ = true;
    bool closeButtonWhenDocked_ = false;
    TBarDock* currentDock_ = nullptr;
    TBarDock* defaultDock_ = nullptr;
    TBarDock* lastDock_ = nullptr;
    TBarDockableTo dockableTo_ = DockableToAll;
    TBarDockMode dockMode_ = dmCanFloat;
    int dockPos_ = -1;
    int dockRow_ = 0;
    TAlignment dockTextAlign_ = taLeftJustify;
    TBarDragHandleStyle dragHandleStyle_ = dhSingle;
    TBarFloatingMode floatingMode_ = fmOnTopOfParentForm;
    bool fullSize_ = false;
    bool hideWhenInactive_ = true;
    bool resizable_ = true;
    bool showCaption_ = true;
    TBarBaseSkin* skin_ = nullptr;
    bool smoothDrag_ = true;
    bool stretch_ = false;
    bool useLastDock_ = true;

    bool docked_ = false;
    bool isFloating_ = false;
    int updateCount_ = 0;
    int moveSuppress_ = 0;
    int hideCount_ = 0;
    bool inactiveCaption_ = false;
    bool closeHover_ = false;
    bool closePushed_ = false;
    TPoint floatingPosition_;
    std::vector<TCustomForm*> dockForms_;
    TBarFloatingWindowParent* floatParent_ = nullptr;
    bool dragging_ = false;
    bool shownNow_ = false;
    TPoint ncTopLeft_, ncBottomRight_;
};

// Every floating dockable window of the process.
const std::vector<TBarCustomDockableWindow*>& FloatingWindows();

// ---- saved positions ----------------------------------------------------------------------------

using TBPositionReadIntProc = decltype(TBarReadPositionData::ReadIntProc);
using TBPositionReadStringProc = decltype(TBarReadPositionData::ReadStringProc);
using TBPositionWriteIntProc = decltype(TBarWritePositionData::WriteIntProc);
using TBPositionWriteStringProc = decltype(TBarWritePositionData::WriteStringProc);

// The revision of the stored format; sections of another revision are ignored.
inline constexpr int BarPositionsRevision = 2000;

// Writes the place of every dockable window OwnerComponent owns (one section per window name).
// A window without a name raises Exception(SBarToolwinNameNotSet).
void TBCustomSavePositions(TComponent* OwnerComponent, const TBPositionWriteIntProc& WriteIntProc,
                           const TBPositionWriteStringProc& WriteStringProc, void* ExtraData);
// Puts every dockable window OwnerComponent owns back where it was saved; absurd or missing values
// keep the window's present ones.
void TBCustomLoadPositions(TComponent* OwnerComponent, const TBPositionReadIntProc& ReadIntProc,
                           const TBPositionReadStringProc& ReadStringProc, void* ExtraData);
// The same in an INI file (sections SectionNamePrefix + the window's name) and in the registry
// (subkeys of BaseRegistryKey under RootKey named after the windows).
void TBIniSavePositions(TComponent* OwnerComponent, const std::string& FileName,
                        const std::string& SectionNamePrefix);
void TBIniLoadPositions(TComponent* OwnerComponent, const std::string& FileName,
                        const std::string& SectionNamePrefix);
void TBRegSavePositions(TComponent* OwnerComponent, uint32_t RootKey, const std::string& BaseRegistryKey);
void TBRegLoadPositions(TComponent* OwnerComponent, uint32_t RootKey, const std::string& BaseRegistryKey);
// TBRegSavePositions for a program that is closing: a failure is shown to the person (with
// Caption) and answered false, never raised, so the shut-down goes on.
bool TBRegSavePositionsReported(TComponent* OwnerComponent, uint32_t RootKey,
                                const std::string& BaseRegistryKey, const std::string& Caption);
