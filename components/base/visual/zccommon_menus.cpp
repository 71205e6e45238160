// Menu, tab, image and drawing helpers, the Ctrl+Tab tab control and the option-page registry.
#include "components/base/visual/zccommon_menus.h"

#include "components/base/visual/zccommon_draw.h"
#include "platform/visual/forms.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

// Tidies menus, steps through and moves tabs, prepares glyphs and brushes, paints the fold box and
// keeps a program-wide registry of option-page forms. The registry is two lists in gOptions:
// entries sorted by order, and captions in the order they were registered. The class pointer joins
// them, since an index in one list means nothing in the other. Both are made at the first
// registration, so a reader asks OptionFormCount first, then OptionFormClass for each index, then
// GetOptionsFormCaption for that class.
QOR_IMPLEMENT_CLASS(TZcTabControl, TTabControl, "Zccontrols") {}
QOR_IMPLEMENT_CLASS(TZcSpeedButton, TSpeedButton, "Zccontrols") {}

void RemoveExtraMenuSeparators(TMenuItem* Item)
{
    if (!Item) return;
    while (Item->Count() > 0 && Item->Items(0)->IsLine()) Item->Items(0)->Free();
    // The count is read again on each pass, because freeing an item takes it out of the menu; the
    // loop ends on that.
    while (Item->Count() > 0 && Item->Items(Item->Count() - 1)->IsLine())
        Item->Items(Item->Count() - 1)->Free();
    // Goes backwards so that a removal does not shift items still to be visited. Of two
    // neighbouring separators the earlier goes: A - - - B loses index 2, then index 1, and ends as
    // A - B.
    for (int i = Item->Count() - 2; i >= 0; --i)
        if (i + 1 < Item->Count() && Item->Items(i)->IsLine() && Item->Items(i + 1)->IsLine())
            Item->Items(i)->Free();
}

void ClearMenuSubItems(TMenuItem* Item, bool Disable)
{
    if (!Item) return;
    Item->Clear();
    Item->Enabled = !Disable;
}

void ChangeTab(TTabControl* T, bool Forward)
{
    int n = T->Tabs()->Count();
    if (n == 0) return;
    int i = T->GetTabIndex();
    // Wraps at both ends: with 3 tabs, forward from 2 gives 0 and backward from 0 gives 2. With no
    // tab selected (-1), forward gives 0 and backward gives 2.
    T->SetTabIndex(Forward ? (i + 1 >= n ? 0 : i + 1) : (i <= 0 ? n - 1 : i - 1));
}

void AddNewTab(TTabControl* T, const std::string& Caption)
{
    // A caption already present, compared without regard to case, is selected instead of added
    // twice.
    for (int i = 0; i < T->Tabs()->Count(); ++i)
        if (SameText(T->Tabs()->Strings(i), Caption)) {
            T->SetTabIndex(i);
            return;
        }
    T->Tabs()->Add(Caption);
    T->SetTabIndex(T->Tabs()->Count() - 1);
}

// Takes page 0 each time, because a page that moves to Dest leaves Source and the next one becomes
// page 0.
void MovePages(TPageControl* Source, TPageControl* Dest)
{
    while (Source->PageCount() > 0) Source->Pages(0)->SetPageControl(Dest);
}

void TZcTabControl::WndProc(TMessage& M)
{
    // A negative key state means that the key is held down.
    if (M.Msg == CM_DIALOGKEY && M.WParam == VK_TAB && GetKeyState(VK_CONTROL) < 0) {
        TCustomForm* f = GetParentForm(this);
        TWinControl* active = f ? f->GetActiveControl() : nullptr;
        // Acts just when the focus is on this control or inside it, so a tab control elsewhere on
        // the form does not switch pages.
        if (active && (active == this || ContainsControl(active))) {
            ChangeTab(this, GetKeyState(VK_SHIFT) >= 0);
            // ChangeTab sets the index and no more, so the change is announced here. Result 1 then
            // marks the key as handled, and the inherited WndProc is skipped.
            Change();
            M.Result = 1;
            return;
        }
    }
    TTabControl::WndProc(M);
}

TZcSpeedButton::TZcSpeedButton(TComponent* AOwner) : TSpeedButton(AOwner)
{
    // The handler already on the glyph is kept and called from GlyphChanged; replacing it outright
    // would cut it off from glyph changes.
    previous_ = GetGlyph()->OnChange;
    GetGlyph()->OnChange = TNotifyEvent(this, &TZcSpeedButton::GlyphChanged);
}

void TZcSpeedButton::GlyphChanged(TObject* Sender)
{
    // The earlier handler runs before Dormant, while the changed glyph has not yet been put to
    // rest.
    if (previous_) previous_(Sender);
    GetGlyph()->Dormant();
}

void SetFlatProp(const std::vector<TSpeedButton*>& Buttons, bool Flat)
{
    for (TSpeedButton* b : Buttons)
        if (b) {
            b->Flat = Flat;
            b->Invalidate();
        }
}

