// Syntax schemes: the token items, the font table, blocks, the scheme and its stream forms.
#include "components/editor/syntax/zcsyntax.h"

#include "components/editor/buffer/zcstring.h"
#include "components/editor/buffer/zovedu_lineprops.h"
#include "platform/classes/filer.h"
#include "platform/classes/streams.h"
#include "platform/visual/graphics.h"

#include <algorithm>
#include <cstring>

namespace {

// Both ends are inclusive, so charRange('_', '_') gives a set with one character. Hi must stay a
// valid index of the set.
TSyCharSet charRange(unsigned Lo, unsigned Hi)
{
    TSyCharSet s;
    for (unsigned c = Lo; c <= Hi; ++c) s.set(c);
    return s;
}

// Used twice and meant to agree: as the declared default of BackColor in the TAttrItem properties
// and as the last-resort background in CreateAttrIDHash. The cast keeps the bit pattern in a
// signed value.
constexpr TColor kWindow = int32_t(0x80000005);
constexpr TColor kWindowText = int32_t(0x80000008);

// The streamed items keep delimiters as UTF-8 bytes, while the tables built by InitScheme hold
// them as UTF-32, so one element there is one code point.
std::u32string u32(const std::string& S) { return Utf8ToMemo(S); }

}  // namespace

// The sets below are built from one another, so their order in this file matters:
// cSyOtherIdentChars reads cSyFirstIdentChars during static initialization and would copy an empty
// set if it came first.
const TSyCharSet cSyFirstIdentChars = charRange('A', 'Z') | charRange('a', 'z') | charRange('_', '_');
const TSyCharSet cSyOtherIdentChars = cSyFirstIdentChars | charRange('0', '9');
const TSyCharSet cSyHexDigits = charRange('0', '9') | charRange('A', 'F') | charRange('a', 'f');
// ASCII punctuation from '!' up to 127. The ranges stop at '^' and resume at '`' because '_'
// between them counts as an identifier character. Space is left out too.
const TSyCharSet cSySymbolChars = charRange('!', '/') | charRange(':', '@') | charRange('[', '^') |
                                  charRange('`', '`') | charRange('{', 127);

// Writes the set in ascending order, each run of neighbours as "first-last". The digits with '_'
// become "0-9_". StringToCharSet reads this form back, so the two must change together.
std::string CharSetToString(const TSyCharSet& Set)
{
    std::string out;
    for (unsigned c = 0; c < 256; ++c) {
        if (!Set[c]) continue;
        // A literal backslash or dash at the start of a run is escaped, or the reader would take
        // it for an escape or a range sign. The end of a run needs no escape, because the reader
        // takes the byte after a dash as it is.
        if (c == '\\' || c == '-') out += '\\';
        out += char(c);
        unsigned last = c;
        while (last + 1 < 256 && Set[last + 1]) ++last;
        // A run of two is written as a range as well: 'a' and 'b' give "a-b". Moving c to the end
        // of the run lets the outer loop go on behind it.
        if (last >= c + 1) {
            out += '-';
            out += char(last);
            c = last;
        }
    }
    return out;
}

// Parses what CharSetToString writes: plain bytes, "\x" for a literal x, and "a-z" for a range. A
// backslash or dash at the very end of the text has nothing to act on and is dropped. An empty
// string gives an empty set.
TSyCharSet StringToCharSet(const std::string& S)
{
    TSyCharSet set;
    unsigned char previous = 0;
    for (size_t i = 0; i < S.size(); ++i) {
        const unsigned char c = S[i];
        if (c == '\\') {
            if (++i >= S.size()) break;
            previous = S[i];
            set.set(previous);
        } else if (c == '-') {
            // The range starts at the last literal or escaped byte, which is already in the set.
            // Starting there again is harmless. If the end lies below the start, the loop adds
            // nothing. The unsigned counter lets a range end at 255 without wrapping around.
            if (++i >= S.size()) break;
            const unsigned char to = S[i];
            for (unsigned k = previous; k <= to; ++k) set.set(k);
        } else {
            set.set(c);
            previous = c;
        }
    }
    return set;
}

// ---- token items ----------------------------------------------------------------------------

QOR_IMPLEMENT_CLASS(TToken, TCollectionItem, "Zcsyntax")
{
    b.Int("FontID", &TToken::FontID, &TToken::FontID).Default(-1);
    b.Bool("UseToken", &TToken::UseToken, &TToken::UseToken).Default(1);
}
QOR_IMPLEMENT_CLASS(TLineToken, TToken, "Zcsyntax")
{
    b.Str("LeftDelimiter", &TLineToken::LeftDelimiter, &TLineToken::LeftDelimiter);
}
QOR_IMPLEMENT_CLASS(TBlockToken, TLineToken, "Zcsyntax")
{
    b.Str("RightDelimiter", &TBlockToken::RightDelimiter, &TBlockToken::RightDelimiter);
}
QOR_IMPLEMENT_CLASS(TKeywordSet, TToken, "Zcsyntax")
{
    b.Str("Name", &TKeywordSet::Name, &TKeywordSet::Name);
    b.Str("Keywords", &TKeywordSet::Keywords, &TKeywordSet::Keywords);
}
QOR_IMPLEMENT_CLASS(TDelimiters, TCollectionItem, "Zcsyntax")
{
    b.Str("LeftDelimiter", &TDelimiters::LeftDelimiter, &TDelimiters::LeftDelimiter);
    b.Str("RightDelimiter", &TDelimiters::RightDelimiter, &TDelimiters::RightDelimiter);
    b.Bool("DelimitersArePartOfBlock", &TDelimiters::DelimitersArePartOfBlock,
           &TDelimiters::DelimitersArePartOfBlock)
        .Default(0);
    b.Bool("UseToken", &TDelimiters::UseToken, &TDelimiters::UseToken).Default(1);
}
QOR_IMPLEMENT_CLASS(TLineTokenList, TCollection, "Zcsyntax") {}
QOR_IMPLEMENT_CLASS(TBlockTokenList, TCollection, "Zcsyntax") {}
QOR_IMPLEMENT_CLASS(TKeywordSetList, TCollection, "Zcsyntax") {}
QOR_IMPLEMENT_CLASS(TDelimitersList, TCollection, "Zcsyntax") {}

// Each class in the TToken family copies its own fields and leaves the shared ones to its parent.
// A source that is some other kind of item is passed on to TCollectionItem. A new field has to be
// added both here and to the property table above.
void TToken::Assign(TPersistent* Source)
{
    if (auto* t = dynamic_cast<TToken*>(Source)) {
        FontID = t->FontID;
        UseToken = t->UseToken;
        return;
    }
    TCollectionItem::Assign(Source);
}

// The source may be a plain TToken: its font and switch are then taken over and LeftDelimiter
// keeps its old value. TBlockToken and TKeywordSet treat their own fields the same way.
void TLineToken::Assign(TPersistent* Source)
{
    TToken::Assign(Source);
    if (auto* t = dynamic_cast<TLineToken*>(Source)) LeftDelimiter = t->LeftDelimiter;
}

void TBlockToken::Assign(TPersistent* Source)
{
    TLineToken::Assign(Source);
    if (auto* t = dynamic_cast<TBlockToken*>(Source)) RightDelimiter = t->RightDelimiter;
}

