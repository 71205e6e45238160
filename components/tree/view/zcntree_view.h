// The tree view control: an owner-drawn tree over the node model of zcntree_nodes.h. It lays
// out and paints every row itself (lines, button, check box, state image, image, text), and
// offers multi-selection, check boxes and radio buttons, hot tracking, tooltips, quick search,
// in-place editors of any control class, drag and drop and printing.
//
// Geometry: a row has six horizontal parts (TNodePart). Vertical measures always walk visible
// rows from the top item and stop past the control's height, so a layout step costs what is on
// screen; widths and heights are cached per node and the widest-node cache gives the
// horizontal range.
//
// The node's geometry operations live on the view (NodeIndent, NodePositionX, ... below): the
// node model knows no window.
#pragma once

#include "components/base/visual/zctooltip.h"
#include "components/tree/zcntree_nodes.h"
#include "platform/visual/controls.h"

#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

class QPrinter;
class TMemoPrintProgress;
class TZcCustomTreeView;

// ---- small types --------------------------------------------------------------------------

// The class library's tree hit-test set.
enum THitTest : uint8_t {
    htAbove,
    htBelow,
    htNowhere,
    htOnItem,
    htOnButton,
    htOnIcon,
    htOnIndent,
    htOnLabel,
    htOnRight,
    htOnStateIcon,
    htToLeft,
    htToRight
};
using THitTests = uint16_t;

enum TRightClickAction : uint8_t { raSelect, raMakeSelected, raNothing };
enum TZcRowSelectType : uint8_t { rtPartial, rtFull };
enum TZcDropTargetKind : uint8_t { tkStandard, tkUp, tkDown };
enum TScrollBarStyle : uint8_t { ssRegular, ssFlat, ssHotTrack };
enum TZcValidateCode : uint8_t { vcOk, vcCancel, vcContinueEditing };
// A set of TMouseButton.
using TDragButtons = uint8_t;
constexpr TDragButtons DragButtonBit(TMouseButton b) { return TDragButtons(1u << b); }

using TNodeRects = std::array<TRect, 6>;

using TDTVAfterEditingEvent = TEvent<void(TObject* Sender, TZcTreeNode* Node, bool Cancelled)>;
using TDTVEditingEvent = TEvent<void(TObject* Sender, TZcTreeNode* Node, bool& AllowEdit)>;
using TDTVEditedEvent = TEvent<void(TObject* Sender, TZcTreeNode* Node, std::string& NewText)>;
using TGetEditorClassEvent = TEvent<void(TObject* Sender, TZcTreeNode* Node, TClass& ControlClass)>;
using TDTVGetToolTipInfoEvent =
    TEvent<void(TObject* Sender, TZcTreeNode* Node, std::string& ToolTipText, TRect& ToolTipRect)>;
using TRightClickNodeEvent = TEvent<void(TObject* Sender, TZcTreeNode* Node, TRightClickAction& Action)>;
using TZcValidateEditText =
    TEvent<void(TObject* Sender, TZcTreeNode* Node, std::string& Text, TZcValidateCode& ValidateCode)>;
using TAssignEditorPropsEvent = TEvent<void(TObject* Sender, TZcTreeNode* Node, TControl* Editor)>;

// ---- the editor protocol ------------------------------------------------------------------
// The view talks to its in-place editor only through these messages, so any control class
// can serve as editor.
enum : uint32_t {
    DM_SETCANVAS = WM_USER + 1,
    DM_GETSIZE = WM_USER + 2,
    DM_DRAW = WM_USER + 3,
    DM_SETRECT = WM_USER + 4,
    DM_SETPARENT = WM_USER + 5,
    DM_SETTEXT = WM_USER + 6,
    DM_SETOTHERINFO = WM_USER + 7,
    DM_SHOWEDITOR = WM_USER + 8,
    DM_HIDEEDITOR = WM_USER + 9,
    DM_CANCELCHANGES = WM_USER + 10,
    DM_SAVECHANGES = WM_USER + 11,
    DM_KILLFOCUS = WM_USER + 12,
    DM_GETMODIFIED = WM_USER + 13,
};
struct TZcEditorSizeRec {
    const char* Text;
    int* Result;
    int Left, Right;
    bool WordWrap;
    bool WantWidth;
};
struct TZcEditorDrawRec {
    const char* Text;
    TRect* Rect;
    bool WordWrap;
};
struct TZcEditorShowRec {
    TFont* Font;
    TColor Color;
    TColor ActiveSelectedColor;
    TColor ActiveSelectedFontColor;
};

