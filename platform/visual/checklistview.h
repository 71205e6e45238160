// A report-style list of items with check boxes and columns (QTreeWidget without branches): check boxes,
// a second column of text, in-place editing of the caption, whole-row selection. The items
// live in the control; the widget shows them.
#pragma once

#include "platform/visual/controls.h"

#include <cstdint>
#include <string>
#include <vector>

class QTreeWidget;

class TCheckListView : public TWinControl {
    QOR_CLASS(TCheckListView)
public:
    explicit TCheckListView(TComponent* AOwner);

    bool CheckBoxes = false;
    bool ShowColumnHeaders = true;
    bool ReadOnly = true;  // false: captions are edited in place (F2 or a slow second click)
    bool RowSelect = false;
    bool SortByText = false;

    void AddColumn(const std::string& caption, int width);
    int ColumnCount() const { return int(columns_.size()); }
    int ColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);
    void SetColumnCaption(int column, const std::string& caption);
    // Fits a column to its widest text (and its header), once the control has its widget.
    void AutoSizeColumn(int column);

    int Count() const { return int(items_.size()); }
    // Adds an item (in caption order with SortByText); answers its index.
    int AddItem(const std::string& caption);
    void DeleteItem(int index);
    void Clear();
    std::string Caption(int index) const;
    void SetItemCaption(int index, const std::string& caption);
    std::string SubItem(int index) const;
    void SetSubItem(int index, const std::string& text);
    bool Checked(int index) const;
    void SetChecked(int index, bool checked);  // fires OnItemChecked when it changes
    intptr_t Data(int index) const;
    void SetData(int index, intptr_t data);
    // The one selected item (-1 for none); selecting fires OnSelectItem.
    int GetSelected() const { return selected_; }
    void SetSelected(int index);
    int IndexOfCaption(const std::string& caption, bool ignoreCase) const;
    // Starts editing an item's caption in place (when not ReadOnly and OnEditing allows).
    void EditCaption(int index);

    using TItemEvent = TEvent<void(TObject* Sender, int Index)>;
    using TSelectItemEvent = TEvent<void(TObject* Sender, int Index, bool Selected)>;
    using TEditingEvent = TEvent<void(TObject* Sender, int Index, bool& AllowEdit)>;
    using TEditedEvent = TEvent<void(TObject* Sender, int Index, std::string& S)>;
    TItemEvent OnItemChecked;
    // A click of the left button on an item at or right of its label's left edge (not on
    // its check box).
    TItemEvent OnItemClick;
    TSelectItemEvent OnSelectItem;
    TEditingEvent OnEditing;
    // When an in-place edit ends; with the caption unchanged when it ends without a new text.
    TEditedEvent OnEdited;
    QTreeWidget* Q();

protected:
    QWidget* CreateWidget(QWidget* Parent) override;
    void CreateWnd() override;

private:
    struct Item {
        std::string caption, sub;
        bool checked = false;
        intptr_t data = 0;
    };
    struct Column {
        std::string caption;
        int width = 50;
    };
    struct Guard;
    void rebuild();
    void updateItem(int index);
    std::vector<Item> items_;
    std::vector<Column> columns_;
    int selected_ = -1;
    bool syncing_ = false;
    bool pending_ = false;
    int inSignal_ = 0;
    unsigned generation_ = 0;  // counts additions and removals of items
};
