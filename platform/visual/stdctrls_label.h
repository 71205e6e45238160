// The drawn label: a caption whose accelerator focuses another control.
#pragma once

#include "platform/visual/controls.h"

// A drawn text; AutoSize fits the control to its caption.
class TLabel : public TGraphicControl {
    QOR_CLASS(TLabel)
public:
    explicit TLabel(TComponent* AOwner);
    TAlignment Alignment = taLeftJustify;
    bool GetAutoSize() const { return autoSize_; }
    void SetAutoSize(bool Value);
    bool WordWrap = false;
    bool Transparent = true;
    bool ShowAccelChar = true;
    TWinControl* FocusControl = nullptr;

protected:
    void Paint() override;
    void TextChanged() override;
    void WndProc(TMessage& Message) override;

private:
    void adjust();
    bool autoSize_ = true;
};
