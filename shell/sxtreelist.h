// The tree and list view bases of the shell controls: a node tree and an item list over Qt's
// model/view, painted through one delegate that lets an event change an item's font and colours
// or skip its default drawing; context-menu events per node or item, from the mouse and the
// keyboard; and, for the list, a sortable column header that draws its own sort glyph.
#pragma once

#include "platform/classes/messages.h"
#include "platform/visual/controls.h"
#include "platform/visual/graphics.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QModelIndex;
class QPainter;
class TPopupMenu;
class TCustomImageList;
class TSxCustomTreeView;
class TSxCustomListView;
class SxTreeModel;
class SxListModel;

// ---- custom drawing -------------------------------------------------------------------------

// The stages of one custom-draw notification and the answers a handler gives.
enum : uint32_t {
    CDDS_PREPAINT = 0x1,
    CDDS_POSTPAINT = 0x2,
    CDDS_ITEM = 0x10000,
    CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT,
    CDDS_ITEMPOSTPAINT = CDDS_ITEM | CDDS_POSTPAINT,
};
enum : LRESULT {
    CDRF_DODEFAULT = 0x0,
    CDRF_NEWFONT = 0x2,      // the record's font was replaced
    CDRF_SKIPDEFAULT = 0x4,  // the item is not drawn by the control
    CDRF_NOTIFYPOSTPAINT = 0x10,
    CDRF_NOTIFYITEMDRAW = 0x20,  // ask for the item stages after the pre-paint stage
};
// Item states of a custom-draw record.
enum : uint32_t { CDIS_SELECTED = 0x1, CDIS_FOCUS = 0x10 };

// What one custom-draw notification carries: the stage, where it draws, which item and the
// colours and font the control is about to draw the item with.
struct TSxNMCustomDraw {
    uint32_t DrawStage = 0;
    QPainter* DC = nullptr;
    TRect Rect;
    uintptr_t ItemSpec = 0;  // the tree's node or the list's row
    uint32_t ItemState = 0;
    void* ItemParam = nullptr;
    TColor TextColor = clWindowText;
    TColor TextBkColor = clWindow;
    HFONT Font = 0;  // the font currently selected
};

enum TSxCustomDrawStage {
    ptcdsUnknown,
    ptcdsPrePaint,
    ptcdsPostPaint,
    ptcdsPreErase,
    ptcdsItemPrePaint,
    ptcdsItemPostPaint,
    ptcdsItemPreErase,
    ptcdsItemPostErase
};

// One custom-draw notification while it is handled: a handler changes Font or Brush (or sets
// SkipDefault) and Apply turns that into the record's colours, font and the result flags.
class TSxCustomDraw : public TObject {
public:
    TSxCustomDraw(TSxNMCustomDraw* Record, LRESULT* Result, TFont* ControlFont);
    ~TSxCustomDraw() override;

    // Rebinds the wrapper to another notification.
    virtual void Reset(TSxNMCustomDraw* Record, LRESULT* Result);
    virtual void Apply() = 0;

    TFont* GetFont();
    void SetFont(TFont* Value) { GetFont()->Assign(Value); }
    TBrush* GetBrush();
    void SetBrush(TBrush* Value) { GetBrush()->Assign(Value); }
    TCanvas* GetCanvas();
    TRect GetRect() const { return record_->Rect; }
    uint32_t GetRawDrawStage() const { return record_->DrawStage; }
    TSxCustomDrawStage GetDrawStage() const;
    QPainter* GetHandle() const { return record_->DC; }
    bool IsItem() const { return (record_->DrawStage & CDDS_ITEM) != 0; }
    LRESULT GetResult() const { return *result_; }
    void SetResult(LRESULT Value);
    TSxNMCustomDraw* Record() const { return record_; }

    bool NotifyItemDraw = false;
    bool SkipDefault = false;

protected:
    virtual void CreateFont();
    virtual void CreateBrush();
    // The shared part of Apply; ResultWins: a result written by a handler stands.
    void applyFlags(bool ResultWins);