void TKeywordSet::Assign(TPersistent* Source)
{
    TToken::Assign(Source);
    if (auto* t = dynamic_cast<TKeywordSet*>(Source)) {
        Name = t->Name;
        Keywords = t->Keywords;
    }
}

// Stands apart from the TToken family: TDelimiters derives straight from TCollectionItem and has
// no FontID, so code that walks token lists by casting to TToken must not be given a list of
// these.
void TDelimiters::Assign(TPersistent* Source)
{
    if (auto* t = dynamic_cast<TDelimiters*>(Source)) {
        LeftDelimiter = t->LeftDelimiter;
        RightDelimiter = t->RightDelimiter;
        DelimitersArePartOfBlock = t->DelimitersArePartOfBlock;
        UseToken = t->UseToken;
        return;
    }
    TCollectionItem::Assign(Source);
}

// Nothing is checked here: an empty Left is accepted but later skipped by usedOf, so such an item
// never reaches the compiled tables. As with the other Add methods, the tables change only when
// InitScheme runs again.
TLineToken* TLineTokenList::Add(const std::string& Left, int32_t FontID)
{
    TLineToken* t = AddItem();
    t->LeftDelimiter = Left;
    t->FontID = FontID;
    return t;
}

TBlockToken* TBlockTokenList::Add(const std::string& Left, const std::string& Right, int32_t FontID)
{
    TBlockToken* t = AddItem();
    t->LeftDelimiter = Left;
    t->RightDelimiter = Right;
    t->FontID = FontID;
    return t;
}

// Keywords is one comma-separated text, such as "if,in,while". InitScheme splits it and, for a
// block that is not case sensitive, lowers it first, so the text stored here keeps its spelling.
TKeywordSet* TKeywordSetList::Add(const std::string& Name, const std::string& Keywords, int32_t FontID)
{
    TKeywordSet* t = AddItem();
    t->Name = Name;
    t->Keywords = Keywords;
    t->FontID = FontID;
    return t;
}

TDelimiters* TDelimitersList::Add(const std::string& Left, const std::string& Right, bool PartOfBlock)
{
    TDelimiters* t = AddItem();
    t->LeftDelimiter = Left;
    t->RightDelimiter = Right;
    t->DelimitersArePartOfBlock = PartOfBlock;
    return t;
}

// ---- the font table -------------------------------------------------------------------------

QOR_IMPLEMENT_CLASS(TAttrItem, TCollectionItem, "Zcsyntax")
{
    b.Int("FontID", &TAttrItem::FontID, &TAttrItem::FontID).Default(-1);
    b.Str("GlobalAttrID", &TAttrItem::GlobalAttrID, &TAttrItem::GlobalAttrID);
    b.Int("BlockID", &TAttrItem::BlockID, &TAttrItem::BlockID).Default(0);
    b.Obj("Font", &TAttrItem::GetFont, &TAttrItem::SetFont, &TMemoFont::StaticClass);
    b.Int("BackColor", &TAttrItem::GetBackColor, &TAttrItem::SetBackColor).Default(kWindow);
    b.Bool("UseDefFont", &TAttrItem::GetUseDefFont, &TAttrItem::SetUseDefFont).Default(1);
    b.Bool("UseDefBack", &TAttrItem::GetUseDefBack, &TAttrItem::SetUseDefBack).Default(1);
}
QOR_IMPLEMENT_CLASS(TDefAttrItem, TAttrItem, "Zcsyntax") {}
QOR_IMPLEMENT_CLASS(TFontList, TCollection, "Zcsyntax") {}

// The base class is given nullptr so that joining the collection can wait until FontID is set.
// Outside a TFontList, as for the scheme's UrlAttr, no id is picked here.
TAttrItem::TAttrItem(TCollection* Collection) : TCollectionItem(nullptr), font_(new TMemoFont)
{
    // The id is chosen before the item joins the table, so it is not its own competitor.
    if (auto* table = dynamic_cast<TFontList*>(Collection)) FontID = table->GetUniqueID();
    if (Collection) SetCollection(Collection);
}

TAttrItem::~TAttrItem() { delete font_; }

// Copies the contents and keeps the font object, so handlers bound to it, such as the OnChange of
// TDefAttrItem, stay in place. Value remains the caller's. The test skips copying the font onto
// itself.
void TAttrItem::SetFont(TMemoFont* Value)
{
    if (Value != font_) font_->Assign(Value);
}

// FontID is copied too, so assigning between two items of one table leaves a duplicate id.
// EffectiveFont and EffectiveBack are not copied: they are derived values that CreateAttrIDHash
// works out for the scheme that holds the item.
void TAttrItem::Assign(TPersistent* Source)
{
    if (auto* a = dynamic_cast<TAttrItem*>(Source)) {
        FontID = a->FontID;
        GlobalAttrID = a->GlobalAttrID;
        BlockID = a->BlockID;
        SetFont(a->GetFont());
        SetBackColor(a->GetBackColor());
        SetUseDefFont(a->GetUseDefFont());
        SetUseDefBack(a->GetUseDefBack());
        return;
    }
    TCollectionItem::Assign(Source);
}

// Creates the drawing font on first use and refreshes it from EffectiveFont on every call, so
// CreateAttrIDHash has to have run for the result to be current. The item owns the font and
// returns the same object each time: don't delete it, and expect a later call to alter it.
TFont* TAttrItem::DrawFont()
{
    if (!drawFont_) drawFont_ = std::make_unique<TFont>();
    drawFont_->SetName(EffectiveFont.GetName());
    drawFont_->SetHeight(EffectiveFont.GetHeight());
    drawFont_->SetColor(EffectiveFont.GetColor());
    drawFont_->SetStyle(TFontStyles(EffectiveFont.GetStyle()));
    drawFont_->SetCharset(uint8_t(EffectiveFont.GetCharset()));
    return drawFont_.get();
}

// The initial name and size are set before OnChange is bound, so building the item does not notify
// a parser that may itself still be under construction. Parser may be null, in which case changes
// are simply not reported.
TDefAttrItem::TDefAttrItem(TSyntaxParser* Parser) : TAttrItem(nullptr), parser_(Parser)
{
    font_->SetName("Courier New");
    font_->SetSize(10);
    font_->OnChange = MakeEvent(this, &TDefAttrItem::onFontChange);
}

// Reports the change even when Value is the item's own font, where the inherited method copies
// nothing.
void TDefAttrItem::SetFont(TMemoFont* Value)
{
    TAttrItem::SetFont(Value);
    if (parser_) parser_->DefaultAttrChanged();
}

void TDefAttrItem::SetBackColor(TColor Value)
{
    TAttrItem::SetBackColor(Value);
    if (parser_) parser_->DefaultAttrChanged();
}

// Catches edits made directly on the font returned by GetFont, which do not pass through SetFont.
void TDefAttrItem::onFontChange(TObject*)
{
    if (parser_) parser_->DefaultAttrChanged();
}

// Returns the lowest id from 0 to 255 that no item uses, or -1 when all are taken. With ids 0, 1
// and 3 in the table the result is 2. The limit matches the ids that CreateAttrIDHash enters in
// AttrMap. Ids outside that range are ignored here.
int32_t TFontList::GetUniqueID() const
{
    std::bitset<256> used;
    for (int i = 0; i < Count(); ++i) {
        const int32_t id = GetItem(i)->FontID;
        if (id >= 0 && id < 256) used.set(size_t(id));
    }
    for (int32_t id = 0; id < 256; ++id)
        if (!used[size_t(id)]) return id;
    return -1;
}

