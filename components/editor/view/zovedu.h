// The editor view: a self-painted control that shows one text buffer with syntax colours, a
// gutter with line numbers, a right margin and the selection, moves its own caret and turns
// keys into buffer and view commands through named keyboard schemes.
//
// The view never holds text. It registers its change method with the buffer and repaints and
// places its caret when the buffer reports a change. In fixed-pitch mode (UseMonoFont) every
// character sits in one cell of the average character width, whatever font is chosen; every
// division by a metric is guarded, so a font that measures zero still paints.
//
// TMemoEnvOptions (zovedu_lineprops.h) is the program-wide set of view options; views with
// UseGlobalOptions copy it and follow its changes (message cmUpdateOptions to every view).
#pragma once

#include "components/base/visual/zccommon_control.h"
#include "components/base/visual/zccontrols_hint.h"
#include "components/base/zcsystem_options.h"
#include "components/editor/buffer/zcstring.h"
#include "components/editor/buffer/zovedu_lineprops.h"
#include "components/editor/buffer/zovedu_textstyles.h"
#include "components/editor/view/zovedu_cells.h"
#include "components/editor/view/zovedu_print.h"
#include "components/editor/view/zovedu_props.h"
#include "components/editor/view/zovedu_richtext.h"
#include "platform/visual/graphics.h"

#include <chrono>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QPaintDevice;
class QPainter;
class QPrinter;
class TCustomZOVedu;
class TZcPopupListBox;
class TStringList;
class TStrings;
class TPopupMenu;
class TMenuItem;
class TStream;
class TZcExporter;
class TZcImporter;
struct TImportFont;
class TMemoCodeTemplates;
class TCustomForm;

using TJumpToUrlEvent = TEvent<void(TObject* Sender, const std::string& Url, bool& Handled)>;
using TClickGutterEvent =
    TEvent<void(TObject* Sender, int32_t LinePos, int32_t ImageIndex, TShiftState Shift)>;

// Where the gutter's images line up.
enum TGutterImgsAlign { iaLeft, iaRight };
// The two calls of OnDrawGutter for each painted piece of the gutter.
enum TGutterDrawState { gdsBeforePaint, gdsAfterPaint };
// OwnerDraw true before the paint: the view leaves the gutter's background to the handler.
using TDrawGutterEvent = TEvent<void(TObject* Sender, TCanvas* Canvas, const TRect& Rect,
                                     TGutterDrawState State, bool& OwnerDraw)>;
// What a call of OnCustomDraw surrounds: before or after the view draws, a run of text or the
// fill after a line's text, and whether that part is selected or in the search match.
enum TDrawState : uint32_t { dsBeforePaint, dsAfterPaint, dsText, dsAfterText, dsSelection, dsMarkedText };
using TDrawStates = uint32_t;
constexpr TDrawStates DrawStateBit(TDrawState s) { return TDrawStates(1) << s; }
// Handled true before the paint: the view leaves that run or fill to the handler. CharPos is the
// column of the part's first character; S the run's text (empty for a fill).
using TCustomDrawEvent =
    TEvent<void(TObject* Sender, TCanvas* Canvas, const TRect& Rect, int32_t LinePos, int32_t CharPos,
                const std::string& S, TDrawStates DrawState, bool& Handled)>;
// For every character drawn: APoint is (column + 1, line), AStyle its colour byte (-1 without
// colour data); the handler may change the style.
using TGetColorStyleEvent = TEvent<void(TObject* Sender, TPoint APoint, int& AStyle)>;
// For every line before it is drawn: S its text as drawn (tabs expanded, blanks and tabs as
// symbols, the end-of-line or end-of-file symbol appended when they are shown), ColorS one
// colour byte per character (empty when the view paints no colours). The handler may change
// both; the line is drawn as they then are.
using TCustomStringEvent = TEvent<void(TObject* Sender, std::string& S, std::string& ColorS)>;
// Handled true lets a fold button's click change the fold.
using TCollapseStateChangingEvent =
    TEvent<void(TObject* Sender, int32_t LinePos, bool ACollapsed, bool& Handled)>;
using TCollapseStateChangedEvent = TEvent<void(TObject* Sender, int32_t LinePos, bool ACollapsed)>;
// Asked for the digit count of the numbers (S empty) and for each number's text.
using TGetLineNumberEvent = TEvent<void(TObject* Sender, std::string& S, int32_t& MaxLen)>;

// The screen cursor registered for the hand over web addresses.
constexpr TCursor crMemoHand = 104;

// Whether a web-address hot spot may be handed to the desktop: http, https, mailto and bare
// "www." addresses only.
bool IsOpenableUrl(const std::string& Url);

// The option bits (TMemoOption) and the global options are declared in zovedu_lineprops.h.

// Which scroll bars the view shows.
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// Plain text only, or plain text and rich text on the clipboard.
enum TClipboardType { cbNormal, cbRtf };
// Picture formats of the view's drawing: a bitmap (PNG, or BMP by the file's extension) and
// the two metafile kinds (both written as SVG).
enum TGraphicFormat { gfBitmap, gfMetafile, gfEnhancedMetafile };
// The exporter a file or stream export makes.
enum TExporterKind { ekHtml, ekRtf };
using TExportStringEvent = TEvent<void(TObject* Sender, std::string& S)>;

// What a completion request shows: the first string as a hint, or all strings as a list.
enum TPopupType { ptHint, ptListBox };
using THintPopupEvent =
    TEvent<void(TObject* Sender, TStrings* Strings, bool& AllowPopup, TPopupType& PopupType)>;
using TBeforePrintEvent = TEvent<void(TObject* Sender, std::string& S, TPrintTextType PrintType)>;
// Called with each dialog the view makes (print options, print progress) before it is shown.
using TViewCreateDialogEvent = TEvent<void(TObject* Sender, TCustomForm* Dialog)>;
using THintInsertEvent = TEvent<void(TObject* Sender, std::string& S)>;
using TFindStringInPopupEvent =
    TEvent<void(TObject* Sender, TStrings* Strings, const std::string& S, int& Index, bool& Handled)>;

// The completion hint of the view: it stays while the mouse is elsewhere.
class TPopupHint : public TZcHint {
public:
    using TZcHint::TZcHint;
    bool IsHintInRect(const TRect&, const TPoint&) override { return true; }
};

// The view scrolled by Delta lines (ssVertical) or columns (ssHorizontal).
using TMemoScrollEvent = TEvent<void(TObject* Sender, TScrollStyle ScrollStyle, int32_t Delta)>;
using TVerticalScrollEvent = TEvent<void(TObject* Sender, int32_t TopLine, bool EndScroll,
                                         bool& ShowScrollHint, std::string& ScrollHint)>;

using TMemoStateEvent = TEvent<void(TObject* Sender, TMemoStates State)>;

// Every live view, in the order they were made.
std::vector<TCustomZOVedu*>& MemoList();
// The first view, and all views, showing Source; and how many there are.
TCustomZOVedu* GetConnectedMemo(const TCustomMemoSource* Source);
void GetConnectedMemos(const TCustomMemoSource* Source, std::vector<TCustomZOVedu*>& List);
int GetConnectedMemoCount(const TCustomMemoSource* Source);
// Images receives one gutter image per image of ImageList, in order.
void ImageListToGutterImages(TCustomImageList* ImageList, TZcGutterImages* Images);

// ---- the view ------------------------------------------------------------------------------

class TCustomZOVedu : public TZcCustomControl, public TTextStyleHost, public TLinePropsHost {
    QOR_CLASS(TCustomZOVedu)
public:
    explicit TCustomZOVedu(TComponent* AOwner);
    ~TCustomZOVedu() override;

