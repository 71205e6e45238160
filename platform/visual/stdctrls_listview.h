// The report-style list view: columns of captions over rows of a caption and sub-items, shown by
// a QTreeView that reads the rows through a model.
#pragma once

#include "platform/visual/controls.h"
#include "platform/visual/stdctrls_common.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
    // The row's image in the view's SmallImages; -1 none.
    int GetImageIndex() const { return imageIndex_; }
    void SetImageIndex(int Value);
    TObject* Data = nullptr;

private:
    friend class TListView;
    std::vector<std::string> subItemList() const;
    void setSubItemList(const std::vector<std::string>& Lines);
    std::string caption_;
    int imageIndex_ = -1;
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
    // The images the rows show before their caption (not owned; none: no images).
    TCustomImageList* GetSmallImages() const { return smallImages_; }
    void SetSmallImages(TCustomImageList* Value);
    // The sub-items are copied into the row as they are given.
    int AddItem(std::string Caption, std::initializer_list<std::string_view> SubItems = {},
                int ImageIndex = -1);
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
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void imagesChanged(TObject*) { Refresh(); }
    TListColumns* columns_;
    TListItems* items_;
    TCustomImageList* smallImages_ = nullptr;
    TChangeLink imagesLink_;
    int itemIndex_ = -1;
    bool syncing_ = false;
};
