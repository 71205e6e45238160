// Rich-text attributes: the attribute table behind the colour bytes, and the selection's
// attribute object that reads and changes them.
#include "components/editor/view/zovedu_richtext.h"

#include "components/editor/buffer/zcstring.h"
#include "components/editor/view/zovedu.h"
#include "platform/visual/graphics.h"

#include <algorithm>
#include <tuple>

// The empty bodies register the classes without published properties.
QOR_IMPLEMENT_CLASS(TMemoAttributes, TPersistent, "Zovedu") {}
QOR_IMPLEMENT_CLASS(TAttrFontList, TSortedList, "Zovedu") {}
QOR_IMPLEMENT_CLASS(TAttributeParser, TSimpleParser, "Zovedu")
{
    // Decides what AddNewAttribute does once the table is full: reuse entries at the price of the
    // undo history, or fall back to entry 0.
    b.Bool("ResetOnOverFlow", &TAttributeParser::GetResetOnOverFlow, &TAttributeParser::SetResetOnOverFlow);
}

// ---- TMemoAttributes ------------------------------------------------------------------------

TMemoAttributes::TMemoAttributes(TCustomZOVedu* Memo)
    : memo_(Memo), font_(std::make_unique<TFont>()), memoFont_(std::make_unique<TMemoFont>())
{
    AssignMemoFont();
}

TMemoAttributes::~TMemoAttributes() = default;

// Loads the view's font and background colour as the starting values. The fields are written
// directly, past the setters, and changed_ is cleared at the end, so nothing is applied to the
// selected text. Without a view the object keeps the values it has.
void TMemoAttributes::AssignMemoFont()
{
    if (!memo_) return;
    ++updateCount_;
    const TMemoFont* f = memo_->GetFont();
    color_ = f->GetColor();
    name_ = f->GetName();
    charset_ = uint8_t(f->GetCharset());
    size_ = f->GetSize();
    style_ = f->GetStyle();
    pitch_ = f->GetPitch();
    bkColor_ = memo_->GetColor();
    --updateCount_;
    changed_ = 0;
}

// Copies through the setters inside one update block, so the differences are collected in changed_
// and applied together at the end. The background colour comes only from another TMemoAttributes;
// assigning either kind of font leaves bkColor_ alone.
void TMemoAttributes::Assign(TPersistent* Source)
{
    if (auto* a = dynamic_cast<TMemoAttributes*>(Source)) {
        BeginUpdate();
        SetColor(a->color_);
        SetName(a->name_);
        SetCharset(a->charset_);
        SetStyle(a->style_);
        SetSize(a->size_);
        SetPitch(a->pitch_);
        SetBkColor(a->bkColor_);
        EndUpdate();
    } else if (auto* m = dynamic_cast<TMemoFont*>(Source)) {
        assignFont(*m);
    } else if (auto* f = dynamic_cast<TFont*>(Source)) {
        assignFont(*f);
    } else {
        TPersistent::Assign(Source);
    }
}

// Serves both font classes through getters of the same names. The casts bring their differing
// charset, style and pitch types to the types of the fields.
template <class Font>
void TMemoAttributes::assignFont(const Font& F)
{
    BeginUpdate();
    SetColor(F.GetColor());
    SetName(F.GetName());
    SetCharset(uint8_t(F.GetCharset()));
    SetStyle(TMemoFontStyles(F.GetStyle()));
    SetSize(F.GetSize());
    SetPitch(int32_t(F.GetPitch()));
    EndUpdate();
}

// Loads values without touching the document. The raised count keeps the EndUpdate inside Assign
// from reaching zero, so Update does not run, and changed_ gets its old value back. It is used to
// fill the selection's object from a table entry; a plain Assign there would write the entry back
// into the selected text.
void TMemoAttributes::SafeAssign(TPersistent* Source)
{
    const TConsistentAttributes keep = changed_;
    ++updateCount_;
    try {
        Assign(Source);
    } catch (...) {
        --updateCount_;
        changed_ = keep;
        throw;
    }
    --updateCount_;
    changed_ = keep;
}

