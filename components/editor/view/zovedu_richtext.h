// Rich-text attributes of the editor view.
//
// Besides syntax colouring, a view can hold formatted text: each character's colour byte then
// names an entry of an attribute table (font name, size, character set, pitch, style, colour
// and background) instead of a text style. The view switches to this mode the first time its
// selection attributes are asked for while its buffer has no parser: a TAttributeParser is
// installed as the buffer's parser, and from then on the colour bytes are document data that
// the buffer keeps through edits and undo.
//
// TMemoAttributes reads and changes the formatting of the selection in the manner of a
// rich-edit control: reading a property gives the value at the selection's start, the
// consistency flags tell which values hold over the whole selection, and setting a property
// applies it to every selected character (or, without a selection, to the text typed next).
//
// The table holds at most 256 entries. Entry 0 is the view's default; entry 12 is kept for the
// "Url" text style, so that marked web addresses keep their look.
#pragma once

#include "components/base/vovadeviru_lists.h"
#include "components/base/zcsystem_parser.h"
#include "components/editor/buffer/zovedu_textstyles.h"
#include "platform/classes/persistent.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TCustomZOVedu;
class TCustomMemoSource;
class TFont;
struct TMemoRect;

// Which attributes hold over a range (or were changed since the last update).
enum : uint16_t {
    csColor = 0x1,
    csBkColor = 0x2,
    csFace = 0x4,
    csCharSet = 0x8,
    csPitch = 0x10,
    csSize = 0x20,
    csBold = 0x40,
    csItalic = 0x80,
    csStrikeOut = 0x100,
    csUnderline = 0x200,
    csStyle = 0x400,
};
using TConsistentAttributes = uint16_t;
inline constexpr TConsistentAttributes csAllAttributes = 0x7FF;

// The index of the entry reserved for web addresses.
inline constexpr int32_t UrlAttrIndex = 12;
inline constexpr int32_t MaxAttributes = 256;

class TMemoAttributes : public TPersistent {
    QOR_CLASS(TMemoAttributes)
public:
    explicit TMemoAttributes(TCustomZOVedu* Memo = nullptr);
    ~TMemoAttributes() override;

    // From a TMemoFont or TFont: colour, name, character set, style, size and pitch; from
    // another TMemoAttributes also the background.
    void Assign(TPersistent* Source) override;
    // Assign without touching the text.
    void SafeAssign(TPersistent* Source);
    // Takes the view's font, and its colour as background, without touching the text.
    void AssignMemoFont();

    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    // Applies the changed attributes to the view's selection (when the view is in rich-text mode).
    void Update();

    TColor GetColor() const { return color_; }
    void SetColor(TColor Value);
    TColor GetBkColor() const { return bkColor_; }
    void SetBkColor(TColor Value);
    const std::string& GetName() const { return name_; }
    void SetName(const std::string& Value);
    uint8_t GetCharset() const { return charset_; }
    void SetCharset(uint8_t Value);
    int32_t GetSize() const { return size_; }
    void SetSize(int32_t Value);
    TMemoFontStyles GetStyle() const { return style_; }
    void SetStyle(TMemoFontStyles Value);
    int32_t GetPitch() const { return pitch_; }
    void SetPitch(int32_t Value);

    // The font made from the fields (rebuilt on every call).
    TFont* GetFont();
    void CheckFont() { GetFont(); }
    // The same as the view's own font description, for drawing.
    const TMemoFont* GetMemoFont();

    // The attributes that hold over the whole selection (cached until the selection changes).
    TConsistentAttributes GetConsistentAttrs();
    void ResetConsistency() { consistencyStored_ = false; }
    // Every flag; with WithStyle the four style flags only for the styles present.
    TConsistentAttributes GetAllAttributes(bool WithStyle) const;
    static bool EqualFontStyles(TMemoFontStyles S1, TMemoFontStyles S2, TMemoFontStyles FontStyle)
    {
        return ((S1 & FontStyle) != 0) == ((S2 & FontStyle) != 0);
    }
    bool GetResetOnOverFlow() const;
    void SetResetOnOverFlow(bool Value);