    TFont* controlFont_;
    TFont* font_ = nullptr;
    bool fontChanged_ = false;
    TBrush* brush_ = nullptr;
    bool brushChanged_ = false;
    TSxNMCustomDraw* record_;
    LRESULT* result_;
    bool resultSet_ = false;
    TCanvas* canvas_ = nullptr;

private:
    void fontChange(TObject*) { fontChanged_ = true; }
    void brushChange(TObject*) { brushChanged_ = true; }
};

class TSxTvCustomDraw : public TSxCustomDraw {
public:
    using TSxCustomDraw::TSxCustomDraw;
    void Apply() override { applyFlags(true); }
    TSxNMCustomDraw* GetMpTvCd() const { return record_; }
};

class TSxLvCustomDraw : public TSxCustomDraw {
public:
    using TSxCustomDraw::TSxCustomDraw;
    void Apply() override { applyFlags(false); }
    TSxNMCustomDraw* GetMpLvCd() const { return record_; }
};

// ---- tree nodes -----------------------------------------------------------------------------

// A node of a TSxCustomTreeView: its caption, images and children. Data is the owner's.
class TSxTreeNode {
public:
    TSxTreeNode(TSxCustomTreeView* Owner, TSxTreeNode* Parent) : owner_(Owner), parent_(Parent) {}
    ~TSxTreeNode();
    TSxTreeNode(const TSxTreeNode&) = delete;
    TSxTreeNode& operator=(const TSxTreeNode&) = delete;

    TSxCustomTreeView* GetTreeView() const { return owner_; }
    TSxTreeNode* GetParent() const { return parent_; }
    int Count() const { return int(children_.size()); }
    TSxTreeNode* Item(int Index) const { return children_.at(size_t(Index)).get(); }
    TSxTreeNode* GetFirstChild() const { return children_.empty() ? nullptr : children_.front().get(); }
    // The position among its siblings (top-level nodes count among the top level).
    int GetIndex() const;
    // The position in the whole tree, counted depth first (hidden nodes included).
    int GetAbsoluteIndex() const;
    int GetLevel() const;
    bool HasAsParent(const TSxTreeNode* Node) const;

    const std::string& GetText() const { return text_; }
    void SetText(const std::string& Value);
    int GetImageIndex() const { return imageIndex_; }
    void SetImageIndex(int Value);
    int GetSelectedIndex() const { return selectedIndex_; }
    void SetSelectedIndex(int Value);
    int GetOverlayIndex() const { return overlayIndex_; }
    void SetOverlayIndex(int Value);
    // A cut node is drawn dimmed.
    bool GetCut() const { return cut_; }
    void SetCut(bool Value);
    // Whether the node shows an expansion button before its children are known.
    bool GetHasChildren() const { return hasChildren_ || !children_.empty(); }
    void SetHasChildren(bool Value);
    void* Data = nullptr;

    bool GetExpanded() const;
    void SetExpanded(bool Value);
    void Expand(bool Recurse = false);
    void Collapse(bool Recurse = false);
    bool GetSelected() const;
    void SetSelected(bool Value);
    void MakeVisible();
    // Starts editing the caption in place; false when the tree refuses.
    bool EditText();
    // The node's row or, with TextOnly, its caption's rectangle, in client coordinates.
    TRect DisplayRect(bool TextOnly) const;
    // Frees the node (and its children) through the tree's Delete.
    void Delete();
    void DeleteChildren();

private:
    friend class TSxCustomTreeView;
    friend class SxTreeModel;
    void changed();
    TSxCustomTreeView* owner_;
    TSxTreeNode* parent_;
    std::vector<std::unique_ptr<TSxTreeNode>> children_;
    std::string text_;
    int imageIndex_ = -1, selectedIndex_ = -1, overlayIndex_ = -1;
    bool cut_ = false, hasChildren_ = false;
};

using TSxTvCustomDrawEvent = TEvent<void(TObject* Sender, TSxCustomDraw* CD, TSxTreeNode* Node)>;
using TSxTvOnNodeContextMenuEvent =
    TEvent<void(TObject* Sender, TSxTreeNode* Node, TPoint& Pos, TPopupMenu*& Menu)>;
