// The editor's text buffer: the lines of one document with one colour byte per character, the
// caret and the selection, undo and redo, bookmarks and folds, search and replace, loading and
// saving. Views never change text themselves; they call the buffer's operations and repaint
// from its change notification.
//
// Every change runs between BeginUpdate(code) and EndUpdate; only the outermost pair works.
// The outermost EndUpdate calls every registered change method (newest first) with the
// changed line range while MemoState, FoundRect and CenterOnJump are readable.
//
// All text changes reduce to four primitives acting at the caret: Insert, DeleteRight,
// BreakLine and JoinLines; the caret moves only through Navigate. Each writes its undo record,
// shifts the tracked positions and bookmarks, and re-colours its line. Undo replays records
// through the same primitives, so the replay fills the redo list.
//
// Positions are (char, line), 0-based, char first; the char is a display column where tabs
// count at their expanded width. The window side (clipboard, prompts, dialogs) is reached
// through zcstring_ui.h.
#pragma once

#include "components/base/zcsystem_lists.h"
#include "components/editor/buffer/zcstring_types.h"
#include "components/editor/buffer/zcstring_ui.h"
#include "platform/classes/persistent.h"

#include <sys/types.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::platform {
struct HeldName;
}

class TSimpleParser;
class TSearchOptions;
class TStream;
class TExternalStrings;
class TStrings;
struct TDecodedText;
class TSelectionStrings;
class TMemoCodeTemplates;

struct TMemoRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool operator==(const TMemoRect& o) const
    {
        return Left == o.Left && Top == o.Top && Right == o.Right && Bottom == o.Bottom;
    }
};

struct TMemoPoint {
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const TMemoPoint& o) const { return X == o.X && Y == o.Y; }
};

// Change flags of one update (bits of MemoState).
enum TMemoState : uint32_t {
    msPositionChanged,
    msEdited,
    msUndo,
    msBlockChanged,
    msInsState,
    msCountChanged,
    msModifiedChanged,
    msFoundRectChanged,
    msObjNameChanged,
    msNeedInvalidate,
    msParserChanged,
    msReadOnlyChanged,
};
using TMemoStates = uint32_t;
constexpr TMemoStates MemoStateBit(TMemoState s) { return TMemoStates(1) << s; }
// The set of a fresh notification.
inline constexpr TMemoStates msFullNotification = 0x57D;

enum TStringsOption : uint32_t {
    soBackUnindents,
    soGroupUndo,
    soBeyondFileEnd,
    soForceCutCopy,
    soAutoIndent,
    soSmartTab,
    soFindTextAtCursor,
    soCreateBackups,
    soPersistentBlocks,
    soOverwriteBlocks,
    soLimitEOL,
    soUseTabCharacter,
    soCursorOnTabs,
    soOptimalFill,
    soSelectFoundText,
    soExcludeReadOnlyLines,
    soCursorAlwaysOnTabs,
    soUsePrevIndent,
    soRetainColumn,
};
using TStringsOptions = uint32_t;
constexpr TStringsOptions OptionBit(TStringsOption o) { return TStringsOptions(1) << o; }
inline constexpr TStringsOptions DefaultStringsOptions = 635;

enum TSelectionType { stNotSelected, stStreamSel, stBlockSel };
enum TBlockOption { bkStreamSel, bkBlockSel, bkNone, bkBoth };
enum TClipFormat { cfStreamSel, cfBlockSel };
enum TWordSelType { wsWordOnly, wsWordWithSpace, wsUntilNextWord };
// Line ends written on save.
enum TOutFormatType { ofWindows, ofMac, ofUnix };
extern const TTypeInfo TypeInfoTBlockOption;
extern const TTypeInfo TypeInfoTOutFormatType;
// The encoding a document was read in and is saved back in.
enum TTextEncoding { teUtf8, teUtf16LE, teUtf16BE, teWindows1252, teUtf32LE, teUtf32BE };

using TMemoNotifyEvent = TEvent<void(TObject* Sender)>;
using TGetPositionEvent = TEvent<void(TObject* Sender, int32_t& DeltaLine, int32_t& DeltaChar)>;
using TOnGetLineHeightEvent = TEvent<void(TObject* Sender, int32_t Index, TStringItem* Item)>;
using TAfterParseEvent = TEvent<void(TObject* Sender, int32_t Index, TMemoString& S, std::string& Colors)>;
using TGetBackupNameEvent = TEvent<void(TObject* Sender, const std::string& Name, std::string& BackupName)>;
using TGetSelectionTypeEvent = TEvent<void(TObject* Sender, TSelectionType& SelType)>;
using TSearchExceptionEvent = TEvent<void(TObject* Sender, const std::string& Message, bool& Handled)>;
using TPasteFromClipboardEvent = TEvent<void(TObject* Sender, TMemoLines& Strings)>;
using TBeforeFindReplaceEvent = TEvent<void(TObject* Sender, bool InReplace)>;
using TCreateDialogEvent = TEvent<void(TObject* Sender, TMemoDialog* Dialog)>;

// The raw line store of one buffer.
class TInternalStrings {
public:
    explicit TInternalStrings(TCustomMemoSource* Owner) : owner_(Owner) {}
    ~TInternalStrings();

    int32_t Count() const { return int32_t(items_.size()); }
    // The text, tab-expanded unless KeepTabs; empty out of range.
    TMemoString Get(int32_t i) const;
    // The stored text; empty out of range.
    TMemoString GetStored(int32_t i) const;
    // The stored text as kept, without a copy; empty out of range.
    const TLineText& GetStoredText(int32_t i) const;
    void Put(int32_t i, const TMemoString& S);
    void Insert(int32_t i, TLineText S);
    void Add(TLineText S) { Insert(Count(), std::move(S)); }
    void Delete(int32_t i);
    void Clear();
    // Clear, then these lines moved in, their records made in one block.
    void Assign(std::vector<TLineText>&& Lines);
    // The lines of the two stores exchanged (the owners stay).
    void Swap(TInternalStrings& Other) noexcept;
    // The same with the lines Next gives until it answers false; Count (how many there are
    // likely to be) sizes the block.
    void Assign(size_t Count, const std::function<bool(TLineText&)>& Next);
    TStringItem* Item(int32_t i) const { return i >= 0 && i < Count() ? items_[size_t(i)] : nullptr; }
    TObject* GetObject(int32_t i) const;
    void PutObject(int32_t i, TObject* O);
    // Every line followed by CR LF, the last line end removed; real tabs.
    TMemoString GetTextStr() const;