void TMemoAttributes::EndUpdate()
{
    --updateCount_;
    // Inner blocks only lower the count; the outermost one applies what they all collected.
    if (updateCount_ <= 0) Update();
}

// With red text followed by blue, the object shows red from the first character and the csColor
// flag is clear. Setting red then returns false here, and the blue part is recoloured too.
bool TMemoAttributes::unchanged(bool Same, TConsistentAttributes Flag)
{
    // An equal value still applies when the selection holds mixed values of the attribute.
    return Same && (GetConsistentAttrs() & Flag) != 0;
}

void TMemoAttributes::changedBy(TConsistentAttributes Flags)
{
    // Flags pile up while an update block is open, because Update then returns before clearing
    // them.
    changed_ |= Flags;
    Update();
}

// The flag passed along is what SetStrAttribute later tests to decide which attributes to copy
// into the text, so each setter has to name its own.
void TMemoAttributes::SetColor(TColor Value)
{
    setField(color_, Value, csColor);
}

void TMemoAttributes::SetBkColor(TColor Value)
{
    setField(bkColor_, Value, csBkColor);
}

void TMemoAttributes::SetName(const std::string& Value)
{
    setField(name_, Value, csFace);
}

void TMemoAttributes::SetCharset(uint8_t Value)
{
    setField(charset_, Value, csCharSet);
}

void TMemoAttributes::SetSize(int32_t Value)
{
    setField(size_, Value, csSize);
}

void TMemoAttributes::SetPitch(int32_t Value)
{
    setField(pitch_, Value, csPitch);
}

void TMemoAttributes::SetStyle(TMemoFontStyles Value)
{
    if (unchanged(Value == style_, csStyle)) return;
    style_ = Value;
    // csStyle marks the style as a whole, and the extra flags name only the styles that are on.
    // Going from bold to plain sets csStyle alone, which is enough, since SetStrAttribute copies
    // the whole style on that flag.
    TConsistentAttributes f = csStyle;
    if (Value & fsBold) f |= csBold;
    if (Value & fsItalic) f |= csItalic;
    if (Value & fsUnderline) f |= csUnderline;
    if (Value & fsStrikeOut) f |= csStrikeOut;
    changedBy(f);
}

// Refills one font object that this class owns and returns it. The caller must not free it, and
// its contents change with the next call.
TFont* TMemoAttributes::GetFont()
{
    font_->SetName(name_);
    font_->SetSize(size_);
    font_->SetStyle(style_);
    font_->SetColor(color_);
    // pitch_ is a plain integer, so it is limited to 0 to 2 before the cast: a stored 7 becomes 2.
    font_->SetPitch(TFontPitch(std::clamp(pitch_, 0, 2)));
    font_->SetCharset(charset_);
    return font_.get();
}

// Unlike GetFont, this writes only the fields that differ, so repeated calls with the same
// attributes leave the font object untouched.
const TMemoFont* TMemoAttributes::GetMemoFont()
{
    TMemoFont& f = *memoFont_;
    if (f.GetName() != name_) f.SetName(name_);
    if (f.GetSize() != size_) f.SetSize(size_);
    if (f.GetStyle() != style_) f.SetStyle(style_);
    if (f.GetColor() != color_) f.SetColor(color_);
    if (f.GetPitch() != pitch_) f.SetPitch(pitch_);
    if (f.GetCharset() != charset_) f.SetCharset(charset_);
    return memoFont_.get();
}

// With WithStyle, the four single-style flags reflect the current style: bold underlined text
// keeps csBold and csUnderline and loses csItalic and csStrikeOut. The other flags stay set.
TConsistentAttributes TMemoAttributes::GetAllAttributes(bool WithStyle) const
{
    if (!WithStyle) return csAllAttributes;
    TConsistentAttributes r = csAllAttributes & ~(csBold | csItalic | csUnderline | csStrikeOut);
    if (style_ & fsBold) r |= csBold;
    if (style_ & fsItalic) r |= csItalic;
    if (style_ & fsUnderline) r |= csUnderline;
    if (style_ & fsStrikeOut) r |= csStrikeOut;
    return r;
}