void SetFlatPropToAll(TComponent* Owner, bool Flat)
{
    if (!Owner) return;
    for (int i = 0; i < Owner->ComponentCount(); ++i)
        if (auto* b = dynamic_cast<TSpeedButton*>(Owner->Components(i))) {
            b->Flat = Flat;
            b->Invalidate();
        }
}

void SafeRegisterActions(const std::string& Category, const std::vector<TClass>& Actions, TClass Resource)
{
    (void)Category;
    (void)Actions;
    (void)Resource;
}

void ChangeImageList(TCustomImageList* ImageList, TBitmap* Bitmap, TColor TransparentColor, int Index)
{
    if (!ImageList || !Bitmap) return;
    TBitmap mask;
    // The mask marks the pixels of TransparentColor and is turned into a 32-bit image before it is
    // wrapped as the bitmap that Replace takes.
    mask.SetImage(Bitmap->CreateMask(TransparentColor).convertToFormat(QImage::Format_RGB32));
    ImageList->Replace(Index, Bitmap, &mask);
}

void CorrectBitmap(TBitmap* Bitmap)
{
    if (!Bitmap) return;
    // The picture is redrawn on a fresh bitmap of the same size, and the result is assigned back
    // to the caller's object.
    TBitmap copy;
    copy.SetSize(Bitmap->GetWidth(), Bitmap->GetHeight());
    copy.GetCanvas()->Draw(0, 0, Bitmap);
    Bitmap->Assign(&copy);
}

void CreateBrushPatternEx(TBitmap* Bitmap, TColor Back, TColor Fore)
{
    if (!Bitmap) return;
    Bitmap->SetSize(8, 8);
    TCanvas* c = Bitmap->GetCanvas();
    c->GetBrush()->SetColor(Back);
    c->FillRect(Rect(0, 0, 8, 8));
    // A checkerboard: (0,0) and (1,1) get Fore, (1,0) and (0,1) keep Back. Since 8 is even, the
    // pattern joins without a seam when tiled.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if ((x % 2) == (y % 2)) c->SetPixel(x, y, Fore);
    Bitmap->Dormant();
}

void CreateBrushPattern(TBitmap* Bitmap) { CreateBrushPatternEx(Bitmap, clBtnFace, clBtnHighlight); }

void StretchBltTransparent(TCanvas* Dest, int DestX, int DestY, int DestW, int DestH, TCanvas* Src, int SrcX,
                           int SrcY, int SrcW, int SrcH, TColor TransparentColor)
{
    // The mask is made at the source's size and scaled with it, so transparency holds at
    // every scale.
    TransparentBitBltEx(Src, Dest, Bounds(SrcX, SrcY, SrcW, SrcH), TransparentColor,
                        Bounds(DestX, DestY, DestW, DestH));
}

void DrawImage(TCanvas* Canvas, TPersistent* Image, TColor BackColor, int Index, const TRect& R)
{
    auto* list = dynamic_cast<TCustomImageList*>(Image);
    auto* bmp = dynamic_cast<TBitmap*>(Image);
    if (!Canvas || (!list && !bmp) || IsRectEmpty(R)) return;
    // Everything is composed off screen, so Canvas receives one finished picture with the
    // background already under it.
    TBitmap work;
    work.SetSize(R.Width(), R.Height());
    work.GetCanvas()->GetBrush()->SetColor(BackColor);
    work.GetCanvas()->FillRect(Rect(0, 0, R.Width(), R.Height()));
    if (list) {
        // A list image is drawn at its own size from the corner, while a bitmap is stretched to
        // fill R. An empty bitmap leaves plain BackColor.
        list->Draw(work.GetCanvas(), 0, 0, Index);
    } else if (!bmp->Empty()) {
        TColor key = bmp->GetCanvas()->GetPixel(0, 0);
        StretchBltTransparent(work.GetCanvas(), 0, 0, R.Width(), R.Height(), bmp->GetCanvas(), 0, 0,
                              bmp->GetWidth(), bmp->GetHeight(), key);
    }
    work.Dormant();
    Canvas->Draw(R.Left, R.Top, &work);
}

