// An image list with partner lists for disabled, checked and hot items, and images that can
// come from one strip bitmap.
#pragma once

#include "toolbars/BarItem.h"

#include <memory>

class TBarCustomImageList : public TImageList {
    QOR_CLASS(TBarCustomImageList)
public:
    explicit TBarCustomImageList(TComponent* AOwner);
    ~TBarCustomImageList() override;

    TCustomImageList* GetCheckedImages() const { return checked_; }
    void SetCheckedImages(TCustomImageList* Value) { setPartner(checked_, checkedLink_, Value); }
    TCustomImageList* GetDisabledImages() const { return disabled_; }
    void SetDisabledImages(TCustomImageList* Value) { setPartner(disabled_, disabledLink_, Value); }
    TCustomImageList* GetHotImages() const { return hot_; }
    void SetHotImages(TCustomImageList* Value) { setPartner(hot_, hotLink_, Value); }
    // A strip of images side by side, each as wide as the list; copied.
    TBitmap* GetImagesBitmap() const { return bitmap_.get(); }
    void SetImagesBitmap(TBitmap* Value);
    TColor GetImagesBitmapMaskColor() const { return maskColor_; }
    void SetImagesBitmapMaskColor(TColor Value);

    // Draws image Index for an item's state: a partner list's image when it has one.
    virtual void DrawState(TCanvas* Canvas, int X, int Y, int Index, bool Enabled, bool Selected,
                           bool Checked);
    // The list that supplies the image for a state (this list, or a partner).
    TCustomImageList* ListFor(bool Enabled, bool Selected, bool Checked);
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void setPartner(TCustomImageList*& Slot, std::unique_ptr<TBarImageChangeLink>& Link,
                    TCustomImageList* Value);
    void partnerChanged(TObject* Sender);
    void imagesBitmapChanged();
    TCustomImageList* checked_ = nullptr;
    TCustomImageList* disabled_ = nullptr;
    TCustomImageList* hot_ = nullptr;
    std::unique_ptr<TBarImageChangeLink> checkedLink_, disabledLink_, hotLink_;
    std::unique_ptr<TBitmap> bitmap_;
    TColor maskColor_ = clFuchsia;
};

class TBarImageList : public TBarCustomImageList {
    QOR_CLASS(TBarImageList)
public:
    explicit TBarImageList(TComponent* AOwner) : TBarCustomImageList(AOwner) {}
};