// ---- the canvas ---------------------------------------------------------------------------

enum TZcCanvasFlag : uint8_t { cfNoTextFill = 1 };
enum TVertAlign : uint8_t { vaTop, vaCenter, vaBottom };

// A control canvas that draws dotted lines and the dotted focus rectangle from small pattern
// pictures (pixel i of a line takes the pen colour where bit 7 - i mod 8 of the pattern is
// set, else the brush colour), rebuilt only when the colours or the pattern change.
class TZcCanvas : public TControlCanvas {
public:
    explicit TZcCanvas(TControl* Control);
    ~TZcCanvas() override;

    uint8_t GetPattern() const { return pattern_; }
    void SetPattern(uint8_t P);
    static uint8_t MirrorPattern(uint8_t P);
    void CheckDotPatterns();
    // X2 (Y2) excluded; a line with X1 >= X2 runs right to left from X1.
    void DrawHorzDotLine(int X1, int Y, int X2);
    void DrawVertDotLine(int X, int Y1, int Y2);
    void DrawFocusRect(const TRect& R);
    // Flag bits: 0 compute only, 1 end ellipsis, 2 path ellipsis, 3 single line, 4 word
    // break, 5 show the & prefix. Bits 1 and 2 together raise EInvalidOperation.
    void DrawText(const std::string& Text, TRect& R, uint32_t Flags);
    void FillRectExclude(const TRect& R, const TRect& Exclude);

    uint8_t Flags = 0;
    int HorzAlign = 0;
    TVertAlign VertAlign = vaTop;
    int PatternLength() const { return patternLength_; }

private:
    void initPatterns();
    int patternLength_ = 10;
    uint8_t pattern_ = 0;
    bool patternChanged_ = true;
    TColor patternPen_ = clNone, patternBrush_ = clNone;
    QImage horz_, vert_;
};

// Draws Text into R line by line (LF, CR LF, or by the line-breaking rule with WordWrap) and
// fills the rest of R with the brush.
void DrawMultiLineText(TCanvas* Canvas, const std::string& Text, const TRect& R, bool WordWrap);
// Measuring: the height of a font (rounded up to even) through the shared font-height cache.
int GetFontHeight(TFont* Font);
int GetMultiLineTextHeight(TCanvas* Canvas, const std::string& Text, int Width, bool WordWrap);
int GetMultiLineTextWidth(TCanvas* Canvas, const std::string& Text, int Width, bool WordWrap);
int GetRealTextWidth(TCanvas* Canvas, const std::string& Text);
// Draws a printable-ASCII Text in Font's colour with its baseline at (X, Baseline) from the
// font's glyphs and advances, unshaped; false (nothing drawn) for any other text or a font that
// lacks a glyph, which the caller then draws the ordinary way.
bool DrawPlainText(QPainter* P, TFont* Font, int X, int Baseline, const std::string& Text);
// The lines Text breaks into within Width (every line holds at least one character).
std::vector<std::string> BreakTextLines(TCanvas* Canvas, const std::string& Text, int Width, bool WordWrap);
// How many font-height cache entries exist (at most 20) and how many views use the cache.
int FontHeightCacheCount();
int FontHeightCacheUsers();

// ---- the tooltip --------------------------------------------------------------------------

class TZcTreeToolTip : public TZcToolTip {
    QOR_CLASS(TZcTreeToolTip)
public:
    explicit TZcTreeToolTip(TZcCustomTreeView* Tree);
    void SetNode(TZcTreeNode* Node);
    TZcTreeNode* GetNode() const { return node_; }
    const TRect& TipRect() const { return tipRect_; }
    const TRect& NodeRect() const { return nodeRect_; }
    const std::string& TipText() const { return text_; }

protected:
    void DoHideToolTip() override;

private:
    TZcCustomTreeView* tree_;
    TRect tipRect_;
    bool toolAdded_ = false;
    TZcTreeNode* node_ = nullptr;
    TRect nodeRect_;
    std::string text_;
};

