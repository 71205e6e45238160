// Controls: TControl, TWinControl, TCustomControl, TGraphicControl (see README.md in this
// folder for the conventions every control follows).
//
// A TWinControl owns one QWidget (made on first need by CreateWnd, through the virtual
// CreateWidget) and one window handle from the window table of platform/classes/messages.h;
// every Qt event its widget receives becomes a message (number, WParam, LParam) performed on
// the control, so WindowProc, Perform, SendMessage and PostMessage all see one stream. A
// TGraphicControl has no widget: it paints on its parent's canvas and receives the mouse
// messages its parent routes to it.
#pragma once

#include "platform/classes/geometry.h"
#include "platform/classes/messages.h"
#include "platform/classes/persistent.h"
#include "platform/visual/graphics.h"
#include "platform/visual/keys.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class QPainter;
class TWinControl;
class TCustomForm;
class TPopupMenu;
class TCanvas;
class TDragObject;
struct TWindowScrollBars;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TDragMode { dmManual, dmAutomatic };
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };
enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TLeftRightAlign { taLeftJustify, taRightJustify, taCenter };
using TAlignment = TLeftRightAlign;

// Cursors: the standard ones are negative; positive ids are registered in Screen's table.
using TCursor = int16_t;
enum : TCursor {
    crDefault = 0,
    crNone = -1,
    crArrow = -2,
    crCross = -3,
    crIBeam = -4,
    crSize = -5,
    crSizeNESW = -6,
    crSizeNS = -7,
    crSizeNWSE = -8,
    crSizeWE = -9,
    crUpArrow = -10,
    crHourGlass = -11,
    crDrag = -12,
    crNoDrop = -13,
    crHSplit = -14,
    crVSplit = -15,
    crMultiDrag = -16,
    crSQLWait = -17,
    crNo = -18,
    crAppStart = -19,
    crHelp = -20,
    crHandPoint = -21,
    crSizeAll = -22,
};

// Control styles (ControlStyle, a set).
enum : uint32_t {
    csAcceptsControls = 1u << 0,
    csCaptureMouse = 1u << 1,
    csDesignInteractive = 1u << 2,
    csClickEvents = 1u << 3,
    csFramed = 1u << 4,
    csSetCaption = 1u << 5,
    csOpaque = 1u << 6,
    csDoubleClicks = 1u << 7,
    csFixedWidth = 1u << 8,
    csFixedHeight = 1u << 9,
    csNoDesignVisible = 1u << 10,
    csReplicatable = 1u << 11,
    csNoStdEvents = 1u << 12,
};
using TControlStyle = uint32_t;
// Control states (ControlState, a set).
enum : uint32_t {
    csLButtonDown = 1u << 0,
    csClicked = 1u << 1,
    csAlignmentNeeded = 1u << 4,
    csFocusing = 1u << 5,
    csCreating = 1u << 6,
    csCustomPaint = 1u << 8,
    csDestroyingHandle = 1u << 9,
};
using TControlState = uint32_t;

// Shortcuts: a virtual key with scShift, scCtrl and scAlt.
using TShortCut = uint16_t;
enum : uint16_t { scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000, scNone = 0 };
TShortCut ShortCut(uint16_t Key, TShiftState Shift);
void ShortCutToKey(TShortCut ShortCut, uint16_t& Key, TShiftState& Shift);
// "Ctrl+Shift+F5" style names; TextToShortCut answers 0 for a text it does not know.
std::string ShortCutToText(TShortCut ShortCut);
TShortCut TextToShortCut(const std::string& Text);

using TMouseEvent = TEvent<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = TEvent<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = TEvent<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = TEvent<void(TObject* Sender, char32_t& Key)>;
using TMouseWheelEvent =
    TEvent<void(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled)>;
using TMouseWheelUpDownEvent =
    TEvent<void(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)>;
using TContextPopupEvent = TEvent<void(TObject* Sender, TPoint MousePos, bool& Handled)>;
using TDragOverEvent =
    TEvent<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>;
using TDragDropEvent = TEvent<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TEndDragEvent = TEvent<void(TObject* Sender, TObject* Target, int X, int Y)>;
using TWndMethodEvent = std::function<void(TMessage& Message)>;

