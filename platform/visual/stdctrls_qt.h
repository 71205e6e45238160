// Standard controls that wrap the Qt control of their kind (QorWidgetT<Q...>): the control
// keeps its properties and copies them into the widget; Qt's own signals come back as the
// control's events. Labels, the status bar and the up-down arrows are drawn by the layer.
#pragma once

#include "platform/classes/lists.h"
#include "platform/classes/persistent.h"
#include "platform/visual/controls.h"
#include "platform/visual/ctrltypes.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QPushButton;
class QCheckBox;
class QRadioButton;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QComboBox;
class QTabBar;
class TabRow;
class QScrollBar;
class QSlider;
class QProgressBar;
class QTreeWidget;

// Lines kept by someone else, reached through functions (the lists of wrapped controls).
class TCallbackStrings : public TStrings {
public:
    std::function<std::string(int)> get;
    std::function<int()> count;
    std::function<void(int, const std::string&)> insert;
    std::function<void(int)> remove;
    // Replaces a line in place; without it a replacement is a delete and an insert.
    std::function<void(int, const std::string&)> put;
    std::function<void()> clear;
    std::function<TObject*(int)> object;
    std::function<void(int, TObject*)> setObject;
    std::string Get(int Index) const override;
    int GetCount() const override { return count ? count() : 0; }
    void Insert(int Index, const std::string& S) override;
    void Delete(int Index) override;
    void Put(int Index, const std::string& S) override;
    void Clear() override
    {
        if (clear) clear();
    }
    TObject* GetObject(int Index) const override { return object ? object(Index) : nullptr; }
    void PutObject(int Index, TObject* O) override
    {
        if (setObject) setObject(Index, O);
    }
};

// A drawn text; AutoSize fits the control to its caption.
class TLabel : public TGraphicControl {
    QOR_CLASS(TLabel)
public:
    explicit TLabel(TComponent* AOwner);
    TAlignment Alignment = taLeftJustify;
    bool GetAutoSize() const { return autoSize_; }
    void SetAutoSize(bool Value);
    bool WordWrap = false;
    bool Transparent = true;
    bool ShowAccelChar = true;
    TWinControl* FocusControl = nullptr;

protected:
    void Paint() override;
    void TextChanged() override;
    void WndProc(TMessage& Message) override;

private:
    void adjust();
    bool autoSize_ = true;
};

// A push button: Default answers Enter, Cancel answers Esc; ModalResult closes its form.
class TButton : public TWinControl {
    QOR_CLASS(TButton)
public:
    explicit TButton(TComponent* AOwner);
    bool Default = false;
    bool Cancel = false;
    int ModalResult = 0;
    void Click() override;
    void WndProc(TMessage& Message) override;
    QPushButton* Q();

protected:
    QWidget* CreateWidget(QWidget* Parent) override;
    void UpdateWidgetText() override;
};

class TCheckBox : public TWinControl {
    QOR_CLASS(TCheckBox)
public:
    explicit TCheckBox(TComponent* AOwner);
    bool GetChecked() const { return state_ == cbChecked; }
    void SetChecked(bool Value) { SetState(Value ? cbChecked : cbUnchecked); }
    TCheckBoxState GetState() const { return state_; }
    void SetState(TCheckBoxState Value);
    bool AllowGrayed = false;

protected:
    QWidget* CreateWidget(QWidget* Parent) override;
    void UpdateWidgetText() override;

private:
    TCheckBoxState state_ = cbUnchecked;
};

class TRadioButton : public TWinControl {
    QOR_CLASS(TRadioButton)
public:
    explicit TRadioButton(TComponent* AOwner);
    bool GetChecked() const { return checked_; }
    void SetChecked(bool Value);

protected:
    QWidget* CreateWidget(QWidget* Parent) override;
    void UpdateWidgetText() override;

private:
    bool checked_ = false;
};

class TGroupBox : public TWinControl {
    QOR_CLASS(TGroupBox)
public:
    explicit TGroupBox(TComponent* AOwner);

protected:
    QWidget* CreateWidget(QWidget* Parent) override;
    void UpdateWidgetText() override;
};

// A one-line edit; Text is the control's text, kept in step with what is typed.
class TEdit : public TWinControl {
    QOR_CLASS(TEdit)
public:
    explicit TEdit(TComponent* AOwner);
    int MaxLength = 0;
    // Selects the whole text when the edit gets the focus other than by a click, so that
    // typing replaces it (a name box); off by default, since in-place editors append.
    bool AutoSelect = false;
    bool GetReadOnly() const { return readOnly_; }
    void SetReadOnly(bool Value);
    char PasswordChar = 0;
    int GetSelStart();
    void SetSelStart(int Value);
    int GetSelLength();
    void SetSelLength(int Value);
    std::string GetSelText();
    void SelectAll();
    TNotifyEvent OnChange;
    QLineEdit* Q();

protected:
    QWidget* CreateWidget(QWidget* Parent) override;
    void UpdateWidgetText() override;
    virtual void Change();
    void DoEnter() override;

private:
    bool readOnly_ = false;
    bool fromWidget_ = false;
};

