// The small types of the editor's text buffer: characters and lines, line items, tracked
// positions, undo records, the bookmark and hidden-line lists.
//
// One character of a line is one Unicode code point (char32_t); every index, column and
// length the buffer speaks of counts code points. Each stored character carries one colour
// byte, a text-style index. Text crosses into and out of the buffer as UTF-8 only in files,
// the clipboard and the platform's string lists.
#pragma once

#include "components/editor/buffer/zcstring_colorbytes.h"
#include "components/editor/buffer/zcstring_linetext.h"
#include "platform/classes/events.h"

#include <bitset>
#include <climits>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class TObject;
class TCustomMemoSource;

using TMemoString = std::u32string;
// A list of lines, as blocks, the clipboard and pasting pass them.
using TMemoLines = std::vector<TMemoString>;

inline constexpr int32_t MaxInt = INT32_MAX;

// The set of word delimiters: characters below 256 only; a character at or above 256 is never
// a delimiter.
struct TDelimiterSet {
    std::bitset<256> Bits;
    bool Contains(char32_t C) const { return C < 256 && Bits.test(C); }
    void Include(char32_t C)
    {
        if (C < 256) Bits.set(C);
    }
};

// ---- lines -----------------------------------------------------------------------------------

enum TStringItemState : uint8_t {
    isWasParsed = 1u << 0,  // colour data and end state are valid
    isReadOnly = 1u << 1,
    isHidden = 1u << 2,      // the line belongs to a fold body
    isExpanded = 1u << 3,    // the line heads an open fold
    isCollapsed = 1u << 4,   // the line heads a closed fold
    isUserEdited = 1u << 5,  // the text changed since it was loaded: only such lines lose trailing blanks
};
using TStringItemStates = uint8_t;

// What few lines carry: the owner's text and object of the line and the sizes a view measured
// in pixels. Made on first use, so that a line without them costs nothing for them.
struct TStringItemExtra {
    std::unique_ptr<TMemoString> AuxText;  // carried along for descendants, never filled by the buffer
    TObject* LineObject = nullptr;         // the owner's object of the line (not owned)
    int32_t PixelHeight = 0;               // measured by the view (0 = not measured)
    int32_t PixelWidth = 0;
    int32_t PixelBase = 0;
};

// One line of the buffer. A document of millions of lines holds one of these for each, so it
// keeps only what every line needs in 40 bytes: its text, its colours, its parser states and
// its small marks; the rest is in an extra record that most lines never make.
class TStringItem {
public:
    TLineText LineText;      // as stored (real tabs only when tab characters are kept)
    TColorBytes ColorBytes;  // one style byte per character of LineText
    int32_t EndState = 0;
    int32_t StartState = 0;
    uint16_t ImageBits = 0;  // gutter images, bit n = image n
    TStringItemStates LineStates = 0;
    uint8_t LineStyle = 0;  // style of the whole line, 0 = none
    // The line end as read (1 + TOutFormatType) where a file mixed several styles, so that
    // saving writes it back; 0 = the document's main style (OutFormat).
    uint8_t LineEnd = 0;

    TObject* LineObject() const { return extra_ ? extra_->LineObject : nullptr; }
    void SetLineObject(TObject* O)
    {
        if (O || extra_) Extra().LineObject = O;
    }
    const TMemoString* AuxText() const { return extra_ ? extra_->AuxText.get() : nullptr; }
    std::unique_ptr<TMemoString> TakeAuxText() { return extra_ ? std::move(extra_->AuxText) : nullptr; }
    void SetAuxText(std::unique_ptr<TMemoString> T)
    {
        if (T || extra_) Extra().AuxText = std::move(T);
    }
    int32_t PixelHeight() const { return extra_ ? extra_->PixelHeight : 0; }
    int32_t PixelWidth() const { return extra_ ? extra_->PixelWidth : 0; }
    int32_t PixelBase() const { return extra_ ? extra_->PixelBase : 0; }
    void SetPixelSize(int32_t Height, int32_t Width, int32_t Base)
    {
        if (Height || Width || Base || extra_) {
            TStringItemExtra& e = Extra();
            e.PixelHeight = Height;
            e.PixelWidth = Width;
            e.PixelBase = Base;
        }
    }

private:
    TStringItemExtra& Extra()
    {
        if (!extra_) extra_ = std::make_unique<TStringItemExtra>();
        return *extra_;
    }
    std::unique_ptr<TStringItemExtra> extra_;
};

// ---- positions -------------------------------------------------------------------------------

class TPosition;
using TOnAllowUpdate = TEvent<void(TPosition* Sender, bool& AllowX, bool& AllowY)>;

// A (char, line) position. Those with an OnAllowUpdate handler follow the text through edits.
class TPosition {
public:
    explicit TPosition(TCustomMemoSource* Owner);
    ~TPosition();
    TPosition(const TPosition&) = delete;
    TPosition& operator=(const TPosition&) = delete;

    void SetPosition(int32_t Char, int32_t Line)
    {
        Column = Char;
        LineNo = Line;
    }
    bool SameAs(const TPosition& P) const { return LineNo == P.LineNo && Column == P.Column; }
    void Assign(const TPosition& P)
    {
        LineNo = P.LineNo;
        Column = P.Column;
    }

    TOnAllowUpdate OnAllowUpdate;
    int32_t LineNo = 0;
    int32_t Column = 0;

private:
    friend class TCustomMemoSource;
    TCustomMemoSource* owner_;
};