using TSxTvNodeEvent = TEvent<void(TObject* Sender, TSxTreeNode* Node)>;
using TSxTvAllowEvent = TEvent<void(TObject* Sender, TSxTreeNode* Node, bool& Allow)>;
using TSxTvEditedEvent = TEvent<void(TObject* Sender, TSxTreeNode* Node, std::string& S)>;

// Image lists draw overlays from images of their own: overlay n is image Overlays[n].
struct TSxOverlays {
    std::vector<int> Images;
    int ImageOf(int Overlay) const
    {
        return Overlay >= 0 && size_t(Overlay) < Images.size() ? Images[size_t(Overlay)] : -1;
    }
};

// The tree view base: nodes filled by the owner (lazily through CanExpand), one selected node,
// in-place caption editing, custom drawing through TSxCustomDraw and per-node context menus.
class TSxCustomTreeView : public TWinControl {
    QOR_CLASS(TSxCustomTreeView)
public:
    explicit TSxCustomTreeView(TComponent* AOwner);
    ~TSxCustomTreeView() override;

    // ---- nodes
    int TopCount() const { return int(roots_.size()); }
    TSxTreeNode* TopItem(int Index) const { return roots_.at(size_t(Index)).get(); }
    TSxTreeNode* GetFirstNode() const { return roots_.empty() ? nullptr : roots_.front().get(); }
    // Appends a child of Parent (a top-level node for none).
    TSxTreeNode* AddChild(TSxTreeNode* Parent, const std::string& Text);
    // The node at an absolute (depth-first) index; none past the end.
    TSxTreeNode* GetNodeAt(int AbsoluteIndex) const;
    // The node under a client point, none over empty space.
    TSxTreeNode* GetNodeAtPoint(int X, int Y) const;
    int NodeCount() const;
    // Orders the children of Node (the top level for none) by Compare (<0, 0, >0).
    void SortChildren(TSxTreeNode* Node, const std::function<int(TSxTreeNode*, TSxTreeNode*)>& Compare);
    void ClearNodes();
    TSxTreeNode* GetSelected() const { return selected_; }
    void SetSelected(TSxTreeNode* Node);
    bool IsEditing() const;
    void BeginUpdate();
    void EndUpdate();

    // Invalidates the node's caption or its whole row, with or without erasing.
    void InvalidateNode(TSxTreeNode* Node, bool TextOnly, bool Erase);

    TCustomImageList* GetImages() const { return images_; }
    void SetImages(TCustomImageList* Value);
    TSxOverlays Overlays;
    bool ReadOnly = false;
    bool ShowRoot = true;
    int GetIndent() const { return indent_; }
    void SetIndent(int Value);

    TSxTvCustomDrawEvent OnSxCustomDraw;
    TSxTvCustomDrawEvent OnSxCustomDrawEx;
    TSxTvOnNodeContextMenuEvent OnNodeContextMenu;
    TSxTvAllowEvent OnExpanding, OnCollapsing, OnEditing, OnChanging;
    TSxTvNodeEvent OnExpanded, OnCollapsed, OnChange, OnDeletion, OnGetImageIndex, OnGetSelectedIndex;
    TSxTvEditedEvent OnEdited;

    // The wrapper of the last custom-draw notification (for tests and descendants).
    TSxCustomDraw* LastCustomDraw() const { return customDraw_.get(); }
    // Runs one custom-draw notification as the control's widget does while painting.
    LRESULT CustomDrawNotify(TSxNMCustomDraw& Record);
    // Whether the right button's node menu was handled since the last right-button-up.
    bool MenuShown() const { return menuShown_; }

    void WndProc(TMessage& Message) override;

    // Called by the widget: a right click at a client point (before the context-menu message).
    void RightClick(TPoint Client);

protected:
    QWidget* CreateWidget(QWidget* Parent) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;