    bool KeepTabs = false;

private:
    // Line records are made in blocks of many, as an allocation of its own for each costs more
    // than the record; a deleted record's room goes to the next one made.
    TStringItem* newItem();
    void dropItem(TStringItem* It);
    // Room for at least N more records without another block.
    void reserveItems(size_t N);
    void dropAll();
    // A store of this many lines or more gives the heap's free pages back when it is emptied.
    static constexpr size_t TrimFromLines = 10000;
    TCustomMemoSource* owner_;
    std::vector<TStringItem*, TFilledAllocator<TStringItem*>> items_;
    struct ItemBlock {
        void* at;
        size_t bytes;
        bool mapped;  // with MapFilled, else with new[]
    };
    std::vector<ItemBlock> blocks_;
    unsigned char* blockNext_ = nullptr;
    size_t blockLeft_ = 0;
    void* freeItems_ = nullptr;  // the room of deleted records, each holding the next's address
};

class TCustomMemoSource : public TComponent {
    QOR_CLASS(TCustomMemoSource)
public:
    explicit TCustomMemoSource(TComponent* AOwner);
    ~TCustomMemoSource() override;
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

    // ---- line store and update protocol (core)
    TInternalStrings* GetStrings() { return Strings.get(); }
    int32_t GetStrCount() const { return Strings->Count(); }
    TStringItem* GetStringItem(int32_t i) const { return Strings->Item(i); }
    void GetStringsInsert(int32_t i, const TMemoString& S) { Strings->Insert(i, S); }
    void GetStringsDelete(int32_t i) { Strings->Delete(i); }
    // The tab-expanded text of line i (empty out of range).
    TMemoString GetLine(int32_t i) const { return Strings->Get(i); }
    // Its length, without a copy of the text (0 out of range).
    int32_t LineLength(int32_t i) const { return ExpandedLength(i, false); }
    // The stored text of line i (real tabs where kept).
    TMemoString GetStoredLine(int32_t i) const { return Strings->GetStored(i); }
    // The same without a copy.
    const TLineText& GetStoredText(int32_t i) const { return Strings->GetStoredText(i); }
    // The whole stored text, lines joined by LF (no final line end).
    TMemoString GetText() const;
    // Replaces the whole text (lines split at CR LF, CR or LF), outside the undo history.
    void SetText(const TMemoString& Text);
    // The buffer as a plain string list (zcstring_lines.h), made on first use.
    TExternalStrings* Lines();
    // The tab-expanded text of line i, valid until the next call (empty out of range).
    const char32_t* GetStrAddr(int32_t i);
    // The whole text as UTF-8, lines joined by LF.
    std::string GetTextUtf8() const;
    void SetTextUtf8(const std::string& Text);

    void RegisterNotifier(const TNotifierProc& Method, bool Initial);
    void UnregisterNotifier(const TNotifierProc& Method);
    void BeginUpdate(int32_t Code);
    virtual void EndUpdate();
    void BeginSafeUpdate(int32_t Code);
    void UpdateSavedPos();
    void UpdateChanged(int32_t First, int32_t Last);
    void UpdateChangedLines(int32_t First, int32_t Last);
    // Marks lines changed for a repaint without counting as an edit.
    void UpdateNoEdit(int32_t First, int32_t Last);
    virtual void NotifyEvents(int32_t First, int32_t Last);
    void Clear();

    void SetROnly(bool Value);
    virtual bool GetReadOnly() const { return ReadOnly; }
    bool ReadOnlyLine() const;
    bool ReadOnlyNextLine() const;
    bool AfterLastLine() const { return GetCurLine() >= GetStrCount(); }
    bool GetLineReadOnly(int32_t i) const;
    void SetLineReadOnly(int32_t i, bool Value) { SetLineState(i, i, Value, isReadOnly); }
    bool SetLineState(int32_t i, int32_t LastLine, bool Value, TStringItemState State);
    uint8_t GetLineTextStyle(int32_t i) const;
    void SetLineTextStyle(int32_t i, uint8_t Style);
    virtual void TempHighlightLine(int32_t i, uint8_t Style);
    virtual void TempUnhighlightLine();

    virtual void SetObjectName(const std::string& Name) { ChangeObjectName(Name); }
    virtual bool ChangeObjectName(const std::string& Name);
    const std::string& GetObjectName() const { return ObjectName; }
    std::string GetShortObjectName() const;

    void SetSyntaxParser(TSimpleParser* P);
    TSimpleParser* GetSyntaxParser() const { return SyntaxParser; }
    virtual void ParserOnChange(TObject* Sender, int32_t A, int32_t B);
    virtual bool IsSyntaxParser() const;

    void SetOptions(TStringsOptions Value);
    TStringsOptions GetOptions() const { return Options; }
    bool HasOption(TStringsOption O) const { return (Options & OptionBit(O)) != 0; }
    void SetSpacesInTab(int32_t Value) { SpacesInTab = (Value < 1 || Value > 10) ? 8 : Value; }
    void SetBlockIndent(int32_t Value) { BlockIndent = Value < 0 ? 0 : Value; }
    void SetDelimeters(const std::string& S);
    const std::string& GetDelimeters() const { return Delimeters; }
    bool IsDelimiter(char32_t C) const { return DelimiterSet.Contains(C); }

    static std::vector<TCustomMemoSource*>& MemoSources();
    static TCustomMemoSource* MemoSourceByName(const std::string& Name);

