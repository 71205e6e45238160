// Small controls and components the library's windows are built from: the timer, the panel,
// the image, the flat speed button and the hint window.
#pragma once

#include "platform/visual/controls.h"

#include <memory>

// A timer component: OnTimer every Interval milliseconds while Enabled (and assigned).
class TTimer : public TComponent {
    QOR_CLASS(TTimer)
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;
    bool GetEnabled() const { return enabled_; }
    void SetEnabled(bool Value);
    uint32_t GetInterval() const { return interval_; }
    void SetInterval(uint32_t Value);
    TNotifyEvent OnTimer;
    // Runs OnTimer now (tests drive timers by hand with it).
    void Fire();

private:
    void update();
    bool enabled_ = true;
    uint32_t interval_ = 1000;
    HWND handle_ = 0;
};

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

class TCustomPanel : public TCustomControl {
    QOR_CLASS(TCustomPanel)
public:
    explicit TCustomPanel(TComponent* AOwner);
    TBevelCut BevelOuter = bvRaised;
    TBevelCut BevelInner = bvNone;
    int BevelWidth = 1;
    TAlignment Alignment = taCenter;
    // The caption breaks between words to fit the panel's width, the lines centred vertically.
    bool WordWrap = false;

protected:
    void Paint() override;
};

class TPanel : public TCustomPanel {
    QOR_CLASS(TPanel)
public:
    explicit TPanel(TComponent* AOwner) : TCustomPanel(AOwner) {}
};

// Draws a raised or lowered frame of width 1 inside R (and narrows R by it).
void Frame3D(TCanvas* Canvas, TRect& R, TColor TopColor, TColor BottomColor, int Width);

class TImage : public TGraphicControl {
    QOR_CLASS(TImage)
public:
    explicit TImage(TComponent* AOwner);
    ~TImage() override;
    TPicture* GetPicture() const { return picture_; }
    void SetPicture(TPicture* Value) { picture_->Assign(Value); }
    bool Stretch = false;
    bool Center = false;

protected:
    void Paint() override;

private:
    void pictureChanged(TObject*);
    TPicture* picture_;
};

class TSpeedButton : public TGraphicControl {
    QOR_CLASS(TSpeedButton)
public:
    explicit TSpeedButton(TComponent* AOwner);
    ~TSpeedButton() override;
    TBitmap* GetGlyph() const { return glyph_; }
    void SetGlyph(TBitmap* Value) { glyph_->Assign(Value); }
    bool Flat = false;
    bool GetDown() const { return down_; }
    void SetDown(bool Value);
    int GroupIndex = 0;
    bool AllowAllUp = false;
    void Click() override;

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void WndProc(TMessage& Message) override;

private:
    void glyphChanged(TObject*);
    TBitmap* glyph_;
    bool down_ = false;
    bool pressed_ = false;
    bool hot_ = false;
};

// A top-level window that shows a hint: no frame, never activated, above other windows,
// placed in screen coordinates.
class THintWindow : public TCustomControl {
    QOR_CLASS(THintWindow)
public:
    explicit THintWindow(TComponent* AOwner);
    // Places the window at Rect (screen coordinates) with the text and shows it.
    virtual void ActivateHint(const TRect& Rect, const std::string& AHint);
    // The rectangle a text needs (from 0, 0), at most MaxWidth wide.
    virtual TRect CalcHintRect(int MaxWidth, const std::string& AHint);
    void ReleaseHandle();
    bool IsHintVisible() const;

protected:
    QWidget* CreateWidget(QWidget* Parent) override;
    void Paint() override;
};

// Shows a top-level window of a control (floating, or a hint) at its bounds without
// activating it and keeps it above the others.
void ShowWithoutActivation(TWinControl* Control);

// The mouse position in screen coordinates.
TPoint GetCursorPos();
void SetCursorPos(int X, int Y);