class TControl : public TComponent {
    QOR_CLASS(TControl)
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    // ---- place ----
    TWinControl* GetParent() const { return parent_; }
    virtual void SetParent(TWinControl* AParent);
    int GetLeft() const { return left_; }
    int GetTop() const { return top_; }
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    void SetLeft(int V) { SetBounds(V, top_, width_, height_); }
    void SetTop(int V) { SetBounds(left_, V, width_, height_); }
    void SetWidth(int V) { SetBounds(left_, top_, V, height_); }
    void SetHeight(int V) { SetBounds(left_, top_, width_, V); }
    // Negative sizes count as 0; every coordinate is kept within +-32767.
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
    void SetBoundsRect(const TRect& R) { SetBounds(R.Left, R.Top, R.Width(), R.Height()); }
    virtual TRect GetClientRect() const { return Rect(0, 0, width_, height_); }
    int ClientWidth() const { return GetClientRect().Width(); }
    int ClientHeight() const { return GetClientRect().Height(); }
    void SetClientWidth(int V) { SetWidth(width_ - ClientWidth() + V); }
    void SetClientHeight(int V) { SetHeight(height_ - ClientHeight() + V); }
    TAlign GetAlign() const { return align_; }
    void SetAlign(TAlign Value);
    TPoint ClientToScreen(TPoint P) const;
    TPoint ScreenToClient(TPoint P) const;

    // ---- state ----
    bool GetVisible() const { return visible_; }
    virtual void SetVisible(bool Value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible and every parent up to a shown top-level window is visible.
    bool Showing() const;
    bool GetEnabled() const { return enabled_; }
    virtual void SetEnabled(bool Value);
    const std::string& GetText() const { return text_; }
    void SetText(const std::string& Value);
    const std::string& GetCaption() const { return text_; }
    void SetCaption(const std::string& Value) { SetText(Value); }
    TColor GetColor() const { return color_; }
    void SetColor(TColor Value);
    bool GetParentColor() const { return parentColor_; }
    void SetParentColor(bool Value);
    TFont* GetFont() const { return font_; }
    void SetFont(TFont* Value) { font_->Assign(Value); }
    bool GetParentFont() const { return parentFont_; }
    void SetParentFont(bool Value);
    TCursor GetCursor() const { return cursor_; }
    void SetCursor(TCursor Value);
    const std::string& GetHint() const { return hint_; }
    void SetHint(const std::string& Value) { hint_ = Value; }
    bool GetShowHint() const { return showHint_; }
    void SetShowHint(bool Value);
    bool GetParentShowHint() const { return parentShowHint_; }
    void SetParentShowHint(bool Value);
    TPopupMenu* GetPopupMenu() const { return popupMenu_; }
    void SetPopupMenu(TPopupMenu* Value);
    TControlStyle ControlStyle = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
    TControlState ControlState = 0;
    TDragMode DragMode = dmManual;
    bool GetMouseCapture() const;
    void SetMouseCapture(bool Value);
    bool IsDesigning() const { return ComponentState() & csDesigning; }
    // The widget or, for a graphic control, the parent's widget (null before one exists).
    virtual QWidget* HostWidget() const;

    // ---- messages ----
    // The control's window procedure: WndProc unless replaced (subclassing keeps the old one
    // and calls it for what it does not handle).
    TWndMethodEvent WindowProc;
    LRESULT Perform(uint32_t Msg, WPARAM WParam, LPARAM LParam);
    virtual void WndProc(TMessage& Message);
    void DefaultHandler(TMessage& Message) override;

    // ---- painting ----
    virtual void Invalidate();
    // Paints what is invalid now.
    virtual void Update();
    void Repaint()
    {
        Invalidate();
        Update();
    }
    void Refresh() { Repaint(); }
    void BringToFront();
    void SendToBack();

    // ---- in-program drag and drop ----
    void BeginDrag(bool Immediate, int Threshold = -1);
    void EndDrag(bool Drop);
    bool Dragging() const;
    virtual void DragDrop(TObject* Source, int X, int Y);
    virtual void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept);
    virtual void DoEndDrag(TObject* Target, int X, int Y);

    // ---- component streaming ----
    bool HasParent() const override { return true; }
    void Notification(TComponent* AComponent, TOperation Operation) override;
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* Value) override;

    // Events.
    TNotifyEvent OnClick, OnDblClick, OnResize, OnMouseEnter, OnMouseLeave;
    TMouseEvent OnMouseDown, OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TMouseWheelEvent OnMouseWheel;
    TMouseWheelUpDownEvent OnMouseWheelDown, OnMouseWheelUp;
    TContextPopupEvent OnContextPopup;
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    TEndDragEvent OnEndDrag;

    virtual void Click();
    virtual void DblClick();

protected:
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos);
    virtual bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos);
    virtual bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos);
    virtual void DoContextPopup(TPoint MousePos, bool& Handled);
    virtual void Resize();
    // Runs after the text changed (CM_TEXTCHANGED).
    virtual void TextChanged() {}
    virtual void BoundsChanged() {}
    void RequestAlign();
    void fontChanged(TObject*);

    TWinControl* parent_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    TAlign align_ = alNone;
    bool visible_ = true;
    bool enabled_ = true;
    std::string text_;
    TColor color_ = clWindow;
    bool parentColor_ = false;
    TFont* font_;
    bool parentFont_ = true;
    bool applyingParentFont_ = false;
    TCursor cursor_ = crDefault;
    std::string hint_;
    bool showHint_ = false;
    bool parentShowHint_ = true;
    TPopupMenu* popupMenu_ = nullptr;
    int wheelAccumulator_ = 0;
    // False once the control is destroyed: handlers may free their own control.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    friend class TWinControl;
    friend struct QorDispatcher;