// ---- print options ------------------------------------------------------------------------

enum TZcPrintOption : uint8_t { poHeader, poFooter, poShowProgress };
using TZcPrintOptions = uint32_t;  // the same set type as the editor's print options
constexpr TZcPrintOptions PrintOptionBit(TZcPrintOption o) { return TZcPrintOptions(1u << o); }

class TZcTreePrintOptions : public TPersistent {
    QOR_CLASS(TZcTreePrintOptions)
public:
    explicit TZcTreePrintOptions(TZcCustomTreeView* TreeView);
    ~TZcTreePrintOptions() override;
    void Assign(TPersistent* Source) override;

    std::string Footer, Header, Title;
    TZcPrintOptions Options = 0;
    TFont* GetFooterFont() const { return footerFont_; }
    TFont* GetHeaderFont() const { return headerFont_; }
    TFont* GetPrintFont() const { return printFont_; }
    void SetFooterFont(TFont* F);
    void SetHeaderFont(TFont* F);
    void SetPrintFont(TFont* F);
    bool GetParentFooterFont() const { return parentFooter_; }
    bool GetParentHeaderFont() const { return parentHeader_; }
    bool GetParentPrintFont() const { return parentPrint_; }
    void SetParentFooterFont(bool V);
    void SetParentHeaderFont(bool V);
    void SetParentPrintFont(bool V);
    // The view's font changed.
    void ViewFontChanged();

private:
    TFont* footerFont_;
    TFont* headerFont_;
    TFont* printFont_;
    bool parentFooter_ = true, parentHeader_ = true, parentPrint_ = true;
    TZcCustomTreeView* tree_;
};

// ---- the view -----------------------------------------------------------------------------

class TZcCustomTreeView : public TCustomControl, public TZcTreeHost {
    QOR_CLASS(TZcCustomTreeView)
public:
    explicit TZcCustomTreeView(TComponent* AOwner);
    ~TZcCustomTreeView() override;