    // ---- undo and redo
    void Undo();
    void Redo();
    bool UndoAvailable() { return CurrentUndoList().Count() > 0; }
    bool RedoAvailable() { return CurrentRedoList().Count() > 0; }
    // Caret moves and colour updates are recorded for undo as well: true only when a change of
    // the text is there to take back, which is what an Undo command is offered for.
    bool TextUndoAvailable() { return FindModifiedRecord(MaxInt) >= 0; }
    void ClearUndoBuffer();
    void ClearRedoBuffer() { CurrentRedoList().Clear(); }
    void BeginUndoBlock() { ++UndoBlockLevel; }
    void EndUndoBlock();
    TUndoRecord* CreateNewUndoRecord(TStringsOperation Operation);
    void SetAllowUndo(bool Value);
    void SetUndoLimit(int32_t Value);
    void SetModified(bool Value);
    bool GetModified() const { return Modified; }
    void CheckModified(bool Value) { SafeCheckModified(Value, true); }
    void SafeCheckModified(bool Value, bool Notify);
    int32_t FindModifiedRecord(int32_t n);
    bool IsSourceModified();
    TUndoList& CurrentUndoList() { return UndoSwapped ? RedoList : UndoList; }
    TUndoList& CurrentRedoList() { return UndoSwapped ? UndoList : RedoList; }

    // ---- colour data and parsing
    bool StoreColorData() const;
    void ParserChanged();
    int32_t ParseStrings(int32_t From, int32_t To, bool Force);
    int32_t ParseToString(int32_t Index, bool Force);
    // The line's colour bytes in step with its stored text; the line is parsed first.
    std::string GetColorData(int32_t i);
    // The same without a copy (possibly shorter than the line: the rest is style 0), valid until
    // the buffer changes.
    std::string_view ColorDataView(int32_t i);
    // The colour bytes expanded in step with the line's tab expansion.
    std::string GetStoredColorData(int32_t i);
    bool UpdateString(int32_t i);
    void CheckStringItem(TStringItem* Item);
    void MoveColorData(const std::string& NewColors, TColorBytes& LineColors, int32_t Line, int32_t Index);
    void MoveColorData(const std::string& NewColors, std::string& LineColors, int32_t Line, int32_t Index);
    void ColorDataChanged(const std::string& OldColors, int32_t Line, int32_t Index);
    uint8_t GetAttr(TMemoPoint P);
    // Runs after the view's selection attributes changed the text's formatting.
    virtual void SelAttributesUpdated() {}
    virtual void AfterParse(int32_t Index, TMemoString& S, std::string& ColorS);
    void GetLineHeight(int32_t Index, TStringItem* Item);
    int32_t GetMaxLen(int32_t i);
    void ReCalculateMaxLine();
    void EndDeferredMaxLine();
    void UpdateMaxLine(bool On);
    void SetHighLightUrls(bool Value);
    void ParseUrl(int32_t Line, const TMemoString& Text, std::string& Colors);

    // ---- caret and primitives
    int32_t GetCurChar() const { return CaretPosition->Column; }
    int32_t GetCurLine() const { return CaretPosition->LineNo; }
    TMemoPoint GetCaretPoint() const { return {CaretPosition->Column, CaretPosition->LineNo}; }
    void SetCaretPoint(TMemoPoint P) { JumpTo(P.X, P.Y); }
    TMemoPoint GetOldPosition() const { return {OldPosition.X, OldPosition.Y}; }
    virtual void Navigate(int32_t DeltaLine, int32_t DeltaChar);
    void JumpTo(int32_t Char, int32_t Line);
    void JumpToChar(int32_t C) { JumpTo(C, GetCurLine()); }
    void JumpToLine(int32_t L) { JumpTo(GetCurChar(), L); }
    void JumpToFileBegin() { JumpTo(0, 0); }
    void JumpToFileEnd();
    void JumpToLineBegin() { JumpToChar(0); }
    void JumpToLineEnd();
    void CursorUp() { Navigate(-1, 0); }
    void CursorDown() { Navigate(1, 0); }
    void CursorLeft();
    void CursorRight();
    TPosition* CopyPosition(const TPosition& P);
    TPosition* CopyCurrent() { return CopyPosition(*CaretPosition); }
    void RestorePosition(TPosition* P);
    void ResetPositions();
    void UpdatePositions(TStringsOperation Kind, int32_t N);
    int32_t ChangeDeltaLine(int32_t D);
    void GetNavigation(int32_t& DeltaLine, int32_t& DeltaChar);
    int32_t GetMemoIndent(int32_t Indent);
    virtual bool Insert(const TMemoString& Text);
    int32_t InsertEx(const TMemoString& Text, const std::string& Colors);
    virtual void DeleteRight(int32_t N);
    virtual void BreakLine();
    virtual void JoinLines();
    void DeleteLastEmptyLine();
    void DiscardTrailingTabs(bool Undoable);