private:
    void mouseMessage(TMessage& M, TMouseButton Button, bool Down, bool Double);
};

class TWinControl : public TControl {
    QOR_CLASS(TWinControl)
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    // ---- window ----
    // The window handle, made with the widget when it does not exist yet.
    HWND GetHandle();
    HWND Handle() { return GetHandle(); }
    bool HandleAllocated() const { return widget_ != nullptr; }
    void HandleNeeded();
    QWidget* Widget();
    QWidget* WidgetIfAllocated() const { return widget_; }
    QWidget* HostWidget() const override { return widget_; }
    // Destroys and makes the widget again (keeping the control's properties).
    void RecreateWnd();

    // ---- children ----
    int ControlCount() const { return int(controls_.size()); }
    TControl* Controls(int Index) const { return controls_.at(size_t(Index)); }
    void InsertControl(TControl* AControl);
    void RemoveControl(TControl* AControl);
    bool ContainsControl(TControl* Control) const;
    // The visible child control at P (client coordinates), graphic or windowed; null when none.
    TControl* ControlAtPos(TPoint P, bool AllowDisabled, bool AllowWinControls = false) const;
    // Sends the message to every child.
    void Broadcast(TMessage& Message);
    void Realign();
    void DisableAlign() { ++alignDisabled_; }
    void EnableAlign();
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

    // ---- focus ----
    bool GetTabStop() const { return tabStop_; }
    void SetTabStop(bool Value);
    // Whether Tab stops at the control now: its TabStop, or what its kind adds to it.
    virtual bool StopsTab() const { return tabStop_; }
    int GetTabOrder() const;
    void SetTabOrder(int Value);
    virtual bool CanFocus() const;
    bool Focused() const;
    virtual void SetFocus();
    // Marks the control's window as one in which the keyboard moves the focus, so that every
    // style draws the focused control's focus mark (the styles draw none while the focus has
    // moved only by the mouse). The keyboard's ways of moving the focus (Tab, the arrows, a
    // label's accelerator, Ctrl+Tab between pages) call it before they move it.
    void ShowFocusMarks();
    // The next (or previous) child in tab order after CurControl, wrapping around; only
    // focusable ones when CheckTabStop.
    TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop,
                                 bool CheckParent);
    void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);
    virtual void GetTabOrderList(std::vector<TWinControl*>& List);

    // ---- painting ----
    void Invalidate() override;
    void InvalidateRect(const TRect& R);
    void Update() override;
    // Moves the client area's pixels by (DX, DY) within R (the whole client when R is null),
    // and the windowed children with them.
    void ScrollBy(int DX, int DY, const TRect* R = nullptr);
    // Paints the graphic children on Canvas (clipped to their bounds).
    void PaintControls(QPainter* Painter, const TRect& Clip);
    // Accepts files dropped from outside (WM_DROPFILES).
    void DragAcceptFiles(bool Accept);

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    // The window without its scroll bars.
    TRect GetClientRect() const override;
    void SetVisible(bool Value) override;
    void SetEnabled(bool Value) override;
    void WndProc(TMessage& Message) override;
    void DefaultHandler(TMessage& Message) override;

    TKeyEvent OnKeyDown, OnKeyUp;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnEnter, OnExit;

    // Key handling in order: the form's key preview, then the control's own.
    virtual void KeyDown(uint16_t& Key, TShiftState Shift);
    virtual void KeyUp(uint16_t& Key, TShiftState Shift);
    virtual void KeyPress(char32_t& Key);

