// Data-driven syntax schemes: a language described as data (nested lexical blocks with their
// delimiters, comments, strings, numbers, identifiers and keyword lists, and a font table), and
// the colouring parser that reads it.
//
// The colour byte the parser writes for a character is the id of its attribute in the font
// table; the parser also answers the font and background of each id, so a view draws the
// scheme's own attributes.
//
// Line state (32 bits): 24-31 the index of the current nesting path in the scheme's list of
// paths, 23 the current block's delimiters are part of it, 22 the block is case sensitive, 16-21
// the delimiter index of the block, 8-15 the state index (0 none, 1 multi-line comment, 2
// single-line string continued by the meta symbol, 3 multi-line string, 4 line directive), 0-7
// the item index (the comment or string item among the used ones, or the keyword set).
//
// The list of nesting paths holds at most 256 entries (the state keeps 8 bits of an index): a
// block that would need a new path past that is not entered, so every stored state stays valid.
#pragma once

#include "components/base/zcsystem_parser.h"
#include "components/editor/buffer/zovedu_textstyles.h"
#include "platform/classes/persistent.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TCustomMemoSource;
class TCustomZOVedu;
class TFont;
class TStream;
class TSyntaxParser;
class TSyntaxScheme;
struct TMemoPoint;

using TSyCharSet = std::bitset<256>;

extern const TSyCharSet cSyFirstIdentChars;
extern const TSyCharSet cSyOtherIdentChars;
extern const TSyCharSet cSyHexDigits;
extern const TSyCharSet cSySymbolChars;

// The text form of a character set: members in code order, runs of two or more as "a-z", "\"
// before a member "\" or "-". Reading: "\" takes the next character literally, "-" adds the
// codes from the previous character to the next.
std::string CharSetToString(const TSyCharSet& Set);
TSyCharSet StringToCharSet(const std::string& S);

// ---- token items ----------------------------------------------------------------------------

class TToken : public TCollectionItem {
    QOR_CLASS(TToken)
public:
    explicit TToken(TCollection* Collection) : TCollectionItem(Collection) {}
    void Assign(TPersistent* Source) override;
    int32_t FontID = -1;
    bool UseToken = true;
};

class TLineToken : public TToken {
    QOR_CLASS(TLineToken)
public:
    explicit TLineToken(TCollection* Collection) : TToken(Collection) {}
    void Assign(TPersistent* Source) override;
    std::string LeftDelimiter;
};

class TBlockToken : public TLineToken {
    QOR_CLASS(TBlockToken)
public:
    explicit TBlockToken(TCollection* Collection) : TLineToken(Collection) {}
    void Assign(TPersistent* Source) override;
    std::string RightDelimiter;
};

class TKeywordSet : public TToken {
    QOR_CLASS(TKeywordSet)
public:
    explicit TKeywordSet(TCollection* Collection) : TToken(Collection) {}
    void Assign(TPersistent* Source) override;
    std::string Name;
    std::string Keywords;  // comma text
};

class TDelimiters : public TCollectionItem {
    QOR_CLASS(TDelimiters)
public:
    explicit TDelimiters(TCollection* Collection) : TCollectionItem(Collection) {}
    void Assign(TPersistent* Source) override;
    std::string LeftDelimiter;
    std::string RightDelimiter;
    bool DelimitersArePartOfBlock = false;
    bool UseToken = true;
};

template <class Item>
class TSyItemList : public TCollection {
public:
    TSyItemList() : TCollection(Item::StaticClass()) {}
    Item* GetItem(int Index) const { return static_cast<Item*>(Items(Index)); }
    Item* AddItem() { return static_cast<Item*>(Add()); }
};

class TLineTokenList : public TSyItemList<TLineToken> {
    QOR_CLASS(TLineTokenList)
public:
    // Adds a used item.
    TLineToken* Add(const std::string& Left, int32_t FontID = -1);
    using TCollection::Add;
};