    virtual TSxCustomDraw* SxCustomDraw(TSxNMCustomDraw* Record, LRESULT* Result);
    virtual TSxCustomDraw* CreateCustomDraw(TSxNMCustomDraw* Record, LRESULT* Result);
    // Keeps a wrapper made by a descendant's own SxCustomDraw until the next notification.
    TSxCustomDraw* KeepCustomDraw(TSxCustomDraw* CD)
    {
        customDraw_.reset(CD);
        return CD;
    }
    virtual void DoPreNodeContextMenu();
    virtual void DoNodeContextMenu(TSxTreeNode* Node, TPoint Point);
    virtual void NodeContextMenu(TSxTreeNode* Node, TPoint& Point, TPopupMenu*& Menu);

    virtual void GetImageIndex(TSxTreeNode* Node);
    virtual void GetSelectedIndex(TSxTreeNode* Node);
    virtual bool CanExpand(TSxTreeNode* Node);
    virtual void Expanded(TSxTreeNode* Node);
    virtual bool CanCollapse(TSxTreeNode* Node);
    virtual void Collapsed(TSxTreeNode* Node);
    virtual bool CanChange(TSxTreeNode* Node);
    virtual void Change(TSxTreeNode* Node);
    virtual bool CanEdit(TSxTreeNode* Node);
    // The end of caption editing: S is the new text.
    virtual void Edit(TSxTreeNode* Node, std::string& S);
    // A node is going: runs once per node, children first.
    virtual void Delete(TSxTreeNode* Node);

private:
    friend class TSxTreeNode;
    friend class SxTreeModel;
    friend class SxTreeWidget;
    friend class SxItemDelegate;
    QModelIndex indexOf(const TSxTreeNode* Node) const;
    void removeNode(TSxTreeNode* Node);
    void deleting(TSxTreeNode* Node);
    void popupAt(TPopupMenu* Menu, TPoint Client);
    void syncSelection();
    std::vector<std::unique_ptr<TSxTreeNode>> roots_;
    SxTreeModel* model_;
    std::unique_ptr<TSxCustomDraw> customDraw_;
    TSxTreeNode* selected_ = nullptr;
    TCustomImageList* images_ = nullptr;
    int indent_ = 19;
    int updating_ = 0;
    bool menuShown_ = false;
    bool destroying_ = false;
    bool syncing_ = false;
};

class TSxTreeView : public TSxCustomTreeView {
    QOR_CLASS(TSxTreeView)
public:
    using TSxCustomTreeView::TSxCustomTreeView;
};

// ---- list items -----------------------------------------------------------------------------

enum TSxViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
enum TSxLvSortDirection { ptsdAsc, ptsdDesc };
enum TSxLvHeaderSortDisplayMode { ptlvNone, ptlvLeftAlign, ptlvRightOfText, ptlvRightAlign };

// A row of a TSxCustomListView. A list may produce captions and images on demand
// (GetItemText, GetItemImage): then the item stores nothing but its Data.
class TSxListItem {
public:
    explicit TSxListItem(TSxCustomListView* Owner) : owner_(Owner) {}
    TSxCustomListView* GetListView() const { return owner_; }
    int GetIndex() const;
    std::string GetCaption() const;
    void SetCaption(const std::string& Value);
    std::vector<std::string> SubItems;
    int ImageIndex = -1;
    int OverlayIndex = -1;
    bool Cut = false;
    void* Data = nullptr;
    bool GetSelected() const;
    void SetSelected(bool Value);
    bool GetFocused() const;
    void SetFocused(bool Value);
    void MakeVisible();
    bool EditCaption();
    // Repaints the row.
    void Update();
    // The rectangle of the item's icon, in client coordinates.
    TRect IconRect() const;

private:
    friend class TSxCustomListView;
    TSxCustomListView* owner_;
    std::string caption_;
};

// A column of the list's report view.
struct TSxListColumn {
    std::string Caption;
    int Width = 50;
    TAlignment Alignment = taLeftJustify;
};

using TSxLvCustomDrawEvent = TEvent<void(TObject* Sender, TSxCustomDraw* CD, TSxListItem* Item)>;
using TSxLvOnItemContextMenuEvent =
    TEvent<void(TObject* Sender, TSxListItem* Item, TPoint& Pos, TPopupMenu*& Menu)>;