// O as a T when its class is T or a descendant, by the class library's own class chain.
// dynamic_cast compares type names along the whole hierarchy, and these casts run for every
// character a rich-text import or an export touches.
template <class T>
static T* classCast(TObject* O)
{
    return O && O->InheritsFrom(T::StaticClass()) ? static_cast<T*>(O) : nullptr;
}

// Null when there is no view, no parser or a parser of another kind. Callers take that to mean the
// text has no attributes of its own.
static TAttributeParser* attributeParserOf(TCustomZOVedu* Memo)
{
    return Memo ? classCast<TAttributeParser>(Memo->GetSource()->GetSyntaxParser()) : nullptr;
}

// Tells which attributes have one value throughout the selection. It starts with all flags set,
// and the parser clears those that vary: text in one face but two sizes loses csSize and keeps
// csFace. Without a selection or an attribute parser the full set remains. The answer is cached,
// so consistencyStored_ has to be cleared whenever the selection or its attributes change.
TConsistentAttributes TMemoAttributes::GetConsistentAttrs()
{
    if (consistencyStored_) return consistency_;
    TConsistentAttributes c = csAllAttributes;
    if (TAttributeParser* p = attributeParserOf(memo_)) {
        TCustomMemoSource* s = memo_->GetSource();
        if (s->GetSelectionType() != stNotSelected)
            p->GetAttributes(s->GetSelectionRect(), s->GetSelectionType(), c, this);
    }
    consistency_ = c;
    consistencyStored_ = true;
    return c;
}

bool TMemoAttributes::GetResetOnOverFlow() const
{
    const TAttributeParser* p = attributeParserOf(memo_);
    return p && p->ResetOnOverFlow;
}

void TMemoAttributes::SetResetOnOverFlow(bool Value)
{
    // Without an attribute parser the value is dropped, and the getter goes on returning false.
    if (TAttributeParser* p = attributeParserOf(memo_)) p->ResetOnOverFlow = Value;
}

// Applies the collected changes to the selection. Inside an update block it returns at once and
// keeps changed_ for later. Without an attribute parser there is nothing to apply to, and the
// flags are simply cleared.
void TMemoAttributes::Update()
{
    if (updateCount_ > 0) return;
    TAttributeParser* p = attributeParserOf(memo_);
    if (p && changed_) {
        TCustomMemoSource* s = memo_->GetSource();
        const TSelectionType t = s->GetSelectionType();
        const TMemoRect r = s->GetSelectionRect();
        // Without a selection only the attributes for the next typed text change, so no lines need
        // redrawing and no update block is opened.
        if (t == stNotSelected) {
            p->SetAttribute(r, t, this);
        } else {
            // One update: the colour bytes are recorded for undo, then the lines are drawn again.
            s->BeginUpdate(71);
            try {
                p->SetAttribute(r, t, this);
                // Clearing isWasParsed makes the buffer treat these lines as not yet parsed. Both
                // ends are limited, since the rectangle may reach beyond the existing lines.
                for (int32_t i = std::max(0, r.Top); i <= r.Bottom && i < s->GetStrCount(); ++i)
                    if (TStringItem* it = s->GetStringItem(i)) it->LineStates &= uint8_t(~isWasParsed);
                s->UpdateChanged(std::max(0, r.Top), r.Bottom);
            } catch (...) {
                s->EndUpdate();
                throw;
            }
            s->EndUpdate();
        }
        // The selection may now be uniform where it was mixed, so the cached answer is dropped
        // before the buffer announces the change.
        consistencyStored_ = false;
        s->SelAttributesUpdated();
    }
    changed_ = 0;
}

// ---- TAttrFontList ---------------------------------------------------------------------------------

TAttrFontList::TAttrFontList() { SetDuplicates(dupAccept); }