    // ---- tab stops
    // The farthest column a tab stop may stand at. A stop beyond it is refused: a tab never
    // reaches further than a line on a screen, nor makes more blanks than that.
    static constexpr int32_t MaxTabStop = 1000;
    // The stops of the comma list S: positive, rising and at most MaxTabStop, else an exception
    // ("Invalid Tab Rack", or the conversion's own for a word that is no number).
    static std::vector<int32_t> ParseTabStops(const std::string& S);
    // The list S with a stop beyond MaxTabStop made MaxTabStop and the stops after it dropped,
    // for a list kept from before the limit or damaged in the store; other lists as they are.
    static std::string ClampTabStops(const std::string& S);
    // True when SetTabStops takes S: an empty text (which changes nothing) or a list that
    // ParseTabStops accepts.
    static bool TabStopsValid(const std::string& S);
    void SetTabStops(const std::string& S);
    const std::string& GetTabStops() const { return TabStops; }
    int32_t ExtraTabDelta() const;
    int32_t GetVirtualTabStop(int32_t n) const;
    // The first stop greater than Col.
    int32_t NextTabStop(int32_t Col) const;
    // The columns the character C at index I of a line takes when it starts at grid cell Cell
    // (a tab: blanks up to the next stop, which is counted in cells), and Cell moved past it.
    int32_t TabColumns(char32_t C, size_t I, int32_t& Cell) const;
    // The grid cell where column Col of line Line starts (one cell a column past the text).
    int32_t CellOfColumn(int32_t Line, int32_t Col) const;
    // The column of line Line drawn at grid cell Cell: at a character's first cell its column
    // (past the marks joined to the character before), inside a wide character that
    // character's column, with Before set to its cells left of Cell (0 otherwise).
    int32_t ColumnOfCell(int32_t Line, int32_t Cell, int32_t* Before = nullptr) const;
    // The stored text of S between display columns From and To: a tab cut by either edge
    // gives a blank for each of its columns inside.
    TMemoString StoredColumns(const TMemoString& S, int32_t From, int32_t To) const;
    // A tab of line Line that column Col falls inside becomes its blanks, so that an edit at
    // Col keeps the rest of it as drawn. Whether there was one.
    bool SplitTabAt(int32_t Line, int32_t Col);
    int32_t ChangeTabStringEx(TMemoString& S, int32_t Index, int32_t& TabNo, char32_t Fill) const;
    void CheckForTabs(TMemoString& S) const;
    TMemoString ExpandTabString(const TMemoString& S) const;
    // Display column Pos -> 0-based character index in S.
    int32_t GetRealTabIndex(const TMemoString& S, int32_t Pos) const;
    int32_t GetRealTabIndex(const TLineText& S, int32_t Pos) const;
    void ChangeTabIndex(const TMemoString& S, int32_t& Pos) const { Pos = GetRealTabIndex(S, Pos); }
    // Character index N -> display column.
    int32_t GetRelativeTabIndex(const TMemoString& S, int32_t N) const;
    int32_t GetRelativeTabIndex(const TLineText& S, int32_t N) const;
    int32_t InsertWithTabs(TMemoString Text, std::string* Colors, TMemoString& Line, std::string* LineColors,
                           int32_t Col) const;
    int32_t InsertWithTabs(TMemoString Text, std::string* Colors, TLineText& Line, TColorBytes* LineColors,
                           int32_t Col) const;
    void CheckColorData(const TMemoString& Text, std::string& Colors) const;
    bool GetTabDelta(int32_t Pos, int32_t Line, bool Forward, int32_t& Delta) const;
    void TabCursorRight();
    void TabCursorLeft();
    void CheckDeltaChar(int32_t Line, int32_t Char, int32_t& Delta) const;
    TMemoString GetSpecialString(int32_t Index, bool Special, char32_t SpaceChar, char32_t TabChar) const;

    // ---- editing commands
    virtual void PressEnter();
    void PressTab();
    void PressShiftTab();
    int32_t GetSmartTabPos(int32_t TabIndex, int32_t Col, int32_t Line);
    int32_t GetFirstNonSpaceChar(int32_t Line, int32_t Col) const;
    void DeleteCharLeft();
    void DeleteCharRight();
    // The columns of the character at the caret together with the marks joined to it (1 on a
    // tab, a blank or past the text): Delete and Backspace take them as one.
    int32_t CaretCharColumns() const;
    void DeleteLine();
    void DeleteToLineBegin();
    void DeleteToLineEnd() { DeleteRight(MaxInt); }
    void InsertLine() { BreakLine(); }
    bool WordBounds(int32_t Char, int32_t Line, int32_t& WordStart, int32_t& WordEnd,
                    TWordSelType WordType) const;
    void MarkWordWithType(TWordSelType WordType);
    void MarkWord() { MarkWordWithType(wsWordOnly); }
    TMemoString GetTextAt(int32_t Char, int32_t Line) const;
    TMemoString GetTextAtCursor() const { return GetTextAt(GetCurChar(), GetCurLine()); }
    TMemoString CorrectTextAt(int32_t Char, int32_t Line) const;
    TMemoString CorrectTextAtCursor() const { return CorrectTextAt(GetCurChar(), GetCurLine()); }
    void JumpWordRight();
    void JumpWordLeft();
    void DeleteWordRight();
    void DeleteWordLeft();
    void DeleteWord();
    void CorrectMarkWordRight();
    void CorrectDeleteWordRight();
    void UpperCaseWord();
    void LowerCaseWord();
    void ToggleWordCase();
    void CapitalizeWord();
    void UpperCaseLine();
    void LowerCaseLine();
    void ToggleLineCase();
    void CapitalizeLine();
    static bool GetOverwrite();
    void SetOverwrite(bool Value);
    void SetInsertMode() { SetOverwrite(false); }
    void SetOverwriteMode() { SetOverwrite(true); }
    void ToggleInsMode() { SetOverwrite(!GetOverwrite()); }
    void InsertDate();
    void InsertTime();
    void InsertGUID();
    char32_t CorrectCharUnderCursor(TMemoPoint& P);
    void NextBracket();
    void PrevBracket();
    void FindNextBracket();
    bool FindCloseBracket(char32_t Open, bool MoveCaret, TMemoPoint& P);
    bool FindOpenBracket(char32_t Close, bool MoveCaret, TMemoPoint& P);
    int32_t FindWord(const TMemoString& Word, TMemoPoint P, bool WholeWord, bool Forward);