void PaintExpandCollapse(TCanvas* Canvas, int X, int Y, int Size, int Margin, bool Expanded)
{
    TRect box = Rect(X + Margin, Y + Margin, X + Size - Margin, Y + Size - Margin);
    if (IsRectEmpty(box)) return;
    // A push-button frame.
    Canvas->GetBrush()->SetColor(clBtnFace);
    Canvas->FillRect(box);
    TRect f = box;
    TColor saved = Canvas->GetPen()->GetColor();
    Canvas->GetPen()->SetColor(clBtnHighlight);
    Canvas->Polyline({{f.Left, f.Bottom - 1}, {f.Left, f.Top}, {f.Right - 1, f.Top}});
    Canvas->GetPen()->SetColor(cl3DDkShadow);
    Canvas->Polyline({{f.Right - 1, f.Top}, {f.Right - 1, f.Bottom - 1}, {f.Left - 1, f.Bottom - 1}});
    int w = box.Width();
    // The sign's length is odd so that it has a middle pixel. With Size 13 and Margin 2 the box is
    // 9 wide, s is 5 and off is 2; the strokes cross at 2 + 5 / 2 = 4, the centre of 0 to 8.
    int s = w < 5 ? 1 : w < 7 ? 3 : 5;
    int off = (w - s) / 2;
    int left = box.Left + off, top = box.Top + off;
    Canvas->GetPen()->SetColor(clBlack);
    Canvas->GetPen()->SetStyle(psSolid);
    Canvas->GetPen()->SetWidth(1);
    Canvas->MoveTo(left, top + s / 2);
    Canvas->LineTo(left + s, top + s / 2);
    // The upright stroke turns the minus into a plus for a folded block.
    if (!Expanded) {
        Canvas->MoveTo(left + s / 2, top);
        Canvas->LineTo(left + s / 2, top + s);
    }
    Canvas->GetPen()->SetColor(saved);
}

// ---- option forms ---------------------------------------------------------------------------

namespace {

struct OptionItem {
    int Order;
    TClass FormClass;
};

// Owns its items: the destructor deletes those still listed, so code that takes one out must
// delete it itself.
class TOptionFormClassList : public TSortedKeyList {
public:
    TOptionFormClassList() { SetDuplicates(dupIgnore); }
    ~TOptionFormClassList() override
    {
        for (int i = 0; i < Count(); ++i) delete static_cast<OptionItem*>(Get(i));
    }
    int Compare(void* A, void* B) override
    {
        int a = static_cast<OptionItem*>(A)->Order, b = static_cast<OptionItem*>(B)->Order;
        return a < b ? -1 : a > b ? 1 : 0;
    }
    int CompareWithKey(void* Item, void* Key) override
    {
        // The key is the order number itself carried in the pointer, not the address of an item.
        int a = static_cast<OptionItem*>(Item)->Order, b = int(reinterpret_cast<intptr_t>(Key));
        return a < b ? -1 : a > b ? 1 : 0;
    }
};

struct OptionForms {
    TOptionFormClassList* classes = nullptr;
    TStringList* captions = nullptr;
    ~OptionForms()
    {
        delete classes;
        delete captions;
    }
} gOptions;

}  // namespace

void RegisterOptionsFormOrder(TClass FormClass, int Order, const std::string& Caption)
{
    if (!gOptions.classes) {
        gOptions.classes = new TOptionFormClassList;
        gOptions.captions = new TStringList;
    }
    auto* item = new OptionItem{Order, FormClass};
    try {
        int before = gOptions.classes->Count();
        gOptions.classes->Add(item);
        // The list drops an item whose order is already taken, and an unchanged count is the sign
        // of it. The item then belongs to nobody and is deleted here.
        if (gOptions.classes->Count() == before) delete item;  // an equal order was there: ignored
    } catch (...) {
        delete item;
        throw;
    }
    // The class pointer is stored as the caption's object purely to be compared by IndexOfObject;
    // it must not be used as a TObject.
    gOptions.captions->AddObject(Caption, reinterpret_cast<TObject*>(const_cast<TMetaClass*>(FormClass)));
}

void RegisterOptionsForm(TClass FormClass, const std::string& Caption)
{
    // Order -1 sorts before zero and all positive orders.
    RegisterOptionsFormOrder(FormClass, -1, Caption);
}

void UnregisterOptionsForm(TClass FormClass)
{
    if (!gOptions.classes) return;
    for (int i = 0; i < gOptions.classes->Count(); ++i) {
        auto* it = static_cast<OptionItem*>(gOptions.classes->Get(i));
        if (it->FormClass == FormClass) {
            // Delete removes the list's slot but not the item, hence the separate delete of the
            // pointer fetched beforehand.
            gOptions.classes->Delete(i);
            delete it;
            break;
        }
    }
    int c = gOptions.captions->IndexOfObject(reinterpret_cast<TObject*>(const_cast<TMetaClass*>(FormClass)));
    if (c >= 0) gOptions.captions->Delete(c);
}

int OptionFormCount() { return gOptions.classes ? gOptions.classes->Count() : 0; }

TClass OptionFormClass(int Index)
{
    // Needs an Index from 0 to OptionFormCount() - 1. Before the first registration there is no
    // list to read, and the count of 0 keeps a counting loop away from here.
    return static_cast<OptionItem*>(gOptions.classes->Get(Index))->FormClass;
}

std::string GetOptionsFormCaption(TClass FormClass)
{
    if (!gOptions.captions) return std::string();
    int i = gOptions.captions->IndexOfObject(reinterpret_cast<TObject*>(const_cast<TMetaClass*>(FormClass)));
    // A class that was not registered gives an empty caption.
    return i < 0 ? std::string() : gOptions.captions->Strings(i);
}