int TAttrFontList::Compare(void* Item1, void* Item2)
{
    auto* a = static_cast<TMemoAttributes*>(Item1);
    auto* b = static_cast<TMemoAttributes*>(Item2);
    // Equal face, size, style, character set and pitch make one font.
    const auto ka = std::make_tuple(a->GetName(), a->GetSize(), a->GetStyle(), a->GetCharset(), a->GetPitch(),
                                    a->GetColor(), a->GetBkColor());
    // Both keys must list the same fields in the same order. The two colours stand at the end and
    // count as well, so entries alike in font but red and blue in text colour stay separate in the
    // table.
    const auto kb = std::make_tuple(b->GetName(), b->GetSize(), b->GetStyle(), b->GetCharset(), b->GetPitch(),
                                    b->GetColor(), b->GetBkColor());
    return ka < kb ? -1 : kb < ka ? 1 : 0;
}

// ---- TAttributeParser ------------------------------------------------------------------------

TAttributeParser::TAttributeParser(TComponent* AOwner) : TSimpleParser(AOwner)
{
    // Makes the view's current selection attributes entry 0, the default for colour byte 0. With
    // an owner that is not a view the table starts empty, and lookups use the fallbacks in
    // GetAttrFromIndex.
    if (TCustomZOVedu* m = memo()) AddNewAttribute(m->SelAttributesObject());
}

// The cache holds bare pointers to objects that table_ owns, so it is emptied before they are
// destroyed.
TAttributeParser::~TAttributeParser() { cache_.Clear(); }

// The owner, if it is a view. With another owner this and source() give null, which is why the
// methods below test for it.
TCustomZOVedu* TAttributeParser::memo() const
{
    return classCast<TCustomZOVedu>(const_cast<TAttributeParser*>(this)->GetOwner());
}

TCustomMemoSource* TAttributeParser::source() const
{
    TCustomZOVedu* m = memo();
    return m ? m->GetSource() : nullptr;
}

TFont* TAttributeParser::GetFont(int32_t Index)
{
    if (Index >= 0 && Index < Count()) return table_[size_t(Index)]->GetFont();
    // Outside the table the view's font applies, except for web addresses, which keep the
    // "Url" style.
    return nullptr;
}

const TMemoFont* TAttributeParser::GetMemoFont(int32_t Index)
{
    if (Index >= 0 && Index < Count()) return table_[size_t(Index)]->GetMemoFont();
    return nullptr;
}

bool TAttributeParser::GetBackColor(int32_t Index, int32_t& Color)
{
    if (Index >= 0 && Index < Count()) {
        Color = table_[size_t(Index)]->GetBkColor();
        return true;
    }
    // Reached only while the table is still too short to hold the web-address entry. False leaves
    // Color unset, so the caller has to choose the background itself.
    if (Index == UrlAttrIndex) return false;
    TCustomZOVedu* m = memo();
    Color = m ? m->GetColor() : -1;
    return true;
}

int32_t TAttributeParser::ColorString(const std::u32string&, int32_t StartState, std::string&)
{
    // The colour bytes are the document's own: the buffer hands the line's stored bytes in
    // (PrepareColorData sized them), and nothing is computed.
    return StartState;
}

// Keeps one byte per character. Growing a line from 3 to 5 characters keeps the three bytes and
// adds two zeros, which stand for the default entry; shortening cuts bytes off the end.
void TAttributeParser::PrepareColorData(int32_t, const std::u32string& S, std::string& ColorData)
{
    ColorData.resize(S.size(), '\0');
}

uint8_t TAttributeParser::GetAttr(int32_t Char, int32_t Line)
{
    TCustomMemoSource* s = source();
    return s ? s->GetAttr({Char, Line}) : 0;
}

// Reads the stored byte and limits the position to the line: with 4 bytes, position 9 gives the
// last one. A missing line or one without bytes gives 0, the default entry.
uint8_t TAttributeParser::ByteAt(int32_t Char, int32_t Line)
{
    TCustomMemoSource* s = source();
    if (!s || !s->GetStringItem(Line)) return 0;
    const std::string d = s->GetStoredColorData(Line);
    if (d.empty()) return 0;
    return uint8_t(d[size_t(std::clamp<int32_t>(Char, 0, int32_t(d.size()) - 1))]);
}

// An index outside the table falls back to entry 0, then to the view's selection attributes, and
// gives null only when there is no view either. The result stays the property of the table or the
// view.
TMemoAttributes* TAttributeParser::GetAttrFromIndex(int32_t Index)
{
    if (Index >= 0 && Index < Count()) return table_[size_t(Index)].get();
    if (!table_.empty()) return table_[0].get();
    TCustomZOVedu* m = memo();
    return m ? m->SelAttributesObject() : nullptr;
}