    TCustomZOVedu* Memo() const { return memo_; }
    TConsistentAttributes ChangedSet() const { return changed_; }
    void SetChangedSet(TConsistentAttributes Value) { changed_ = Value; }
    int32_t TableIndex = -1;

private:
    template <class Font>
    void assignFont(const Font& F);
    bool unchanged(bool Same, TConsistentAttributes Flag);
    void changedBy(TConsistentAttributes Flags);
    // Stores Value and notifies, unless it equals the field and the selection agrees on it.
    template <class T>
    void setField(T& Field, const T& Value, TConsistentAttributes Flag)
    {
        if (unchanged(Value == Field, Flag)) return;
        Field = Value;
        changedBy(Flag);
    }
    TCustomZOVedu* memo_;
    std::unique_ptr<TFont> font_;
    std::unique_ptr<TMemoFont> memoFont_;
    TColor color_ = 0;
    TColor bkColor_ = 0xFFFFFF;
    std::string name_ = "Courier New";
    uint8_t charset_ = 1;
    int32_t size_ = 10;
    TMemoFontStyles style_ = 0;
    int32_t pitch_ = 0;
    TConsistentAttributes changed_ = 0;
    int32_t updateCount_ = 0;
    bool consistencyStored_ = false;
    TConsistentAttributes consistency_ = 0;
};

// The lookup cache of the attribute table: ordered by font (face, size, style, character set,
// pitch), then colour, then background.
class TAttrFontList : public TSortedList {
    QOR_CLASS(TAttrFontList)
public:
    TAttrFontList();
    int Compare(void* Item1, void* Item2) override;
    int CompareWithKey(void* Item, void* Key) override { return Compare(Item, Key); }
};

class TAttributeParser : public TSimpleParser {
    QOR_CLASS(TAttributeParser)
public:
    explicit TAttributeParser(TComponent* AOwner);
    ~TAttributeParser() override;

    TFont* GetFont(int32_t Index) override;
    bool GetBackColor(int32_t Index, int32_t& Color) override;
    int32_t ColorString(const std::u32string& S, int32_t StartState, std::string& ColorData) override;
    bool StoreColorData() override { return !clearing_; }
    void PrepareColorData(int32_t LineIndex, const std::u32string& S, std::string& ColorData) override;

    // The entry's font description for drawing; null outside the table.
    const TMemoFont* GetMemoFont(int32_t Index);

    // The buffer's attribute for text at (Char, Line): the byte left of Char, or the attribute
    // of typed text when one is set.
    uint8_t GetAttr(int32_t Char, int32_t Line);
    // The colour byte of the character at 0-based column Char (clamped to the line).
    uint8_t ByteAt(int32_t Char, int32_t Line);
    TMemoAttributes* GetAttrFromIndex(int32_t Index);
    void GetAttribute(int32_t Char, int32_t Line, TMemoAttributes* Attr);
    int32_t IndexOfEx(TMemoAttributes* Attr);
    int32_t AddNewAttribute(TMemoAttributes* Attr);
    void ClearStyles();
    void CreateEmptyList();
    // A displayed column mapped to the stored text's column (1-based).
    int32_t GetPos(const std::u32string& S, int32_t Pos);
    // Narrows Consistent to the attributes that hold for characters From..To (1-based) of Line.
    void GetStrAttribute(int32_t Line, int32_t From, TConsistentAttributes& Consistent, TMemoAttributes* Ref,
                         int32_t To);
    void GetAttributes(const TMemoRect& R, int SelType, TConsistentAttributes& Consistent,
                       TMemoAttributes* Attr);
    void SetStrAttribute(int32_t Line, int32_t From, TMemoAttributes* Attr, int32_t To);
    void SetAttribute(const TMemoRect& R, int SelType, TMemoAttributes* Attr);

    int32_t Count() const { return int32_t(table_.size()); }
    // When the table is full, reuse indices even while undo is on.
    bool ResetOnOverFlow = false;
    bool GetResetOnOverFlow() const { return ResetOnOverFlow; }
    void SetResetOnOverFlow(bool Value) { ResetOnOverFlow = Value; }
    bool HasFreeList() const { return freeList_ != nullptr; }

private:
    TCustomZOVedu* memo() const;
    TCustomMemoSource* source() const;
    void registerEntry(TMemoAttributes* A, int32_t Index);
    void unregisterEntry(TMemoAttributes* A);
    std::vector<std::unique_ptr<TMemoAttributes>> table_;
    TAttrFontList cache_;
    std::unique_ptr<std::vector<int32_t>> freeList_;
    bool clearing_ = false;
};