    // ---- selection and blocks
    virtual void CheckSelectionType(TSelectionType& Sel);
    void SetSelectionType(TSelectionType T);
    TSelectionType GetSelectionType() const { return SelectionType; }
    void ClearSelection() { SetSelectionType(stNotSelected); }
    void SetBlockOption(TBlockOption O);
    TMemoRect GetSelectionRect() const;
    void SetSelectionRect(const TMemoRect& R);
    void SetSelection(TSelectionType T, int32_t StartChar, int32_t StartLine, int32_t EndChar,
                      int32_t EndLine);
    bool IsBlockEmpty(TSelectionType T) const;
    bool IsValidBlockPos(int32_t Char, int32_t Line) const;
    void SelectionBounds(int32_t Line, int32_t& From, int32_t& To) const;
    // A column block is a rectangle of grid cells: its Left and Right are cells, the same as
    // columns on lines of one-cell characters. The columns [From, To) of line Line that the
    // cells [FromCell, ToCell) cover: a wide character cut by an edge is taken whole, a
    // character's marks go with it, past the text a column is a cell.
    void BlockColumns(int32_t Line, int32_t FromCell, int32_t ToCell, int32_t& From, int32_t& To) const;
    bool IsPosInBlock(int32_t Char, int32_t Line) const;
    TMemoPoint PointToSelPoint(TMemoPoint P) const;
    TMemoPoint SelPointToPoint(TMemoPoint P) const;
    void MarkBlockBegin();
    void MarkBlockEnd();
    void SetBlockAsColBlock();
    void SetBlockAsLineBlock();
    void SelectAll();
    void MarkLine();
    void JumpToBlockBegin();
    void JumpToBlockEnd();
    bool CanCopy() const { return SelectionType != stNotSelected; }
    bool CanPaste() const { return MemoClipboard().HasText(); }
    void UnivMark(void (TCustomMemoSource::*Move)(), TSelectionType SelType);
    // The same around a move made by someone else (a view moving by screen lines or pages).
    void UnivMark(const std::function<void()>& Move, TSelectionType SelType);
    void MarkLeft() { UnivMark(&TCustomMemoSource::CursorLeft, stStreamSel); }
    void MarkRight() { UnivMark(&TCustomMemoSource::CursorRight, stStreamSel); }
    void MarkUp() { UnivMark(&TCustomMemoSource::CursorUp, stStreamSel); }
    void MarkDown() { UnivMark(&TCustomMemoSource::CursorDown, stStreamSel); }
    void MarkColLeft() { UnivMark(&TCustomMemoSource::CursorLeft, stBlockSel); }
    void MarkColRight() { UnivMark(&TCustomMemoSource::CursorRight, stBlockSel); }
    void MarkColUp() { UnivMark(&TCustomMemoSource::CursorUp, stBlockSel); }
    void MarkColDown() { UnivMark(&TCustomMemoSource::CursorDown, stBlockSel); }
    void MarkToLineEnd() { UnivMark(&TCustomMemoSource::JumpToLineEnd, stStreamSel); }
    void MarkToLineBegin() { UnivMark(&TCustomMemoSource::JumpToLineBegin, stStreamSel); }
    void MarkToFileBegin() { UnivMark(&TCustomMemoSource::JumpToFileBegin, stStreamSel); }
    void MarkToFileEnd() { UnivMark(&TCustomMemoSource::JumpToFileEnd, stStreamSel); }
    void MarkColToLineEnd() { UnivMark(&TCustomMemoSource::JumpToLineEnd, stBlockSel); }
    void MarkColToLineBegin() { UnivMark(&TCustomMemoSource::JumpToLineBegin, stBlockSel); }
    void MarkColToFileBegin() { UnivMark(&TCustomMemoSource::JumpToFileBegin, stBlockSel); }
    void MarkColToFileEnd() { UnivMark(&TCustomMemoSource::JumpToFileEnd, stBlockSel); }
    void MarkWordRight() { UnivMark(&TCustomMemoSource::JumpWordRight, stStreamSel); }
    void MarkWordLeft() { UnivMark(&TCustomMemoSource::JumpWordLeft, stStreamSel); }
    void MarkColWordRight() { UnivMark(&TCustomMemoSource::JumpWordRight, stBlockSel); }
    void MarkColWordLeft() { UnivMark(&TCustomMemoSource::JumpWordLeft, stBlockSel); }
    void MarkBriefRight() { UnivMark(std::function<void()>(), stStreamSel); }
    void MarkBriefColRight() { UnivMark(std::function<void()>(), stBlockSel); }
    // The selection as lines (stored text with real tabs when WithTabs) and their colour bytes.
    TMemoLines GetSelectionLines(bool WithTabs) const;
    // The selected part of the Index-th line of the selection (empty out of range).
    TMemoString GetSelectionLine(int32_t Index, bool WithTabs) const;
    // The selection as a plain string list (zcstring_lines.h), made on first use.
    TSelectionStrings* SelectionStrings();
    std::vector<std::string> GetSelectionColors();
    int32_t SelectionLineCount() const;
    void DeleteBlock();
    bool CheckOverwriteBlock();
    virtual void CopyBlock();
    virtual void CutBlock();
    virtual void PasteBlock();
    TMemoLines ClipboardToStrings();
    void SetClipSelToStream();
    virtual void PasteFromClipboard(TMemoLines& List) { OnPasteFromClipboard(this, List); }
    void InsertStrings(const TMemoLines& Strings, bool AsColumn);
    void InsertString(const TMemoString& Text);
    void PasteBlockFromStrings(const TMemoLines& Strings, bool AsColumn)
    {
        PasteBlockFromStringsEx(Strings, nullptr, AsColumn);
    }
    void PasteBlockFromStringsEx(const TMemoLines& Strings, const std::vector<std::string>* Colors,
                                 bool AsColumn);
    void ChangeBlockTo(const TMemoString& Text);
    void DuplicateBlock();
    bool MoveBlockEx(bool Move);
    bool MoveBlock() { return MoveBlockEx(true); }
    bool CopyBlockToPos() { return MoveBlockEx(false); }
    bool KeyMoveBlock() { return MoveBlock(); }
    // Esc in a view, after the view ended its own mouse operation; nothing here.
    virtual void ProcessEscape() {}
    // The selection's lines, each followed by a line end (LF), / lines read (split at CR LF,
    // CR or LF) and inserted at the caret, as a column with AsColumn.
    void WriteBlockToStream(TStream* S);
    void ReadBlockFromStreamEx(TStream* S, bool AsColumn);
    void ReadBlockFromStream(TStream* S) { ReadBlockFromStreamEx(S, false); }
    void WriteBlockToFile(const std::string& Name);
    void ReadBlockFromFile(const std::string& Name);
    void DoWithBlock(int32_t Code, void (TCustomMemoSource::*Mark)(), void (TCustomMemoSource::*Op)(),
                     bool KeepCaret);
    void DoWithBlockStr(int32_t Code, TMemoString (TCustomMemoSource::*Proc)(const TMemoString&) const,
                        bool KeepCaret);
    void UpperCaseBlock();
    void LowerCaseBlock();
    void ToggleBlockCase();
    void CapitalizeBlock();
    void IndentBlock();
    void OutDentBlock();
    void QuoteBlock();
    void JustifyBlock();
    void JustifyText();
    TMemoString FUpperCaseStr(const TMemoString& S) const;
    TMemoString FLowerCaseStr(const TMemoString& S) const;
    TMemoString FToggleStrCase(const TMemoString& S) const;
    TMemoString FCapitalizeStr(const TMemoString& S) const;
    TMemoString FIndentBlockStr(const TMemoString& S) const;
    // Removes one indentation step (IndentText's width, else BlockIndent) in display columns
    // from the leading blanks and tabs of a line of the block.
    TMemoString FOutDentBlockStr(const TMemoString& S) const;
    TMemoString FQuoteBlockStr(const TMemoString& S) const;