using TSxLvColumnClickEvent = TEvent<void(TObject* Sender, int Column)>;
using TSxLvItemEvent = TEvent<void(TObject* Sender, TSxListItem* Item)>;
using TSxLvAllowEvent = TEvent<void(TObject* Sender, TSxListItem* Item, bool& Allow)>;
using TSxLvEditedEvent = TEvent<void(TObject* Sender, TSxListItem* Item, std::string& S)>;

// The list view base: items in four view styles, extended selection, in-place caption editing,
// custom drawing, per-item context menus and a header that shows the sort column.
class TSxCustomListView : public TWinControl {
    QOR_CLASS(TSxCustomListView)
public:
    explicit TSxCustomListView(TComponent* AOwner);
    ~TSxCustomListView() override;

    // ---- items
    int ItemCount() const { return int(items_.size()); }
    TSxListItem* Item(int Index) const { return items_.at(size_t(Index)).get(); }
    // A line shown in the list while it has no items (why it is empty), or nothing.
    const std::string& GetEmptyNote() const { return emptyNote_; }
    void SetEmptyNote(const std::string& Value);
    TSxListItem* AddItem(const std::string& Caption = {});
    // Takes ownership of Items and appends them in one step.
    void AddItems(std::vector<std::unique_ptr<TSxListItem>> Items);
    void DeleteItem(TSxListItem* Item);
    // Deletes the items for which Gone answers true, in one step.
    void DeleteItems(const std::function<bool(TSxListItem*)>& Gone);
    void ClearItems();
    void SortItems(const std::function<int(TSxListItem*, TSxListItem*)>& Compare);
    // Puts the items in the given order, which holds every item once; selection and focus
    // stay with their items.
    void ReorderItems(const std::vector<TSxListItem*>& Order);
    int IndexOf(const TSxListItem* Item) const;
    TSxListItem* GetItemAt(int X, int Y) const;
    void BeginUpdate();
    void EndUpdate();
    // Repaints every item (texts and images asked for again).
    void UpdateItems();

    // ---- selection and focus
    TSxListItem* GetSelected() const;
    int SelCount() const;
    std::vector<TSxListItem*> SelectedItems() const;
    TSxListItem* GetItemFocused() const;
    void SetItemFocused(TSxListItem* Item);
    void ClearSelection();
    void SelectAll();
    bool MultiSelect = true;
    bool IsEditing() const;

    // ---- columns and view
    int ColumnCount() const { return int(columns_.size()); }
    TSxListColumn& Column(int Index) { return columns_.at(size_t(Index)); }
    void AddColumn(const std::string& Caption, int Width, TAlignment Alignment = taLeftJustify);
    void ClearColumns();
    // The column's current width (what the person dragged it to).
    int ColumnWidth(int Index) const;
    void SetColumnWidth(int Index, int Width);
    TSxViewStyle GetViewStyle() const { return viewStyle_; }
    void SetViewStyle(TSxViewStyle Value);
    TCustomImageList* GetSmallImages() const { return smallImages_; }
    void SetSmallImages(TCustomImageList* Value);
    TCustomImageList* GetLargeImages() const { return largeImages_; }
    void SetLargeImages(TCustomImageList* Value);
    TSxOverlays SmallOverlays, LargeOverlays;
    bool ReadOnly = false;

    // ---- header
    int GetHeaderSortColumn() const { return sortColumn_; }
    void SetHeaderSortColumn(int Value);
    TSxLvSortDirection GetHeaderSortDirection() const { return sortDirection_; }
    void SetHeaderSortDirection(TSxLvSortDirection Value);
    TSxLvHeaderSortDisplayMode GetHeaderSortDisplayMode() const { return displayMode_; }
    void SetHeaderSortDisplayMode(TSxLvHeaderSortDisplayMode Value);
    bool HeaderDefaultDrawing = true;
    // How often the header was restyled (a restyle repaints it).
    int HeaderRestyles() const { return restyles_; }
    // Whether the header draws its sections itself (the glyph modes) or natively.
    bool HeaderOwnerDrawn() const;
    // The glyph box for a text rectangle.
    static TRect GlyphBox(const TRect& TextRect);
    static void DrawUpArrow(TCanvas* Canvas, const TRect& R, TColor Fill, TColor Dark, TColor Light);
    static void DrawDownArrow(TCanvas* Canvas, const TRect& R, TColor Fill, TColor Dark, TColor Light);