void TAttributeParser::GetAttribute(int32_t Char, int32_t Line, TMemoAttributes* Attr)
{
    // SafeAssign, because filling Attr must not count as a change to the text.
    if (TMemoAttributes* a = GetAttrFromIndex(GetAttr(Char, Line))) Attr->SafeAssign(a);
}

int32_t TAttributeParser::IndexOfEx(TMemoAttributes* Attr)
{
    int i = 0;
    if (!cache_.Find(Attr, i)) return -1;
    // The position in the cache follows the sort order, not the table, so the colour byte has to
    // come from TableIndex.
    return static_cast<TMemoAttributes*>(cache_.Get(i))->TableIndex;
}

// The values of A must be final before this call, because the cache sorts by them.
void TAttributeParser::registerEntry(TMemoAttributes* A, int32_t Index)
{
    A->TableIndex = Index;
    cache_.Add(A);
}

void TAttributeParser::unregisterEntry(TMemoAttributes* A)
{
    // The cache is sorted by the attributes, so the entry is found by its current values; equal
    // neighbours are stepped over to reach this very object.
    int i = 0;
    if (cache_.Find(A, i)) {
        while (i > 0 && cache_.Compare(cache_.Get(i - 1), A) == 0) --i;
        for (; i < cache_.Count() && cache_.Compare(cache_.Get(i), A) == 0; ++i)
            if (cache_.Get(i) == A) {
                // Removes only the pointer; the object still belongs to table_.
                cache_.Items()->Delete(i);
                return;
            }
    }
    // If the values no longer match the entry's place in the sort order, the search above misses
    // it, so it is looked up by address.
    const int k = cache_.Items()->IndexOf(A);
    if (k >= 0) cache_.Items()->Delete(k);
}

// Returns the table index for these attributes: an equal entry if there is one, else a new entry,
// else a reused one, else 0. Callers store the result in a single colour byte, so MaxAttributes
// must not exceed 256.
int32_t TAttributeParser::AddNewAttribute(TMemoAttributes* Attr)
{
    const int32_t found = IndexOfEx(Attr);
    if (found >= 0) return found;
    TCustomZOVedu* m = memo();
    if (Count() < MaxAttributes) {
        // The reserved entry is added just before the table would hand out its index. With entries
        // 0 to 11 present, the web-address entry becomes 12 and the new attributes get 13.
        if (Count() == UrlAttrIndex) {
            // Entry 12 keeps the look of marked web addresses.
            auto url = std::make_unique<TMemoAttributes>(nullptr);
            if (m && m->GetTextStyles()->Count() > UrlAttrIndex) {
                TTextStyle* st = m->GetTextStyles()->GetItem(UrlAttrIndex);
                url->BeginUpdate();
                url->Assign(st->GetFont());
                url->SetBkColor(st->GetColor());
                url->EndUpdate();
                url->SetChangedSet(0);
            }
            // Not cached: formatted text must never take the web-address index by look alone.
            url->TableIndex = UrlAttrIndex;
            table_.push_back(std::move(url));
        }
        // Table entries have no view, so their setters find no parser and cannot change the
        // selected text.
        auto copy = std::make_unique<TMemoAttributes>(nullptr);
        copy->SafeAssign(Attr);
        copy->SetChangedSet(0);
        const int32_t index = Count();
        table_.push_back(std::move(copy));
        registerEntry(table_.back().get(), index);
        // An index that has just been given out must not be offered again as free.
        if (freeList_)
            freeList_->erase(std::remove(freeList_->begin(), freeList_->end(), index), freeList_->end());
        return index;
    }
    TCustomMemoSource* s = source();
    // Reusing an entry costs the undo history, which CreateEmptyList clears. That is accepted when
    // ResetOnOverFlow asks for it, or when there is no view, no buffer or no undo to lose.
    if (ResetOnOverFlow || !m || !s || !s->AllowUndo) {
        // A used-up list is thrown away so that the text is scanned again, since entries may have
        // fallen out of use meanwhile. If the new scan finds nothing, the list is empty and the
        // code falls through to 0.
        if (freeList_ && freeList_->empty()) freeList_.reset();
        if (!freeList_) CreateEmptyList();
        if (freeList_ && !freeList_->empty()) {
            const int32_t i = freeList_->front();
            freeList_->erase(freeList_->begin());
            TMemoAttributes* e = table_[size_t(i)].get();
            // The entry leaves the cache before its values change and returns afterwards; changing
            // it in place would break the sort order.
            unregisterEntry(e);
            e->SafeAssign(Attr);
            e->SetChangedSet(0);
            registerEntry(e, i);
            return i;
        }
    }
    // No entry could be had, so the text takes the default look.
    return 0;
}