    // ---- bookmarks and gutter images
    void SetBookmark(int32_t Number);
    void ClearBookmark(int32_t Number);
    void ToggleBookMark(int32_t Number);
    void ToggleBookMarkForLine(int32_t Number, int32_t Line);
    void FSetBookMark(int32_t Line, int32_t Number);
    int32_t FGetBookmark(int32_t Line) const;
    bool FindBookMark(int32_t Number, TMemoPoint& P) const;
    void GoToBookmark(int32_t Number);
    int32_t NextBookmarkNumber() const { return BookMarks.MaxNumber() + 1; }
    int32_t GetBookmarkFromRange(int32_t Line, int32_t FromChar, int32_t ToChar) const
    {
        return BookMarks.GetBookmarkFromRange(Line, FromChar, ToChar);
    }
    std::vector<TBookMarkRec> GetBookmarksFromRange(int32_t Line, int32_t FromChar, int32_t ToChar) const
    {
        return BookMarks.GetBookmarksFromRange(Line, FromChar, ToChar);
    }
    // Keys 1..9 use numbers 1..9, key 0 uses number 10.
    void ToggleBookMarkKey(int32_t Key) { ToggleBookMark(Key == 0 ? 10 : Key); }
    void GoToBookMarkKey(int32_t Key) { GoToBookmark(Key == 0 ? 10 : Key); }
    void UpdateGutterImg(int32_t Line);
    bool GetImageBit(int32_t Line, int32_t Bit) const;
    void SetImageBit(int32_t Line, int32_t Bit, bool Value);
    void ClearImageBit(int32_t Line);

    // ---- folding
    TCollapseState GetCollapseState(int32_t Line) const;
    void SetCollapseState(int32_t Line, TCollapseState State);
    void CheckCollapsed(int32_t Line);
    bool GetLineVisible(int32_t Line) const;
    void SetLineVisible(int32_t Line, bool Visible);
    bool GetRealLineVisible(int32_t Line) const { return HiddenLines.GetLineVisible(Line); }
    void ExpandPrevLine(int32_t Line);
    int32_t RealToVisibleIndex(int32_t Line) const { return HiddenLines.RealToVisibleIndex(Line); }
    int32_t VisibleToRealIndex(int32_t V) const { return HiddenLines.VisibleToRealIndex(V); }

    // ---- search and replace (the shared options: zcstring_options.h)
    virtual bool Find();
    virtual bool FindNext();
    virtual bool Replace();
    void KeyFindNext() { FindNext(); }
    void KeyReplace() { Replace(); }
    void ToggleCaseSensitiveSearch();
    void ToggleRegularExprSearch();
    bool InternalFind(int32_t& FoundLength);
    bool InternalReplace();
    // Searches Lines (null: the buffer's tab-expanded lines) from P (X 1-based column, Y line).
    bool SearchinStrings(const TMemoLines* Lines, TSearchOptions* O, TMemoPoint& P, int32_t& FoundLength,
                         const TDelimiterSet& Delimiters);
    void SetFoundRect(const TMemoRect& R);
    virtual bool HandleSearchException(const std::string& Message);
    virtual void BeforeFindReplace(bool InReplace);
    void SmartSearchOptions();
    virtual TMemoDialog* CreateSearchDialog();
    virtual TMemoDialog* CreateReplaceDialog();
    virtual TMemoDialog* CreateNotModalSearchDialog();
    bool CheckNotModalSearchRepl(int Page);
    virtual void ShowSearchDialog();
    virtual void ShowReplaceDialog();
    void ShowGoToLineDialog();

    // ---- files (bytes, encodings and line ends: zcstring_encoding.h)
    void LoadFromFile(const std::string& Name);
    void QuickLoadFromFile(const std::string& Name);
    virtual void DoLoadFromFile(const std::string& Name);
    // The whole text from a file's bytes: encoding, BOM, line ends and final newline are
    // remembered for saving; lines are kept as they are (tabs, trailing blanks, NULs).
    void LoadFromBytes(const std::string& Bytes);
    // The same from bytes decoded already (DecodeDocument, which needs no buffer and may run on
    // another thread while the window goes on drawing).
    void LoadDecoded(TDecodedText&& Decoded);
    void LoadFromStream(TStream* S);
    void LoadFromStrings(const TMemoLines& Strings);
    // Replaces the whole text by lines made elsewhere (a text tool's output) in one step: they
    // are moved in, not copied, outside the undo history, with the caret at the start.
    // Next gives them one at a time until it answers false; Count sizes the store.
    void LoadLines(size_t Count, const std::function<bool(TLineText&)>& Next);
    // One line of UTF-8 as the buffer keeps it (a sequence that is no UTF-8 becomes U+FFFD),
    // in Arena's chunks when one is given.
    static TLineText LineFromUtf8(std::string_view S, TLineTextArena* Arena = nullptr);
    // The text or string-list property PropName of Persistent read as a file (null: Clear) /
    // written as one.
    void LoadFromProp(TPersistent* Persistent, const std::string& PropName);
    void SaveToProp(TPersistent* Persistent, const std::string& PropName);
    // The text as the file's bytes; a character the encoding cannot hold switches to UTF-8
    // (SaveSwitchedEncoding tells).
    std::string SaveToBytes();
    void SaveToStream(TStream* S);
    // Writes a temporary file beside the target, flushes it to disk and renames it over the
    // target (following a symbolic link, keeping the file's mode); with soCreateBackups the
    // old file is kept under GetBackupName first. The old file stays intact on any failure.
    void SaveToFile(const std::string& Name);
    virtual void DoSaveToFile(const std::string& Name);
    // The same for a name resolved and its folder held (platform/heldfolder.h) when the
    // document was opened or saved as: every step works at that folder, never at a name read
    // again. Name is the document's name, for messages. Known, when given, is the file (device,
    // inode; 0 for none) the document last read or wrote: a file with other names (hard links)
    // is written in place only when it is that very file, else a new file takes the name and
    // the other names keep their text.
    void SaveToHeldFile(const qor::platform::HeldName& At, const std::string& Name,
                        const std::optional<std::pair<dev_t, ino_t>>& Known = std::nullopt);
    virtual std::string GetBackupName(const std::string& Name);
    virtual bool Save() { return false; }
    bool SaveWithQuestion();
    TMemoLines AssignLines(bool SelectionOnly);
    // An explicit conversion: every line end, those kept as read included, is written as F.
    void SetOutFormat(TOutFormatType F);
    // What the next save would change that no edit asked for (empty: nothing): where a file
    // had mixed line ends or binary content, a switch of the whole text to UTF-8.
    std::string UneditedChanges() const;