    TSxLvCustomDrawEvent OnSxCustomDraw;
    TSxLvCustomDrawEvent OnSxCustomDrawEx;
    TSxLvOnItemContextMenuEvent OnItemContextMenu;
    TSxLvColumnClickEvent OnColumnClick;
    TSxLvItemEvent OnChange, OnDeletion;
    TSxLvAllowEvent OnEditing;
    TSxLvEditedEvent OnEdited;

    TSxCustomDraw* LastCustomDraw() const { return customDraw_.get(); }
    LRESULT CustomDrawNotify(TSxNMCustomDraw& Record);
    bool MenuShown() const { return menuShown_; }
    void WndProc(TMessage& Message) override;
    void RightClick(TPoint Client);

    // Texts and images as the view asks for them; Column 0 is the caption.
    virtual std::string GetItemText(TSxListItem* Item, int Column);
    virtual int GetItemImage(TSxListItem* Item);
    virtual void DrawHeader(TCanvas* Canvas, int Column, const TRect& Rect);
    virtual void DefaultDrawHeader(TCanvas* Canvas, int Column, const TRect& Rect);
    virtual void DrawHeaderGlyphs(TCanvas* Canvas, int Column, const TRect& Box);

protected:
    QWidget* CreateWidget(QWidget* Parent) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;

    virtual TSxCustomDraw* SxCustomDraw(TSxNMCustomDraw* Record, LRESULT* Result);
    virtual TSxCustomDraw* CreateCustomDraw(TSxNMCustomDraw* Record, LRESULT* Result);
    // Keeps a wrapper made by a descendant's own SxCustomDraw until the next notification.
    TSxCustomDraw* KeepCustomDraw(TSxCustomDraw* CD)
    {
        customDraw_.reset(CD);
        return CD;
    }
    virtual void DoPreItemContextMenu(TPoint Point);
    virtual void DoItemContextMenu(TPoint Point);
    virtual void ItemContextMenu(TSxListItem* Item, TPoint& Point, TPopupMenu*& Menu);
    virtual void ColClick(int Column);
    virtual void Change(TSxListItem* Item);
    virtual bool CanEdit(TSxListItem* Item);
    virtual void Edit(TSxListItem* Item, std::string& S);
    virtual void Delete(TSxListItem* Item);
    // Restyles the header: native sort indicator or drawn sections.
    void SetHeaderODStyle();

private:
    friend class TSxListItem;
    friend class SxListModel;
    friend class SxItemDelegate;
    friend class SxListHeader;
    template <class V>
    friend class SxListWidget;
    QModelIndex indexOf(const TSxListItem* Item) const;
    void popupAt(TPopupMenu* Menu, TPoint Client);
    void rememberWidths();
    std::vector<std::unique_ptr<TSxListItem>> items_;
    std::string emptyNote_;
    std::vector<TSxListColumn> columns_;
    SxListModel* model_;
    std::unique_ptr<TSxCustomDraw> customDraw_;
    TSxViewStyle viewStyle_ = vsIcon;
    TCustomImageList* smallImages_ = nullptr;
    TCustomImageList* largeImages_ = nullptr;
    int sortColumn_ = -1;
    TSxLvSortDirection sortDirection_ = ptsdAsc;
    TSxLvHeaderSortDisplayMode displayMode_ = ptlvRightOfText;
    int restyling_ = 0;
    int restyles_ = 0;
    int updating_ = 0;
    bool menuShown_ = false;
    // The selection across a re-made widget (a change of view style).
    std::vector<TSxListItem*> keptSelection_;
    TSxListItem* keptFocus_ = nullptr;
};

class TSxListView : public TSxCustomListView {
    QOR_CLASS(TSxListView)
public:
    using TSxCustomListView::TSxCustomListView;
};
