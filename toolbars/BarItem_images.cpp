// Image lists with partner lists for item states.
#include "toolbars/BarItem_images.h"

// Picks the image list that draws an item's state and fills this list with images cut from a strip
// bitmap. The partner setters share one routine, which moves the change subscription and the free
// notification along with the pointer. A partner's change goes out through this list's own
// OnChange, so whoever listens here hears of partners too. A new strip or mask colour cuts the
// images afresh.
QOR_IMPLEMENT_CLASS(TBarCustomImageList, TImageList, "BarItem") {}

QOR_IMPLEMENT_CLASS(TBarImageList, TBarCustomImageList, "BarItem")
{
    using L = TBarCustomImageList;
    b.Obj("CheckedImages", &L::GetCheckedImages, &L::SetCheckedImages, &TCustomImageList::StaticClass);
    b.Obj("DisabledImages", &L::GetDisabledImages, &L::SetDisabledImages, &TCustomImageList::StaticClass);
    b.Obj("HotImages", &L::GetHotImages, &L::SetHotImages, &TCustomImageList::StaticClass);
    b.Int("ImagesBitmapMaskColor", &L::GetImagesBitmapMaskColor, &L::SetImagesBitmapMaskColor)
        .Default(clFuchsia);
}

TBarCustomImageList::TBarCustomImageList(TComponent* AOwner) : TImageList(AOwner) {}

TBarCustomImageList::~TBarCustomImageList()
{
    SetCheckedImages(nullptr);
    SetDisabledImages(nullptr);
    SetHotImages(nullptr);
}

void TBarCustomImageList::setPartner(TCustomImageList*& Slot, std::unique_ptr<TBarImageChangeLink>& Link,
                                     TCustomImageList* Value)
{
    if (Value == this) Value = nullptr;  // a list cannot be its own partner
    // Setting the same list again neither subscribes twice nor reports a change.
    if (Slot == Value) return;
    if (Slot) {
        if (Link) Link->Unregister();
        Slot->RemoveFreeNotification(this);
    }
    Slot = Value;
    if (Value) {
        if (!Link) {
            Link = std::make_unique<TBarImageChangeLink>();
            Link->OnChange = TNotifyEvent(this, &TBarCustomImageList::partnerChanged);
        }
        Link->Register(Value);
        Value->FreeNotification(this);
    }
    // Runs after the slot is updated, so handlers already see the new partner; silent while
    // loading or being destroyed.
    if (!(ComponentState() & (csLoading | csDestroying))) partnerChanged(this);
}

void TBarCustomImageList::partnerChanged(TObject*)
{
    if (OnChange) OnChange(this);
}

void TBarCustomImageList::Notification(TComponent* AComponent, TOperation Operation)
{
    TImageList::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    // One list may fill several slots, so each is tested on its own.
    if (AComponent == checked_) SetCheckedImages(nullptr);
    if (AComponent == disabled_) SetDisabledImages(nullptr);
    if (AComponent == hot_) SetHotImages(nullptr);
}

void TBarCustomImageList::SetImagesBitmap(TBitmap* Value)
{
    // Null drops the kept strip, but images already cut from it stay in the list.
    if (!Value) {
        bitmap_.reset();
        return;
    }
    if (!bitmap_) bitmap_ = std::make_unique<TBitmap>();
    bitmap_->Assign(Value);
    imagesBitmapChanged();
}

void TBarCustomImageList::SetImagesBitmapMaskColor(TColor Value)
{
    if (maskColor_ == Value) return;
    maskColor_ = Value;
    imagesBitmapChanged();
}

void TBarCustomImageList::imagesBitmapChanged()
{
    // An empty bitmap leaves the images alone.
    if (!bitmap_ || bitmap_->Empty()) return;
    // Cutting replaces the whole content, including images added by other means.
    Clear();
    const int w = GetWidth(), h = GetHeight();
    if (w <= 0 || h <= 0) return;
    const QImage& strip = bitmap_->Image();
    // Only full widths are cut: with w 16 and a strip 50 wide, pieces start at 0, 16 and 32, and
    // the last 2 columns are left out.
    for (int x = 0; x + w <= strip.width(); x += w) {
        TBitmap piece;
        piece.SetImage(strip.copy(x, 0, w, std::min(h, strip.height())));
        AddMasked(&piece, maskColor_);
    }
}

// Disabled outranks checked, and checked outranks hot. A checked, selected item with no checked
// list falls through to the hot list, but a disabled one never does.
TCustomImageList* TBarCustomImageList::ListFor(bool Enabled, bool Selected, bool Checked)
{
    if (!Enabled) return disabled_ ? disabled_ : this;
    if (Checked && checked_) return checked_;
    if (Selected && hot_) return hot_;
    return this;
}

void TBarCustomImageList::DrawState(TCanvas* Canvas, int X, int Y, int Index, bool Enabled, bool Selected,
                                    bool Checked)
{
    TCustomImageList* list = ListFor(Enabled, Selected, Checked);
    // A partner's image is drawn as it is; this list greys its own image for a disabled item.
    list->Draw(Canvas, X, Y, Index, list != this || Enabled);
}