void TAttributeParser::ClearStyles()
{
    // The cache goes first, because shrinking the table destroys the objects it points to. Entry 0
    // survives and is registered again.
    cache_.Clear();
    if (table_.size() > 1) table_.resize(1);
    if (!table_.empty()) registerEntry(table_[0].get(), 0);
    freeList_.reset();
    if (TCustomMemoSource* s = source()) {
        // While clearing, the bytes are not the document's: the buffer drops them and every
        // line starts again from the default entry.
        clearing_ = true;
        try {
            s->ParserChanged();
        } catch (...) {
            clearing_ = false;
            throw;
        }
        clearing_ = false;
    }
}

// Lists the entries that no line uses. Entry 0 and the web-address entry count as used in any
// case. If the text holds only bytes 0, 3 and 5, the list starts 1, 2, 4, 6. A colour byte indexes
// the used table directly, so MaxAttributes must be at least 256.
void TAttributeParser::CreateEmptyList()
{
    freeList_ = std::make_unique<std::vector<int32_t>>();
    std::vector<bool> used(MaxAttributes, false);
    used[0] = true;
    used[UrlAttrIndex] = true;
    if (TCustomMemoSource* s = source()) {
        // Reused indices change the meaning of colour bytes the undo history holds.
        s->ClearUndoBuffer();
        for (int32_t i = 0; i < s->GetStrCount(); ++i)
            for (unsigned char c : s->GetStringItem(i)->ColorBytes) used[c] = true;
    }
    for (int32_t i = 1; i < MaxAttributes; ++i)
        if (!used[size_t(i)] && i < Count()) freeList_->push_back(i);
}

// Translates a position that starts at 1, while the buffer's function counts from 0. Values up to
// 1 need no translation, and MaxInt passes through as the mark for "to the end of the line", which
// callers cut to the number of bytes.
int32_t TAttributeParser::GetPos(const std::u32string& S, int32_t Pos)
{
    TCustomMemoSource* s = source();
    if (!s || Pos <= 1 || Pos >= MaxInt) return Pos;
    return s->GetRealTabIndex(S, Pos - 1) + 1;
}

