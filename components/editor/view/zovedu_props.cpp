// The gutter background, gutter image items and the position store of the view.
#include "components/editor/view/zovedu_props.h"

#include "components/editor/view/zovedu.h"

#include <QFont>
#include <QImage>
#include <QPainter>

// Supplies the gutter's background, its images, and a per-buffer memory of where a view stood. The
// background takes its size, brush and colours from the view it belongs to, and draws its edge
// lines into the buffered bitmap after the inherited painting. Each gutter image owns its glyph
// and listens to it, so a change to the picture passes through the item's change notification. The
// position store keeps one entry per buffer in a list sorted by buffer address; saving, restoring
// and forgetting all look entries up by that address.
QOR_IMPLEMENT_CLASS(TGutterBackground, TControlBackground, "Zovedu") {}

QOR_IMPLEMENT_CLASS(TGutterImage, TZcNamedItem, "Zovedu")
{
    b.Str("Name", &TGutterImage::GetName, &TGutterImage::SetName);
    b.Obj("Glyph", &TGutterImage::GetGlyph, &TGutterImage::SetGlyph, &TBitmap::StaticClass);
    b.Event("OnClick", &TGutterImage::OnClick, &TGutterImage::OnClick);
    b.Int("BookmarkIndex", &TGutterImage::GetBookmarkIndex, &TGutterImage::SetBookMarkIndex)
        .Stored(&TGutterImage::IsBoomarkIndexStored);
}

QOR_IMPLEMENT_CLASS(TZcGutterImages, TZcNamedItems, "Zovedu") {}
QOR_IMPLEMENT_CLASS(TPositionList, TSortedList, "Zovedu") {}

// ---- gutter background ---------------------------------------------------------------------

TGutterBackground::TGutterBackground(TCustomZOVedu* Memo) : TControlBackground(Memo), memo_(Memo) {}

// Without a window handle there is no client area to measure, so the rectangle is empty. Otherwise
// it covers the gutter's width and reaches one pixel below the client height.
TRect TGutterBackground::GetPaintRect()
{
    if (!memo_->HandleAllocated()) return {};
    return {0, 0, memo_->RealGutterWidth(), memo_->ClientHeight() + 1};
}

TBrush* TGutterBackground::GetPaintBrush() { return memo_->GetGutterBrush(); }

void TGutterBackground::PaintBackground()
{
    TControlBackground::PaintBackground();
    if (!NeedPaint()) return;
    TBitmap* bmp = TempBackground();
    const int w = bmp->GetWidth(), h = bmp->GetHeight();
    // The two lines below use columns w - 2 and w - 1, so a narrower bitmap has no room for both.
    // With w = 30 the background colour goes to column 28 and the line colour to column 29.
    if (w < 2 || h <= 0) return;
    TCanvas* c = bmp->GetCanvas();
    c->GetPen()->SetWidth(1);
    c->GetPen()->SetColor(memo_->GetGutterBackColor());
    c->MoveTo(w - 2, 0);
    c->LineTo(w - 2, h);
    c->GetPen()->SetColor(memo_->GutterLineColor);
    c->MoveTo(w - 1, 0);
    c->LineTo(w - 1, h);
}

// ---- gutter images -------------------------------------------------------------------------

TGutterImage::TGutterImage(TCollection* Collection) : TZcNamedItem(Collection), glyph_(new TBitmap())
{
    glyph_->OnChange = TNotifyEvent(this, &TGutterImage::OnChange);
    FreeResources();
}

TGutterImage::~TGutterImage() { delete glyph_; }

// Assigns into the bitmap the item already owns; the pointer itself is not kept, so Value stays
// the caller's and the OnChange hook stays attached.
void TGutterImage::SetGlyph(TBitmap* Value) { glyph_->Assign(Value); }

void TGutterImage::SetBookMarkIndex(int32_t Value)
{
    if (Value == bookmarkIndex_) return;
    bookmarkIndex_ = Value;
    Changed(false);
}

void TGutterImage::OnChange(TObject* Sender)
{
    TZcNamedItem::OnChange(Sender);
    FreeResources();
}

void TGutterImage::FreeResources() { glyph_->Dormant(); }

TZcGutterImages::TZcGutterImages(TComponent* AOwner) : TZcNamedItems(AOwner, TGutterImage::StaticClass()) {}

// Searches linearly and returns the first match. Passing -1 would find an image that has no
// bookmark, such as the default "BreakPoint".
TGutterImage* TZcGutterImages::ImageForBookmark(int32_t Number) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->GetBookmarkIndex() == Number) return GetItem(i);
    return nullptr;
}

