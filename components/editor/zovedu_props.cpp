// The view's sub-property objects, gutter image items and the position store.
#include "components/editor/zovedu_props.h"

#include "components/editor/zovedu.h"
#include "platform/classes/filer.h"
#include "platform/classes/streams.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstring>

// Implements the settings objects of an editor view, its gutter images and its store of view
// positions. The class blocks bind property names to getters and setters. Setters of the
// separator, highlight and symbols skip unchanged values, store new ones and ask the view to
// repaint; edits made directly on an owned pen, brush or glyph arrive through OnChange hooks set
// in the constructors. The position store keeps one heap record per buffer, sorted by buffer
// address; a position must be saved before it can be restored.
const TTypeInfo TypeInfoTSeparatorOption =
    MakeEnumType("TSeparatorOption", {"moDrawLineSeparator", "moWrappedLineSeparator"});
const TTypeInfo TypeInfoTSeparatorOptions = MakeSetType("TSeparatorOptions", &TypeInfoTSeparatorOption);
const TTypeInfo TypeInfoTShapeHighlightType =
    MakeEnumType("TShapeHighlightType", {"shDoubleLine", "shSingleLine"});

namespace {

// Separator and highlight pens are at most 2 pixels wide.
constexpr int MaxPenWidth = 2;

// The binary form of a string property: 4-byte little-endian length, then the bytes.
void writeBinaryString(TStream* S, const std::string& V)
{
    // The length is split by shifts, so the stored bytes do not depend on the machine's byte
    // order: 300 is written as 2C 01 00 00.
    const uint32_t n = uint32_t(V.size());
    const unsigned char len[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    S->Write(len, 4);
    // An empty string is just its four length bytes.
    if (n) S->Write(V.data(), int64_t(n));
}

std::string readBinaryString(TStream* S)
{
    unsigned char len[4] = {};
    // A cut-off length yields an empty string, which the callers then set like any other value.
    if (S->Read(len, 4) != 4) return {};
    const int32_t n =
        int32_t(uint32_t(len[0]) | uint32_t(len[1]) << 8 | uint32_t(len[2]) << 16 | uint32_t(len[3]) << 24);
    // A negative or oversized length reads what is there and no more.
    const int64_t avail = S->Remaining();
    // With 4 bytes left, a stored length of 10 takes 4, and a length of -1 takes 0.
    const int64_t take = std::clamp<int64_t>(n, 0, avail);
    std::string v(size_t(take), '\0');
    if (take) S->Read(v.data(), take);
    return v;
}

}  // namespace

QOR_IMPLEMENT_CLASS(TLineSeparator, TPersistent, "Zovedu")
{
    b.Set("Options", &TypeInfoTSeparatorOptions, &TLineSeparator::GetOptions, &TLineSeparator::SetOptions);
    b.Obj("Pen", &TLineSeparator::GetPen, &TLineSeparator::SetPen, &TPen::StaticClass);
}

QOR_IMPLEMENT_CLASS(TLineHighlight, TPersistent, "Zovedu")
{
    b.Obj("Pen", &TLineHighlight::GetPen, &TLineHighlight::SetPen, &TPen::StaticClass);
    b.Obj("Brush", &TLineHighlight::GetBrush, &TLineHighlight::SetBrush, &TBrush::StaticClass);
    // The defaults given here repeat the initial values of visible_ and shape_ in the class;
    // change both places together.
    b.Bool("Visible", &TLineHighlight::GetVisible, &TLineHighlight::SetVisible).Default(0);
    b.Enum("Shape", &TypeInfoTShapeHighlightType, &TLineHighlight::GetShape, &TLineHighlight::SetShape)
        .Default(shDoubleLine);
}

QOR_IMPLEMENT_CLASS(TSpecialSymbols, TPersistent, "Zovedu")
{
    // Both strings are marked as not stored under these names; DefineProperties carries them as
    // length-prefixed binary data instead.
    b.Str("EOLString", &TSpecialSymbols::GetEOLString, &TSpecialSymbols::SetEOLString).Stored(false);
    b.Str("EOFString", &TSpecialSymbols::GetEOFString, &TSpecialSymbols::SetEOFString).Stored(false);
    b.Char("SpaceChar", &TSpecialSymbols::GetSpaceChar, &TSpecialSymbols::SetSpaceChar).Default(0);
    b.Char("TabChar", &TSpecialSymbols::GetTabChar, &TSpecialSymbols::SetTabChar).Default(0);
}

QOR_IMPLEMENT_CLASS(TGutterBackground, TControlBackground, "Zovedu") {}

QOR_IMPLEMENT_CLASS(TGutterImage, TZcNamedItem, "Zovedu")
{
    b.Str("Name", &TGutterImage::GetName, &TGutterImage::SetName);
    b.Obj("Glyph", &TGutterImage::GetGlyph, &TGutterImage::SetGlyph, &TBitmap::StaticClass);
    b.Event("OnClick", &TGutterImage::OnClick, &TGutterImage::OnClick);
    // The index is stored only when it differs from -1, the value of an image that stands for no
    // bookmark.
    b.Int("BookmarkIndex", &TGutterImage::GetBookmarkIndex, &TGutterImage::SetBookMarkIndex)
        .Stored(&TGutterImage::IsBoomarkIndexStored);
}

QOR_IMPLEMENT_CLASS(TZcGutterImages, TZcNamedItems, "Zovedu") {}
QOR_IMPLEMENT_CLASS(TPositionList, TSortedList, "Zovedu") {}

// ---- line separator ------------------------------------------------------------------------

TLineSeparator::TLineSeparator(TCustomZOVedu* Memo) : memo_(Memo), pen_(new TPen())
{
    // Callers can change the pen through GetPen without calling SetPen; this hook lets the width
    // limit and the repaint apply to those changes too.
    pen_->OnChange = TNotifyEvent(this, &TLineSeparator::PenChanged);
}

TLineSeparator::~TLineSeparator() { delete pen_; }

void TLineSeparator::SetPen(TPen* Value)
{
    // The owned pen takes over the values and stays the same object, so the OnChange hook and
    // pointers obtained from GetPen remain valid.
    pen_->Assign(Value);
    if (pen_->GetWidth() > MaxPenWidth) pen_->SetWidth(MaxPenWidth);
}

void TLineSeparator::SetOptions(TSeparatorOptions Value)
{
    if (Value == options_) return;
    options_ = Value;
    // Update repaints only while the separator is switched on. When this call has just switched it
    // off, Update does nothing, so the view is invalidated directly here to remove the old lines.
    if (memo_) memo_->Invalidate();
    Update();
}

void TLineSeparator::PenChanged(TObject*)
{
    // A width of 5 goes to the else branch and is set to 2; the repaint then depends on that
    // change coming back through OnChange, where 2 passes the test. The test must accept the limit
    // itself, or the handler would keep calling itself.
    if (pen_->GetWidth() <= MaxPenWidth)
        Update();
    else
        pen_->SetWidth(MaxPenWidth);
}

void TLineSeparator::Update()
{
    if (memo_ && HasOption(moDrawLineSeparator)) memo_->Invalidate();
}

void TLineSeparator::Assign(TPersistent* Source)
{
    // Options go through the setter, so equal ones cause no repaint. A source of another type is
    // left to the base class.
    if (auto* s = dynamic_cast<TLineSeparator*>(Source)) {
        SetOptions(s->options_);
        SetPen(s->pen_);
        return;
    }
    TPersistent::Assign(Source);
}

// ---- line highlight ------------------------------------------------------------------------

TLineHighlight::TLineHighlight(TCustomZOVedu* Memo) : memo_(Memo), pen_(new TPen()), brush_(new TBrush())
{
    pen_->OnChange = TNotifyEvent(this, &TLineHighlight::PenChanged);
    brush_->OnChange = TNotifyEvent(this, &TLineHighlight::BrushChanged);
}

TLineHighlight::~TLineHighlight()
{
    delete pen_;
    delete brush_;
}

void TLineHighlight::SetVisible(bool Value)
{
    if (Value == visible_) return;
    visible_ = Value;
    Update();
}

void TLineHighlight::SetShape(TShapeHighlightType Value)
{
    if (Value == shape_) return;
    shape_ = Value;
    Update();
}

void TLineHighlight::PenChanged(TObject*)
{
    // Same scheme as for the separator pen: a pen that is too wide is narrowed first, and the
    // repaint comes with the notification of that second change.
    if (pen_->GetWidth() <= MaxPenWidth)
        Update();
    else
        pen_->SetWidth(MaxPenWidth);
}

void TLineHighlight::BrushChanged(TObject*) { Update(); }

void TLineHighlight::Update()
{
    // Only the caret's line carries the highlight, so only that line is redrawn. Visibility is not
    // tested, because hiding the highlight needs the redraw as well.
    if (memo_) memo_->InvalidateLine(memo_->GetSource()->GetCurLine());
}

void TLineHighlight::Assign(TPersistent* Source)
{
    if (auto* s = dynamic_cast<TLineHighlight*>(Source)) {
        // The flag and shape use the setters, while pen and brush copy into the owned objects and
        // so keep their hooks.
        SetVisible(s->visible_);
        SetShape(s->shape_);
        pen_->Assign(s->pen_);
        brush_->Assign(s->brush_);
        return;
    }
    TPersistent::Assign(Source);
}

// ---- special symbols -----------------------------------------------------------------------

TSpecialSymbols::TSpecialSymbols(TCustomZOVedu* Memo) : memo_(Memo) {}

void TSpecialSymbols::SetEOLString(const std::string& Value)
{
    if (Value == eol_) return;
    eol_ = Value;
    Update();
}

void TSpecialSymbols::SetEOFString(const std::string& Value)
{
    if (Value == eof_) return;
    eof_ = Value;
    Update();
}

void TSpecialSymbols::SetSpaceChar(char32_t Value)
{
    if (Value == space_) return;
    space_ = Value;
    Update();
}

void TSpecialSymbols::SetTabChar(char32_t Value)
{
    if (Value == tab_) return;
    tab_ = Value;
    Update();
}

void TSpecialSymbols::Update()
{
    // While symbols are hidden, a changed symbol alters nothing on screen, so no repaint is asked
    // for.
    if (memo_ && memo_->HasOption(moDrawSpecialSymbols)) memo_->Invalidate();
}

void TSpecialSymbols::Assign(TPersistent* Source)
{
    // Only another symbol set is taken; anything else leaves the symbols as they are.
    auto* s = dynamic_cast<TSpecialSymbols*>(Source);
    if (!s) return;
    // The strings are written directly, without a repaint for either; the Update at the end covers
    // them even if both characters are unchanged.
    eol_ = s->eol_;
    eof_ = s->eof_;
    SetSpaceChar(s->space_);
    SetTabChar(s->tab_);
    Update();
}

void TSpecialSymbols::DefineProperties(TFiler* Filer)
{
    TPersistent::DefineProperties(Filer);
    // Reading goes through the setters, so a loaded string that differs from the current one also
    // refreshes the view.
    Filer->DefineBinaryProperty(
        "EOLStringBinary", [this](TStream* S) { SetEOLString(readBinaryString(S)); },
        [this](TStream* S) { writeBinaryString(S, eol_); }, true);
    Filer->DefineBinaryProperty(
        "EOFStringBinary", [this](TStream* S) { SetEOFString(readBinaryString(S)); },
        [this](TStream* S) { writeBinaryString(S, eof_); }, true);
}

// ---- gutter background ---------------------------------------------------------------------

TGutterBackground::TGutterBackground(TCustomZOVedu* Memo) : TControlBackground(Memo), memo_(Memo) {}

TRect TGutterBackground::GetPaintRect()
{
    // Without a window handle the rectangle is empty, and the view's gutter width and client
    // height are not queried.
    if (!memo_->HandleAllocated()) return {};
    return {0, 0, memo_->RealGutterWidth(), memo_->ClientHeight() + 1};
}

TBrush* TGutterBackground::GetPaintBrush() { return memo_->GetGutterBrush(); }

void TGutterBackground::PaintBackground()
{
    // The base class paints first, since the edge lines must lie on top of its result.
    TControlBackground::PaintBackground();
    if (!NeedPaint()) return;
    TBitmap* bmp = TempBackground();
    const int w = bmp->GetWidth(), h = bmp->GetHeight();
    // Two columns are needed for the edge; with a width of 1, the first line would fall at x = -1.
    // With a width of 40, column 38 gets the gutter colour and column 39 the line colour.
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
    // Hooked before anything can alter the glyph, so edits made through GetGlyph also reach the
    // item.
    glyph_->OnChange = TNotifyEvent(this, &TGutterImage::OnChange);
    FreeResources();
}

TGutterImage::~TGutterImage() { delete glyph_; }

void TGutterImage::SetGlyph(TBitmap* Value) { glyph_->Assign(Value); }

void TGutterImage::SetBookMarkIndex(int32_t Value)
{
    if (Value == bookmarkIndex_) return;
    bookmarkIndex_ = Value;
    Changed(false);
}

void TGutterImage::OnChange(TObject* Sender)
{
    // The base class handles the change first, then the glyph's window system resources are given
    // up again. This runs inside the glyph's own notification, so Dormant must not raise another
    // change.
    TZcNamedItem::OnChange(Sender);
    FreeResources();
}

void TGutterImage::FreeResources() { glyph_->Dormant(); }

TZcGutterImages::TZcGutterImages(TComponent* AOwner) : TZcNamedItems(AOwner, TGutterImage::StaticClass()) {}

TGutterImage* TZcGutterImages::ImageForBookmark(int32_t Number) const
{
    // The first match in list order wins if two images share a number. Asking for -1 would find an
    // image without a bookmark, such as "BreakPoint".
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->GetBookmarkIndex() == Number) return GetItem(i);
    return nullptr;
}