    // ---- properties ----
    TColor GetActiveSelectedColor() const { return activeSelectedColor_; }
    void SetActiveSelectedColor(TColor V);
    TColor GetActiveSelectedFontColor() const { return activeSelectedFontColor_; }
    void SetActiveSelectedFontColor(TColor V);
    TColor GetInactiveSelectedColor() const { return inactiveSelectedColor_; }
    void SetInactiveSelectedColor(TColor V);
    TColor GetInactiveSelectedFontColor() const { return inactiveSelectedFontColor_; }
    void SetInactiveSelectedFontColor(TColor V);
    TColor GetLinesColor() const { return linesColor_; }
    void SetLinesColor(TColor V);
    bool GetFlatChecks() const { return flatChecks_; }
    void SetFlatChecks(bool V);
    bool GetShowButtons() const { return showButtons_; }
    void SetShowButtons(bool V);
    bool GetShowLines() const { return showLines_; }
    void SetShowLines(bool V);
    bool GetShowRoot() const { return showRoot_; }
    void SetShowRoot(bool V);
    bool GetRowSelect() const { return rowSelect_; }
    void SetRowSelect(bool V);
    TZcRowSelectType GetRowSelectType() const { return rowSelectType_; }
    void SetRowSelectType(TZcRowSelectType V);
    TBorderStyle GetBorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle V);
    bool GetFlatBorder() const { return flatBorder_; }
    void SetFlatBorder(bool V);
    int GetChangeDelay() const { return changeDelay_; }
    void SetChangeDelay(int V);
    int GetDragExpandDelay() const { return dragExpandDelay_; }
    void SetDragExpandDelay(int V);
    TZcDropTargetKind GetDropTargetKind() const { return dropTargetKind_; }
    void SetDropTargetKind(TZcDropTargetKind V);
    bool GetHideSelection() const { return hideSelection_; }
    void SetHideSelection(bool V);
    bool GetHotTrack() const { return hotTrack_; }
    void SetHotTrack(bool V);
    TCustomImageList* GetImages() const { return images_; }
    void SetImages(TCustomImageList* V);
    TCustomImageList* GetStateImages() const { return stateImages_; }
    void SetStateImages(TCustomImageList* V);
    int GetIndent() const { return indent_; }
    void SetIndent(int V);
    bool GetMultiLineNodes() const { return multiLineNodes_; }
    void SetMultiLineNodes(bool V);
    bool GetWordWrap() const { return wordWrap_; }
    void SetWordWrap(bool V);
    TScrollBarStyle GetScrollBarsStyle() const { return scrollBarsStyle_; }
    void SetScrollBarsStyle(TScrollBarStyle V);
    bool GetToolTips() const { return toolTips_; }
    void SetToolTips(bool V);
    bool GetReadOnly() const { return readOnly_; }
    void SetReadOnly(bool V) { readOnly_ = V; }
    bool GetRightClickSelect() const { return rightClickSelect_; }
    void SetRightClickSelect(bool V) { rightClickSelect_ = V; }
    bool GetAutoExpand() const { return autoExpand_; }
    void SetAutoExpand(bool V) { autoExpand_ = V; }
    bool GetAutoScroll() const { return autoScroll_; }
    void SetAutoScroll(bool V) { autoScroll_ = V; }
    bool GetAllowMultiDrag() const { return allowMultiDrag_; }
    void SetAllowMultiDrag(bool V) { allowMultiDrag_ = V; }
    bool GetExpandOnDrag() const { return expandOnDrag_; }
    void SetExpandOnDrag(bool V) { expandOnDrag_ = V; }
    TDragButtons GetDragButtons() const { return dragButtons_; }
    void SetDragButtons(TDragButtons V) { dragButtons_ = V; }
    TZcTreePrintOptions* GetPrintOptions() const { return printOptions_; }
    void SetPrintOptions(TZcTreePrintOptions* V);
    void SetItems(TZcTreeNodes* V) { Items()->Assign(V); }
    void SetMultiSelect(bool V);
    TZcTreeToolTip* GetToolTip() const { return toolTip_; }
    bool IsWordWrap() const { return multiLineNodes_ || wordWrap_; }
    virtual bool IsColumnWordWrap(int Column) const
    {
        (void)Column;
        return IsWordWrap();
    }
    virtual bool IsRowSelect() const { return rowSelect_; }
    bool IsPrinting() const { return printing_; }
    TZcCanvas* GetTreeCanvas() const { return canvas_; }

    // ---- events ----
    TDTVAfterEditingEvent OnAfterEditing;
    TDTVNodeEvent OnCheckClick;
    TDTVEditingEvent OnEditing;
    TDTVEditedEvent OnEdited;
    TGetEditorClassEvent OnGetEditorClass;
    TDTVNodeEvent OnGetImageIndex, OnGetSelectedIndex;
    TDTVGetToolTipInfoEvent OnGetToolTipInfo;
    TRightClickNodeEvent OnRightClickNode;
    TZcValidateEditText OnValidateEditText;
    TAssignEditorPropsEvent OnAssignEditorProps;
    TNotifyEvent OnStartDrag;

    // ---- selection and whole tree ----
    // Shows the control in a sizeable popup at (X, Y) of its parent; true when it was accepted.
    bool Popup(int X, int Y);
    void FlushDelayedSelection();
    void DoSelectionChanged() override;
    void SelectionChanged() override;
    void InvalidateSelected();
    void UpdateSelected();

    // ---- node geometry ----
    int NodeIndent(const TZcTreeNode* N) const;
    int NodeCheckBoxWidth(const TZcTreeNode* N) const;
    int NodeStateImageWidth(const TZcTreeNode* N) const;
    int NodeImageWidth(const TZcTreeNode* N) const;
    int NodeTextWidth(TZcTreeNode* N);
    int NodeRowHeight(TZcTreeNode* N);
    // MaxInt when an ancestor is collapsed (not while printing all nodes).
    int NodePositionX(const TZcTreeNode* N) const;
    // MaxInt when the walk from the top item never meets the node; the smart form gives up
    // once past the control's height.
    int NodePositionY(TZcTreeNode* N, bool Smart = false);
    void GetNodeDispInfoByPos(TZcTreeNode* N, TPoint Pos, TNodeRects& Rects);
    void GetNodeDispInfoEx(TZcTreeNode* N, TNodeRects& Rects, bool Smart);
    void GetNodeDispInfo(TZcTreeNode* N, TNodeRects& Rects) { GetNodeDispInfoEx(N, Rects, false); }
    TRect DisplayRectPart(TZcTreeNode* N, TNodePart From, TNodePart To, bool Smart);
    TRect DisplayRect(TZcTreeNode* N, bool TextOnly) override;
    TRect NodeButtonRect(TZcTreeNode* N, const TRect& ButtonPart);
    static TRect SymbolRect(const TRect& ButtonRect);
    int NodeWidth(TZcTreeNode* N);  // the full width of the row content
    bool InTreeView(TZcTreeNode* N);
    bool InTreeViewVert(TZcTreeNode* N);
    void MakeVisibleHorz(TZcTreeNode* N);
    void InvalidateNodeToRight(TZcTreeNode* N, TNodePart Part);
    void InvalidateNodeChild(TZcTreeNode* N, TNodeParts Parts);
    TZcTreeNode* GetFocusedNode() const { return focused_; }

    // ---- measuring ----
    virtual int NodeHeight(TZcTreeNode* Node, int Column);
    virtual int NodeWidth(TZcTreeNode* Node, int Column);
    virtual void GetNodeWordWrapRect(TZcTreeNode* Node, int Column, TRect& R);
    int GetEditorHeight(TZcTreeNode* Node, const std::string& Text, int Column);
    int GetEditorWidth(TZcTreeNode* Node, const std::string& Text, int Column);
    virtual int GetMaxWidth();
    TRect GetDrawRect() override;
    virtual TRect GetScrollRect() { return GetDrawRect(); }
    virtual TRect GetHitTestRect() { return GetDrawRect(); }
    virtual TSize GetPageSize();
    TSize GetRealPageSize();
    // The font a node is drawn in.
    TFont* NodeDrawFont(TZcTreeNode* N);
    // Gives the tree canvas the font unless it already draws alike (a font change rebuilds the
    // canvas's metrics).
    void UseCanvasFont(TFont* F);

    // ---- scrolling ----
    void SetTopItem(TZcTreeNode* Node);
    int GetTopIndex() const { return topIndex_; }
    int GetHorzScrollPos() const { return horzPos_; }
    virtual TZcTreeNode* GetNewTopItem(TZcTreeNode* Node, int& Delta);
    void UpdateScroll(bool UpdateHorz, bool UpdateTop);
    void ProcessHScroll(int Pos);
    void ScrollAbs(int DX, int DY);
    void Scroll(int Code);
    void ScrollByLines(int N);
    TZcTreeNode* PageUpItem(TZcTreeNode* Node);
    TZcTreeNode* PageDownItem(TZcTreeNode* Node);
    int CalcVertPage(int PageHeight);
    void RecalcHorzInfo(bool Full);
    void RecalcExpandedCount(TZcTreeNode* Node);
    void ResetCache();
    void ResetTextCache();
    void WordWrapTree();
    void InvalidateTreeRect(const TRect& R);
    virtual TZcTreeNode* GetFirstVisibleNode();
    virtual TZcTreeNode* GetLastVisibleNode();
    bool VertScrollNeeded() const { return vertScrollNeeded_; }
    bool HorzScrollNeeded() const { return horzScrollNeeded_; }

    // ---- hit testing and input ----
    void GetHitTest(int X, int Y, TZcHitInfo& HitInfo) override;
    TZcHitInfo GetHitTestAt(int X, int Y)
    {
        TZcHitInfo h;
        GetHitTest(X, Y, h);
        return h;
    }
    THitTests GetHitTestInfoAt(int X, int Y);
    TZcTreeNode* GetNodeAt(int X, int Y);
    TPoint GetTreeCursorPos();
    void ProcessQuickSearch(char32_t Ch);
    void ProcessShiftSelect(TZcTreeNode* Node);
    const std::string& GetSearchText() const { return searchText_; }
    bool IsSelecting() const { return selecting_; }
    TZcTreeNode* GetHotNode() const { return hotNode_; }
    TZcTreeNode* GetHighlightNode() const { return highlightNode_; }
    virtual void UpdateHotTrack();
    virtual void UpdateToolTip();
    virtual bool AllowShowToolTip();
    void HideToolTip();
    // The time source of quick search, in milliseconds (replaceable for tests).
    static uint32_t (*TickCount)();

    // ---- in-place editing ----
    bool EditNode(TZcTreeNode* Node);
    void EndEditNode(bool Cancel) override;
    virtual bool CanEdit(TZcTreeNode* Node);
    virtual TClass GetEditorClass(TZcTreeNode* Node, int Column);
    virtual TWinControl* GetEditor(TZcTreeNode* Node, int Column);
    TWinControl* GetNodeEditor(TZcTreeNode* Node) { return GetEditor(Node, 0); }
    TWinControl* CurrentEditor() const { return editor_; }
    TZcTreeNode* GetEditNode() const { return editNode_; }
    int EditorCount() const { return int(editors_.size()); }
    virtual void TryEditNode();
    // True while a second click on the focused node waits to start its edit.
    bool ClickEditPending() const;
    // True while the node under a drag waits out the expand delay.
    bool DragExpandPending() const;

    // ---- drag and drop ----
    TZcTreeNode* GetMouseDownNode() const { return mouseDownNode_; }
    bool IsDraggingOver() const { return draggingOver_; }
    bool IsTreeDragging() const { return dragging_; }
    void UpdateDropTarget(int X, int Y);
    void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) override;
    void DragDrop(TObject* Source, int X, int Y) override;
    void DoEndDrag(TObject* Target, int X, int Y) override;
    virtual void DoStartDrag();
    void ProcessCancelDrag();
    TBitmap* GetDragImage() const { return dragImage_; }

    // ---- printing ----
    // Prints to Printer (when null the process's printer; when that writes a file, an existing
    // file is replaced only when the person agrees). AllNodes prints every node as if all were
    // expanded.
    void Print(bool AllNodes, QPrinter* Printer = nullptr);
    // Asks for the options in the set-up form first; true when it printed. A print refused or
    // failed once it had begun is told in a "Print" box, not thrown.
    bool PrintWithDialog(bool AllNodes, QPrinter* Printer = nullptr);
    virtual int GetPrintWidth(bool AllNodes);

    // ---- painting ----
    virtual void DrawTreeView(const TRect& R);
    virtual void DrawNode(TZcTreeNode* Node, const TRect& R);
    virtual void InternalDrawNode(TZcTreeNode* Node, const TNodeRects& Rects, const TRect& R);
    virtual void DrawNodeLines(TZcTreeNode* Node, const TRect& R);
    virtual void DrawNodeLineSection(TZcTreeNode* Ancestor, TZcTreeNode* Node, const TRect& Column);
    virtual void DrawNodeButton(TZcTreeNode* Node, const TRect& R);
    virtual void DrawNodeCheckBox(TZcTreeNode* Node, const TRect& R);
    virtual void DrawNodeStateImage(TZcTreeNode* Node, const TRect& R);
    virtual void DrawNodeImage(TZcTreeNode* Node, const TRect& R);
    virtual void DrawNodeText(TZcTreeNode* Node, const TRect& R);
    virtual void DrawBackground(TZcTreeNode* Node, const TRect& R);
    virtual void DrawEditor(TZcTreeNode* Node, const std::string& Text, int Column, const TRect& R);
    virtual TColor GetNodeBackgroundColor(TZcTreeNode* Node);
    virtual TColor GetNodeBrushColor(TZcTreeNode* Node, TColor Default);
    virtual TColor GetNodeFontColor(TZcTreeNode* Node, TColor Default);
    virtual void GetNodeFocusRect(TZcTreeNode* Node, TRect& R);
    virtual bool AllowDrawFocusRect(TZcTreeNode* Node);
    virtual bool AllowDrawText(TZcTreeNode* Node);
    TColor GetSelectedColor(TZcTreeNode* Node, TColor Default);
    TRect GetFocusRect();
    // The glyph size of check boxes and radio buttons.
    static TSize CheckGlyphSize() { return {13, 13}; }
    // The rubber-band frame (tree coordinates) while a rubber band runs and it is drawn.
    bool SelectFrameShown() const { return selecting_ && frameShown_; }

    // ---- host hooks ----
    bool HasWindow() const override { return HandleAllocated(); }
    int32_t GetViewColor() const override { return GetColor(); }
    TObject* SenderObject() override { return this; }
    void InvalidateNode(TZcTreeNode* Node, TNodeParts Parts) override;
    void InvalidateNodeBelow(TZcTreeNode* Node, bool IncludeSelf) override;
    void InvalidateAll() override;
    void NodeSelectionChanged(TZcTreeNode* Node) override;
    void NodeWidthChanged(TZcTreeNode* Node) override;
    void NodeInserted(TZcTreeNode* Node) override;
    void NodeRemoving(TZcTreeNode* Node) override;
    void NodeRemoved(TZcTreeNode* Parent) override;
    void ExpandedChanged(TZcTreeNode* Node) override;
    void TopItemChanged() override;
    void RecalcAll() override;
    void EndUpdateRedraw() override;
    void MakeVisible(TZcTreeNode* Node) override;
    void MakeVisibleVert(TZcTreeNode* Node) override;
    void StopClickEditTimer() override;
    void EraseSelectFrame() override;
    void MouseSelectUpdate(TZcTreeNode* Node) override;
    void DoBeforeDelete1(TZcTreeNode* Node) override;
    TPersistent* CreateNodeFont(TPersistent* Source) override;
    bool FontsEqual(TPersistent* A, TPersistent* B) override;
    void ForgetNode(TZcTreeNode* Node) override;

    void WndProc(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // The window less its border (a sunken edge of 2 pixels, or 1 with FlatBorder, for
    // bsSingle) and its scroll bars.
    TRect GetClientRect() const override;
    int BorderWidth() const { return borderStyle_ == bsSingle ? (flatBorder_ ? 1 : 2) : 0; }
    void DefineProperties(TFiler* Filer) override;
    // The in-place editors are the view's own, never stored with it.
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
    // Whether the nodes are stored as the binary property "Data".
    virtual bool StoreDrawData() { return true; }
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyPress(char32_t& Key) override;
    virtual void OnTimer(int TimerID);
    virtual void DoCheckClick(TZcTreeNode* Node);

protected:
    void CreateWnd() override;
    void PaintWindow(QPainter* Painter) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    virtual void OnColorChanged();
    virtual void OnFontChanged();
    virtual void ImagesChanged();
    virtual void OnEscapeKey();
    virtual void DoCancelMode();
    virtual void BeforeScrollUpdate();
    virtual void AfterScrollUpdate();
    virtual void ProcessScrollTimer();
    virtual void HighlightNode();
    virtual void UnHighlightNode();
    void DoUnHighlightNode();
    virtual void DoRightClickNode(TZcTreeNode* Node, TRightClickAction& Action);
    virtual void DoValidateEditText(TZcTreeNode* Node, std::string& S, TZcValidateCode& Code);
    virtual void DoAfterEditing(TZcTreeNode* Node, bool Cancelled);
    virtual void DoEdit(TZcTreeNode* Node, std::string& S);
    virtual void Edit(TZcTreeNode* Node, const std::string& S);
    virtual void CancelEdit() {}
    virtual void GetTextForEditor(TZcTreeNode* Node, std::string& S) { S = Node->GetText(); }
    virtual void DoGetImageIndex(TZcTreeNode* Node) { OnGetImageIndex(this, Node); }
    virtual void DoGetSelectedIndex(TZcTreeNode* Node) { OnGetSelectedIndex(this, Node); }

private:
    friend class TZcTreeToolTip;
    void startTimer(int Id, int Ms);
    void stopTimer(int Id);
    bool timerRunning(int Id) const { return (timers_ >> Id) & 1u; }
    void setTopItemInternal(TZcTreeNode* Node);
    int scrollDelta(TZcTreeNode* From, TZcTreeNode* To);
    void horzInsert(TZcTreeNode* Node);
    void horzRecalcUp(TZcTreeNode* Node);
    void horzRecalcOne(TZcTreeNode* Node);
    void horzRebuild(TZcTreeNode* Top);
    void propagateUp(TZcTreeNode* Node);
    int ownWidth(TZcTreeNode* N);
    void setSelectedKey(TZcTreeNode* Node);
    void leftButtonDown(TMessage& M, bool Double);
    void rightButtonDown(TMessage& M);
    void mouseSelectBegin(int X, int Y);
    void mouseSelectProcess(TPoint Cursor);
    void mouseSelectCancel();
    TPoint topItemAbsPt();
    void invalidateFrame();
    void wheel(int Delta);
    void vscroll(int Code);
    void applyScrollBarsStyle();  // zcntree_flatbars.cpp
    void updateNow();
    void hscroll(int Code);
    void createToolTips();
    void destroyToolTips();
    void drawDropMark();
    void drawBorder(QPainter* P);
    void setEditorRectAndText(TZcTreeNode* Node);
    void hideEditor();
    void destroyEditControls();
    void installKeyHook();
    void removeKeyHook();
    void buildDragImage();
    void printJob(bool AllNodes, QPrinter* Printer);
    void printPages(bool AllNodes, QPrinter* Printer, TMemoPrintProgress* Progress);
    // The editor a node is measured with, null when it leaves measuring to the view.
    TWinControl* measuringEditor(TZcTreeNode* Node, int Column);

    TColor activeSelectedColor_ = clHighlight, activeSelectedFontColor_ = clHighlightText;
    TColor inactiveSelectedColor_ = clBtnFace, inactiveSelectedFontColor_ = clBtnText;
    TColor linesColor_ = clBtnShadow;
    bool allowMultiDrag_ = false, autoExpand_ = false, autoScroll_ = true;
    TBorderStyle borderStyle_ = bsSingle;
    bool flatBorder_ = false, flatChecks_ = false, hideSelection_ = true, hotTrack_ = false;
    int changeDelay_ = 0, dragExpandDelay_ = 100;
    TZcDropTargetKind dropTargetKind_ = tkStandard;
    bool expandOnDrag_ = true;
    TCustomImageList* images_ = nullptr;
    TCustomImageList* stateImages_ = nullptr;
    TChangeLink imagesLink_, stateImagesLink_;  // both call ImagesChanged
    void setImageList(TCustomImageList*& Slot, TChangeLink& Link, TCustomImageList* V);
    void imageListChanged(TObject*);
    int indent_ = 19;
    bool multiLineNodes_ = false, wordWrap_ = false;
    bool readOnly_ = false, rightClickSelect_ = false;
    bool rowSelect_ = false;
    TZcRowSelectType rowSelectType_ = rtPartial;
    TScrollBarStyle scrollBarsStyle_ = ssRegular;
    bool showButtons_ = true, showLines_ = true, showRoot_ = true;
    bool toolTips_ = false;
    TZcTreeToolTip* toolTip_ = nullptr;
    TZcTreePrintOptions* printOptions_;
    TDragButtons dragButtons_ = DragButtonBit(mbLeft);

    // scrolling
    int pendingTopIndex_ = -1;
    int horzPos_ = 0;
    int scrollWidth_ = 0;
    bool horzScrollNeeded_ = false, vertScrollNeeded_ = false;
    int scrollDX_ = 0, scrollDY_ = 0;
    int wheelDelta_ = 0;
    int screenHorzPos_ = 0;
    // timers 1..4 (bit n)
    uint32_t timers_ = 0;
    // input
    bool selecting_ = false, frameShown_ = false;
    TPoint selectAnchor_, selectPoint_;
    TRect frameRect_;  // client rectangle of the drawn frame
    std::string searchText_;
    uint32_t searchTime_ = 0;
    TPoint highlightPoint_;
    TPoint mouseDownPoint_;
    bool mouseDownPending_ = false;
    bool noClickEdit_ = false;
    // editing
    std::vector<TWinControl*> editors_;
    TWinControl* editor_ = nullptr;
    bool editing_ = false, endingEdit_ = false, inKillFocus_ = false;
    // drag and drop
    bool dragging_ = false, draggingOver_ = false;
    TBitmap* dragImage_ = nullptr;
    // painting and printing
    TZcCanvas* canvas_;
    bool printing_ = false, printAll_ = false;
    bool printTreeChanged_ = false;  // a node was deleted while a print job ran
    TFont* printFont_ = nullptr;
    bool inPaint_ = false;
    bool linesFilled_ = false, textFilled_ = false, backgroundFilled_ = false;
};

class TZcTree : public TZcCustomTreeView {
    QOR_CLASS(TZcTree)
public:
    explicit TZcTree(TComponent* AOwner) : TZcCustomTreeView(AOwner) {}
};

// ---- the in-place editors ------------------------------------------------------------------

class TZcCustomTreeSimpleEditor;
class TZcCustomTreeMemoEditor;