// Linear search, first match wins. CreateAttrIDHash lets the last duplicate win in AttrMap
// instead, so ids need to be unique for both lookups to agree.
TAttrItem* TFontList::GetItemByID(int32_t ID) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->FontID == ID) return GetItem(i);
    return nullptr;
}

TMemoFont* TFontList::GetFontByID(int32_t ID) const
{
    TAttrItem* a = GetItemByID(ID);
    return a ? a->GetFont() : nullptr;
}

// ID replaces whatever id the new item received, with no test for duplicates. Setting only colour
// and style is enough for an item that uses the default font: CreateAttrIDHash then inherits name
// and height but still takes these two from the item's own font.
TAttrItem* TFontList::Add(int32_t ID, const std::string& GlobalAttrID, TColor FontColor,
                          TMemoFontStyles Style)
{
    TAttrItem* a = AddItem();
    a->FontID = ID;
    a->GlobalAttrID = GlobalAttrID;
    a->GetFont()->SetColor(FontColor);
    a->GetFont()->SetStyle(Style);
    return a;
}

// ---- blocks ---------------------------------------------------------------------------------

#define QOR_SY_LIST(Name, Type, Switch)                        \
    b.Obj(                                                     \
         #Name, [](const TSyntaxBlock* s) { return s->Name; }, \
         [](TSyntaxBlock* s, Type* v) {                        \
             if (v != s->Name) s->Name->Assign(v);             \
         },                                                    \
         &Type::StaticClass)                                   \
        .Stored([](const TSyntaxBlock* s) { return s->Switch; })

// In the list properties below, the setter copies into the existing list and never swaps the
// pointer, so the block keeps owning the lists its constructor made. The switch named last in each
// entry decides whether the list is stored. FirstIdentChars and OtherIdentChars are missing here
// because they are handled in DefineProperties.
QOR_IMPLEMENT_CLASS(TSyntaxBlock, TCollectionItem, "Zcsyntax")
{
    using B = TSyntaxBlock;
    b.Str("Name", &B::Name, &B::Name);
    b.Int("ID", &B::ID, &B::ID).Default(-1);
    b.Int("ParentID", &B::ParentID, &B::ParentID).Default(-1);
    b.Bool("CaseSensitive", &B::CaseSensitive, &B::CaseSensitive).Default(0);
    b.Bool("UseMetaSymbol", &B::UseMetaSymbol, &B::UseMetaSymbol).Default(0);
    b.Bool("UseMetaToWrapLines", &B::UseMetaToWrapLines, &B::UseMetaToWrapLines).Stored(&B::UseMetaSymbol);
    b.Char("MetaSymbol", &B::MetaSymbol, &B::MetaSymbol).Stored(&B::UseMetaSymbol);
    b.Int("FIText", &B::FIText, &B::FIText).Default(-1);
    b.Int("FIIntNum", &B::FIIntNum, &B::FIIntNum).Default(-1);
    b.Int("FIFloatNum", &B::FIFloatNum, &B::FIFloatNum).Default(-1);
    b.Int("FIHexNum", &B::FIHexNum, &B::FIHexNum).Default(-1);
    b.Int("FIDirective", &B::FIDirective, &B::FIDirective).Default(-1);
    b.Int("FISymbol", &B::FISymbol, &B::FISymbol).Default(-1);
    b.Int("FIIdentifier", &B::FIIdentifier, &B::FIIdentifier).Default(-1);
    b.Bool("UseSymbols", &B::UseSymbols, &B::UseSymbols).Default(0);
    b.Bool("UseLineDirectives", &B::UseLineDirectives, &B::UseLineDirectives).Default(0);
    b.Bool("UseComments", &B::UseComments, &B::UseComments).Default(0);
    b.Bool("UseSingleLineComments", &B::UseSingleLineComments, &B::UseSingleLineComments).Default(0);
    b.Bool("UseMultiLineComments", &B::UseMultiLineComments, &B::UseMultiLineComments).Default(0);
    b.Bool("UseFullLineComments", &B::UseFullLineComments, &B::UseFullLineComments).Default(0);
    b.Bool("UseStrings", &B::UseStrings, &B::UseStrings).Default(0);
    b.Bool("UseSingleLineStrings", &B::UseSingleLineStrings, &B::UseSingleLineStrings).Default(0);
    b.Bool("UseMultiLineStrings", &B::UseMultiLineStrings, &B::UseMultiLineStrings).Default(0);
    b.Bool("UseNumbers", &B::UseNumbers, &B::UseNumbers).Default(0);
    b.Bool("UsePrefixedNumbers", &B::UsePrefixedNumbers, &B::UsePrefixedNumbers).Default(0);
    b.Bool("UseSuffixedNumbers", &B::UseSuffixedNumbers, &B::UseSuffixedNumbers).Default(0);
    b.Bool("UseMultipleNumSuffixes", &B::UseMultipleNumSuffixes, &B::UseMultipleNumSuffixes)
        .Default(0)
        .Stored(&B::UseSuffixedNumbers);
    b.Bool("UsePrefixedSuffixedNumbers", &B::UsePrefixedSuffixedNumbers, &B::UsePrefixedSuffixedNumbers)
        .Default(0);
    b.Bool("UsePSNumComposition", &B::UsePSNumComposition, &B::UsePSNumComposition)
        .Default(0)
        .Stored(&B::UsePrefixedSuffixedNumbers);
    b.Bool("UseIdentifiers", &B::UseIdentifiers, &B::UseIdentifiers).Default(0);
    b.Bool("UsePrefixedIdentifiers", &B::UsePrefixedIdentifiers, &B::UsePrefixedIdentifiers).Default(0);
    b.Bool("UseSuffixedIdentifiers", &B::UseSuffixedIdentifiers, &B::UseSuffixedIdentifiers).Default(0);
    b.Bool("UsePrefixedSuffixedIdentifiers", &B::UsePrefixedSuffixedIdentifiers,
           &B::UsePrefixedSuffixedIdentifiers)
        .Default(0);
    b.Bool("UseKeywords", &B::UseKeywords, &B::UseKeywords).Default(0);
    // The list pointer itself serves as the switch. The constructor always creates the list, so
    // the delimiters are stored for every block, unlike the lists below that depend on a Use flag.
    QOR_SY_LIST(BlockDelimiters, TDelimitersList, BlockDelimiters);
    b.Str("LineDirectivePrefix", &B::LineDirectivePrefix, &B::LineDirectivePrefix)
        .Stored(&B::UseLineDirectives);
    QOR_SY_LIST(SingleLineCommentDelimiters, TLineTokenList, UseSingleLineComments);
    QOR_SY_LIST(MultiLineCommentDelimiters, TBlockTokenList, UseMultiLineComments);
    QOR_SY_LIST(FullLineCommentDelimiters, TLineTokenList, UseFullLineComments);
    QOR_SY_LIST(SingleLineStringDelimiters, TBlockTokenList, UseSingleLineStrings);
    QOR_SY_LIST(MultiLineStringDelimiters, TBlockTokenList, UseMultiLineStrings);
    QOR_SY_LIST(NumPrefixes, TLineTokenList, UsePrefixedNumbers);
    QOR_SY_LIST(NumSuffixes, TLineTokenList, UseSuffixedNumbers);
    QOR_SY_LIST(NumPrefixesSuffixes, TBlockTokenList, UsePrefixedSuffixedNumbers);
    QOR_SY_LIST(IdentPrefixes, TLineTokenList, UsePrefixedIdentifiers);
    QOR_SY_LIST(IdentSuffixes, TLineTokenList, UseSuffixedIdentifiers);
    QOR_SY_LIST(IdentPrefixesSuffixes, TBlockTokenList, UsePrefixedSuffixedIdentifiers);
    QOR_SY_LIST(KeywordSets, TKeywordSetList, UseKeywords);
}
#undef QOR_SY_LIST