void TZcGutterImages::SetDefaultImages()
{
    constexpr int Size = 14;
    BeginUpdate();
    // Existing images are dropped, including ones added by the user of the list. The order of the
    // calls below fixes the indexes: "BreakPoint" gets 0, "Bookmark0" gets 1 and "Bookmark9" gets
    // 10. Lines refer to images by index, so reordering would change what they show.
    Clear();
    auto add = [&](const std::string& Name, int32_t Bookmark, auto Draw) {
        auto* item = static_cast<TGutterImage*>(Add());
        item->Name = Name;
        QImage img(Size, Size, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is handed over; QPainter must be
            // finished with an image before it is used elsewhere.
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
        // The half-pixel offset centres the circle: it runs from 1.5 to 12.5 in a 14 pixel image.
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
    // Records are ordered by the address of their buffer. The address is only compared, so the
    // buffer itself is not touched.
    return ComparePointers(static_cast<TStoredPosition*>(A)->Source,
                           static_cast<TStoredPosition*>(B)->Source);
}

int TPositionList::CompareWithKey(void* Item, void* Key)
{
    // The key is the buffer pointer itself, not a record. This order must agree with Compare, or
    // lookups would miss existing entries.
    return ComparePointers(static_cast<TStoredPosition*>(Item)->Source, Key);
}

TMemoPostionStore::~TMemoPostionStore()
{
    // The list holds plain pointers and the store owns the records, so they are freed here before
    // the list is emptied.
    for (int i = 0; i < list_.Count(); ++i) delete list_.Item(i);
    list_.Clear();
}

TStoredPosition* TMemoPostionStore::find(const TCustomMemoSource* Source)
{
    int i = 0;
    // The cast only fits the untyped key parameter; the buffer is not modified.
    return list_.FindByKey(const_cast<TCustomMemoSource*>(Source), i) ? list_.Item(i) : nullptr;
}

void TMemoPostionStore::SavePosition(TCustomZOVedu* Memo)
{
    TCustomMemoSource* s = Memo->GetSource();
    TStoredPosition* p = find(s);
    const bool added = !p;
    if (added) p = new TStoredPosition;
    // Source is filled in before Add because the sorted list places a record by it. For an
    // existing record it is the same address again, so its place stays right.
    p->Source = s;
    p->WinLine = Memo->GetWinLine();
    p->WinChar = Memo->GetWinChar();
    p->CaretChar = s->GetCurChar();
    p->CaretLine = s->GetCurLine();
    if (added) list_.Add(p);
}

void TMemoPostionStore::RestorePosition(TCustomZOVedu* Memo)
{
    TCustomMemoSource* s = Memo->GetSource();
    TStoredPosition* p = find(s);
    // A buffer that was never saved leaves the view where it is.
    if (!p) return;
    s->BeginUpdate(2);
    try {
        // The caret is placed first and the window position afterwards, so the saved first line
        // and column have the last word over any scrolling the jump brings.
        s->JumpTo(p->CaretChar, p->CaretLine);
        Memo->SetWinLine(p->WinLine);
        Memo->SetWinChar(p->WinChar);
    } catch (...) {
        // The update bracket is closed on the error path too, or the buffer would stay in its
        // updating state.
        s->EndUpdate();
        throw;
    }
    s->EndUpdate();
}

void TMemoPostionStore::Forget(const TCustomMemoSource* Source)
{
    int i = 0;
    if (!list_.FindByKey(const_cast<TCustomMemoSource*>(Source), i)) return;
    // The record is freed and its slot removed right after, so no lookup meets the dangling
    // pointer. The qualified call names the base class's Delete explicitly and bypasses any
    // override.
    delete list_.Item(i);
    list_.TCustomSortedList::Delete(i);
}