class TMemo : public TWinControl {
    QOR_CLASS(TMemo)
public:
    explicit TMemo(TComponent* AOwner);
    ~TMemo() override;
    TStrings* Lines() const { return lines_; }
    bool ReadOnly = false;
    bool WordWrap = true;
    bool WantTabs = false;
    bool WantReturns = true;
    TNotifyEvent OnChange;
    void WndProc(TMessage& Message) override;
    QPlainTextEdit* Q();

protected:
    QWidget* CreateWidget(QWidget* Parent) override;
    void CreateWnd() override;

private:
    TStringList* store_;
    TCallbackStrings* lines_;
    bool syncing_ = false;
};

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList };

class TComboBox : public TWinControl {
    QOR_CLASS(TComboBox)
public:
    explicit TComboBox(TComponent* AOwner);
    ~TComboBox() override;
    TStrings* Items() const { return items_; }
    TComboBoxStyle Style = csDropDown;
    int GetItemIndex() const { return itemIndex_; }
    void SetItemIndex(int Value);
    int DropDownCount = 8;
    TNotifyEvent OnChange;
    QComboBox* Q();

protected:
    QWidget* CreateWidget(QWidget* Parent) override;
    void CreateWnd() override;
    void UpdateWidgetText() override;

private:
    TStringList* store_;
    TCallbackStrings* items_;
    int itemIndex_ = -1;
    bool syncing_ = false;
};

class TTabSheet;

// Pages with a row of tabs; each page is a TTabSheet child filling the area under the tabs.
enum TTabPosition { tpTop, tpBottom };

class TPageControl : public TWinControl {
    QOR_CLASS(TPageControl)
public:
    explicit TPageControl(TComponent* AOwner);
    ~TPageControl() override;
    // Where the row of tabs stands: above the pages (the default) or below them.
    TTabPosition GetTabPosition() const { return tabPosition_; }
    void SetTabPosition(TTabPosition Value);
    int PageCount() const { return int(pages_.size()); }
    TTabSheet* Pages(int Index) const { return pages_.at(size_t(Index)); }
    TTabSheet* GetActivePage() const { return active_; }
    void SetActivePage(TTabSheet* Page);
    int GetActivePageIndex() const;
    void SetActivePageIndex(int Index);
    void SelectNextPage(bool GoForward);
    TRect GetClientRect() const override;
    TNotifyEvent OnChange;
    using TTabChangingEvent = TEvent<void(TObject* Sender, bool& AllowChange)>;
    TTabChangingEvent OnChanging;

protected:
    void CreateWnd() override;
    void BoundsChanged() override;
    void InsertPage(TTabSheet* Page);
    void RemovePage(TTabSheet* Page);
    void updateTabs();
    friend class TTabSheet;

private:
    std::vector<TTabSheet*> pages_;
    TTabSheet* active_ = nullptr;
    QTabBar* bar_ = nullptr;
    bool syncing_ = false;
    TTabPosition tabPosition_ = tpTop;
};

class TTabSheet : public TWinControl {
    QOR_CLASS(TTabSheet)
public:
    explicit TTabSheet(TComponent* AOwner);
    ~TTabSheet() override;
    TPageControl* GetPageControl() const { return pageControl_; }
    void SetPageControl(TPageControl* Value);
    int PageIndex() const;
    bool TabVisible = true;
    // A sheet read from a stream joins the page control it is read into.
    void SetParentComponent(TComponent* Value) override;

protected:
    void TextChanged() override;

private:
    friend class TPageControl;
    TPageControl* pageControl_ = nullptr;
};

// A row of tabs over an area that its children share.
class TTabControl : public TWinControl {
    QOR_CLASS(TTabControl)
public:
    explicit TTabControl(TComponent* AOwner);
    ~TTabControl() override;
    TStrings* Tabs() const { return tabs_; }
    int GetTabIndex() const { return tabIndex_; }
    void SetTabIndex(int Value);
    TRect GetClientRect() const override;
    TNotifyEvent OnChange;
    using TTabChangingEvent = TEvent<void(TObject* Sender, bool& AllowChange)>;
    TTabChangingEvent OnChanging;
    // Runs OnChanging and, when allowed, OnChange (the user's selection).
    virtual bool CanChange();
    virtual void Change();

protected:
    void CreateWnd() override;
    void BoundsChanged() override;

private:
    TStringList* store_;
    TCallbackStrings* tabs_;
    int tabIndex_ = -1;
    TabRow* bar_ = nullptr;
};