// Replaces whatever the list held. Order matters because lines refer to images by item index:
// "BreakPoint" is added first, then bookmark n follows as item n + 1.
void TZcGutterImages::SetDefaultImages()
{
    constexpr int Size = 14;
    BeginUpdate();
    Clear();
    auto add = [&](const std::string& Name, int32_t Bookmark, auto Draw) {
        auto* item = static_cast<TGutterImage*>(Add());
        item->Name = Name;
        QImage img(Size, Size, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the image is handed to the glyph, so the
            // drawing is finished by then.
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            Draw(p);
        }
        item->GetGlyph()->SetImage(img);
        item->SetBookMarkIndex(Bookmark);
    };
    add("BreakPoint", -1, [](QPainter& p) {
        p.setPen(QColor(0x80, 0, 0));
        p.setBrush(QColor(0xE0, 0x20, 0x20));
        p.drawEllipse(QRectF(1.5, 1.5, Size - 3, Size - 3));
    });
    for (int i = 0; i < 10; ++i)
        add("Bookmark" + std::to_string(i), i, [i](QPainter& p) {
            p.setPen(QColor(0x40, 0x40, 0x00));
            p.setBrush(QColor(0xFF, 0xD0, 0x40));
            p.drawRoundedRect(QRectF(0.5, 0.5, Size - 1, Size - 1), 2, 2);
            QFont f("DejaVu Sans");
            f.setPixelSize(Size - 4);
            f.setBold(true);
            p.setFont(f);
            p.setPen(Qt::black);
            p.drawText(QRect(0, 0, Size, Size), Qt::AlignCenter, QString::number(i));
        });
    EndUpdate();
}

// ---- stored positions ----------------------------------------------------------------------

TPositionList::TPositionList() { SetSorted(true); }

int TPositionList::Compare(void* A, void* B)
{
    return ComparePointers(static_cast<TStoredPosition*>(A)->Source,
                           static_cast<TStoredPosition*>(B)->Source);
}

// Key is the buffer's address itself, not a TStoredPosition. The order must agree with Compare, or
// lookups would miss entries.
int TPositionList::CompareWithKey(void* Item, void* Key)
{
    return ComparePointers(static_cast<TStoredPosition*>(Item)->Source, Key);
}

TMemoPostionStore::~TMemoPostionStore()
{
    // The list holds plain pointers, so the store frees its entries itself.
    for (int i = 0; i < list_.Count(); ++i) delete list_.Item(i);
    list_.Clear();
}

TStoredPosition* TMemoPostionStore::find(const TCustomMemoSource* Source)
{
    int i = 0;
    return list_.FindByKey(const_cast<TCustomMemoSource*>(Source), i) ? list_.Item(i) : nullptr;
}

void TMemoPostionStore::SavePosition(TCustomZOVedu* Memo)
{
    TCustomMemoSource* s = Memo->GetSource();
    TStoredPosition* p = find(s);
    const bool added = !p;
    if (added) p = new TStoredPosition;
    p->Source = s;
    p->WinLine = Memo->GetWinLine();
    p->WinChar = Memo->GetWinChar();
    p->CaretChar = s->GetCurChar();
    p->CaretLine = s->GetCurLine();
    // A new entry joins the list only once Source is set, because its sorted place depends on it.
    // An existing entry is updated in place and keeps its position, since its Source is unchanged.
    if (added) list_.Add(p);
}

bool TMemoPostionStore::RestorePosition(TCustomZOVedu* Memo)
{
    TCustomMemoSource* s = Memo->GetSource();
    TStoredPosition* p = find(s);
    if (!p) return false;
    s->BeginUpdate(2);
    try {
        s->JumpTo(p->CaretChar, p->CaretLine);
        // The window position is set after the caret, so that it has the last word over any
        // scrolling the jump may cause.
        Memo->SetWinLine(p->WinLine);
        Memo->SetWinChar(p->WinChar);
    } catch (...) {
        // Balances BeginUpdate when a step throws, so the buffer is not left in its update state.
        s->EndUpdate();
        throw;
    }
    s->EndUpdate();
    return true;
}

void TMemoPostionStore::Forget(const TComponent* Source)
{
    // Found by its address in the sorted list, not by comparing every entry: each buffer that
    // goes asks every view. A buffer is a component by single inheritance, so its address as a
    // component is its address as a buffer, also while it is being destroyed.
    int at = 0;
    if (!list_.FindByKey(const_cast<TComponent*>(Source), at)) return;
    delete list_.Item(at);
    list_.TCustomSortedList::Delete(at);
}
