// Standard controls. The list box is drawn by the layer itself (so that owner drawing, its
// messages and its scroll bar behave the same on every platform); the others wrap the Qt
// control of their kind (see stdctrls_qt.h).
//
// Text messages of this layer pass texts as std::string: WM_SETTEXT and LB_ADDSTRING /
// LB_INSERTSTRING / LB_FINDSTRING take a `const std::string*` in LParam; WM_GETTEXT and
// LB_GETTEXT fill a `std::string*` in LParam.
#pragma once

#include "platform/classes/lists.h"
#include "platform/visual/controls.h"

#include <string>
#include <vector>

// Owner-draw states of an item (a set).
enum : uint32_t { odSelected = 1, odGrayed = 2, odDisabled = 4, odChecked = 8, odFocused = 16 };
using TOwnerDrawState = uint32_t;
enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };
using TDrawItemEvent = TEvent<void(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State)>;

// List-box notifications (high word of CN_COMMAND's WParam).
enum : uint32_t { LBN_DBLCLK = 2 };

class TCustomListBox;

// The lines of a list box: every change goes through the box's messages, so that a
// descendant sees LB_ADDSTRING, LB_INSERTSTRING and LB_DELETESTRING.
class TListBoxStrings : public TStrings {
public:
    explicit TListBoxStrings(TCustomListBox* Box) : box_(Box) {}
    std::string Get(int Index) const override;
    int GetCount() const override;
    TObject* GetObject(int Index) const override;
    void PutObject(int Index, TObject* AObject) override;
    void Put(int Index, const std::string& S) override;
    int Add(const std::string& S) override;
    void Insert(int Index, const std::string& S) override;
    void Delete(int Index) override;
    void Clear() override;
    void SetUpdateState(bool Updating) override;

private:
    TCustomListBox* box_;
};

class TCustomListBox : public TCustomControl {
    QOR_CLASS(TCustomListBox)
public:
    explicit TCustomListBox(TComponent* AOwner);
    ~TCustomListBox() override;

    TStrings* Items() const { return strings_; }
    void SetItems(TStrings* Value) { strings_->Assign(Value); }
    int GetItemIndex() const { return itemIndex_; }
    void SetItemIndex(int Value);
    int GetTopIndex() const { return topIndex_; }
    void SetTopIndex(int Value);
    int GetItemHeight() const { return itemHeight_; }
    void SetItemHeight(int Value);
    TListBoxStyle GetStyle() const { return style_; }
    void SetStyle(TListBoxStyle Value);
    bool GetSorted() const { return sorted_; }
    void SetSorted(bool Value);
    // The item at a client point; -1 outside the items (or past the last one with Existing).
    int ItemAtPos(TPoint Pos, bool Existing) const;
    TRect ItemRect(int Index) const;
    // Rows that fit into the client area (at least 1).
    int VisibleRows() const;
    // bsSingle (the default) draws a one-pixel frame around the items; bsNone none.
    TBorderStyle GetBorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle Value);
    // The area of the items: inside the frame and beside the scroll bar.
    TRect GetClientRect() const override;
    TDrawItemEvent OnDrawItem;

    void WndProc(TMessage& Message) override;
    void DefaultHandler(TMessage& Message) override;

protected:
    // Draws one item; the base fires OnDrawItem for owner-drawn styles, else draws the text.
    virtual void DrawItem(int Index, TRect Rect, TOwnerDrawState State);
    void Paint() override;
    // Runs for LBN_SELCHANGE; the base fires OnClick.
    virtual void SelectionChanged();
    void updateScrollBar();
    int GetScrollPosEx0();
    int addItem(const std::string& S, int Index);

    struct Item {
        std::string text;
        TObject* object = nullptr;
    };
    std::vector<Item> items_;
    int itemIndex_ = -1;
    int topIndex_ = 0;
    int itemHeight_ = 16;
    TListBoxStyle style_ = lbStandard;
    bool sorted_ = false;
    TBorderStyle borderStyle_ = bsSingle;
    int redrawOff_ = 0;
    TListBoxStrings* strings_;
    friend class TListBoxStrings;
};

class TListBox : public TCustomListBox {
    QOR_CLASS(TListBox)
public:
    explicit TListBox(TComponent* AOwner) : TCustomListBox(AOwner) {}
};