// An item of a control's collection: its setters store a value and, when it differs, tell the
// collection, which updates the control.
class TControlItem : public TCollectionItem {
public:
    using TCollectionItem::TCollectionItem;

protected:
    template <class V>
    void Store(V& Field, const V& Value, bool AllItems = false)
    {
        if (Field == Value) return;
        Field = Value;
        Changed(AllItems);
    }
};

enum TStatusPanelStyle { psText, psOwnerDraw };

// One panel of a status bar; changing it repaints the bar.
class TStatusPanel : public TControlItem {
    QOR_CLASS(TStatusPanel)
public:
    explicit TStatusPanel(TCollection* Collection) : TControlItem(Collection) {}
    void Assign(TPersistent* Source) override;
    const std::string& GetText() const { return text_; }
    void SetText(const std::string& Value);
    int GetWidth() const { return width_; }
    void SetWidth(int Value);
    TAlignment GetAlignment() const { return alignment_; }
    void SetAlignment(TAlignment Value);
    TStatusPanelStyle GetStyle() const { return style_; }
    void SetStyle(TStatusPanelStyle Value);

private:
    std::string text_;
    int width_ = 50;
    TAlignment alignment_ = taLeftJustify;
    TStatusPanelStyle style_ = psText;
};

class TStatusBar;

// The panels of a status bar, left to right.
class TStatusPanels : public TOwnedCollection {
    QOR_CLASS(TStatusPanels)
public:
    explicit TStatusPanels(TStatusBar* Owner);
    TStatusPanel* Add() { return static_cast<TStatusPanel*>(TCollection::Add()); }
    TStatusPanel* Items(int Index) const { return static_cast<TStatusPanel*>(TCollection::Items(Index)); }
    void Update(TCollectionItem* Item) override;
};

class TStatusBar : public TCustomControl {
    QOR_CLASS(TStatusBar)
public:
    explicit TStatusBar(TComponent* AOwner);
    ~TStatusBar() override;
    TStatusPanels* GetPanels() const { return panels_; }
    void SetPanels(TStatusPanels* Value) { panels_->Assign(Value); }
    bool SimplePanel = false;
    const std::string& GetSimpleText() const { return simpleText_; }
    void SetSimpleText(const std::string& V);
    void SetPanelText(int Index, const std::string& V);
    bool SizeGrip = true;
    using TDrawPanelEvent = TEvent<void(TStatusBar* StatusBar, TStatusPanel* Panel, const TRect& Rect)>;
    TDrawPanelEvent OnDrawPanel;
    TRect PanelRect(int Index) const;

protected:
    void Paint() override;

private:
    TStatusPanels* panels_;
    std::string simpleText_;
};

enum TScrollBarKind { sbHorizontal, sbVertical };
enum TScrollCode {
    scLineUp,
    scLineDown,
    scPageUp,
    scPageDown,
    scPosition,
    scTrack,
    scTop,
    scBottom,
    scEndScroll
};
using TScrollEvent = TEvent<void(TObject* Sender, TScrollCode ScrollCode, int& ScrollPos)>;

class TScrollBar : public TWinControl {
    QOR_CLASS(TScrollBar)
public:
    explicit TScrollBar(TComponent* AOwner);
    TScrollBarKind Kind = sbHorizontal;
    void SetParams(int APosition, int AMin, int AMax);
    int GetPosition() const { return position_; }
    void SetPosition(int Value) { SetParams(Value, min_, max_); }
    int GetMin() const { return min_; }
    int GetMax() const { return max_; }
    int PageSize = 0;
    int SmallChange = 1;
    int LargeChange = 1;
    TNotifyEvent OnChange;
    TScrollEvent OnScroll;

protected:
    QWidget* CreateWidget(QWidget* Parent) override;

private:
    void apply();
    int position_ = 0, min_ = 0, max_ = 100;
};

enum TTrackBarOrientation { trHorizontal, trVertical };

class TTrackBar : public TWinControl {
    QOR_CLASS(TTrackBar)
public:
    explicit TTrackBar(TComponent* AOwner);
    TTrackBarOrientation Orientation = trHorizontal;
    int GetMin() const { return min_; }
    void SetMin(int V);
    int GetMax() const { return max_; }
    void SetMax(int V);
    int GetPosition() const { return position_; }
    void SetPosition(int V);
    int Frequency = 1;
    TNotifyEvent OnChange;

protected:
    QWidget* CreateWidget(QWidget* Parent) override;

private:
    void apply();
    int min_ = 0, max_ = 10, position_ = 0;
};

enum TUDBtnType { btNext, btPrev };
using TUDClickEvent = TEvent<void(TObject* Sender, TUDBtnType Button)>;