QOR_IMPLEMENT_CLASS(TSyntaxBlockList, TCollection, "Zcsyntax") {}

// The block owns all of these lists for its whole life: Assign and the streaming setters copy into
// them, and the destructor frees them. A new list must be added to the constructor, the
// destructor, Assign and the property table.
TSyntaxBlock::TSyntaxBlock(TCollection* Collection)
    : TCollectionItem(Collection),
      BlockDelimiters(new TDelimitersList),
      SingleLineCommentDelimiters(new TLineTokenList),
      MultiLineCommentDelimiters(new TBlockTokenList),
      FullLineCommentDelimiters(new TLineTokenList),
      SingleLineStringDelimiters(new TBlockTokenList),
      MultiLineStringDelimiters(new TBlockTokenList),
      NumPrefixes(new TLineTokenList),
      NumSuffixes(new TLineTokenList),
      NumPrefixesSuffixes(new TBlockTokenList),
      IdentPrefixes(new TLineTokenList),
      IdentSuffixes(new TLineTokenList),
      IdentPrefixesSuffixes(new TBlockTokenList),
      KeywordSets(new TKeywordSetList)
{}

TSyntaxBlock::~TSyntaxBlock()
{
    delete BlockDelimiters;
    delete SingleLineCommentDelimiters;
    delete MultiLineCommentDelimiters;
    delete FullLineCommentDelimiters;
    delete SingleLineStringDelimiters;
    delete MultiLineStringDelimiters;
    delete NumPrefixes;
    delete NumSuffixes;
    delete NumPrefixesSuffixes;
    delete IdentPrefixes;
    delete IdentSuffixes;
    delete IdentPrefixesSuffixes;
    delete KeywordSets;
}

// Copies the definition only. The tables derived from it, such as Inner, Outer, Slc and Keywords,
// are left as they were, so InitScheme must run on the owning scheme afterwards;
// TSyntaxScheme::Assign sees to that through SchemeChanged.
void TSyntaxBlock::Assign(TPersistent* Source)
{
    auto* s = dynamic_cast<TSyntaxBlock*>(Source);
    if (!s) return TCollectionItem::Assign(Source);
    Name = s->Name;
    ID = s->ID;
    ParentID = s->ParentID;
    CaseSensitive = s->CaseSensitive;
    UseMetaSymbol = s->UseMetaSymbol;
    UseMetaToWrapLines = s->UseMetaToWrapLines;
    MetaSymbol = s->MetaSymbol;
    FIText = s->FIText;
    FIIntNum = s->FIIntNum;
    FIFloatNum = s->FIFloatNum;
    FIHexNum = s->FIHexNum;
    FIDirective = s->FIDirective;
    FISymbol = s->FISymbol;
    FIIdentifier = s->FIIdentifier;
    UseSymbols = s->UseSymbols;
    UseLineDirectives = s->UseLineDirectives;
    UseComments = s->UseComments;
    UseSingleLineComments = s->UseSingleLineComments;
    UseMultiLineComments = s->UseMultiLineComments;
    UseFullLineComments = s->UseFullLineComments;
    UseStrings = s->UseStrings;
    UseSingleLineStrings = s->UseSingleLineStrings;
    UseMultiLineStrings = s->UseMultiLineStrings;
    UseNumbers = s->UseNumbers;
    UsePrefixedNumbers = s->UsePrefixedNumbers;
    UseSuffixedNumbers = s->UseSuffixedNumbers;
    UseMultipleNumSuffixes = s->UseMultipleNumSuffixes;
    UsePrefixedSuffixedNumbers = s->UsePrefixedSuffixedNumbers;
    UsePSNumComposition = s->UsePSNumComposition;
    UseIdentifiers = s->UseIdentifiers;
    UsePrefixedIdentifiers = s->UsePrefixedIdentifiers;
    UseSuffixedIdentifiers = s->UseSuffixedIdentifiers;
    UsePrefixedSuffixedIdentifiers = s->UsePrefixedSuffixedIdentifiers;
    UseKeywords = s->UseKeywords;
    LineDirectivePrefix = s->LineDirectivePrefix;
    FirstIdentChars = s->FirstIdentChars;
    OtherIdentChars = s->OtherIdentChars;
    // The lists are copied by content, so source and target never share items and each block can
    // free its own.
    BlockDelimiters->Assign(s->BlockDelimiters);
    SingleLineCommentDelimiters->Assign(s->SingleLineCommentDelimiters);
    MultiLineCommentDelimiters->Assign(s->MultiLineCommentDelimiters);
    FullLineCommentDelimiters->Assign(s->FullLineCommentDelimiters);
    SingleLineStringDelimiters->Assign(s->SingleLineStringDelimiters);
    MultiLineStringDelimiters->Assign(s->MultiLineStringDelimiters);
    NumPrefixes->Assign(s->NumPrefixes);
    NumSuffixes->Assign(s->NumSuffixes);
    NumPrefixesSuffixes->Assign(s->NumPrefixesSuffixes);
    IdentPrefixes->Assign(s->IdentPrefixes);
    IdentSuffixes->Assign(s->IdentSuffixes);
    IdentPrefixesSuffixes->Assign(s->IdentPrefixesSuffixes);
    KeywordSets->Assign(s->KeywordSets);
}

// Streams the two character sets as the compact text of CharSetToString. The last argument of each
// call is true only when the set differs from the standard one, which keeps ordinary identifier
// rules out of the stream.
void TSyntaxBlock::DefineProperties(TFiler* Filer)
{
    TCollectionItem::DefineProperties(Filer);
    Filer->DefineProperty(
        "FirstIdentChars", [this](TReader* r) { FirstIdentChars = StringToCharSet(r->ReadString()); },
        [this](TWriter* w) { w->WriteString(CharSetToString(FirstIdentChars)); },
        FirstIdentChars != cSyFirstIdentChars);
    Filer->DefineProperty(
        "OtherIdentChars", [this](TReader* r) { OtherIdentChars = StringToCharSet(r->ReadString()); },
        [this](TWriter* w) { w->WriteString(CharSetToString(OtherIdentChars)); },
        OtherIdentChars != cSyOtherIdentChars);
}

// First match in list order, null when there is none. A root block's ParentID of -1 therefore
// normally finds nothing, which is how a walk up the parents comes to its end.
TSyntaxBlock* TSyntaxBlockList::GetBlockByID(int32_t ID) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->ID == ID) return GetItem(i);
    return nullptr;
}

// ---- nesting paths --------------------------------------------------------------------------