// ---- undo ------------------------------------------------------------------------------------

enum TStringsOperation : uint8_t {
    soNavigate,
    soInsert,
    soBreakLine,
    soJoinLines,
    soDeleteRight,
    soUpdateColorData,
    soReplace,  // one match of a replace: its characters as they were, and the caret before it
};

// One step of the history. A Replace All of millions of matches keeps one per match, so it is
// small: the texts it holds are kept as UTF-8 in a string, and a short one needs no memory of
// its own.
struct TUndoRecord {
    TStringsOperation Operation = soNavigate;
    bool GroupStart = false;
    uint8_t GroupCode = 0;
    bool InUndoBlock = false;
    int32_t DeltaLine = 0;  // soNavigate: lines; soInsert: characters; soUpdateColorData, soReplace: line
    int32_t DeltaChar = 0;  // soNavigate: characters; soUpdateColorData: 1-based index;
                            // soJoinLines: the line end the join removed (TStringItem::LineEnd);
                            // soReplace: the display column the match starts at
    int32_t Count = 0;      // soDeleteRight: how many bytes of Bytes are the text; soReplace: the
                            // characters that now stand where the match was
    int32_t CaretLine = 0;  // soReplace: the caret before the replace
    int32_t CaretChar = 0;
    std::string Bytes;  // soDeleteRight: the deleted characters (UTF-8), then their colour bytes;
                        // soUpdateColorData: colour bytes; soReplace: the match's characters (UTF-8)
};

class TUndoList {
public:
    TUndoRecord* AddUndoRecord();
    void DeleteLast();
    void Clear()
    {
        records_.clear();
        records_.shrink_to_fit();
    }
    // Drops records 0..n.
    void ClearToIndex(int32_t n);
    int32_t Count() const { return int32_t(records_.size()); }
    TUndoRecord& operator[](int32_t i) { return records_[size_t(i)]; }
    const TUndoRecord& operator[](int32_t i) const { return records_[size_t(i)]; }
    TUndoRecord& Last() { return records_.back(); }

private:
    // In blocks, not one array: a record added never moves the others, so the history grows
    // by a small block now and then instead of copying all its records into an array twice as
    // large (a keystroke that did so took a millisecond and more at a few hundred records).
    std::deque<TUndoRecord> records_;
};

// ---- bookmarks -------------------------------------------------------------------------------

struct TBookMarkRec {
    int32_t Char = 0;
    int32_t Line = 0;
    int32_t Number = 0;
};

// Records sorted by line, then char (then number for bookmarks).
class TMemoPositionList {
public:
    virtual ~TMemoPositionList() = default;
    void Clear() { items_.clear(); }
    int32_t Count() const { return int32_t(items_.size()); }
    const TBookMarkRec& operator[](int32_t i) const { return items_[size_t(i)]; }
    void Add(const TBookMarkRec& R);
    void Sort();

protected:
    virtual bool Less(const TBookMarkRec& A, const TBookMarkRec& B) const;
    // First index whose line is >= Line.
    size_t FirstOfLine(int32_t Line) const;
    std::vector<TBookMarkRec> items_;
};

class TMemoBookMarkList : public TMemoPositionList {
public:
    // Adds (P.X, P.Y, Number) unless an equal record exists.
    void SetBookMark(int32_t Char, int32_t Line, int32_t Number);
    int32_t GetBookMarkForLine(int32_t Line) const;
    int32_t GetBookmarkFromRange(int32_t Line, int32_t FromChar, int32_t ToChar) const;
    std::vector<TBookMarkRec> GetBookmarksFromRange(int32_t Line, int32_t FromChar, int32_t ToChar) const;
    bool ClearBookMark(int32_t Number, int32_t& Line);
    bool FindBookMark(int32_t Number, TBookMarkRec& Rec) const;
    // Bookmarks on Line with char >= Char (Delta > 0) or > Char (Delta < 0): char += Delta.
    void CharChanged(int32_t Line, int32_t Char, int32_t Delta);
    // Bookmarks below Line, or on Line with char >= Char: line += Delta.
    void LineChanged(int32_t Line, int32_t Char, int32_t Delta);
    // Bookmarks on Line: char += Delta (after a break moved them to a new line).
    void ShiftLine(int32_t Line, int32_t Delta);
    int32_t MaxNumber() const;

protected:
    bool Less(const TBookMarkRec& A, const TBookMarkRec& B) const override;
};

// ---- folding ---------------------------------------------------------------------------------

enum TCollapseState { csCollapsed, csExpanded, csNone };

// The sorted indices of the lines that are invisible now.
class TVisibleLinesList {
public:
    void Clear() { items_.clear(); }
    int32_t Count() const { return int32_t(items_.size()); }
    int32_t operator[](int32_t i) const { return items_[size_t(i)]; }
    void SetLineVisible(int32_t Line, bool Visible);
    bool GetLineVisible(int32_t Line) const;
    // The largest index k whose entry (entry - k with CheckIndex) is <= Value (< with Strict).
    int32_t FindNear(int32_t Value, bool CheckIndex, bool Strict) const;
    int32_t RealToVisibleIndex(int32_t Line) const;
    int32_t VisibleToRealIndex(int32_t V) const;
    // Every entry greater than Line moves by Delta; with -1 a first moved entry that lands on
    // the one before it is dropped.
    void LineChanged(int32_t Line, int32_t Delta);

private:
    std::vector<int32_t> items_;
};
