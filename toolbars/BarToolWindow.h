// The floating window parent (the small form a floating dockable window lives in, with a frame and
// caption drawn by hand) and the plain dockable tool window with a client area for controls.
//
// A floating window parent is a top-level tool window that never takes the activation, owned by
// the form its window belongs to (it stays above that form and goes with it).
#pragma once

#include "toolbars/BarDock.h"

class TBarFloatingWindowParent : public TCustomForm {
    QOR_CLASS(TBarFloatingWindowParent)
public:
    explicit TBarFloatingWindowParent(TComponent* AOwner);
    ~TBarFloatingWindowParent() override;

    // Takes the window it carries and the form it belongs to (the caption, name and size follow).
    void Setup(TBarCustomDockableWindow* Window, TCustomForm* ParentForm);
    TBarCustomDockableWindow* DockableWindow() const { return window_; }
    TCustomForm* ParentForm() const { return parentForm_; }
    void SetParentForm(TCustomForm* Form);

    // Where the carried window's client area starts, and the size that gives it a client size.
    TPoint ClientOffset() const;
    void SizeForClient(int ClientWidth, int ClientHeight);
    void PlaceAt(TPoint ScreenPos);
    void ShowNoActivate(bool Show);
    // The frame's sizes changed (caption shown or hidden, skin, sizing border).
    void FrameChanged();
    // A click on the floating window: it comes to the front without taking the activation, and
    // its form becomes the active window (when the carried window asks for it).
    void ClickActivate();

    // The hit code at a point of the form: HTCLIENT, HT_BarCaption, HT_BarClose, the sizing
    // codes, or HTNOWHERE.
    int NCHitTest(TPoint P) const;
    TRect CaptionRect() const;
    TRect CloseButtonRect() const;
    bool ClosePushed = false;
    bool CloseHover = false;
    // Where the last left press on the frame was (screen), where sizing starts from.
    TPoint LastPressScreen;

protected:
    QWidget* CreateWidget(QWidget* Parent) override;
    void UpdateWindowFlags() override;
    void PaintWindow(QPainter* Painter) override;
    void WndProc(TMessage& Message) override;

private:
    void drawFrame(QPainter* P);
    TBarCustomDockableWindow* window_ = nullptr;
    TCustomForm* parentForm_ = nullptr;
    bool dying_ = false;
    friend class TBarCustomDockableWindow;
};

// A dockable window with a client area of its own for any controls.
class TBarToolWindow : public TBarCustomDockableWindow {
    QOR_CLASS(TBarToolWindow)
public:
    explicit TBarToolWindow(TComponent* AOwner);

    int MinClientWidth = 32, MinClientHeight = 32;
    int MaxClientWidth = 0, MaxClientHeight = 0;
    int GetClientAreaWidth() const { return GetClientRect().Width(); }
    int GetClientAreaHeight() const { return GetClientRect().Height(); }
    void SetClientAreaSize(int AWidth, int AHeight);
    void SetClientAreaWidth(int V) { SetClientAreaSize(V, GetClientAreaHeight()); }
    void SetClientAreaHeight(int V) { SetClientAreaSize(GetClientAreaWidth(), V); }
    // The client size it keeps for when it floats or docks again.
    TPoint RememberedClientSize() const { return barSize_; }

    void GetBaseSize(TPoint& Size) override;
    TPoint DoArrange(bool CanMoveControls, TBarDockType PreviousDockType, bool NewFloating,
                     TBarDock* NewDock) override;
    void GetMinMaxSize(int& AMinClientWidth, int& AMinClientHeight, int& AMaxClientWidth,
                       int& AMaxClientHeight) override;
    void SizeChanging(int AWidth, int AHeight) override;
    void ReadPositionData(const TBarReadPositionData& Data) override;
    void WritePositionData(const TBarWritePositionData& Data) override;

protected:
    void WndProc(TMessage& Message) override;

private:
    TPoint barSize_ = {32, 32};
};
