// Image lists with partner lists for item states, and images from a strip bitmap.
#include "toolbars/BarItem_images.h"

#include "tests/visual_app.h"

namespace {

TBitmap* solid(int w, int h, TColor c)
{
    auto* b = new TBitmap();
    b->SetSize(w, h);
    b->GetCanvas()->GetBrush()->SetColor(c);
    b->GetCanvas()->FillRect(Rect(0, 0, w, h));
    return b;
}

struct Count : TObject {
    int n = 0;
    void Changed(TObject*) { ++n; }
};

class BarImages : public VisualTest {};

}  // namespace

TEST_F(BarImages, StatesComeFromPartnerLists)
{
    TBarImageList list(nullptr);
    auto* disabled = new TImageList(nullptr);
    auto* hot = new TImageList(nullptr);
    TImageList checked(nullptr);
    list.SetDisabledImages(disabled);
    list.SetHotImages(hot);
    list.SetCheckedImages(&checked);
    EXPECT_EQ(list.ListFor(false, true, true), disabled);
    EXPECT_EQ(list.ListFor(true, true, true), &checked);
    EXPECT_EQ(list.ListFor(true, true, false), hot);
    EXPECT_EQ(list.ListFor(true, false, false), &list);
    list.SetHotImages(&list);  // never its own partner
    EXPECT_EQ(list.GetHotImages(), nullptr);
    // A partner's change is a change of the list; a freed partner is forgotten.
    Count count;
    list.OnChange = TNotifyEvent(&count, &Count::Changed);
    std::unique_ptr<TBitmap> b(solid(16, 16, clRed));
    disabled->AddMasked(b.get(), clFuchsia);
    EXPECT_GE(count.n, 1);
    delete disabled;
    EXPECT_EQ(list.GetDisabledImages(), nullptr);
    EXPECT_EQ(list.ListFor(false, false, false), &list);
    delete hot;
}

TEST_F(BarImages, StripBitmapRebuildsTheImages)
{
    TBarImageList list(nullptr);
    std::unique_ptr<TBitmap> strip(solid(48, 16, clBlue));
    list.SetImagesBitmap(strip.get());
    EXPECT_EQ(list.Count(), 3);
    // An empty bitmap leaves the images alone.
    TBitmap empty;
    list.SetImagesBitmap(&empty);
    EXPECT_EQ(list.Count(), 3);
    // A new mask colour reloads from the bitmap kept.
    list.SetImagesBitmap(strip.get());
    list.SetImagesBitmapMaskColor(clBlue);
    EXPECT_EQ(list.Count(), 3);
}