protected:
    // Makes the widget (parented to Parent, null for a top-level window). The base makes a
    // plain widget that the control paints.
    virtual QWidget* CreateWidget(QWidget* Parent);
    // Makes the widget and the handle, then gives the widget the control's properties.
    virtual void CreateWnd();
    virtual void DestroyWnd();
    // Gives the widget the control's caption (the base does nothing; forms set the title).
    virtual void UpdateWidgetText() {}
    // Gives a top-level widget its window kind; null parent widgets only.
    virtual void UpdateWindowFlags() {}
    virtual void AlignControls(TControl* AControl, TRect& Rect);
    virtual void DoEnter();
    virtual void DoExit();
    // Erases the background (fills the client area with Color), paints the window itself,
    // then the graphic children.
    virtual void PaintHandler(TMessage& Message);
    virtual void PaintWindow(QPainter* Painter);
    bool DoKeyDown(TMessage& Message);
    bool DoKeyUp(TMessage& Message);
    bool DoKeyPress(TMessage& Message);
    // CN_KEYDOWN and CN_SYSKEYDOWN: a key before it is translated.
    void CNKeyDown(TMessage& Message);
    void BoundsChanged() override;
    void applyWidgetFont();
    void applyWidgetPalette();
    void applyWidgetCursor();
    // Whether the widget is the plain one that the control paints itself (not a wrapped Qt control).
    bool ownPaint_ = true;
    // A floating control is a top-level window although it may have a Parent (popups, hints);
    // its bounds are screen coordinates and it is shown without activation.
    bool floating_ = false;

    QWidget* widget_ = nullptr;
    HWND handle_ = 0;
    std::vector<TControl*> controls_;
    bool tabStop_ = false;
    int alignDisabled_ = 0;
    int aligning_ = 0;
    bool acceptFiles_ = false;
    TControl* mouseControl_ = nullptr;         // the graphic child the mouse is over
    TWindowScrollBars* scrollBars_ = nullptr;  // the window's own scroll bars (scrollbars.h)

    friend class TControl;
    friend struct ScrollAccess;
    friend void LayoutWindowScrollBars(TWinControl*);
    friend void ApplyWindowScrollBars(TWinControl*);
    friend TRect ClientRectWithoutScrollBars(const TWinControl*, int, int);
    friend class TCustomForm;
    friend struct QorDispatcher;
};

// A canvas bound to a control: it draws while the control paints, and measures at any time.
class TControlCanvas : public TCanvas {
public:
    explicit TControlCanvas(TControl* Control) : control_(Control) {}
    TControl* GetControl() const { return control_; }

private:
    TControl* control_;
};

// A windowed control that paints itself on its Canvas in Paint.
class TCustomControl : public TWinControl {
    QOR_CLASS(TCustomControl)
public:
    explicit TCustomControl(TComponent* AOwner);
    ~TCustomControl() override;
    TCanvas* GetCanvas() const { return canvas_; }
    TCanvas* Canvas() const { return canvas_; }

protected:
    virtual void Paint() {}
    void PaintWindow(QPainter* Painter) override;

private:
    TControlCanvas* canvas_;
};

// A control without a window of its own that paints on its parent.
class TGraphicControl : public TControl {
    QOR_CLASS(TGraphicControl)
public:
    explicit TGraphicControl(TComponent* AOwner);
    ~TGraphicControl() override;
    TCanvas* GetCanvas() const { return canvas_; }
    TCanvas* Canvas() const { return canvas_; }
    // Paints the control with the painter its parent paints with (origin at the control).
    void PaintOn(QPainter* Painter);

protected:
    virtual void Paint() {}

private:
    TControlCanvas* canvas_;
};

// The control of a window handle (null for a handle of no control).
TWinControl* FindControl(HWND Handle);
// The dialog codes of the buttons (WM_GETDLGCODE; the codes of what a control wants are in
// messages.h): a button takes no characters, so a letter typed on one is an accelerator of
// the form.
enum : uint32_t { DLGC_RADIOBUTTON = 0x0040, DLGC_BUTTON = 0x2000 };

// The screen position of the pointer as of the mouse message being handled: the dispatcher
// records it for each mouse event (the pointer's own position before the first one).
TPoint GetMessagePos();
void SetMessagePos(TPoint Screen);
// The control that holds the mouse capture, null when none.
TControl* GetCaptureControl();
void SetCaptureControl(TControl* Control);
HWND GetCapture();
void ReleaseCapture();
// The form a control stands on (itself for a form); null when none.
TCustomForm* GetParentForm(const TControl* Control);
// The Qt cursor shape of a cursor id.
class QCursor;
QCursor CursorOf(TCursor Cursor);
// The focused control of the application, null when none of ours has the focus.
TWinControl* FindFocusedControl();
HWND GetFocus();
// Called while a key press is handled by the control it went to: the key was taken (by a key
// binding), and its characters are not sent on.
void DiscardKeyText();

// Files dropped from outside: WM_DROPFILES carries a drop handle in WParam. Index
// 0xFFFFFFFF asks for the count; DragFinish releases the handle (the receiver's duty).
unsigned DragQueryFile(WPARAM Drop, unsigned Index, std::string* Name);
bool DragQueryPoint(WPARAM Drop, TPoint& Point);
void DragFinish(WPARAM Drop);
// A drop handle of names (what a drop from outside delivers); for tests and in-program senders.
WPARAM MakeDropFiles(const std::vector<std::string>& Names, TPoint Point);