// Compares characters From to To, counted from 1 with both ends included, with Ref and clears the
// flag of each attribute that differs. Flags are never set here, so calls for several lines can
// share one Consistent, and the loop stops early when none is left.
void TAttributeParser::GetStrAttribute(int32_t Line, int32_t From, TConsistentAttributes& Consistent,
                                       TMemoAttributes* Ref, int32_t To)
{
    TCustomMemoSource* s = source();
    if (!s || !Ref) return;
    TStringItem* it = s->GetStringItem(Line);
    if (!it) return;
    s->GetColorData(Line);  // parsed, so the bytes are sized to the text
    const TMemoString text = s->GetStoredLine(Line);
    From = GetPos(text, From);
    To = std::min<int32_t>(GetPos(text, To), int32_t(it->ColorBytes.size()));
    for (int32_t k = std::max(1, From); k <= To && Consistent; ++k) {
        TMemoAttributes* a = GetAttrFromIndex(uint8_t(it->ColorBytes[size_t(k - 1)]));
        if (!a || a == Ref) continue;
        if (a->GetCharset() != Ref->GetCharset()) Consistent &= ~csCharSet;
        if (a->GetColor() != Ref->GetColor()) Consistent &= ~csColor;
        if (a->GetBkColor() != Ref->GetBkColor()) Consistent &= ~csBkColor;
        if (a->GetName() != Ref->GetName()) Consistent &= ~csFace;
        if (a->GetPitch() != Ref->GetPitch()) Consistent &= ~csPitch;
        if (a->GetSize() != Ref->GetSize()) Consistent &= ~csSize;
        if (a->GetStyle() != Ref->GetStyle()) {
            // Bold against bold italic clears csStyle and csItalic but keeps csBold, so single
            // styles can still be reported as uniform.
            Consistent &= ~csStyle;
            const TMemoFontStyles x = a->GetStyle(), y = Ref->GetStyle();
            if (!TMemoAttributes::EqualFontStyles(x, y, fsBold)) Consistent &= ~csBold;
            if (!TMemoAttributes::EqualFontStyles(x, y, fsItalic)) Consistent &= ~csItalic;
            if (!TMemoAttributes::EqualFontStyles(x, y, fsUnderline)) Consistent &= ~csUnderline;
            if (!TMemoAttributes::EqualFontStyles(x, y, fsStrikeOut)) Consistent &= ~csStrikeOut;
        }
    }
}

// The first selected character is the reference for the rest. Attr is only checked for having a
// view; the comparison does not read it.
void TAttributeParser::GetAttributes(const TMemoRect& R, int SelType, TConsistentAttributes& Consistent,
                                     TMemoAttributes* Attr)
{
    if (!Attr || !Attr->Memo() || !source()) return;
    TMemoAttributes* ref = GetAttrFromIndex(ByteAt(R.Left, R.Top));
    if (SelType == stStreamSel) {
        // Left counts from 0 and Right is exclusive in a stream selection. Left 2 and Right 5
        // therefore mean characters 3 to 5, counted from 1.
        if (R.Top == R.Bottom) {
            GetStrAttribute(R.Top, R.Left + 1, Consistent, ref, R.Right);
            return;
        }
        GetStrAttribute(R.Top, R.Left + 1, Consistent, ref, MaxInt);
        for (int32_t i = R.Top + 1; i < R.Bottom; ++i) GetStrAttribute(i, 1, Consistent, ref, MaxInt);
        GetStrAttribute(R.Bottom, 1, Consistent, ref, R.Right);
    } else if (SelType == stBlockSel) {
        // In a block selection the right column belongs to the block, hence the extra 1.
        for (int32_t i = R.Top; i <= R.Bottom; ++i)
            GetStrAttribute(i, R.Left + 1, Consistent, ref, R.Right + 1);
    }
}

// Changes only the attributes flagged in Attr's changed set and keeps the rest of each character's
// look. From and To follow the same counting as in GetStrAttribute.
void TAttributeParser::SetStrAttribute(int32_t Line, int32_t From, TMemoAttributes* Attr, int32_t To)
{
    TCustomMemoSource* s = source();
    if (!s || !Attr) return;
    TStringItem* it = s->GetStringItem(Line);
    if (!it) return;
    s->GetColorData(Line);  // parsed, so the bytes are sized to the text
    const TMemoString text = s->GetStoredLine(Line);
    From = GetPos(text, From);
    To = std::min<int32_t>(GetPos(text, To), int32_t(it->ColorBytes.size()));
    // An empty line has no characters to colour, so a single byte is stored to carry the
    // attributes.
    if (it->ColorBytes.empty()) {
        const std::string old;
        it->ColorBytes.assign(1, char(AddNewAttribute(Attr)));
        s->ColorDataChanged(old, Line, 1);
        return;
    }
    if (From > To || From < 1 || From > int32_t(it->ColorBytes.size())) return;
    std::string bytes = it->ColorBytes.substr(size_t(From - 1), size_t(To - From + 1));
    // The buffer gets the old bytes before they are overwritten below, since undo needs them.
    s->ColorDataChanged(bytes, Line, From);
    const TConsistentAttributes ch = Attr->ChangedSet();
    TMemoAttributes merged(nullptr);
    // Works run by run, so each stretch of equal bytes needs one table lookup. With bytes 1, 1, 4
    // and a new colour, the first two get entry 1's look in that colour and the last gets entry
    // 4's, each keeping its own face and size.
    for (size_t a = 0; a < bytes.size();) {
        size_t b = a + 1;
        while (b < bytes.size() && bytes[b] == bytes[a]) ++b;
        merged.SafeAssign(GetAttrFromIndex(uint8_t(bytes[a])));
        merged.BeginUpdate();
        if (ch & csColor) merged.SetColor(Attr->GetColor());
        if (ch & csBkColor) merged.SetBkColor(Attr->GetBkColor());
        if (ch & csFace) merged.SetName(Attr->GetName());
        if (ch & csSize) merged.SetSize(Attr->GetSize());
        if (ch & csCharSet) merged.SetCharset(Attr->GetCharset());
        if (ch & csPitch) merged.SetPitch(Attr->GetPitch());
        if (ch & csStyle) merged.SetStyle(Attr->GetStyle());
        merged.EndUpdate();
        std::fill(bytes.begin() + std::ptrdiff_t(a), bytes.begin() + std::ptrdiff_t(b),
                  char(AddNewAttribute(&merged)));
        a = b;
    }
    // The replacement has the same length, so bytes and characters stay matched one to one.
    it->ColorBytes.replace(size_t(From - 1), bytes.size(), bytes);
}