    // The buffer shown: the assigned one, else the view's own.
    TCustomMemoSource* GetSource() const { return memoSource_ ? memoSource_ : defaultSource_; }
    TCustomMemoSource* GetMemoSource() const { return memoSource_; }
    void SetSource(TCustomMemoSource* Value);
    // The view's own buffer, made first of all (while the view is being made, so this class's
    // version is the one that runs).
    virtual TCustomMemoSource* CreateDefaultMemoSource();
    void Notification(TComponent* AComponent, TOperation Operation) override;

    // ---- properties
    TMemoOptions GetOptions() const { return options_; }
    void SetOptions(TMemoOptions Value);
    bool HasOption(TMemoOption O) const { return (options_ & MemoOptionBit(O)) != 0; }
    int32_t GetMarginPos() const { return marginPos_; }
    void SetMarginPos(int32_t Value);
    int32_t GetGutterWidth() const { return gutterWidth_; }
    void SetGutterWidth(int32_t Value);
    // The gutter's fill, and the pen of the right margin (at most 2 pixels wide).
    TBrush* GetGutterBrush() const { return gutterBrush_; }
    void SetGutterBrush(TBrush* Value) { gutterBrush_->Assign(Value); }
    TPen* GetMarginPen() const { return marginPen_; }
    void SetMarginPen(TPen* Value) { marginPen_->Assign(Value); }
    // The colour of the gutter's inner edge line.
    TColor GetGutterBackColor() const { return gutterBackColor_; }
    void SetGutterBackColor(TColor Value);
    TMemoFont* GetFont() const { return font_; }
    void SetFont(TMemoFont* Value) { font_->Assign(Value); }
    TTextStyles* GetTextStyles() const { return textStyles_; }
    void SetTextStyles(TTextStyles* Value);
    bool GetUseMonoFont() const { return useMonoFont_; }
    void SetUseMonoFont(bool Value);
    TColor GetReadOnlyColor() const { return readOnlyColor_; }
    void SetReadOnlyColor(TColor Value);
    bool GetUseGlobalOptions() const { return useGlobalOptions_; }
    virtual void SetUseGlobalOptions(bool Value);
    // Copies the global options (those this class publishes) into the view.
    virtual void LoadGlobalOptions();
    // cmUpdateOptions reloads the global options when the view uses them.
    void Dispatch(TMessage& Message) override;
    int32_t GetLeftIndent() const { return leftIndent_; }
    void SetLeftIndent(int32_t Value);
    bool GetWordWrap() const { return wordWrap_; }
    void SetWordWrap(bool Value);
    // Horizontal scroll range in characters.
    int32_t GetHorzMaxPos() const { return horzMaxPos_; }
    void SetHorzMaxPos(int32_t Value);
    TScrollStyle GetScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle Value);
    TMemoScrollEvent OnMemoScroll;
    // Fires OnMemoScroll after the first visible line or column changed.
    virtual void DoMemoScroll(TScrollStyle ScrollStyle, int32_t Delta)
    {
        if (OnMemoScroll) OnMemoScroll(this, ScrollStyle, Delta);
    }
    // A bar disappears while everything fits (and the horizontal range follows the longest line).
    bool GetHideScrollBars() const { return hideScrollBars_; }
    void SetHideScrollBars(bool Value);
    // While the vertical thumb is dragged (EndScroll false) and when it is let go (true); the
    // handler may change or suppress the hint shown beside the thumb.
    TVerticalScrollEvent OnVerticalScroll;
    // Scroll by Delta visual lines or columns: never above the first line, and without
    // soBeyondFileEnd never past the last line (or the end-of-file mark's line).
    void ScrollScreenVert(int32_t Delta);
    void ScrollScreenHorz(int32_t Delta);
    void ScrollPageUp();
    void ScrollPageDown();
    void ScrollLeft();
    void ScrollRight();
    void ScrollPageLeft();
    void ScrollPageRight();
    // One action on a scroll bar (Kind 1 vertical, 0 horizontal; ScrollCode an SB_* code; Pos the
    // thumb's 32-bit position for SB_THUMBTRACK and SB_THUMBPOSITION).
    void ModifyScrollBar(int Kind, int ScrollCode, int32_t Pos);
    // The line hint beside a dragged vertical thumb (moShowScrollHint).
    virtual void VerticalScroll(int ScrollCode);
    // Ranges and page sizes of the bars; their positions; the buffer's longest-line tracking.
    void UpdateScrollSize();
    void UpdateScrollPos();
    void UpdateMaxLine(bool Force);
    // Whether the horizontal bar counts columns (true) or pixels.
    bool CharScrollSize();
    // The last line the view may scroll to the top: the last visual line, or the end-of-file
    // mark's line when that is drawn.
    int32_t GetRealStrCountEx();
    // The longest line in columns (pixels with a proportional font); 0 while it is not tracked.
    int32_t GetMaxLineLen();
    bool IsPointVisible(TMemoPoint P);
    // CenterScreenOnLine only when the caret is out of sight.
    void CenterScreenOnLineEx();

    TColor SelColor = clHighlightText;
    TColor SelBackColor = clHighlight;
    TColor MatchColor = 0x00FF00;  // lime
    TColor MatchBackColor = clWindowText;
    TColor LineNumColor = 0;
    TColor GutterLineColor = 0x808080;
    TColor DisabledColor = clGrayText;
    // The marks under bookmarked characters (moDrawLineBookmarks).
    TColor GetLineBookmarkColor() const { return lineBookmarkColor_; }
    void SetLineBookmarkColor(TColor Value);
    bool HideSelection = false;
    bool HideCaret = false;
    TNotifyEvent OnChange;
    // The buffer reported a change (never with an empty set); the caret or the selection moved.
    TMemoStateEvent OnStateChange;
    TNotifyEvent OnSelectionChange;
    virtual void StateChanged(TMemoStates State);
    virtual void SelectionChanged();
    // The selection as one text, its lines joined with CR LF; replacing it is one update.
    std::string GetSelText();
    void SetSelText(const std::string& Value);
    void SetSelTextBuf(const char* Value) { SetSelText(Value ? std::string(Value) : std::string()); }
    // The whole text of the buffer (through its Lines), not a caption.
    std::string GetText() const;
    void SetText(const std::string& Value);
    // The buffer's caret.
    TMemoPoint GetCaretPoint() const { return GetSource()->GetCaretPoint(); }
    void SetCaretPoint(TMemoPoint Value);
    // Makes this view the one that follows its buffer's caret, as taking the focus does: a
    // caret moved for a view whose window is hidden (and cannot take the focus yet) then stays
    // where it was put when the view does take the focus, instead of the view putting back its
    // own earlier place.
    void TakeCaret() { installNavigation(GetSource()); }
    // Characters of GetSelText, not its UTF-8 bytes: the line breaks count two each.
    int32_t SelLength();
    // The caret as "line: column", both counted from 1.
    std::string GetCurPosText();
    // Highlights Line for a while in the text style named StyleName: the style's index, or -1
    // when there is no such style.
    int TempHighlightLineWithStyle(int32_t Line, const std::string& StyleName);
    // Toggles the caret line's gutter image named Name, giving the line the text style of that
    // name while the image is set. Needs both.
    void ToggleImageAndTextStyle(const std::string& Name);
    // Word wrap and proportional text allow no column blocks: Force replaces the buffer's block
    // option by its stream-only form (remembering it); without Force the remembered one returns.
    void CheckBlockOptions(bool Force);
    TJumpToUrlEvent OnJumpToUrl;
    TClickGutterEvent OnClickGutter;
    // ---- gutter
    TGutterImgsAlign GutterImgsAlign = iaLeft;
    int32_t GutterLineIndent = 0;
    TAlignment LineNumAlign = taRightJustify;
    TColor LineNumBackColor = clWindow;
    TDrawGutterEvent OnDrawGutter;
    TCollapseStateChangingEvent OnCollapseStateChanging;
    TCollapseStateChangedEvent OnCollapseStateChanged;
    TGetLineNumberEvent OnGetLineNumber;
    // Image Index drawn at most line height - 1 high, its aspect kept; 0 x 0 without a glyph.
    void CalcGutterImgSize(int Index, int& Width, int& Height);
    // The gutter image standing for bookmark Number (1..10; 10 is bookmark 0), -1 when none.
    int BookmarkImageIndex(int32_t Number);
    // The image bit of Line drawn under gutter x X, -1 when none.
    int32_t PointToImageIndex(int32_t Line, int X);
    virtual bool DoPaintGutter(const TRect& R, TGutterDrawState State);
    // Whether (X, Y) is on a fold button; Line receives the line under the point.
    bool CheckMouseOnButton(int X, int Y, int32_t& Line);
    virtual bool CollapseStateChanging(int32_t LinePos, TCollapseState State);
    virtual void CollapseStateChanged(int32_t LinePos, TCollapseState State);
    TWordSelType WordSelectionType = wsWordOnly;
    // ---- painting hooks
    TGetColorStyleEvent OnGetColorStyle;
    TCustomDrawEvent OnCustomDraw;
    virtual void DoGetColorStyle(const TPoint& Point, int& Style);
    TCustomStringEvent OnCustomString;
    virtual void DoCustomString(std::string& S, std::string& ColorS);
    // Whether the view paints the buffer's colour data: a parser colours with moColorSyntax, or
    // web addresses are marked.
    bool NeedSyntaxPaint();
    // moDrawSpecialSymbols with an end-of-file symbol.
    bool DrawEof();
    // Whether visual line VLine is drawn highlighted: the view has the focus, the highlight is
    // visible and the caret is on that line.
    bool NeedHighLightLine(int32_t VLine);
    bool IsHighLightBrushClear() const { return lineHighlight_->GetBrush()->GetStyle() == bsClear; }
    // Whether column Char of Line is drawn selected, and in the search match.
    bool InSelection(int32_t Char, int32_t Line);
    bool InFoundRect(int32_t Char, int32_t Line);
    // Repaints buffer lines First..Last (Last MaxInt or InvalidateToBottom: to the window's
    // bottom; InvalidateToBottom also stands for the last visible line), re-colouring them first
    // and growing the band over the lines whose colours changed with them. ParseOnly colours
    // the lines up to Last and paints nothing.
    static constexpr int32_t InvalidateToBottom = INT32_MIN + 1;
    void InvalidateLines(int32_t First, int32_t Last, bool ParseOnly);
    // Fires OnCustomDraw for the Length characters at Text (none for a fill); answers Handled.
    virtual bool CustomDraw(TCanvas* Canvas, const TRect& Rect, TDrawStates DrawState, int32_t LinePos,
                            int32_t CharPos, int32_t Length, const char32_t* Text);

    // ---- geometry (pixels; visual lines; columns)
    int32_t GetWinLine() const { return winLine_; }
    int32_t GetWinChar() const { return winChar_; }
    void SetWinLine(int32_t Value);
    void SetWinChar(int32_t Value);
    // Height of one line and width of one character cell, never below 1.
    int32_t LineHeight();
    int32_t CharWidth();
    // The gutter as drawn (0 without moDrawGutter), the line-number column, and where text starts.
    int32_t RealGutterWidth();
    int32_t LineNumberWidth();
    // Digits of the line numbers: of the line count (and, without moLimitLineNumbers, of the
    // line at the window's bottom).
    int32_t GetLineNumbersLength();
    // After the digit count may have changed: re-wraps and repaints when it did; true then.
    bool UpdateLineNumbersWidth();
    // The column of fold buttons left of the text: one line height while folding is in force.
    int32_t FoldColumnWidth();
    int32_t PaintX();
    // Whole visual lines and whole columns that fit, at least 1.
    int32_t VisibleLineCount();
    int32_t VisibleCharCount();
    // Number of visual lines of the document.
    int32_t VisualLineCount();
    // Visual line → (buffer line, first column of that piece); and back.
    void VisualToBuffer(int32_t VLine, int32_t& Line, int32_t& StartChar);
    int32_t BufferToVisual(int32_t Line, int32_t Char);
    // The column where the next piece of Line after the piece starting at Start begins; MaxInt
    // when that piece runs to the line's end.
    int32_t SegmentEnd(int32_t Line, int32_t Start);
    // Folding is in force: moHideInvisibleLines on and word wrap off.
    bool HideLines() const;
    // The index of the last visual line.
    int32_t GetRealStrCount() { return VisualLineCount() - 1; }
    // 1 + the characters of visual line VisualLine, a piece of buffer line Line.
    int32_t GetWBStringLength(int32_t Line, int32_t VisualLine);
    // Strings receives the whole text as visual lines (the buffer's lines without word wrap).
    void GetWrapLines(TStrings* Strings);
    // One word-wrap break: visual line continues Line from column Start.
    struct TWrapBreak {
        int32_t Line;
        int32_t Start;
    };
    // Pixel point of the client area → text position (char, line); and the reverse (top-left of the cell).
    TMemoPoint PointToPos(int X, int Y);
    TPoint PosToPoint(int32_t Char, int32_t Line);
    // Where the caret is painted (client coordinates) and its size; a caret scrolled out of the
    // text area is parked above and left of the window.
    TRect CaretRect();
    bool CaretShown() const { return caretOn_; }

    // ---- the caret
    // The bar's width: a character's in overwrite mode with moOverwriteCaret, else 2 pixels.
    int32_t GetCaretWidth();
    // (1, 1) with HideCaret; else the bar as wide as GetCaretWidth (or, proportional, as the
    // character it overwrites) and as tall as its visual line.
    void GetCaretSize(int32_t& Width, int32_t& Height);
    // Shows the caret (its size computed when none is known yet) and restarts its blinking.
    void CreateCaret();
    // A focused view whose caret changed its size makes it anew; true when it did.
    bool UpdateCaretMode();
    // Repaints the caret where it now stands and tells the input method.
    void UpdateCaret();
    // With word wrap, a position shown at the very start of a following visual line becomes the
    // buffer position that line begins with.
    TMemoPoint GetRealPoint(TMemoPoint P);
    // Scrolls the least that shows P (a buffer position).
    void EnsurePointVisible(TMemoPoint P);
    void EnsureCaretVisible();
    void MakeCaretVisible() { EnsureCaretVisible(); }
    // Shows a search match's first (or last) corner, and moves the find window off the match.
    void MakeSearchPointVisible(const TMemoRect& R, bool First);
    // After the caret moved: remembers it, repaints the highlighted line, scrolls to it.
    void RecalculatePosition();
    // The caret's column and row in the window.
    int32_t GetCaretChar();
    int32_t GetCaretLine();
    // The column P is drawn at, counted in cells of the fixed-pitch grid: a wide character
    // takes two, a combining mark none (what a person counts on the screen).
    int32_t DisplayColumn(TMemoPoint P);
    // Puts the buffer's caret back where this view last had it (two views may share a buffer).
    void CheckRealPosition();
    // The last row of the window that a caret can stand on whole (rows that fit, less one).
    int32_t GetMaxCaretLine();

    // ---- view commands (keyboard schemes bind them)
    void MemoCursorUp();
    void MemoCursorDown();
    void MemoCursorLeft();
    void MemoCursorRight();
    // Left, or at column 0 with moNotePadCursorStyle the end of the line above.
    void CheckCursorLeft();
    void PageUp();
    void PageDown();
    // The caret to the column shown at the text's left edge / the window's right edge (not
    // while wrapping); one window width left / right.
    void JumpLeftMost();
    void JumpRightMost();
    void PageLeft();
    void PageRight();
    // Ends a mouse drag, then the buffer's Esc.
    void ProcessEscape();
    // Jumps and brings the caret's line to the middle of the window.
    void CenteredJumpTo(int32_t Char, int32_t Line);
    void InsertSpace() { InsertChar(U' '); }
    void ShowCodeTemplates();
    void KeyMoveBlock() { GetSource()->KeyMoveBlock(); }
    void MemoMarkDown();
    void MemoMarkUp();
    void MemoMarkLeft();
    void MemoMarkToLineBegin();
    void MemoMarkToLineEnd();
    void MarkPageUp();
    void MarkPageDown();
    void MarkToTop();
    void MarkToBottom();
    void MarkColPageUp();
    void MarkColPageDown();
    void MarkColToTop();
    void MarkColToBottom();
    void MemoJumpToLineBegin();
    void MemoJumpToLineEnd();
    void JumpToScreenTop();
    void JumpToScreenBottom();
    void ScrollUp();
    void ScrollDown();
    void CenterScreenOnLine();
    void PromptedGotoLine();
    virtual void CutToClipboard();
    virtual void CopyToClipboard();
    virtual void PasteFromClipboard();
    // Calls the current buffer's command (schemes bind buffer commands through these, so that a
    // key acts on the buffer shown at the time of the press).
    template <int N>
    void ToggleBookMarkN()
    {
        GetSource()->ToggleBookMarkKey(N);
    }
    template <int N>
    void GoToBookMarkN()
    {
        GetSource()->GoToBookMarkKey(N);
    }

    // ---- mouse
    void SetPosByMouse(int X, int Y);
    void DoSelTimer();
    void CancelDragging();
    bool IsUrlUnderPoint(TMemoPoint P, std::string& Url, bool OnlyTest);
    bool MouseAtHotString(int X, int Y);
    virtual void MemoJumpToUrl(const std::string& Url);
    virtual void DoClickGutter(int32_t LinePos, int32_t ImageIndex, TShiftState Shift);
    // 0 none, 1 selecting, 2 dragging the block, 3 a word or line was selected by clicks.
    int EditState() const { return editState_; }
    // The buffer's IsPosInBlock; with moSelectOnlyText a stream selection holds no position
    // past a line's end.
    bool PosInBlock(int32_t Char, int32_t Line);
    // The screen cursor while a block is dragged to a place outside it.
    TCursor DragCursor = crDrag;
    // The view's answer to the cursor query at the pointer: the arrow over the gutter and over
    // a selection that may be dragged; true when it set the arrow, false to leave the cursor to
    // the control's own Cursor.
    bool DoSetCursor();

    // Repaints one buffer line (all its visual lines).
    void InvalidateLine(int32_t Line);

    // ---- text and pixel geometry
    // With UseMonoFont every character is one average-width cell and every line one average
    // height; the view draws in these cells in both modes, so the conversions below are exact
    // inverses on every cell boundary.
    int32_t GetAveCharWidth() { return CharWidth(); }
    int32_t GetAveLineHeight() { return LineHeight(); }
    int32_t GetPaintX() { return PaintX(); }
    // The wrap margin in pixels (the client width, or the margin column with moBreakWordAtMargin).
    int32_t GetWrapMargin();
    // The line's text and, when the view paints syntax colours, its colour data.
    void GetStrData(int32_t Line, TMemoString& S, std::string& ColorS);
    // As GetStrData for the visual segment holding P; P becomes (column in the segment, visual line).
    void GetStrDataEx(TMemoPoint& P, TMemoString& S, std::string& ColorS);
    int32_t GetRealLineHeight(int32_t Line);
    int32_t GetRealLineWidth(int32_t Line);
    int32_t GetBaseLine(int32_t Line);
    // All visual lines of Line together.
    int32_t GetWrappedLineHeight(int32_t Line);
    // Width of the segment of Line that holds column Pos - 1 (OnlyOne) or of all segments up to
    // it; Pos becomes that segment's end + 1, MaxInt when there is no such segment.
    int32_t GetWrappedLineWidth(int32_t Line, int32_t& Pos, bool OnlyOne);
    // Height of buffer lines From..To - 1, the first counted from column Pos when Pos > 1.
    int32_t LineToPixel(int32_t From, int32_t To, int32_t Pos);
    int32_t CalcSpacesSize(int32_t Count, TMemoPoint P);
    int32_t GetStringSize(int32_t Line, int32_t Start, int32_t Count);
    // Size of the Count characters of S from column Start, each in the font of its colour byte
    // in ColorS; (0, 0) without a window. Extra: spacing added by the text output (none here).
    void CalcStringSize(const TMemoString& S, const std::string& ColorS, TSize& Size, int32_t& Extra,
                        int32_t Count, int32_t Start);
    // How many characters of S from column Start fit into R.Right pixels: whole ones with
    // RoundDown, else those more than half inside; room left after the text counts in blanks.
    // Extra receives the pixels the counted characters of S take.
    int32_t SymbolsDrawn(int32_t Line, int32_t Start, bool RoundDown, const TRect& R, int32_t& Extra,
                         const std::string& ColorS, const TMemoString& S);
    int32_t TextToPixelLine(TMemoPoint P);
    int32_t TextToPixelChar(TMemoPoint P);
    TPoint TextToPixelPoint(TMemoPoint P) { return {TextToPixelChar(P), TextToPixelLine(P)}; }
    TPoint GetCurentPosinPixels();
    // The buffer line at client y; Pos receives the 1-based first column of its segment.
    int32_t PixelToTextLine(int& Y, int32_t& Pos, bool Clamp);
    // The column at client x on the segment of Line that starts at column Pos (1-based).
    int32_t PixelToTextChar(int32_t Line, int32_t Pos, bool Clamp, int X);
    void MouseToTextPoint(int X, int Y, TMemoPoint& P, bool Clamp);
    void ConvertMousePos(int X, int Y, TMemoPoint& P) { MouseToTextPoint(X, Y, P, false); }
    void ConvertMousePosEx(int X, int Y, TMemoPoint& P, bool Clamp);
    // Summed height of the segments of Line from the one holding column Pos - 1 (the one after
    // it with Next; only that one with OnlyOne); Pos receives the last used segment's end (+1
    // with Next) and BaseLine its base line.
    int32_t GetWrappedLineHeightEx(int32_t Line, int32_t& Pos, bool Next, bool OnlyOne, int32_t& BaseLine);
    // Buffer position → (column within its visual segment, visual line), SegStart the segment's
    // first column. A caret far right of a line's last segment is shown on a following line.
    TMemoPoint GetWBPositionEx(TMemoPoint P, int32_t& SegStart);
    // Proportional mode: P (column within the last segment of Line, which starts at SegStart;
    // visual line) moves to the start of the next visual line when the room left to the wrap
    // margin cannot hold it.
    bool CalcWrapPos(int32_t Line, int32_t SegStart, TMemoPoint& P);
    // The selection as visual lines.
    void GetBlockWrapLines(TStrings* Strings);
    // The buffer's measuring hook: in proportional mode the line's width, height and base line.
    void GetLineHeight(TObject* Sender, int32_t Index, TStringItem* Item);
    // Height of visual line VLine in pixels.
    int32_t VisualLineHeight(int32_t VLine);
    // Height of the caret: of its visual line.
    int32_t CaretHeight();

    // ---- context menu and raw clipboard buffers
    bool UseDefaultMenu = false;
    TPopupMenu* GetDefaultMenu();
    // True when the built-in menu applies; it is then made current with its items enabled.
    bool CheckMenuPopup();
    bool CanPaste();
    // P in screen coordinates, or a negative x for the keyboard's menu key.
    bool ContextMenu(TPoint P);
    // Writes the clipboard's bytes of Format into Stream (rewound); nothing when it has none.
    void GetClipboardBuffer(uint32_t Format, TStream* Stream);
    // Adds Count bytes under Format to what the clipboard holds.
    void SetClipboardBuffer(uint32_t Format, const void* Buffer, int64_t Count);
    void UndoClick(TObject* Sender);
    void CutClick(TObject* Sender);
    void CopyClick(TObject* Sender);
    void PasteClick(TObject* Sender);
    void DeleteClick(TObject* Sender);
    void SelectAllClick(TObject* Sender);
    // The id of the "Rich Text Format" clipboard format.
    static uint32_t RtfClipboardFormat();

    // ---- clipboard and drawing to images
    TClipboardType GetClipboardType() const { return clipboardType_; }
    // Outside loading, a change reads the selection's attributes (rich text needs the attribute
    // parser).
    void SetClipboardType(TClipboardType Value);
    bool GetPlainText() const { return clipboardType_ != cbRtf; }
    void SetPlainText(bool Value) { SetClipboardType(Value ? cbNormal : cbRtf); }
    // Drops the selection at the caret (moving or copying it); false when the caret is inside it.
    bool MoveBlockToPosEx(bool Move);
    void DrawToBitmap(TBitmap* Bitmap);
    void DrawToBMPFile(const std::string& FileName);
    void DrawToEMFWMF(const std::string& FileName, bool Enhanced);
    void DrawToFile(const std::string& FileName, TGraphicFormat Format);
    void DrawBitmapToClipboard();
    void DrawMetaFileToClipboard(bool Enhanced);
    void CopyGraphicToClipboard(TGraphicFormat Format);
    // Paints the whole control from column 0, moved up by YOffset, into an SVG picture of
    // Width x Height (the control's size when 0); returns the SVG text.
    std::string DrawToMetaFileEx(int YOffset, int Width = 0, int Height = 0);

    // ---- export
    TExportStringEvent OnExportString;
    void ExportToEx(TZcExporter& Exporter, bool Selection);
    void ExportTo(TZcExporter& Exporter) { ExportToEx(Exporter, false); }
    void ExportToStreamEx(TStream* S, TExporterKind Kind, bool Selection);
    void ExportToFileEx(const std::string& Name, TExporterKind Kind, bool Selection);
    void ExportToHtmlStreamEx(TStream* S, bool Selection) { ExportToStreamEx(S, ekHtml, Selection); }
    void ExportToRtfStreamEx(TStream* S, bool Selection) { ExportToStreamEx(S, ekRtf, Selection); }
    void ExportToHtmlFileEx(const std::string& Name, bool Selection)
    {
        ExportToFileEx(Name, ekHtml, Selection);
    }
    void ExportToRtfFileEx(const std::string& Name, bool Selection)
    {
        ExportToFileEx(Name, ekRtf, Selection);
    }
    void ExportToHtmlFile(const std::string& Name) { ExportToFileEx(Name, ekHtml, false); }
    void ExportToRtfFile(const std::string& Name) { ExportToFileEx(Name, ekRtf, false); }
    void ExportToStream(TStream* S, TExporterKind Kind) { ExportToStreamEx(S, Kind, false); }
    void ExportToFile(const std::string& Name, TExporterKind Kind) { ExportToFileEx(Name, Kind, false); }
    void ExportToHtmlStream(TStream* S) { ExportToStreamEx(S, ekHtml, false); }
    void ExportToRtfStream(TStream* S) { ExportToStreamEx(S, ekRtf, false); }
    // ---- the buffer's text, loading, saving and import
    TExternalStrings* GetLines() const;
    // Replaces the text by Value's lines.
    void SetLines(TStrings* Value);
    bool GetReadOnly() const { return GetSource()->GetReadOnly(); }
    void SetReadOnly(bool Value) { GetSource()->SetROnly(Value); }
    void LoadFromFile(const std::string& Name);
    void SaveToFile(const std::string& Name);
    // Replace the text by the stream's (not undoable; the buffer is left unmodified).
    void LoadFromHtmlStream(TStream* S);
    void LoadFromRtfStream(TStream* S);
    void LoadFromHtmlFile(const std::string& Name);
    void LoadFromRtfFile(const std::string& Name);
    // Insert at the caret; a stream the importer does not take goes in as plain lines.
    virtual bool PasteFromRtfStream(TStream* S);
    bool PasteFromHtmlStream(TStream* S);
    void PasteFromHtmlFile(const std::string& Name);
    void PasteFromRtfFile(const std::string& Name);
    bool PasteFromImportStream(TStream* S, TZcImporter& Importer);
    void ImportText(TObject* Sender, const std::string& S, const TImportFont& Font, TColor BackColor);

    // ---- code templates
    // The templates and the set's name are the buffer's: each document keeps its own.
    TMemoCodeTemplates* GetCodeTemplates() const { return GetSource()->GetCodeTemplates(); }
    void SetCodeTemplates(TMemoCodeTemplates* Value) { GetSource()->SetCodeTemplates(Value); }
    const std::string& GetTemplatesType() const { return GetSource()->TemplatesType; }
    // Selects a registered template set by name (filling the templates from it).
    void SetTemplatesType(const std::string& Value);
    TStringList* TemplateList() const { return templateList_; }
    using TTemplateInsertEvent = TEvent<void(TObject* Sender, TMemoLines& Strings)>;
    TTemplateInsertEvent OnTemplateInsert;
    virtual void MarkWordOnTemplate();
    void CodeTemplCallBack(TObject* Sender, int Index);
    virtual void TemplateInsert(TMemoLines& Strings);
    TMemoString TextAtMousePoint(TPoint P);

    // ---- completion popups
    THintPopupEvent OnHintPopup;
    THintInsertEvent OnHintInsert;
    TFindStringInPopupEvent OnFindStringInPopup;
    // Milliseconds after the last printable key before the owner is asked for completions.
    int HintDelay = 500;
    // True from a printable key until the request it asks for is made or dropped.
    bool HintTimerArmed() const { return hintTimerOn_; }
    TFont* GetTemplateFont() const { return templateFont_; }
    TStringList* PopupStrings() const { return popupStrings_; }
    TZcPopupListBox* PopupList() const { return popupList_; }
    bool PopupListVisible() const;
    TZcHint* GetPopupHint() const { return popupHint_; }
    void KeyPress(char32_t& Key) override;
    void KillHintTimer();
    virtual void PopupHintBox();
    bool PopupHintBoxEx(bool AutoHide);
    virtual bool ActivatePopupBox(TPopupType& PopupType);
    void ShowPopupHint(const std::string& Text, TPoint Point, bool AutoHide);
    void HidePopupHint();
    void ShowPopupListBox(TStrings* Strings);
    void ShowPopupListBoxEx(TStrings* Strings, const std::vector<TAlignment>& Aligns, int MaxSize);
    void FreePopupListBox();
    void PopupBoxKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
    void PopupBoxKeyPress(TObject* Sender, char32_t& Key);
    virtual bool DoFindInPopupBox(TStrings* Strings, const std::string& S, int& Index);
    virtual bool ClosePopupListBox(uint16_t& Key, TShiftState Shift);
    virtual void HintCallBack(TObject* Sender, int Index);
    virtual void InsertHint(std::string S);
    virtual void HintInsert(std::string& S);

    // ---- printing
    TZcPrintOptions PrintOptions = MemoPrintBit(memoprint::poShowProgress);
    int32_t PrintIndent = 0;
    bool UsePrinterFont = false;
    TMemoFont* GetPrinterFont() const { return printerFont_; }
    void SetPrinterFont(TMemoFont* Value) { printerFont_->Assign(Value); }
    TBeforePrintEvent OnBeforePrint;
    TViewCreateDialogEvent OnCreateDialog;
    // Asks for the options, then prints (to Printer, else to the process's printer, or to the PDF
    // file it prints to, which the dialog shows for the person to change; the document's name in
    // the home folder when none was chosen). False when nothing was printed; a print refused or
    // failed once it had begun is told in a "Print" box, not thrown.
    bool PrintWithDialog(QPrinter* Printer = nullptr);
    // Prints the buffer (or the selection) page by page; answers the number of pages printed.
    // Without a Printer it prints as PrintWithDialog does, and asks before replacing a file.
    int Print(QPrinter* Printer = nullptr);
    virtual TMemoPrintForm* CreatePrintDialog();
    virtual TMemoPrintProgress* CreatePrintProgressDialog();
    void DoBeforePrint(const std::string& S, TPrintTextType PrintType, std::string& Result);

    // ---- rich text
    // The selection's attributes. A view whose buffer has no parser switches to rich text here:
    // an attribute parser becomes the buffer's parser.
    TMemoAttributes* GetSelAttributes();
    void SetSelAttributes(TMemoAttributes* Value) { selAttributes_->Assign(Value); }
    // The same object without switching modes or reading the text.
    TMemoAttributes* SelAttributesObject() const { return selAttributes_; }
    // The attribute parser when the view is in rich-text mode, else null.
    TAttributeParser* AttributeParser() const;

    // ---- published properties: setters that store and repaint, the window border, and the
    // buffer's properties the view forwards (zovedu_published.cpp)
    void SetSelColor(TColor Value);
    void SetSelBackColor(TColor Value);
    void SetMatchColor(TColor Value);
    void SetMatchBackColor(TColor Value);
    void SetGutterLineColor(TColor Value);
    void SetGutterImgsAlign(TGutterImgsAlign Value);
    // Repaint only where the colour shows: while disabled, read-only, with the option that draws it.
    void SetDisabledColor(TColor Value);
    void SetLineNumColor(TColor Value);
    void SetLineNumBackColor(TColor Value);
    void SetGutterLineIndent(int32_t Value);
    void SetLineNumAlign(TAlignment Value);
    void SetHideCaret(bool Value);
    void SetHideSelection(bool Value);
    void SetTemplateFont(TFont* Value) { templateFont_->Assign(Value); }
    void SetGutterImgs(TZcGutterImages* Value);
    void SetMemoBackground(TControlBackground* Value) { memoBackground_->Assign(Value); }
    void SetGutterBackground(TGutterBackground* Value) { gutterBackground_->Assign(Value); }
    TBorderStyle GetBorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle Value);
    // The form stream stores the text styles and the gutter images only after they changed.
    bool TextStylesStored() const { return textStylesStored_; }
    bool GutterImgsStored() const { return gutterImgsStored_; }
    // The component's version text (published, never stored).
    std::string GetVersion() const { return std::string(); }
    void SetVersion(const std::string&) {}
    TStringsOptions GetStringsOptions() const { return GetSource()->GetOptions(); }
    void SetStringsOptions(TStringsOptions Value) { GetSource()->SetOptions(Value); }
    TSimpleParser* GetSyntaxParser() const { return GetSource()->SyntaxParser; }
    void SetSyntaxParser(TSimpleParser* Value) { GetSource()->SetSyntaxParser(Value); }
    const std::string& GetTabStops() const { return GetSource()->TabStops; }
    void SetTabStops(const std::string& Value) { GetSource()->SetTabStops(Value); }
    const std::string& GetDelimeters() const { return GetSource()->Delimeters; }
    void SetDelimeters(const std::string& Value) { GetSource()->SetDelimeters(Value); }
    int32_t GetBlockIndent() const { return GetSource()->BlockIndent; }
    void SetBlockIndent(int32_t Value) { GetSource()->SetBlockIndent(Value); }
    int32_t GetSpacesInTab() const { return GetSource()->SpacesInTab; }
    void SetSpacesInTab(int32_t Value) { GetSource()->SetSpacesInTab(Value); }
    TOutFormatType GetOutFormat() const { return GetSource()->OutFormat; }
    void SetOutFormat(TOutFormatType Value) { GetSource()->SetOutFormat(Value); }
    bool GetAllowUndo() const { return GetSource()->AllowUndo; }
    void SetAllowUndo(bool Value) { GetSource()->SetAllowUndo(Value); }
    int32_t GetUndoLimit() const { return GetSource()->UndoLimit; }
    void SetUndoLimit(int32_t Value) { GetSource()->SetUndoLimit(Value); }
    bool GetHighlightUrls() const { return GetSource()->HighlightUrls; }
    void SetHighlightUrls(bool Value) { GetSource()->SetHighLightUrls(Value); }
    TBlockOption GetBlockOption() const { return GetSource()->BlockOption; }
    // Also forgets a block option replaced by CheckBlockOptions.
    void SetBlockOption(TBlockOption Value);

    // ---- sub-property objects
    TLineSeparator* GetLineSeparator() const { return lineSeparator_; }
    void SetLineSeparator(TLineSeparator* Value) { lineSeparator_->Assign(Value); }
    TLineHighlight* GetLineHighlight() const { return lineHighlight_; }
    void SetLineHighlight(TLineHighlight* Value) { lineHighlight_->Assign(Value); }
    TSpecialSymbols* GetSpecialSymbols() const { return specialSymbols_; }
    void SetSpecialSymbols(TSpecialSymbols* Value) { specialSymbols_->Assign(Value); }
    TGutterBackground* GetGutterBackground() const { return gutterBackground_; }
    TControlBackground* GetMemoBackground() const { return memoBackground_; }
    TZcGutterImages* GetGutterImgs() const { return gutterImgs_; }
    TMemoPostionStore* GetPositionStore() const { return positionStore_; }

    // ---- control base
    void InitDefaultKeyMapping() override;
    void UpdateKeyMapping() override;
    bool InsertChar(char32_t Ch) override;
    void WndProc(TMessage& Message) override;

    // ---- text-style host
    TColor GetHostColor() override { return GetColor(); }
    const TMemoFont* GetHostFont() override { return font_; }
    void SetHostColors(TUpdateMemoColors Kind, TColor Fore, TColor Back) override;
    TCustomMemoSource* GetHostSource() override { return GetSource(); }
    bool GetHostUseMonoFont() override { return useMonoFont_; }
    void StylesChanged(bool Recoloured) override;
    // ---- host of the line objects
    bool PropsHostHasOption(TMemoOption O) override { return HasOption(O); }
    void PropsHostInvalidate() override { Invalidate(); }
    void PropsHostInvalidateCaretLine() override;

    // The buffer's change method.
    void SourceChanged(TObject* Sender, int32_t First, int32_t Last);
    // Offers a mouse or focus message to the buffer (MemoNotify): whether the view handles it.
    bool NotifySource(TMessage& Message);
    // Adjusts the buffer's relative caret moves (installed on the buffer while this view is
    // its active view).
    void GetNavigation(TObject* Sender, int32_t& DeltaLine, int32_t& DeltaChar);