bool TBlockInfo::Equals(const TBlockInfo* Other) const
{
    // Walks both chains in step and compares block and delimiter index at each level. They are
    // equal only if they also end together: (2,0) against (2,0),(1,0) agrees at the first level,
    // but then one chain runs out and the result is false. A null Other gives false.
    const TBlockInfo* a = this;
    const TBlockInfo* b = Other;
    while (a && b) {
        if (a->BlockIndex != b->BlockIndex || a->DelimiterIndex != b->DelimiterIndex) return false;
        a = a->Next.get();
        b = b->Next.get();
    }
    return !a && !b;
}

// Deep copy: each level gets its own node, so the copy stays valid after the original chain is
// freed. The recursion is as deep as the nesting.
std::unique_ptr<TBlockInfo> TBlockInfo::Copy() const
{
    auto c = std::make_unique<TBlockInfo>();
    c->BlockIndex = BlockIndex;
    c->DelimiterIndex = DelimiterIndex;
    if (Next) c->Next = Next->Copy();
    return c;
}

// ---- the scheme -----------------------------------------------------------------------------

QOR_IMPLEMENT_CLASS(TSyntaxScheme, TPersistent, "Zcsyntax")
{
    b.Str("Name", &TSyntaxScheme::GetName, &TSyntaxScheme::SetName);
    b.Obj("SyntaxBlocks", &TSyntaxScheme::GetSyntaxBlocks, &TSyntaxScheme::SetSyntaxBlocks,
          &TSyntaxBlockList::StaticClass);
    b.Obj("FontTable", &TSyntaxScheme::GetFontTable, &TSyntaxScheme::SetFontTable, &TFontList::StaticClass);
}

// Starts with one block, "Default", with id 0, so a new scheme is usable without loading anything.
// The compiled tables are not built here; that is left to InitScheme.
TSyntaxScheme::TSyntaxScheme()
    : SyntaxBlocks(new TSyntaxBlockList),
      FontTable(new TFontList),
      UrlAttr(std::make_unique<TAttrItem>(nullptr)),
      SubstituteAttr(std::make_unique<TAttrItem>(nullptr))
{
    // The same number is the fixed slot for this attribute in AttrMap, set in CreateAttrIDHash.
    // Change both together. Neither of these two attributes belongs to FontTable, and neither is
    // streamed.
    UrlAttr->FontID = 12;
    UrlAttr->GlobalAttrID = "Url";
    SubstituteAttr->GlobalAttrID = "Whitespace";
    TSyntaxBlock* b = SyntaxBlocks->AddItem();
    b->Name = "Default";
    b->ID = 0;
    InitBlockStackList();
}

TSyntaxScheme::~TSyntaxScheme()
{
    delete SyntaxBlocks;
    delete FontTable;
}

void TSyntaxScheme::DefineProperties(TFiler* Filer)
{
    TPersistent::DefineProperties(Filer);
    // The version is written every time, not just when it differs from some default, because
    // UpdateSchemeVersion relies on it to tell whether block ids and parents still have to be
    // filled in.
    Filer->DefineProperty(
        "SyntaxVersion", [this](TReader* r) { SyntaxVersion = r->ReadInteger(); },
        [this](TWriter* w) { w->WriteInteger(SyntaxVersion); }, true);
}

// Leaves the scheme with no blocks at all, not even the one the constructor adds, and does not
// rebuild anything. The loaders call it on a fresh scheme before reading.
void TSyntaxScheme::ClearContents()
{
    Name.clear();
    // Version 1 is what a scheme counts as when its stream carries no SyntaxVersion, so
    // UpdateSchemeVersion will upgrade it. Starting from a newer number would skip that step.
    SyntaxVersion = 1;
    SyntaxBlocks->Clear();
    FontTable->Clear();
}

// Copies the version along with the contents, so an old scheme is still upgraded when
// SchemeChanged leads to InitScheme. The parser link and the derived tables stay this scheme's
// own.
void TSyntaxScheme::Assign(TPersistent* Source)
{
    auto* s = dynamic_cast<TSyntaxScheme*>(Source);
    if (!s) return TPersistent::Assign(Source);
    // Without this test the lists would be assigned to themselves.
    if (s == this) return;
    SyntaxVersion = s->SyntaxVersion;
    Name = s->Name;
    FontTable->Assign(s->FontTable);
    SyntaxBlocks->Assign(s->SyntaxBlocks);
    SchemeChanged();
}

// Call this after editing blocks or fonts. With a parser attached the work goes through its
// InitParser; a scheme on its own rebuilds its tables directly.
void TSyntaxScheme::SchemeChanged()
{
    if (Parser)
        Parser->InitParser();
    else
        InitScheme();
}

// Lowest id from 0 to 255 not used by a block. If all are taken the result is 0, not -1 as in
// TFontList::GetUniqueID.
int32_t TSyntaxScheme::GetUniqueBlockID() const
{
    for (int32_t id = 0; id < 256; ++id)
        if (!SyntaxBlocks->GetBlockByID(id)) return id;
    return 0;
}

// Drops all known nesting paths and puts the empty path at index 0, so index 0 stands for text
// outside any nested block. Indices that FindOrAddPath gave out earlier lose their meaning, and
// whatever holds them has to be worked out again.
void TSyntaxScheme::InitBlockStackList()
{
    blockPaths_.clear();
    blockPaths_.push_back(std::make_unique<TBlockInfo>());
}

// Turns a nesting path into a small number that a line can keep in place of the chain. Equal paths
// get the same index, and indices stay stable until InitBlockStackList because paths are only
// appended. The caller keeps Path, since a copy is stored. Returns -1 when the table is full,
// which callers must handle.
int32_t TSyntaxScheme::FindOrAddPath(const TBlockInfo& Path)
{
    for (size_t i = 0; i < blockPaths_.size(); ++i)
        if (blockPaths_[i]->Equals(&Path)) return int32_t(i);
    if (blockPaths_.size() >= MaxBlockPaths) return -1;
    blockPaths_.push_back(Path.Copy());
    return int32_t(blockPaths_.size() - 1);
}

// Brings a scheme older than version 2 up to date: every block gets an id, then a parent, and then
// each font item learns its block. The order matters, since the later steps read the ids set by
// the first. Running it again changes nothing, because the version is then 3.
void TSyntaxScheme::UpdateSchemeVersion()
{
    if (SyntaxVersion < 2) {
        // Each new id is visible to the next search, so blocks don't collide. Ids -1, 0, -1 become
        // 1, 0, 2: the first takes 1 because 0 is in use, and the third finds 0 and 1 taken.
        for (int i = 0; i < SyntaxBlocks->Count(); ++i)
            if (SyntaxBlocks->GetItem(i)->ID == -1) SyntaxBlocks->GetItem(i)->ID = GetUniqueBlockID();
        // Old schemes get a flat tree: the first block is the root with parent -1, and all others
        // become its direct children. With the ids 1, 0, 2 the parents are -1, 1, 1.
        for (int i = 0; i < SyntaxBlocks->Count(); ++i)
            SyntaxBlocks->GetItem(i)->ParentID = i == 0 ? -1 : SyntaxBlocks->GetItem(0)->ID;
        for (int i = 0; i < SyntaxBlocks->Count(); ++i) {
            TSyntaxBlock* b = SyntaxBlocks->GetItem(i);
            // Ties a font to the block that uses it, so that CreateAttrIDHash can look for
            // inherited settings there. A font shared by several blocks ends up with the last of
            // them. Ids without a table item are skipped.
            auto mark = [&](int32_t id) {
                if (TAttrItem* a = FontTable->GetItemByID(id)) a->BlockID = b->ID;
            };
            for (int32_t id : {b->FIText, b->FIIntNum, b->FIFloatNum, b->FIHexNum, b->FIDirective,
                               b->FISymbol, b->FIIdentifier})
                mark(id);
            // The items are cast to TToken unchecked, which holds because each list here has items
            // derived from it. BlockDelimiters is left out: its items are not TToken and carry no
            // font. The explicit element type is needed since the lists have different classes.
            for (TCollection* list : std::initializer_list<TCollection*>{
                     b->SingleLineCommentDelimiters, b->MultiLineCommentDelimiters,
                     b->FullLineCommentDelimiters, b->SingleLineStringDelimiters,
                     b->MultiLineStringDelimiters, b->NumPrefixes, b->NumSuffixes, b->NumPrefixesSuffixes,
                     b->IdentPrefixes, b->IdentSuffixes, b->IdentPrefixesSuffixes, b->KeywordSets})
                for (int k = 0; k < list->Count(); ++k) mark(static_cast<TToken*>(list->Items(k))->FontID);
        }
    }
    SyntaxVersion = 3;
}