class TBlockTokenList : public TSyItemList<TBlockToken> {
    QOR_CLASS(TBlockTokenList)
public:
    TBlockToken* Add(const std::string& Left, const std::string& Right, int32_t FontID = -1);
    using TCollection::Add;
};

class TKeywordSetList : public TSyItemList<TKeywordSet> {
    QOR_CLASS(TKeywordSetList)
public:
    TKeywordSet* Add(const std::string& Name, const std::string& Keywords, int32_t FontID);
    using TCollection::Add;
};

class TDelimitersList : public TSyItemList<TDelimiters> {
    QOR_CLASS(TDelimitersList)
public:
    TDelimiters* Add(const std::string& Left, const std::string& Right, bool PartOfBlock);
    using TCollection::Add;
};

// ---- the font table -------------------------------------------------------------------------

class TAttrItem : public TCollectionItem {
    QOR_CLASS(TAttrItem)
public:
    // Inside a font table the item takes the table's smallest free id.
    explicit TAttrItem(TCollection* Collection);
    ~TAttrItem() override;
    void Assign(TPersistent* Source) override;

    TMemoFont* GetFont() const { return font_; }
    virtual void SetFont(TMemoFont* Value);
    TColor GetBackColor() const { return backColor_; }
    virtual void SetBackColor(TColor Value) { backColor_ = Value; }
    virtual bool GetUseDefFont() const { return useDefFont_; }
    virtual void SetUseDefFont(bool Value) { useDefFont_ = Value; }
    virtual bool GetUseDefBack() const { return useDefBack_; }
    virtual void SetUseDefBack(bool Value) { useDefBack_ = Value; }

    int32_t FontID = -1;
    std::string GlobalAttrID;
    int32_t BlockID = 0;
    // Computed by the scheme from the defaults, the block's text attribute and the global
    // styles.
    TMemoFont EffectiveFont;
    TColor EffectiveBack = int32_t(0x80000005);
    // The drawing font of EffectiveFont, made when a view asks.
    TFont* DrawFont();

protected:
    TMemoFont* font_;
    TColor backColor_ = int32_t(0x80000005);  // the window colour
    bool useDefFont_ = true;
    bool useDefBack_ = true;

private:
    std::unique_ptr<TFont> drawFont_;
};

// The parser's default attribute: a change of font or background tells the parser.
class TDefAttrItem : public TAttrItem {
    QOR_CLASS(TDefAttrItem)
public:
    explicit TDefAttrItem(TSyntaxParser* Parser);
    void SetFont(TMemoFont* Value) override;
    void SetBackColor(TColor Value) override;
    // Always taken from the item itself.
    bool GetUseDefFont() const override { return false; }
    void SetUseDefFont(bool) override {}
    bool GetUseDefBack() const override { return false; }
    void SetUseDefBack(bool) override {}

private:
    void onFontChange(TObject* Sender);
    TSyntaxParser* parser_;
};

class TFontList : public TSyItemList<TAttrItem> {
    QOR_CLASS(TFontList)
public:
    // The smallest id from 0 to 255 that no item uses; -1 when all are used.
    int32_t GetUniqueID() const;
    TAttrItem* GetItemByID(int32_t ID) const;
    TMemoFont* GetFontByID(int32_t ID) const;
    // An attribute with a plain font of this colour.
    TAttrItem* Add(int32_t ID, const std::string& GlobalAttrID, TColor FontColor, TMemoFontStyles Style = 0);
    using TCollection::Add;
};

// ---- blocks ---------------------------------------------------------------------------------

class TSyntaxBlock : public TCollectionItem {
    QOR_CLASS(TSyntaxBlock)
public:
    explicit TSyntaxBlock(TCollection* Collection);
    ~TSyntaxBlock() override;
    void Assign(TPersistent* Source) override;
    void DefineProperties(TFiler* Filer) override;