// Covers the same ranges as GetAttributes, so the characters changed are the ones compared for
// consistency.
void TAttributeParser::SetAttribute(const TMemoRect& R, int SelType, TMemoAttributes* Attr)
{
    TCustomMemoSource* s = source();
    if (!s) return;
    if (SelType == stStreamSel) {
        if (R.Top == R.Bottom) {
            SetStrAttribute(R.Top, R.Left + 1, Attr, R.Right);
            return;
        }
        SetStrAttribute(R.Top, R.Left + 1, Attr, MaxInt);
        for (int32_t i = R.Top + 1; i < R.Bottom; ++i) SetStrAttribute(i, 1, Attr, MaxInt);
        SetStrAttribute(R.Bottom, 1, Attr, R.Right);
    } else if (SelType == stBlockSel) {
        // A block that starts right of the first column does not touch empty lines, so they are
        // skipped and get no byte. One that starts at column 0 formats them as well.
        for (int32_t i = R.Top; i <= R.Bottom; ++i)
            if (R.Left <= 0 || !s->GetStoredLine(i).empty())
                SetStrAttribute(i, R.Left + 1, Attr, R.Right + 1);
    } else {
        // No selection: the text typed next takes the attributes.
        s->InsertAttr = AddNewAttribute(Attr);
    }
}

// ---- the view's side ------------------------------------------------------------------------

TAttributeParser* TCustomZOVedu::AttributeParser() const
{
    return classCast<TAttributeParser>(GetSource()->GetSyntaxParser());
}

TMemoAttributes* TCustomZOVedu::GetSelAttributes()
{
    TCustomMemoSource* s = GetSource();
    if (!s->GetSyntaxParser()) {
        // The parser's constructor copies selAttributes_ into entry 0, so the view's font has to
        // be loaded before the parser is created. The view is passed as owner, which is how the
        // parser finds the view and its buffer.
        selAttributes_->AssignMemoFont();
        s->SetSyntaxParser(new TAttributeParser(this));
        return selAttributes_;
    }
    TAttributeParser* p = AttributeParser();
    // Another kind of parser keeps no attributes per character, so the object is returned with the
    // values it already has.
    if (!p) return selAttributes_;
    if (s->GetSelectionType() != stNotSelected) {
        const TMemoRect r = s->GetSelectionRect();
        // A selection shows the look of its first character; mixed values are reported separately
        // by GetConsistentAttrs. Loading through SafeAssign keeps this read from formatting the
        // text.
        if (TMemoAttributes* a = p->GetAttrFromIndex(p->ByteAt(r.Left, r.Top))) selAttributes_->SafeAssign(a);
    } else {
        p->GetAttribute(s->GetCurChar(), s->GetCurLine(), selAttributes_);
    }
    return selAttributes_;
}