namespace {

// The used items of a list (at most 256: the line state keeps 8 bits of an item index).
template <class List>
TSyntaxBlock::Used usedOf(const List* L, bool WithRight)
{
    // Left, Right, Pos and Fonts are parallel, so an entry must be added to all four at once. Pos
    // keeps the index in the original list: with items 0 and 2 in use and 1 switched off, Pos is
    // {0, 2}.
    TSyntaxBlock::Used u;
    for (int i = 0; i < L->Count() && u.Pos.size() < 256; ++i) {
        auto* t = L->GetItem(i);
        // An empty left delimiter is skipped like a disabled item, because it would match at any
        // position.
        if (!t->UseToken || t->LeftDelimiter.empty()) continue;
        u.Left.push_back(u32(t->LeftDelimiter));
        // The branch is chosen at compile time, as only block tokens have a RightDelimiter. Other
        // lists push an empty string to keep Right in step with Left.
        if constexpr (std::is_base_of_v<TBlockToken, std::remove_pointer_t<decltype(t)>>)
            u.Right.push_back(WithRight ? u32(t->RightDelimiter) : std::u32string());
        else
            u.Right.emplace_back();
        u.Pos.push_back(i);
        u.Fonts.push_back(t->FontID);
    }
    return u;
}

void addChars(TSyCharSet& Set, const std::string& S)
{
    // Works on bytes. The unsigned type matters: a plain char may be negative for bytes above 127
    // and would become a huge index. Bytes of multi-byte characters do no harm in PlainSymbols,
    // since cSySymbolChars ends at 127.
    for (unsigned char c : S) Set.set(c);
}

// Changes A to Z only and leaves every other byte alone, so UTF-8 sequences stay intact and the
// result does not depend on the locale.
std::string lowerAscii(std::string S)
{
    for (char& c : S)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return S;
}

}  // namespace

// Rebuilds everything derived from the definition. The first loop gathers the characters that some
// active rule needs, the second compiles the tables of each block. The upgrade comes first because
// the second loop finds children by ID and ParentID. The parser is told last, when all tables are
// complete.
void TSyntaxScheme::InitScheme()
{
    UpdateSchemeVersion();
    InitBlockStackList();
    TSyCharSet used;
    for (int i = 0; i < SyntaxBlocks->Count(); ++i) {
        TSyntaxBlock* b = SyntaxBlocks->GetItem(i);
        used |= b->FirstIdentChars | b->OtherIdentChars;
        if (b->UseMetaSymbol) used.set((unsigned char)b->MetaSymbol);
        for (int k = 0; k < b->BlockDelimiters->Count(); ++k) {
            TDelimiters* d = b->BlockDelimiters->GetItem(k);
            if (!d->UseToken) continue;
            addChars(used, d->LeftDelimiter);
            addChars(used, d->RightDelimiter);
        }
        // The cast is unchecked, so pass only lists of TLineToken or its descendants, never
        // KeywordSets or BlockDelimiters. Right asks for the closing delimiters too, which exist
        // only on block tokens.
        auto addList = [&](TCollection* L, bool Right) {
            for (int k = 0; k < L->Count(); ++k) {
                auto* t = static_cast<TLineToken*>(L->Items(k));
                if (!t->UseToken) continue;
                addChars(used, t->LeftDelimiter);
                if (Right)
                    if (auto* bt = dynamic_cast<TBlockToken*>(t)) addChars(used, bt->RightDelimiter);
            }
        };
        // A group counts only when both its general switch and its own switch are on. Characters
        // of rules that are switched off remain available as plain symbols.
        if (b->UseComments) {
            if (b->UseSingleLineComments) addList(b->SingleLineCommentDelimiters, false);
            if (b->UseFullLineComments) addList(b->FullLineCommentDelimiters, false);
            if (b->UseMultiLineComments) addList(b->MultiLineCommentDelimiters, true);
        }
        if (b->UseStrings) {
            if (b->UseSingleLineStrings) addList(b->SingleLineStringDelimiters, true);
            if (b->UseMultiLineStrings) addList(b->MultiLineStringDelimiters, true);
        }
        if (b->UseNumbers) {
            if (b->UsePrefixedNumbers) addList(b->NumPrefixes, false);
            if (b->UseSuffixedNumbers) addList(b->NumSuffixes, false);
            if (b->UsePrefixedSuffixedNumbers) addList(b->NumPrefixesSuffixes, true);
        }
        // These three depend on their own switches alone; UseIdentifiers is not consulted.
        if (b->UsePrefixedIdentifiers) addList(b->IdentPrefixes, false);
        if (b->UseSuffixedIdentifiers) addList(b->IdentSuffixes, false);
        if (b->UsePrefixedSuffixedIdentifiers) addList(b->IdentPrefixesSuffixes, true);
        if (b->UseLineDirectives) addChars(used, b->LineDirectivePrefix);
    }
    // The compiled tables are cleared or replaced in full, so running this again after an edit
    // leaves no old entries behind.
    for (int i = 0; i < SyntaxBlocks->Count(); ++i) {
        TSyntaxBlock* b = SyntaxBlocks->GetItem(i);
        b->Inner.clear();
        b->Outer.clear();
        b->InnerCodes.clear();
        b->OuterCodes.clear();
        // Collects the opening delimiters of all direct children, so that while in block b only
        // those need to be tried. The limit of 256 keeps the child index within the 8 bits it has
        // in the code below.
        for (int c = 0; c < SyntaxBlocks->Count() && c < 256; ++c) {
            TSyntaxBlock* child = SyntaxBlocks->GetItem(c);
            // This also matches b itself when its ParentID is its own ID; such a block is then
            // listed as its own child.
            if (child->ParentID != b->ID) continue;
            // The line state keeps 6 bits of a delimiter index.
            for (int k = 0; k < child->BlockDelimiters->Count() && k < 64; ++k) {
                TDelimiters* d = child->BlockDelimiters->GetItem(k);
                if (!d->UseToken || d->LeftDelimiter.empty()) continue;
                // Packs what a match must know: delimiter index in bits 0 to 7, child index in
                // bits 8 to 15, case sensitivity in bit 16 and part-of-block in bit 17. Child 2,
                // delimiter 1, case sensitive, delimiters not part of the block: 0x10000 + 0x200 +
                // 1 = 0x10201. Text and code go to the same position of paired lists.
                const uint32_t code = (d->DelimitersArePartOfBlock ? 1u << 17 : 0u) |
                                      (child->CaseSensitive ? 1u << 16 : 0u) | (uint32_t(c) << 8) |
                                      uint32_t(k);
                (d->DelimitersArePartOfBlock ? b->Inner : b->Outer).push_back(u32(d->LeftDelimiter));
                (d->DelimitersArePartOfBlock ? b->InnerCodes : b->OuterCodes).push_back(code);
            }
        }
        // Disabled delimiters are kept here on purpose: the position must equal the delimiter
        // index stored in the codes above, and skipping one would pair later openings with the
        // wrong closing text.
        b->BlockRight.clear();
        for (int k = 0; k < b->BlockDelimiters->Count(); ++k)
            b->BlockRight.push_back(u32(b->BlockDelimiters->GetItem(k)->RightDelimiter));
        b->DirectivePrefix = u32(b->LineDirectivePrefix);
        TSyntaxBlock::Used ps = usedOf(b->NumPrefixesSuffixes, true);
        b->PSLeft = ps.Left;
        b->PSRight = ps.Right;
        b->PSPos = ps.Pos;
        TSyntaxBlock::Used ips = usedOf(b->IdentPrefixesSuffixes, true);
        b->IdPSLeft = ips.Left;
        b->IdPSRight = ips.Right;
        b->IdPSPos = ips.Pos;
        b->Slc = usedOf(b->SingleLineCommentDelimiters, false);
        b->Mlc = usedOf(b->MultiLineCommentDelimiters, true);
        b->Flc = usedOf(b->FullLineCommentDelimiters, false);
        b->Sls = usedOf(b->SingleLineStringDelimiters, true);
        b->Mls = usedOf(b->MultiLineStringDelimiters, true);
        b->NumPre = usedOf(b->NumPrefixes, false);
        b->NumSuf = usedOf(b->NumSuffixes, false);
        b->IdPre = usedOf(b->IdentPrefixes, false);
        b->IdSuf = usedOf(b->IdentSuffixes, false);
        b->Keywords.clear();
        // Tables are built from the sets' own UseToken flags, without regard to UseKeywords. Since
        // disabled sets are skipped, Pos records the index in KeywordSets.
        for (int k = 0; k < b->KeywordSets->Count() && b->Keywords.size() < 256; ++k) {
            TKeywordSet* set = b->KeywordSets->GetItem(k);
            if (!set->UseToken) continue;
            TSyntaxBlock::KeywordTable table;
            table.Pos = k;
            table.FontID = set->FontID;
            TStringList words;
            // For a block that is not case sensitive the words are stored in lower case, so the
            // text looked up must be lowered in the same way.
            words.SetCommaText(b->CaseSensitive ? set->Keywords : lowerAscii(set->Keywords));
            for (int w = 0; w < words.Count(); ++w) {
                const std::string word = words[w];
                if (word.empty()) continue;
                // Words are grouped by first byte and joined with a comma on both sides.
                // "if,in,while" gives ",if,in," under 'i' and ",while," under 'w'. Searching for a
                // word with its commas then finds whole words only: ",i," is not in the first
                // entry.
                std::string& entry = table.Entries[(unsigned char)word[0]];
                if (entry.empty()) entry = ",";
                entry += word + ",";
            }
            b->Keywords.push_back(std::move(table));
        }
    }
    // What remains are symbols with no role in any block's active rules. With "//" as an active
    // comment sign '/' drops out, while ';' stays unless another rule uses it.
    PlainSymbols = cSySymbolChars & ~used;
    if (Parser) Parser->ParserChanged();
}