protected:
    void Paint() override;
    void CreateWnd() override;
    // After a form stream: the text read starts unmodified, without undo, at its beginning.
    void Loaded() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
    void Resize() override;

private:
    void GutterBrushChanged(TObject* Sender);
    void OnChangeMargin(TObject* Sender);
    bool handleEditMessage(TMessage& Message);
    void doContextMenuMessage(TMessage& Message);
    void paintInto(QPaintDevice* Device, int YOffset, int Width, int Height);
    void paintWith(QPainter* Painter, int Width, int Height);
    void FontOnChange(TObject* Sender);
    void metricsChanged();
    void ensureMetrics();
    void applyFont(TCanvas* C, const TMemoFont* F, TColor Color);
    void applyFontStyle(TCanvas* C, TFontStyles Style, TColor Color);
    // How text of one style is drawn: the syntax parser's font and background first, then the
    // view's text styles, then the view's font; looked up once per paint.
    struct TStyleLook {
        bool Known = false;
        TFontStyles FontStyle = 0;
        TColor Fore = 0, Back = 0;
        bool Upper = false;
    };
    const TStyleLook& styleLook(uint8_t Style);
    void runColors(const TStyleLook& Look, bool Sel, bool Found, uint8_t LineStyle, TColor Plain, TColor Back,
                   TColor& Fore, TColor& Bg);
    // The colours of selected text on a line of LineStyle (0: none): the selection colours, or
    // the line style's inverted.
    void selColors(uint8_t LineStyle, TColor& Fore, TColor& Back);
    TStyleLook looks_[256];
    // The horizontal extent of the paint under way.
    int clipLeft_ = 0;
    int clipRight_ = INT_MAX;
    // PastEndFilled: a row below the text whose background the paint has filled already.
    void paintLine(TCanvas* C, int32_t VLine, int Y, int TextX, int Right, bool PastEndFilled = false);
    // Rows of one height that show nothing but the plain background in the paint's columns (their
    // text ends left of them) are filled together: the strip a sideways scroll uncovers is
    // mostly such rows, and one fill costs what a row's fill costs. While gathering, paintLine
    // adds such rows to blankRows_ and fills them before it draws anything else in the text.
    bool gatherBlankRows_ = false;
    TRect blankRows_{};
    void fillBlankRows(TCanvas* C);
    // Columns From..To of a buffer line, tabs expanded, with their colour bytes, and the
    // line's length in columns.
    struct TLineSlice {
        TMemoString Text;
        std::string Colors;
        int32_t Colored = 0;  // how many of Colors are the buffer's (the rest are 0)
        int32_t Length = 0;
    };
    void visibleSlice(int32_t Line, int32_t From, int32_t To, TLineSlice& Out);
    // As visibleSlice for the line as drawn: with the end-of-line symbol (the end-of-file symbol
    // on the row after the last line) and what OnCustomString makes of it.
    void paintSlice(int32_t Line, int32_t From, int32_t To, TLineSlice& Out);
    // The symbol drawn after Line's text ("" when none) and the colour byte of its characters.
    std::string endSymbol(int32_t Line, uint8_t& Style);
    // The style a character is drawn in: its colour byte (-1 without one) as the handler of
    // OnGetColorStyle leaves it; styles out of range are plain text.
    uint8_t paintStyle(int Byte, int32_t Char, int32_t Line);
    // Whether this paint shows the background picture, and the plain background it stands for.
    bool picture_ = false;
    TColor plainBack_ = 0;
    // The paint goes to a device of more than 256 colours.
    bool deepColors_ = true;
    TColor lineBookmarkColor_ = clRed;
    // The visual line drawn highlighted in this paint (none: INT_MIN).
    int32_t highlightRow_ = INT_MIN;
    // Fills R with the brush, or copies the picture there when the brush is the plain background.
    void fillBackground(TCanvas* C, const TRect& R);
    // The highlight of the caret's line over R: the brush, then the pen's lines.
    void highLightLine(TCanvas* C, TRect R);
    // One run of text in the canvas's font and brush, its glyphs' top at TextY: over the picture,
    // the highlight or its own background.
    void textOut(TCanvas* C, const TRect& R, int TextY, const TMemoString& Run, const int* Dx,
                 bool Highlight);
    // Draws a run, asking OnCustomDraw around it.
    void paintRun(TCanvas* C, const TRect& R, int TextY, int32_t Line, int32_t CharPos,
                  const TMemoString& Run, const int* Dx, bool Sel, bool Found, bool Highlight);
    // Fills a part of a line after its text with Brush, asking OnCustomDraw around it.
    void fillAfterText(TCanvas* C, const TRect& R, int32_t Line, int32_t CharPos, bool Selected, TColor Brush,
                       bool Highlight);
    // The row from X to Right after a line's text: unselected, selected from SelL to SelR, and
    // unselected again. Cols: the columns at X, SelL and SelR.
    void fillRowEnd(TCanvas* C, int32_t Line, int X, int SelL, int SelR, const int32_t (&Cols)[3], int Y,
                    int H, int Right, TColor Back, bool Highlight);
    // The separator and the bookmark marks of the segment Start..End of Line, H high at Y.
    void paintLineMarks(TCanvas* C, int32_t Line, int32_t Start, int32_t End, bool LastPiece, int Y, int H,
                        int TextX, int Right);
    // The gutter's measures, taken once per paint: every row uses them.
    struct TGutterPaint {
        int Width = 0;     // the real gutter width
        int NumWidth = 0;  // the line-number column
        int NumX = 0;
        int32_t Digits = 0;
        bool OnGutter = false;
    };
    TGutterPaint gutterPaint_;
    TGutterPaint gutterMeasures();
    int32_t gutterImageColumn();
    // What all rows of a paint share left of the text, painted once for the band Top..Bottom:
    // the gutter's background and edge lines, the indent strip, the number column and the fold
    // buttons' column. The rows then draw their numbers, images and fold buttons (paintGutter),
    // and endGutterBand tells OnDrawGutter the band is done.
    void paintGutterBand(TCanvas* C, int Top, int Bottom);
    void endGutterBand(int Top, int Bottom);
    // Height: of the row (a proportional line's own), 0 for one line height.
    void paintGutter(TCanvas* C, int32_t VLine, int32_t Line, int32_t StartChar, int Y, int Height = 0);
    std::vector<int> gutterImagesOf(int32_t Line, int32_t StartChar);
    void paintGutterImages(TCanvas* C, int32_t Line, int32_t StartChar, int Y);
    void paintLineNumber(TCanvas* C, int32_t Line, int32_t StartChar, int Y, int Height);
    int foldGlyphMargin();
    void gutterMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    void gutterImagesChanged(TObject* Sender);
    bool pressedFold_ = false;
    void wrapAll();
    // Wraps the lines up to Line (at least) that are not wrapped yet.
    void wrapThrough(int32_t Line);
    // Wraps lines until those wrapped reach visual line VLine (or all are).
    void wrapRows(int64_t VLine);
    // True when visual line VLine exists; wraps only as far as it needs to tell.
    bool hasVisualLine(int64_t VLine);
    // The view shows no row: it leaves its vertical range until it gets room.
    bool showsNoText();
    // 1 when the end-of-file mark takes a row of its own after the last line.
    int32_t eofRows();
    void rewrap(int32_t First, int32_t Last);
    void wrapChanged(TMemoStates States, int32_t First, int32_t Last);
    void wrapLine(int32_t Line, int32_t Width, std::vector<TWrapBreak>& Out);
    int32_t wrapWidth();
    void updateScrollRanges();
    // Shifts what is drawn by Cols columns and Rows lines (positive: the text moves right or
    // down) and paints only the uncovered strip.
    void scrollPixels(int64_t Cols, int64_t Rows);
    // Asks for a paint of what one buffer notification changed.
    void invalidateChanges(TMemoStates St, int32_t First, int32_t Last, int32_t VisualBefore);
    int32_t paintedCaretLine_ = -1;
    void blink();
    void restartBlink();
    void caretMoved();
    void markWith(void (TCustomZOVedu::*Move)(), TSelectionType T);
    void pageMove(int32_t Dir);
    void moveToVisualLine(int32_t VLine);
    void installNavigation(TCustomMemoSource* S);
    void removeNavigation(TCustomMemoSource* S);
    // The pixel column vertical moves keep, and the first visible column it was taken at.
    bool colValid_ = false;
    int colX_ = 0;
    int32_t colWinChar_ = 0;
    // The view's window timers: 1 follows the mouse while it selects or drags a block, 3 blinks
    // the caret.
    static constexpr uintptr_t SelTimer = 1;
    static constexpr uintptr_t BlinkTimer = 3;
    // The caret size last made, where it was last painted, and where it last was.
    int32_t caretWidth_ = 0;
    int32_t caretHeight_ = 0;
    TRect caretRect_{-5, -5, -5, -5};
    TMemoPoint lastCaret_{0, 0};
    int32_t lastCaretVLine_ = 0;
    TColor styleBack(uint8_t Style);
    TColor styleFore(uint8_t Style);
    const TMemoFont* styleFont(uint8_t Style);
    // Proportional mode: each style's font with its own metrics, and the measured lines.
    struct TPropFont;
    struct TPropLine;
    struct TPropCache;
    std::shared_ptr<TPropCache> prop_;
    TPropCache& propCache();
    // Style 256 is the view's font.
    TPropFont& propFont(int Style);
    // Line as drawn and measured (cached); Item gives the colours while the buffer parses.
    const TPropLine& propLine(int32_t Line, const TStringItem* Item = nullptr);
    // Where each character of L.Text starts in the font of its style, and L's ascent and descent.
    void propMeasure(TPropLine& L);
    void propMetricsChanged();
    void propMeasureHook();
    // Ascent and descent of the characters From..To - 1 of a measured line (of the view's font
    // when empty).
    void propExtent(const TPropLine& L, int32_t From, int32_t To, int32_t& Ascent, int32_t& Descent);
    int32_t blankWidth();
    // The cells of Line's columns in the fixed-pitch grid (plain for a line that does not exist).
    TMemoCells lineCells(int32_t Line);
    // Width of one character as drawn in Style (one cell in fixed-pitch mode).
    int32_t charAdvance(char32_t Ch, uint8_t Style);
    // Painting in proportional mode: the visual lines of rows Top..Bottom, each segment with its
    // own height and base line.
    void paintPropLines(TCanvas* C, int Top, int Bottom, int TextX, int Right);
    // SegEnd: the column after the segment, MaxInt for a line's last segment.
    void paintPropSegment(TCanvas* C, int32_t VLine, int32_t Line, int32_t Start, int32_t SegEnd, int Y,
                          int H, int Base, int TextX, int Right);
    // Turns the measured L into the line as drawn: the symbol after the text, and what the
    // painting hooks make of its text and styles.
    void propPainted(int32_t Line, TPropLine& L);
    // Whole visual lines from From on that fit into Height pixels.
    int32_t propVisibleLines(int32_t From, int Height);

    TCustomMemoSource* memoSource_ = nullptr;
    TCustomMemoSource* defaultSource_ = nullptr;
    TMemoOptions options_ = MemoOptionBit(moThumbTracking) | MemoOptionBit(moColorSyntax);
    int32_t marginPos_ = 80;
    int32_t gutterWidth_ = 32;
    TColor gutterBackColor_ = clWindow;
    TPen* marginPen_ = nullptr;
    TMemoFont* font_ = nullptr;
    TTextStyles* textStyles_ = nullptr;
    bool useMonoFont_ = true;
    TColor readOnlyColor_ = clWindow;
    bool useGlobalOptions_ = false;
    int32_t leftIndent_ = 0;
    bool wordWrap_ = false;
    TScrollStyle scrollBars_ = ssNone;
    bool hideScrollBars_ = false;
    // UpdateScrollSize is under way (showing or hiding a bar resizes the view, which asks again).
    bool sizingBars_ = false;
    bool sizeBarsAgain_ = false;
    int32_t horzMaxPos_ = 512;
    int32_t winLine_ = 0;
    bool changingSource_ = false;  // SetSource is placing the new buffer: no pixels are moved
    int32_t winChar_ = 0;
    int32_t lineHeight_ = 0;
    int32_t charWidth_ = 0;
    int32_t ascent_ = 0;
    // Word wrap: the breaks, sorted by line and column (lines that fit have none), of the
    // lines before wrappedTo_; the lines after it are wrapped when something reads them.
    std::vector<TWrapBreak> wrap_;
    int32_t wrappedCount_ = 0;  // the line count the breaks were made for
    int32_t wrappedTo_ = 0;
    int32_t wrappedWidth_ = -1;  // the width wrap_ was made for; -1: none
    int32_t lineNumDigits_ = 0;  // the digit count the layout was last made for
    bool caretOn_ = false;
    void killSelTimer();
    TMemoPoint clampedPos(int X, int Y);
    int editState_ = 0;
    bool mouseColumn_ = false;
    // Word snapping of a mouse selection (moExtendedSel).
    bool movingForward_ = false;
    bool wordSnapped_ = false;
    bool anchorAdjusted_ = false;
    TMemoPoint snapToWord(TMemoPoint M);
    void adjustAnchor();
    TMemoPoint anchor_;
    TMemoPoint lastMouse_;
    TPoint lastMousePt_;
    std::chrono::steady_clock::time_point dblTime_;
    TPoint dblPt_;
    bool hadDbl_ = false;
    bool pressedHot_ = false;
    // The cursor before the hand over a web address replaced it; whether a drag set the screen's.
    TCursor savedCursor_ = crIBeam;
    bool dragCursorSet_ = false;
    bool pressedGutter_ = false;
    int wheelRest_ = 0;
    TFont* drawFont_ = nullptr;
    int blinkTimer_ = 0;
    TClipboardType clipboardType_ = cbNormal;
    // The block option replaced by CheckBlockOptions, while it is replaced.
    bool blockOptionSaved_ = false;
    TBlockOption savedBlockOption_ = bkBoth;
    TPopupMenu* defaultMenu_ = nullptr;
    TBorderStyle borderStyle_ = bsSingle;
    bool textStylesStored_ = false;
    bool gutterImgsStored_ = false;
    void textStylesChanged(TObject* Sender);
    void gutterImgsEdited(TObject* Sender);
    TLineSeparator* lineSeparator_ = nullptr;
    TLineHighlight* lineHighlight_ = nullptr;
    TSpecialSymbols* specialSymbols_ = nullptr;
    TGutterBackground* gutterBackground_ = nullptr;
    TControlBackground* memoBackground_ = nullptr;
    TBrush* gutterBrush_ = nullptr;
    TZcGutterImages* gutterImgs_ = nullptr;
    TMemoPostionStore* positionStore_ = nullptr;
    TMemoAttributes* selAttributes_ = nullptr;
    TMemoFont* printerFont_ = nullptr;
    int32_t importStartChar_ = 0;
    TStringList* templateList_ = nullptr;
    void loadFromImportStream(TStream* S, bool Rtf);
    bool sameAsViewFont(const TImportFont& Font) const;
    // Gives the selected piece exactly Font and BackColor (-1: the view's colour).
    void applyImportFormat(const TImportFont& Font, TColor BackColor);
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    int32_t printableLines();
    int printTo(QPrinter& Target, const std::string& File);
    int printPages(QPrinter* Printer);
    TZcPopupListBox* popupList_ = nullptr;
    TStringList* popupStrings_ = nullptr;
    TZcHint* popupHint_ = nullptr;
    TFont* templateFont_ = nullptr;
    TMemoPoint popupAnchor_{-1, -1};
    bool hintTimerOn_ = false;
    // A Space that accepted the list: its character is not typed.
    bool popupSpaceTaken_ = false;
    void closePopupIfAway();
    // Drawing into a picture: its size (0: the client size), and no caret.
    int paintWidth_ = 0;
    int paintHeight_ = 0;
    // The lowest y a painted row may reach (0: no limit). A printed page leaves out the row that
    // would be cut at its foot; the next page starts with it.
    int paintBottom_ = 0;
    bool toPicture_ = false;
    int paintW() const { return paintWidth_ > 0 ? paintWidth_ : ClientWidth(); }
    int paintH() const { return paintHeight_ > 0 ? paintHeight_ : ClientHeight(); }
};

class TZOVedu : public TCustomZOVedu {
    QOR_CLASS(TZOVedu)
public:
    using TCustomZOVedu::TCustomZOVedu;
};

// The five keyboard schemes (registered for TCustomZOVedu under "Default", "Classic", "Brief",
// "Epsilon" and "Visual Studio" when the module starts).
void InitDefaultKeyboard(TObject* Control);
void InitClassicKeyboard(TObject* Control);
void InitBriefKeyboard(TObject* Control);
void InitEpsilonKeyboard(TObject* Control);
void InitVisualStudioKeyboard(TObject* Control);
void RegisterEditorKeyboards();