    std::string Name;
    int32_t ID = -1;
    int32_t ParentID = -1;
    bool CaseSensitive = false;
    bool UseMetaSymbol = false;
    bool UseMetaToWrapLines = true;
    char MetaSymbol = 0;
    int32_t FIText = -1, FIIntNum = -1, FIFloatNum = -1, FIHexNum = -1, FIDirective = -1, FISymbol = -1,
            FIIdentifier = -1;
    bool UseSymbols = false, UseLineDirectives = false, UseComments = false, UseSingleLineComments = false,
         UseMultiLineComments = false, UseFullLineComments = false, UseStrings = false,
         UseSingleLineStrings = false, UseMultiLineStrings = false, UseNumbers = false,
         UsePrefixedNumbers = false, UseSuffixedNumbers = false, UseMultipleNumSuffixes = false,
         UsePrefixedSuffixedNumbers = false, UsePSNumComposition = false, UseIdentifiers = false,
         UsePrefixedIdentifiers = false, UseSuffixedIdentifiers = false,
         UsePrefixedSuffixedIdentifiers = false, UseKeywords = false;
    std::string LineDirectivePrefix;
    TSyCharSet FirstIdentChars = cSyFirstIdentChars;
    TSyCharSet OtherIdentChars = cSyOtherIdentChars;

    TDelimitersList* BlockDelimiters;
    TLineTokenList* SingleLineCommentDelimiters;
    TBlockTokenList* MultiLineCommentDelimiters;
    TLineTokenList* FullLineCommentDelimiters;
    TBlockTokenList* SingleLineStringDelimiters;
    TBlockTokenList* MultiLineStringDelimiters;
    TLineTokenList* NumPrefixes;
    TLineTokenList* NumSuffixes;
    TBlockTokenList* NumPrefixesSuffixes;
    TLineTokenList* IdentPrefixes;
    TLineTokenList* IdentSuffixes;
    TBlockTokenList* IdentPrefixesSuffixes;
    TKeywordSetList* KeywordSets;

    // ---- run-time indexes (InitScheme) ----
    struct Used {
        std::vector<std::u32string> Left, Right;
        std::vector<int32_t> Pos;    // position in the collection
        std::vector<int32_t> Fonts;  // FontID
    };
    Used Slc, Mlc, Flc, Sls, Mls, NumPre, NumSuf, IdPre, IdSuf;
    struct KeywordTable {
        std::array<std::string, 256> Entries;
        int32_t Pos = 0;
        int32_t FontID = -1;
    };
    std::vector<KeywordTable> Keywords;
    std::vector<std::u32string> Inner, Outer;
    std::vector<uint32_t> InnerCodes, OuterCodes;
    std::vector<std::u32string> BlockRight;  // the closing delimiter of each BlockDelimiters entry
    std::u32string DirectivePrefix;
    std::vector<std::u32string> PSLeft, PSRight;  // used number prefix-suffix pairs
    std::vector<int32_t> PSPos;
    std::vector<std::u32string> IdPSLeft, IdPSRight;  // used identifier prefix-suffix pairs
    std::vector<int32_t> IdPSPos;

    bool FirstIdent(char32_t C) const { return C >= 256 || FirstIdentChars[C]; }
    bool OtherIdent(char32_t C) const { return C >= 256 || OtherIdentChars[C]; }
};

class TSyntaxBlockList : public TSyItemList<TSyntaxBlock> {
    QOR_CLASS(TSyntaxBlockList)
public:
    TSyntaxBlock* GetBlockByID(int32_t ID) const;
};

// One nesting path, innermost block first.
struct TBlockInfo {
    int32_t BlockIndex = 0;
    int32_t DelimiterIndex = -1;
    std::unique_ptr<TBlockInfo> Next;
    bool Equals(const TBlockInfo* Other) const;
    std::unique_ptr<TBlockInfo> Copy() const;
};

