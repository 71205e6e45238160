// Popup list boxes: an owner-drawn list with columns and bold runs, the drop-down list of the
// edit controls, and the floating list that the editor view pops up under its caret, which
// takes its parent's keys, the mouse, and closes on Enter, Esc, a click outside or when the
// application is deactivated.
#pragma once

#include "components/base/visual/zccontrols_text.h"
#include "components/base/visual/zcpopup_mousehook.h"
#include "platform/visual/stdctrls.h"

#include <vector>

class TZcListBoxColumn : public TCollectionItem {
    QOR_CLASS(TZcListBoxColumn)
public:
    explicit TZcListBoxColumn(TCollection* Collection) : TCollectionItem(Collection) {}
    int ColumnSize = 0;  // fixed width in pixels; 0 measures
    TAlignment Alignment = taLeftJustify;
    int GetColumnSize() const { return ColumnSize; }
    void SetColumnSize(int V) { ColumnSize = V; }
};

class TZcListBoxColumns : public TCollection {
    QOR_CLASS(TZcListBoxColumns)
public:
    TZcListBoxColumns() : TCollection(TZcListBoxColumn::StaticClass()) {}
    TZcListBoxColumn* GetItem(int Index) const { return static_cast<TZcListBoxColumn*>(Items(Index)); }
    void SetItem(int Index, TZcListBoxColumn* Value) { Items(Index)->Assign(Value); }
};

// The font's cell height plus 1, and a text's width in it.
int GetFontItemHeight(TFont* Font);
int GetFontTextWidth(TFont* Font, const std::string& Text);

class TZcListBox : public TCustomListBox {
    QOR_CLASS(TZcListBox)
public:
    explicit TZcListBox(TComponent* AOwner);
    ~TZcListBox() override;

    TFont* BoldFont() const { return boldFont_; }
    TZcListBoxColumns* Columns() const { return columns_; }
    // The measured width of each column, in the object slot of entry i for column i.
    TStringList* ColumnWidths() const { return columnWidths_; }
    int RedrawCount = 0;
    bool GetCustomDraw() const { return customDraw_; }
    void SetCustomDraw(bool Value);

    void AssignBold();
    TAlignment ColumnAlign(int Index) const;
    int ColumnSize(int Index) const;
    int CalcSize(TCanvas* Canvas, const std::string& S);
    void ResetColumnSize();
    void WndProc(TMessage& Message) override;

protected:
    void CreateWnd() override;
    void DrawItem(int Index, TRect Rect, TOwnerDrawState State) override;
    void setMeasured(int Column, int Width);
    int measured(int Column) const;

private:
    TFont* boldFont_;
    TZcListBoxColumns* columns_;
    TStringList* columnWidths_;
    bool customDraw_ = false;
};

class TPopupListBox : public TZcListBox {
    QOR_CLASS(TPopupListBox)
public:
    explicit TPopupListBox(TComponent* AOwner);
    bool GetDisplayNames() const { return displayNames_; }
    void SetDisplayNames(bool Value);
    // Tells the owning edit control (when the owner is one) that the list closes.
    virtual void Close(bool Accept);
    // Fills the list each time its window is made (nothing here).
    virtual void BuildList() {}
    // Height for the entries: 1 to 7 rows.
    void AdjustHeight();
    void ResetItemHeight();
    void WndProc(TMessage& Message) override;

protected:
    void CreateWnd() override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    bool displayNames_ = false;
};

using TPopupListBoxCallback = TEvent<void(TObject* Sender, int SelIndex)>;

class TZcPopupListBox : public TPopupListBox {
    QOR_CLASS(TZcPopupListBox)
public:
    explicit TZcPopupListBox(TComponent* AOwner);
    ~TZcPopupListBox() override;
    int MaxSize = 0;
    TPopupListBoxCallback Callback;
    // Shows the list at a screen point (above and left of it when it would pass the screen's
    // edges), takes the parent's keys and the mouse.
    void Popup(int X, int Y);
    void Close(bool Accept) override;
    void AdjustColumns(int Total);
    void HookParent();
    void UnHookParent();
    bool IsPoppedUp() const { return poppedUp_; }

protected:
    QWidget* CreateWidget(QWidget* Parent) override;
    void DestroyWnd() override;

private:
    void hookProc(TMessage& Message);
    TWinControl* hookedParent_ = nullptr;
    TWndMethodEvent savedProc_;
    bool poppedUp_ = false;
    std::shared_ptr<bool> hookAlive_;
};

// Builds and shows a popup list at (X, Y) of Control's client area: one column per element of
// Aligns, the font given (or 8-point "MS Sans Serif"), the entries, the callback.
TZcPopupListBox* PopupListbox(TWinControl* Control, TStrings* Items, int X, int Y,
                              const std::vector<TAlignment>& Aligns, TFont* Font,
                              const TPopupListBoxCallback& Callback, int MaxSize);