// Two arrows that step Position between Min and Max (and the text of an associated edit).
class TUpDown : public TCustomControl {
    QOR_CLASS(TUpDown)
public:
    explicit TUpDown(TComponent* AOwner);
    int Min = 0;
    int Max = 100;
    int Increment = 1;
    bool Wrap = false;
    int GetPosition() const { return position_; }
    void SetPosition(int V);
    TWinControl* Associate = nullptr;
    TUDClickEvent OnClick;
    // One step, as a click on an arrow does.
    void Step(TUDBtnType Button);

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    int position_ = 0;
};

class TProgressBar : public TWinControl {
    QOR_CLASS(TProgressBar)
public:
    explicit TProgressBar(TComponent* AOwner);
    int GetMin() const { return min_; }
    int GetMax() const { return max_; }
    void SetRange(int AMin, int AMax);
    int GetPosition() const { return position_; }
    void SetPosition(int V);
    int Step = 10;
    void StepIt();
    void StepBy(int Delta) { SetPosition(position_ + Delta); }

protected:
    QWidget* CreateWidget(QWidget* Parent) override;

private:
    void apply();
    int min_ = 0, max_ = 100, position_ = 0;
};

// A column of a list view: its caption and width; changing it refreshes the view.
class TListColumn : public TControlItem {
    QOR_CLASS(TListColumn)
public:
    explicit TListColumn(TCollection* Collection) : TControlItem(Collection) {}
    void Assign(TPersistent* Source) override;
    const std::string& GetCaption() const { return caption_; }
    void SetCaption(const std::string& Value);
    int GetWidth() const { return width_; }
    void SetWidth(int Value);

private:
    std::string caption_;
    int width_ = 50;
};

// A row of a list view: the caption in the first column, the sub-items in the next ones.
// Data is the caller's and is not streamed.
class TListItem : public TControlItem {
    QOR_CLASS(TListItem)
public:
    explicit TListItem(TCollection* Collection);
    ~TListItem() override;
    void Assign(TPersistent* Source) override;
    const std::string& GetCaption() const { return caption_; }
    void SetCaption(const std::string& Value);
    // The sub-items as a string list; changing the lines refreshes the view.
    TStrings* GetSubItems() const;
    void SetSubItems(TStrings* Value);
    // Sub-item Index as the view shows it: empty past the last.
    std::string_view SubItem(int Index) const;
    int SubItemCount() const;
    TObject* Data = nullptr;

private:
    friend class TListView;
    std::vector<std::string> subItemList() const;
    void setSubItemList(const std::vector<std::string>& Lines);
    std::string caption_;
    // The sub-items one after the other, each behind its length: a list of ten thousand rows is
    // filled at once, and a string list object per row, or a string each, would cost more than
    // the row's texts. The list object over them is made only for someone who asks for it.
    std::string subItems_;
    mutable std::unique_ptr<TCallbackStrings> subItemsList_;
};

class TListView;

// The columns and the items of a list view: a change refreshes the view.
template <class Item>
class TListViewCollection : public TOwnedCollection {
public:
    explicit TListViewCollection(TListView* Owner);
    Item* Add() { return static_cast<Item*>(TCollection::Add()); }
    Item* Items(int Index) const { return static_cast<Item*>(TCollection::Items(Index)); }
    void Update(TCollectionItem* Changed) override;
};
class TListColumns : public TListViewCollection<TListColumn> {
    QOR_CLASS(TListColumns)
public:
    using TListViewCollection::TListViewCollection;
};
class TListItems : public TListViewCollection<TListItem> {
    QOR_CLASS(TListItems)
public:
    using TListViewCollection::TListViewCollection;
};

// A report-style list: columns of captions, items of a caption and sub-items.
class TListView : public TWinControl {
    QOR_CLASS(TListView)
public:
    explicit TListView(TComponent* AOwner);
    ~TListView() override;
    TListColumns* GetColumns() const { return columns_; }
    void SetColumns(TListColumns* Value) { columns_->Assign(Value); }
    TListItems* GetItems() const { return items_; }
    void SetItems(TListItems* Value) { items_->Assign(Value); }
    int ItemCount() const { return items_->Count(); }
    // The sub-items are copied into the row as they are given.
    int AddItem(std::string Caption, std::initializer_list<std::string_view> SubItems = {});
    void Clear();
    int GetItemIndex() const { return itemIndex_; }
    void SetItemIndex(int Value);
    // Puts columns and items into the widget (each change of them does this itself).
    void Refresh();
    TNotifyEvent OnChange;

protected:
    QWidget* CreateWidget(QWidget* Parent) override;
    void CreateWnd() override;

private:
    TListColumns* columns_;
    TListItems* items_;
    int itemIndex_ = -1;
    bool syncing_ = false;
};
