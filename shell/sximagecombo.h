// Combo boxes of the shell controls: one that reports the end of a choice (confirmed or
// cancelled), the closing of its list and the deletion of each entry, and an owner-drawn one
// whose entries carry an image, an overlay and an indent level.
#pragma once

#include "platform/classes/lists.h"
#include "platform/visual/controls.h"
#include "platform/visual/graphics.h"
#include "platform/visual/stdctrls.h"
#include "platform/visual/stdctrls_qt.h"
#include "shell/sxtreelist.h"

#include <string>
#include <vector>

class QComboBox;
class SxComboWidget;

// The entry being drawn is the closed combo's own face (no indent there).
enum : uint32_t { odComboBoxEdit = 0x1000 };

using TSxDeleteComboItemEvent = TEvent<void(TObject* Sender, TObject* Data)>;

// A combo box that reports the end of a choice and the deletion of entries with data.
class TSxCustomCombobox : public TWinControl {
    QOR_CLASS(TSxCustomCombobox)
public:
    explicit TSxCustomCombobox(TComponent* AOwner);
    ~TSxCustomCombobox() override;

    TStrings* Items() const { return items_; }
    int ItemCount() const { return int(entries_.size()); }
    int GetItemIndex() const { return itemIndex_; }
    void SetItemIndex(int Value);
    TComboBoxStyle Style = csDropDown;
    int DropDownCount = 8;
    // The extended interface: Down on the closed combo drops the list down instead of choosing
    // the next entry, so a box whose choice acts at once (a folder, a file type) acts only on
    // what the person picks from the list.
    bool ExtendedUI = false;
    int GetItemHeight() const { return itemHeight_; }
    // Sets the entries' height of an owner-drawn combo.
    void SetItemHeight2(int Height);
    bool GetDroppedDown() const;
    void SetDroppedDown(bool Value);
    // Stops and restarts repainting and the refilling of the widget's list.
    void BeginUpdate();
    void EndUpdate();

    TSxDeleteComboItemEvent OnDeleteItem;
    TNotifyEvent OnCloseUp, OnSelEndCancel, OnSelEndOk, OnDropDown, OnChange;
    TDrawItemEvent OnDrawItem;

    QComboBox* Q();
    // The arrow keys step through the entries: they are the combo's, not the form's.
    void WndProc(TMessage& Message) override;

protected:
    QWidget* CreateWidget(QWidget* Parent) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void UpdateWidgetText() override;

    virtual void DeleteItem(TObject* Data);
    virtual void CloseUp();
    virtual void SelEndCancel();
    virtual void SelEndOk();
    virtual void DropDown();
    virtual void Change();
    // Owner drawing: an owner-drawn combo shows no strings of its own.
    bool ownerDraw_ = false;
    // Draws one entry; the base draws its string.
    virtual void DrawEntry(TCanvas* Canvas, int Index, TRect Rect, TOwnerDrawState State);
    // Removes every entry (each entry's data through DeleteItem).
    void clearEntries();

private:
    friend class SxComboWidget;
    friend class SxComboDelegate;
    struct Entry {
        std::string text;
        TObject* data = nullptr;
    };
    void insertEntry(int Index, const std::string& S);
    void removeEntry(int Index);
    void rebuild();
    void chosen(int Index);
    void popupHidden();
    std::vector<Entry> entries_;
    TCallbackStrings* items_;
    int itemIndex_ = -1;
    int itemHeight_ = 16;
    int updating_ = 0;
    bool syncing_ = false;
    bool chose_ = false;
};

class TSxCombobox : public TSxCustomCombobox {
    QOR_CLASS(TSxCombobox)
public:
    using TSxCustomCombobox::TSxCustomCombobox;
};

class TSxCustomImageCombo;

// One entry of an image combo: caption, image, overlay and indent. Data is the owner's.
class TSxImageComboItem : public TObject {
public:
    explicit TSxImageComboItem(TSxCustomImageCombo* Combo) : combo_(Combo) {}
    TSxCustomImageCombo* GetCombo() const { return combo_; }
    int GetIndex() const { return index_; }
    int GetIndent() const { return indent_; }
    void SetIndent(int Value);
    int GetImageIndex() const { return imageIndex_; }
    void SetImageIndex(int Value);
    int GetOverlayIndex() const { return overlayIndex_; }
    void SetOverlayIndex(int Value);
    const std::string& GetCaption() const { return caption_; }
    void SetCaption(const std::string& Value);
    TObject* Data = nullptr;

private:
    friend class TSxCustomImageCombo;
    void changed();
    TSxCustomImageCombo* combo_;
    int index_ = -1;
    int indent_ = 0;
    int imageIndex_ = -1;
    int overlayIndex_ = -1;
    std::string caption_;
};

using TSxDeleteImageComboItemEvent = TEvent<void(TObject* Sender, TSxImageComboItem* Item)>;
using TSxImageComboGetItemDataEvent = TEvent<void(TObject* Sender, TSxImageComboItem* Item)>;

// An owner-drawn combo of indented entries with images; captions and images may be filled in
// only when an entry is drawn (GetItemData).
class TSxCustomImageCombo : public TSxCustomCombobox {
    QOR_CLASS(TSxCustomImageCombo)
public:
    explicit TSxCustomImageCombo(TComponent* AOwner);
    ~TSxCustomImageCombo() override;

    TSxImageComboItem* AddItem(const std::string& Caption, int ImageIndex, int Indent);
    TSxImageComboItem* GetImageComboItem(int Index) const;
    bool GetAutoSizeHeight() const { return autoSizeHeight_; }
    void SetAutoSizeHeight(bool Value) { autoSizeHeight_ = Value; }
    TCustomImageList* GetImageList() const { return imageList_; }
    void SetImageList(TCustomImageList* Value);
    int GetIndentPixels() const { return indentPixels_; }
    void SetIndentPixels(int Value);
    TSxOverlays Overlays;
    void DoAutoSize();

    // Replaces the base event: the image combo reports its items.
    TSxDeleteImageComboItemEvent OnDeleteItem;
    TSxImageComboGetItemDataEvent OnGetItemData;

    void WndProc(TMessage& Message) override;
    // Draws one entry as the combo does (also for tests).
    virtual void DrawItem(TCanvas* Canvas, int Index, TRect Rect, TOwnerDrawState State);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void DeleteItem(TObject* Data) override;
    void DrawEntry(TCanvas* Canvas, int Index, TRect Rect, TOwnerDrawState State) override;
    virtual void GetItemData(TSxImageComboItem* Item);
    virtual void AutoSize(const TFont* Font);

private:
    bool autoSizeHeight_ = true;
    TCustomImageList* imageList_ = nullptr;
    int indentPixels_ = 12;
    bool fontChanging_ = false;
};

class TSxImageCombo : public TSxCustomImageCombo {
    QOR_CLASS(TSxImageCombo)
public:
    using TSxCustomImageCombo::TSxCustomImageCombo;
};