    // ---- code templates (zctemplates.h)
    TMemoCodeTemplates* GetCodeTemplates() const { return CodeTemplates.get(); }
    // Copies Value's templates into the buffer's own collection.
    void SetCodeTemplates(TMemoCodeTemplates* Value);
    const std::string& GetTemplatesType() const { return TemplatesType; }
    // Selects the registered template set of this name (case counts), which fills the
    // collection when it has a fill procedure; an unknown name changes nothing.
    void SetTemplatesType(const std::string& Name);

    // ---- global options
    virtual void SetUseGlobalOptions(bool Value);
    bool GetUseGlobalOptions() const { return UseGlobalOptions; }
    void LoadGlobalOptions();

    // ---- state (public as the view reads it during notifications)
    int32_t TempHighlightedLine = 0;
    uint8_t TempHighlightStyle = 0;
    int32_t KeepSelection = 0;
    TMemoPoint OldPosition;
    int32_t SpacesInTab = 8;
    bool UseGlobalOptions = false;
    int32_t ParseChangeLimit = -1;
    TComponent* ActiveMemo = nullptr;
    // A mouse or focus message a view receives is offered here first; the view handles it only
    // when this answers true (a descendant may take a double click for itself).
    virtual bool MemoNotify(TObject* Sender, TMessage& Message);
    TSimpleParser* SyntaxParser = nullptr;
    std::string OldObjectName, ObjectName;
    TMemoRect OldFoundRect, FoundRect;
    int32_t ParsedTo = 0;
    std::vector<int32_t> TabStopList;
    std::string TabStops;
    bool Modified = false;
    bool ForceModified = false;
    int32_t SavePoint = -1;
    bool ReadOnly = false;
    int32_t OldLineCount = 0;
    std::string Delimeters;
    TDelimiterSet DelimiterSet;
    TSelectionType OldSelectionType = stNotSelected;
    TSelectionType SelectionType = stNotSelected;
    int32_t UpdateCode = 0;
    bool NewUndoGroup = false;
    std::unique_ptr<TNotifierList> Notifiers;
    TStringsOptions Options = DefaultStringsOptions;
    std::unique_ptr<TInternalStrings> Strings;
    int32_t UpdateCount = 0;
    // Tracked positions, every one of this buffer (TPosition registers itself).
    std::vector<TPosition*> Positions;
    TPosition* CaretPosition = nullptr;
    TPosition* BlockStart = nullptr;
    TPosition* BlockEnd = nullptr;
    TPosition* OldBlockStart = nullptr;
    TPosition* OldBlockEnd = nullptr;
    bool AllowUndo = true;
    int32_t UndoLimit = 0;
    TUndoList UndoList, RedoList;
    TMemoStates MemoState = 0;
    int32_t FirstChangedLine = MaxInt;
    int32_t LastChangedLine = -MaxInt;
    // Within the current update, the lines whose text changed or that came or went, in the
    // numbering after the change: the lines below EditedTo are those that were there before,
    // moved by the change of the line count (MaxInt: not known). A view that keeps per-line
    // data redoes EditedFrom..EditedTo only, where LastChangedLine says "to the end".
    int32_t EditedFrom = MaxInt;
    int32_t EditedTo = -1;
    // A line was inserted (Delta 1) or removed (Delta -1) at index At.
    void LineCountChanged(int32_t At, int32_t Delta);
    // UpdateChanged(Line, MaxInt) for a line broken or joined: the lines below only moved.
    void UpdateLinesMoved(int32_t Line);
    int32_t BlockIndent = 1;
    std::string TemplatesType = "None";
    std::unique_ptr<TMemoCodeTemplates> CodeTemplates;
    bool HighlightUrls = false;
    TGetBackupNameEvent OnGetBackupName;
    TCreateDialogEvent OnCreateDialog;
    TGetSelectionTypeEvent OnGetSelectionType;
    TSearchExceptionEvent OnSearchException;
    TPasteFromClipboardEvent OnPasteFromClipboard;
    TAfterParseEvent OnAfterParse;
    TMemoBookMarkList BookMarks;
    TVisibleLinesList HiddenLines;
    bool CenterOnJump = false;
    bool TrackMaxLine = false;
    int32_t MaxLineLength = 0;  // in grid cells (pixels when lines measure themselves)
    int32_t MaxLineIndex = -1;
    bool QuickLoading = false, MaxLinePending = false, DeferMaxLine = false;
    int32_t ReplaceCount = 0;
    TGetPositionEvent OnGetNavigation;
    TOnGetLineHeightEvent OnGetLineHeight;
    TBeforeFindReplaceEvent OnBeforeFindReplace;
    bool ExpandCollapsed = false;
    TBlockOption BlockOption = bkBoth;
    TOutFormatType OutFormat = ofUnix;
    int32_t UndoBlockLevel = 0;
    bool UndoSwapped = false;
    TMemoString IndentText;
    // The display column the line of the block that DoWithBlockStr hands on starts at.
    int32_t BlockPieceColumn = 0;
    int32_t InitialParserState = 0;
    bool KeepTrailingBlanks = false;
    std::string InsertColorData;
    bool InsertColorDataSet = false;
    int32_t LastInsertLength = 0;
    int32_t InsertAttr = -1;
    bool KeepInsertAttr = false, Importing = false, SkipUrlParse = false;
    bool QueryingIndent = false;
    // The form the document was read in and is saved back in.
    TTextEncoding Encoding = teUtf8;
    bool HasBOM = false;
    bool FinalNewline = true;
    bool MixedLineEnds = false;         // the file read had line ends of several styles
    bool BinaryContent = false;         // the file read held NUL bytes, as programs and images do
    bool SaveSwitchedEncoding = false;  // the last save had to switch to UTF-8
    // The dangling bytes of the cut last unit of the wide page read (none: empty) and its
    // encoding: written back after the text while the document is saved in that encoding.
    std::string CutUnit;
    TTextEncoding CutUnitEncoding = teUtf8;
    // The units of the wide page read that were no character and read as U+FFFD: the first's
    // line and column (from 0), how many and their width in bits (0: none).
    int32_t BadUnitLine = 0, BadUnitColumn = 0;
    size_t BadUnitCount = 0;
    int BadUnitBits = 0;
    // The place just after each of those characters, kept up to date through edits (owned by
    // the buffer), so that a hand-over of the text can mark the ones still there.
    std::vector<TPosition*> BadUnitEnds;

protected:
    void AllowUpdate(TPosition* Item, bool& AllowX, bool& AllowY);
    // The length of a text without its trailing characters below 33.
    static int32_t LengthWithoutTrailingBlanks(const TMemoString& S);
    static int32_t LengthWithoutTrailingBlanks(const TLineText& S) { return int32_t(S.TrimmedSize()); }
    // The expanded length of line i (without trailing blanks when Trim).
    int32_t ExpandedLength(int32_t i, bool Trim) const;
    // The blank columns at the start of line i's expanded text.
    int32_t LeadingBlankColumns(int32_t i) const;
    void MarkLineEdited(int32_t Line);
    void ReplayRecord(const TUndoRecord& R);
    void CheckUndoLimit();
    void ReportBlockChanged(const TMemoRect& OldR, TSelectionType OldT);
    void MoveLineProps(TStringItem* From, TStringItem* To);
    void ClearAllLines();
    // Replaces the lines by these; when memory runs out on the way, the old lines stay.
    void SetLinesFromText(std::vector<TLineText>&& Lines);
    // Replaces the whole text by these lines, outside the undo history.
    void ReplaceLines(std::vector<TLineText>&& Lines);
    // The same with the lines Fill puts into the emptied store.
    void replaceText(const std::function<void()>& Fill);
    // A literal search of the stored line: From and the result are 1-based display columns
    // (From -1: from the line's start or end), 0 when not found.
    int32_t findInStored(int32_t Line, const TMemoString& Word, int32_t From, bool Forward, bool CaseSens,
                         bool Whole, const TDelimiterSet& D) const;
    TMemoString selectedPart(const TMemoRect& r, int32_t line, bool WithTabs) const;
    // Where the selection's text starts: a column block's left cell as a column of its top line.
    TMemoPoint blockStart() const;
    // One replace step: -1 error or cancel, 0 nothing found, 1 done (replaced or skipped).
    bool ReplaceStep();
    // The N characters at display column Char of Line replaced by Text, the caret then put at
    // CaretAfter, kept in the history as one soReplace record that does the reverse (the
    // replay of such a record).
    void ReplaceMatch(int32_t Char, int32_t Line, int32_t N, const TMemoString& Text, TMemoPoint CaretAfter);
    // The records the last replace step made, folded into one soReplace record where they are
    // only its moves, its deletion of Match at At and its insertion of With: a Replace All of
    // millions of matches then keeps one small record for each.
    void foldReplaceRecords(int64_t MadeBefore, TMemoPoint CaretBefore, TMemoPoint At,
                            const TMemoString& Match, const TMemoString& With);

private:
    friend class TPosition;
    friend class TInternalStrings;
    // The column walks of the tab functions, for code-point strings and stored lines alike.
    template <class Line>
    int32_t realTabIndex(const Line& S, int32_t Pos) const;
    template <class Line>
    int32_t relativeTabIndex(const Line& S, int32_t N) const;
    template <class Line, class Bytes>
    int32_t insertWithTabs(TMemoString Text, std::string* Colors, Line& L, Bytes* LineColors,
                           int32_t Col) const;
    bool destroying_ = false;
    // Undo records made since the buffer was made (those dropped since included).
    int64_t undoRecordsMade_ = 0;
    std::unique_ptr<TExternalStrings> lines_;
    std::unique_ptr<TSelectionStrings> selectionStrings_;
    TMemoString strAddr_;
    // Safe-update copies.
    bool safeUpdate_ = false;
    TSelectionType safeSelectionType_ = stNotSelected;
    TPosition* safeBlockStart_ = nullptr;
    TPosition* safeBlockEnd_ = nullptr;
    TPosition* safeCaret_ = nullptr;
    bool oldModified_ = false;
};