class TSyntaxScheme : public TPersistent {
    QOR_CLASS(TSyntaxScheme)
public:
    static constexpr size_t MaxBlockPaths = 256;

    TSyntaxScheme();
    ~TSyntaxScheme() override;
    void Assign(TPersistent* Source) override;
    void DefineProperties(TFiler* Filer) override;

    // The text form. Errors raise Exception "Can't read syntax scheme from file "NAME"." and
    // leave the scheme as it was; the caller shows the message.
    void LoadFromFile(const std::string& FileName);
    void SaveToFile(const std::string& FileName);
    // The binary form, or the text form when the stream does not hold the binary one. Errors
    // raise Exception "Can't read syntax scheme from stream.".
    void LoadFromStream(TStream* Stream);
    void SaveToStream(TStream* Stream);
    // A scheme shipped with the program ("css2": the style-sheet scheme).
    void LoadFromResource(const std::string& Name);

    void ClearContents();
    void SchemeChanged();
    int32_t GetUniqueBlockID() const;
    void InitBlockStackList();
    void ClearBlockStackList() { blockPaths_.clear(); }
    void CreateAttrIDHash();
    virtual void UpdateSchemeVersion();
    virtual void InitScheme();

    std::string GetName() const { return Name; }
    void SetName(const std::string& V) { Name = V; }
    TSyntaxBlockList* GetSyntaxBlocks() const { return SyntaxBlocks; }
    void SetSyntaxBlocks(TSyntaxBlockList* V) { SyntaxBlocks->Assign(V); }
    TFontList* GetFontTable() const { return FontTable; }
    void SetFontTable(TFontList* V) { FontTable->Assign(V); }

    std::string Name;
    TSyntaxBlockList* SyntaxBlocks;
    TFontList* FontTable;
    int32_t SyntaxVersion = 1;
    bool UseGlobalOptions = false;
    TSyntaxParser* Parser = nullptr;  // the owner; null when the scheme stands alone
    TSyCharSet PlainSymbols;
    std::array<TAttrItem*, 256> AttrMap{};
    std::unique_ptr<TAttrItem> UrlAttr;
    std::unique_ptr<TAttrItem> SubstituteAttr;

    // ---- nesting paths ----
    size_t BlockPathCount() const { return blockPaths_.size(); }
    const TBlockInfo* BlockPath(size_t Index) const { return blockPaths_[Index].get(); }
    // The index of a path equal to Path; appends a copy when there is none and room is left
    // (-1 when not).
    int32_t FindOrAddPath(const TBlockInfo& Path);

private:
    std::vector<std::unique_ptr<TBlockInfo>> blockPaths_;
};

// ---- the parser -----------------------------------------------------------------------------

using TGetTokenEvent = TEvent<void(TObject* Sender, int32_t TokenID, const std::string& TokenStr)>;

// Token kinds of the parser (the TokenID of OnGetToken).
enum : int32_t {
    skText = 0,
    skSingleLineComment = 1,
    skMultiLineComment = 2,
    skDirective = 3,
    skFullLineComment = 4,
    skSingleLineString = 5,
    skMultiLineString = 6,
    skInteger = 7,
    skFloat = 8,
    skHexNumber = 9,
    skIdentifier = 10,
    skKeyword = 11,
    skSymbol = 12,
};

class TSyntaxParser : public TSimpleParser {
    QOR_CLASS(TSyntaxParser)
public:
    explicit TSyntaxParser(TComponent* AOwner);
    ~TSyntaxParser() override;
    void Loaded() override;
    void Dispatch(TMessage& Message) override;

    TSyntaxScheme* GetSyntaxScheme() const { return scheme_.get(); }
    void SetSyntaxScheme(TSyntaxScheme* Value);
    TDefAttrItem* GetDefaultAttr() const { return defaultAttr_.get(); }
    void SetDefaultAttr(TDefAttrItem* Value);
    bool GetUseGlobalOptions() const { return scheme_->UseGlobalOptions; }
    void SetUseGlobalOptions(bool Value);
    TGetTokenEvent OnGetToken;

    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    virtual void ParserChanged();
    virtual void InitParser();
    void DefaultAttrChanged() { ParserChanged(); }
    int32_t SetCurBlock(uint32_t Start, int Direction);