// Works out the final look of every attribute and fills AttrMap, which leads from a font id to its
// item. The map holds plain pointers into FontTable and to the scheme's own attributes, so it must
// be rebuilt when items are added, removed or renumbered.
void TSyntaxScheme::CreateAttrIDHash()
{
    AttrMap.fill(nullptr);
    // Defaults are refined in steps: these constants, then the parser's default attribute, then
    // the global options if the scheme uses them. Each later source replaces the earlier values it
    // supplies.
    std::string defName = "Courier New";
    int32_t defHeight = -13;
    TColor defColor = kWindowText;
    TColor defBack = kWindow;
    if (Parser && Parser->GetDefaultAttr()) {
        TDefAttrItem* d = Parser->GetDefaultAttr();
        defName = d->GetFont()->GetName();
        defHeight = d->GetFont()->GetHeight();
        defColor = d->GetFont()->GetColor();
        defBack = d->GetBackColor();
    }
    TTextStyles* globalStyles = nullptr;
    if (UseGlobalOptions) {
        TMemoEnvOptions* g = GlobalMemoOptions();
        defName = g->GetFont()->GetName();
        defHeight = g->GetFont()->GetHeight();
        globalStyles = g->GetTextStyles();
        if (TTextStyle* ws =
                globalStyles ? globalStyles->GetItem(globalStyles->IndexOfName("Whitespace")) : nullptr) {
            defColor = ws->GetFont()->GetColor();
            defBack = ws->GetUseMemoColor() ? g->GetColor() : ws->GetColor();
        }
    }
    // Null when global options are off, the name is empty or no style has that name. Callers then
    // fall back to the scheme's own settings.
    auto globalStyle = [&](const std::string& Name) -> TTextStyle* {
        if (!globalStyles || Name.empty()) return nullptr;
        const int i = globalStyles->IndexOfName(Name);
        return i >= 0 ? globalStyles->GetItem(i) : nullptr;
    };
    // Sets up an attribute that is not in the font table and so takes no part in the block
    // inheritance below.
    auto base = [&](TAttrItem* A, TColor Color, TMemoFontStyles Style) {
        A->EffectiveFont.SetName(defName);
        A->EffectiveFont.SetHeight(defHeight);
        A->EffectiveFont.SetColor(Color);
        A->EffectiveFont.SetStyle(Style);
        A->EffectiveBack = defBack;
    };
    TTextStyle* url = globalStyle(UrlAttr->GlobalAttrID);
    base(UrlAttr.get(), url ? url->GetFont()->GetColor() : defColor, 4 /* underline */);
    base(SubstituteAttr.get(), defColor, 0);
    // Entered before the table is walked, so a table item that has this same id replaces it.
    AttrMap[12] = UrlAttr.get();
    // Without any fonts, id 0 still leads to a usable attribute. All other slots except the one
    // for links stay null, so readers of the map must allow for null.
    if (FontTable->Count() == 0) {
        AttrMap[0] = SubstituteAttr.get();
        return;
    }
    // The text attribute of a block or of its nearest ancestor that has its own font (or
    // background); null when none.
    auto ancestorText = [&](int32_t BlockID, bool Back) -> TAttrItem* {
        TSyntaxBlock* b = SyntaxBlocks->GetBlockByID(BlockID);
        // Starts at the item's own block and moves up. If the text font of block 2 uses the
        // default but that of its parent 0 has its own, the item in block 2 gets the font of block
        // 0. The step limit ends the walk if the parent ids form a loop.
        for (int guard = 0; b && guard < 256; ++guard) {
            TAttrItem* t = FontTable->GetItemByID(b->FIText);
            if (t && !(Back ? t->GetUseDefBack() : t->GetUseDefFont())) return t;
            if (b->ParentID == b->ID) break;
            b = SyntaxBlocks->GetBlockByID(b->ParentID);
        }
        return nullptr;
    };
    for (int i = 0; i < FontTable->Count(); ++i) {
        TAttrItem* a = FontTable->GetItem(i);
        // The test keeps unset ids such as -1 from turning into a huge index. Such items still get
        // their effective font below but cannot be found through the map.
        if (a->FontID >= 0 && a->FontID < 256) AttrMap[size_t(a->FontID)] = a;
        // Only name and height are inherited here. Font and background are looked up separately,
        // so they may come from different ancestors.
        if (a->GetUseDefFont()) {
            TAttrItem* t = ancestorText(a->BlockID, false);
            a->EffectiveFont.SetName(t ? t->GetFont()->GetName() : defName);
            a->EffectiveFont.SetHeight(t ? t->GetFont()->GetHeight() : defHeight);
        } else {
            a->EffectiveFont.SetName(a->GetFont()->GetName());
            a->EffectiveFont.SetHeight(a->GetFont()->GetHeight());
        }
        if (a->GetUseDefBack()) {
            TAttrItem* t = ancestorText(a->BlockID, true);
            a->EffectiveBack = t ? t->GetBackColor() : defBack;
        } else {
            a->EffectiveBack = a->GetBackColor();
        }
        // Colour and font style are never inherited from an ancestor: they come from the global
        // style with this name or else from the item's own font, even when UseDefFont is on.
        if (TTextStyle* st = globalStyle(a->GlobalAttrID)) {
            a->EffectiveFont.SetColor(st->GetFont()->GetColor());
            a->EffectiveFont.SetStyle(st->GetFont()->GetStyle());
            defBack = st->GetUseMemoColor() ? GlobalMemoOptions()->GetColor() : st->GetColor();
        } else {
            a->EffectiveFont.SetColor(a->GetFont()->GetColor());
            a->EffectiveFont.SetStyle(a->GetFont()->GetStyle());
        }
    }
}