// An update of the buffer for the life of a scope (ended also when an exception leaves it).
struct TMemoUpdateScope {
    TCustomMemoSource* Source;
    TMemoUpdateScope(TCustomMemoSource* S, int32_t Code) : Source(S) { S->BeginUpdate(Code); }
    ~TMemoUpdateScope() { Source->EndUpdate(); }
    TMemoUpdateScope(const TMemoUpdateScope&) = delete;
    TMemoUpdateScope& operator=(const TMemoUpdateScope&) = delete;
};

// The write call of saves (the session's MemoWriteProc).
using TMemoWriteProc = ssize_t (*)(int, const void*, size_t);

// A buffer with its properties published, so that an object stream saves and loads them.
class TMemoSource : public TCustomMemoSource {
    QOR_CLASS(TMemoSource)
public:
    explicit TMemoSource(TComponent* AOwner) : TCustomMemoSource(AOwner) {}

    // The component's version text: published for the object inspector, never stored.
    std::string GetVersion() const { return std::string(); }
    void SetVersion(const std::string&) {}
    TExternalStrings* GetLines() { return Lines(); }
    // Copies the lines of Value (any string list) into the buffer.
    void SetLines(TStrings* Value);
    bool GetAllowUndo() const { return AllowUndo; }
    int32_t GetUndoLimit() const { return UndoLimit; }
};

// Simple one-to-one case mappings: a case change never changes a text's length.
char32_t MemoUpCase(char32_t C);
char32_t MemoLowCase(char32_t C);

// UTF-8 <-> code points. Invalid UTF-8 bytes become U+FFFD.
TMemoString Utf8ToMemo(const std::string& S);
std::string MemoToUtf8(const TMemoString& S);
// Splits at CR LF, CR or LF; a line end at the very end adds no empty line.
TMemoLines SplitMemoLines(const TMemoString& Text);