    TFont* GetFont(int32_t Index) override;
    bool GetBackColor(int32_t Index, int32_t& Color) override;
    // The attribute of a colour byte: the table's, or the substitute.
    TAttrItem* AttrOf(int32_t Index) const;
    int32_t ColorString(const std::u32string& S, int32_t StartState, std::string& ColorData) override;

    // The state of the last line coloured.
    TSyntaxBlock* CurBlock() const { return curBlock_; }
    int32_t CurBlockIndex() const { return blockIndex_; }
    int32_t BlockStackIndex() const { return stackIndex_; }
    int32_t TokenKind() const { return tokenKind_; }
    int32_t ItemIndex() const { return itemIndex_; }
    int32_t StateIndex() const { return stateIndex_; }
    int32_t AttrID() const;

protected:
    virtual bool ParseComment();
    virtual bool ParseLineDirective();
    virtual bool ParseString();
    virtual bool ParseIntNumber();
    virtual bool ParseFloatNumber();
    virtual bool ParsePSNumber();
    virtual bool ParseIdentifiers();

private:
    void getToken();
    bool blockEnd();
    void enterChild(uint32_t Code);
    bool at(const std::u32string& D, bool Case) const;
    bool atBoundary(const std::u32string& D, bool Case, bool StringOpener = false) const;
    bool before(const std::u32string& D, bool Case) const;
    int32_t findAt(const TSyntaxBlock::Used& U, bool StringOpener = false) const;
    bool readIdent();
    bool readHexDigits();
    bool prefixedNumber();
    bool suffixes();
    char32_t cur() const { return pos_ < line_->size() ? (*line_)[pos_] : 0; }
    bool atEnd() const { return pos_ >= line_->size(); }

    std::unique_ptr<TSyntaxScheme> scheme_;
    std::unique_ptr<TDefAttrItem> defaultAttr_;
    int32_t updateCount_ = 0;
    TSyntaxBlock* curBlock_ = nullptr;
    int32_t stackIndex_ = 0, blockIndex_ = 0, itemIndex_ = 0, stateIndex_ = 0, delimIndex_ = -1;
    int32_t tokenKind_ = 0;
    bool partOfBlock_ = false, caseSens_ = false;
    bool directiveAllowed_ = true, fullLineAllowed_ = true, directiveFound_ = false, stringEndsLine_ = false;
    const std::u32string* line_ = nullptr;
    size_t pos_ = 0;
    std::string collected_;
};

// ---- what stands at a place of a document ---------------------------------------------------

struct TSyntaxItemInfo {
    TSyntaxBlock* Block = nullptr;
    TAttrItem* Attr = nullptr;
    int32_t TokenKind = 0;
    // The comment or string item, or the keyword set; null for other kinds.
    TCollectionItem* TokenItem = nullptr;
};

// The block, attribute, token kind and item of the token that ends at column P.X of line P.Y,
// when the buffer is coloured by a syntax scheme (Info stays empty otherwise). At column 0 only
// the block of the line's start is found.
void GetItemInfoAt(TCustomMemoSource* Memo, const TMemoPoint& P, TSyntaxItemInfo& Info);
// The same in the buffer a view shows (defined with the view, in its library).
void GetItemInfoAt(TCustomZOVedu* Memo, const TMemoPoint& P, TSyntaxItemInfo& Info);
TSyntaxBlock* GetSyntaxBlockAt(TCustomZOVedu* Memo, const TMemoPoint& P);
TSyntaxBlock* GetSyntaxBlockAtCursor(TCustomZOVedu* Memo);
