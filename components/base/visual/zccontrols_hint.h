// The timed hint the editor view shows at a point: it waits (unless Immediate), shows, and
// hides when the mouse leaves its area or after the application's hide pause, driven by a
// timer of Interval milliseconds. Texts may have several lines, each with a bold run.
#pragma once

#include "components/base/visual/zccontrols_text.h"
#include "platform/classes/lists.h"
#include "platform/visual/extctrls.h"

class TZcHintWindow : public THintWindow {
    QOR_CLASS(TZcHintWindow)
public:
    explicit TZcHintWindow(TComponent* AOwner);
    ~TZcHintWindow() override;
    TFont* BoldFont() const { return boldFont_; }
    TStringList* Lines() const { return lines_; }
    bool SuppressResize = false;
    // The size a text needs (lines measured one by one, each with its bold run).
    TSize MeasureText(const std::string& Text);
    void ActivateHint(const TRect& Rect, const std::string& AHint) override;
    void WndProc(TMessage& Message) override;

protected:
    void CreateWnd() override;
    void Paint() override;

private:
    TFont* boldFont_;
    TStringList* lines_;
};

enum THintState { hsShow, hsHide, hsBeginShow };

class TZcHint : public TComponent {
    QOR_CLASS(TZcHint)
public:
    explicit TZcHint(TComponent* AOwner);
    ~TZcHint() override;

    bool AutoHide = true;
    bool Immediate = true;
    int DrawOffset = 0;
    THintState Phase = hsShow;
    int TickCount = 0;
    TRect HintArea;
    TNotifyEvent OnVisibleChanged;

    TFont* GetBoldFont() const { return boldFont_; }
    void SetBoldFont(TFont* Value) { boldFont_->Assign(Value); }
    const std::string& GetCaption() const { return caption_; }
    void SetCaption(const std::string& Value);
    uint32_t GetInterval() const { return timer_->GetInterval(); }
    void SetInterval(uint32_t Value) { timer_->SetInterval(Value); }
    bool GetVisible() const;
    void SetVisible(bool Value);
    TZcHintWindow* HintWindow() const { return window_; }
    TTimer* HintTimer() const { return timer_; }

    // Shows Text at a screen point (an empty text cancels the hint).
    void ActivateHintAtPos(const TPoint& P, const std::string& Text);
    // At the mouse, 20 pixels lower.
    void ActivateHint(const std::string& Text);
    void CancelHint();
    void HideHintWindow();
    void DrawHintWindow();
    TSize GetSize(const std::string& Text);

    // One step of the state machine (every timer tick).
    virtual void ExecHintTimer();
    virtual void VisibleChanged();
    // The hint's rectangle extended upwards by its own height.
    virtual bool IsHintInRect(const TRect& Rect, const TPoint& P);

    // Where the mouse is (the cursor; tests put a function of their own here).
    TPoint (*CursorPos)() = &GetCursorPos;

private:
    void onTimer(TObject*);
    void fontChanged(TObject*);
    TZcHintWindow* window_;
    TTimer* timer_;
    TFont* boldFont_;
    std::string caption_;
};
