// A control's background drawn from a bitmap (stretched, centred or tiled) or as a gradient.
#pragma once

#include "platform/visual/controls.h"

enum TBkgndOption { boNone, boStretch, boCenter, boTile, boHorzGradient, boVertGradient };
extern const TTypeInfo TypeInfoTBkgndOption;

// Fills Width x Height of the canvas with bands from BeginColor to EndColor (along the height
// when Vertical), one band per step of the largest colour difference.
void FillGradient(TCanvas* Canvas, int Width, int Height, TColor BeginColor, TColor EndColor, bool Vertical);

class TControlBackground : public TPersistent {
    QOR_CLASS(TControlBackground)
public:
    explicit TControlBackground(TCustomControl* AOwnerControl);
    ~TControlBackground() override;
    void Assign(TPersistent* Source) override;

    TCustomControl* OwnerControl() const { return owner_; }
    TBitmap* GetBackground() const { return background_; }
    void SetBackground(TBitmap* Value) { background_->Assign(Value); }
    TBkgndOption GetBkgndOption() const { return option_; }
    void SetBkgndOption(TBkgndOption Value);
    TColor GetGradientBeginColor() const { return beginColor_; }
    void SetGradientBeginColor(TColor Value);
    TColor GetGradientEndColor() const { return endColor_; }
    void SetGradientEndColor(TColor Value);
    // The rendered background the owner copies from.
    TBitmap* TempBackground() const { return temp_; }

    virtual TRect GetPaintRect();
    virtual TBrush* GetPaintBrush();
    virtual void PaintBackground();
    bool NeedPaint();
    void BackgroundChanged(TObject* Sender);

private:
    TCustomControl* owner_;
    TBitmap* background_;
    TBkgndOption option_ = boNone;
    TColor beginColor_ = 0xFF0000;
    TColor endColor_ = 0;
    TBitmap* temp_;
};