// ---- stream forms ---------------------------------------------------------------------------

namespace {

// Reads into a fresh scheme; reader errors such as an unknown property are skipped.
void readBinary(TStream* Stream, TSyntaxScheme* Into)
{
    // The reader works on a root component, so the scheme is wrapped in a holder for the time of
    // the read and is filled in place.
    TPersHolder holder(nullptr);
    holder.SetP(Into);
    TReader reader(Stream);
    struct Skipper : TObject {
        void OnError(TReader*, const std::string&, bool& Handled) { Handled = true; }
    } skipper;
    reader.OnError.Bind(&skipper, &Skipper::OnError);
    // The global loading state has to be closed on every path, hence the catch that ends it and
    // throws on. LoadFromStream depends on the exception to try the text form next.
    BeginGlobalLoading();
    try {
        reader.ReadRootComponent(&holder);
        NotifyGlobalLoading();
    } catch (...) {
        EndGlobalLoading();
        throw;
    }
    EndGlobalLoading();
}

// Whether the stream holds the binary form from where it stands (the position stays): the
// schemes shipped with the program are text, and trying the binary reader on them first threw
// and unwound at every start.
bool startsBinary(TStream* Stream)
{
    const int64_t at = Stream->Position();
    char signature[sizeof FilerSignature];
    // A stream shorter than the signature counts as not binary. The position is put back in either
    // case, so the reader that follows starts at the same byte.
    const bool binary = Stream->Read(signature, sizeof signature) == int64_t(sizeof signature) &&
                        std::memcmp(signature, FilerSignature, sizeof signature) == 0;
    Stream->SetPosition(at);
    return binary;
}

// Text is converted to the binary form first, so both forms share one reader.
void readText(TStream* Stream, TSyntaxScheme* Into)
{
    TMemoryStream binary;
    ObjectTextToBinary(Stream, &binary);
    // The conversion leaves the position at the end of the data; without going back to 0 the
    // reader would find nothing.
    binary.SetPosition(0);
    readBinary(&binary, Into);
}

}  // namespace

// Accepts the text form only, unlike LoadFromStream. Reading goes into a temporary scheme, so if
// the file can't be opened or parsed this scheme keeps its contents and the caller gets one
// uniform message.
void TSyntaxScheme::LoadFromFile(const std::string& FileName)
{
    TSyntaxScheme loaded;
    try {
        TFileStream f(FileName, DefaultOpenMode);
        loaded.ClearContents();
        readText(&f, &loaded);
    } catch (const std::exception&) {
        throw Exception("Can't read syntax scheme from file \"" + FileName + "\".");
    }
    ClearContents();
    // Assign also rebuilds the tables and informs the parser, so no further call is needed after
    // loading.
    Assign(&loaded);
}

// The upgrade changes this scheme in memory as well. It comes first so that the ids and parents
// written agree with the version number written beside them.
void TSyntaxScheme::SaveToFile(const std::string& FileName)
{
    UpdateSchemeVersion();
    TFileStream f(FileName, fmCreate);
    WriteObjToTextStream(&f, this);
}

// Takes either form from the current position, which need not be the start of the stream. As in
// LoadFromFile, this scheme is replaced only after the whole read has succeeded.
void TSyntaxScheme::LoadFromStream(TStream* Stream)
{
    TSyntaxScheme loaded;
    const int64_t at = Stream->Position();
    try {
        bool read = false;
        if (startsBinary(Stream)) {
            try {
                loaded.ClearContents();
                readBinary(Stream, &loaded);
                read = true;
            } catch (const std::exception&) {
                // A matching signature does not prove the rest is readable. After a failed binary
                // read the stream returns to where it stood and the text form is tried.
                Stream->SetPosition(at);
            }
        }
        if (!read) {
            // Cleared again because a failed binary read may have left some blocks or fonts in the
            // temporary scheme.
            loaded.ClearContents();
            readText(Stream, &loaded);
        }
    } catch (const std::exception&) {
        throw Exception("Can't read syntax scheme from stream.");
    }
    ClearContents();
    Assign(&loaded);
}

void TSyntaxScheme::SaveToStream(TStream* Stream)
{
    UpdateSchemeVersion();
    WriteObjToStream(Stream, this);
}

// ---- schemes shipped with the program -------------------------------------------------------

struct TSchemeResource {
    const char* Name;
    const unsigned char* Data;
    size_t Size;
};
// The list ends with an entry whose Name is null; the search in LoadFromResource relies on it to
// stop.
extern const TSchemeResource SchemeResources[];  // generated from components/editor/syntax/schemes

// Names are compared exactly, including case. An unknown name throws and leaves the scheme as it
// was.
void TSyntaxScheme::LoadFromResource(const std::string& Name)
{
    for (const TSchemeResource* r = SchemeResources; r->Name; ++r)
        if (Name == r->Name) {
            // The explicit length matters, since building the string from the pointer alone would
            // stop at the first zero byte. LoadFromStream then decides between text and binary.
            TStringStream s(std::string(reinterpret_cast<const char*>(r->Data), r->Size));
            LoadFromStream(&s);
            return;
        }
    throw Exception("Resource " + Name + " not found");
}
