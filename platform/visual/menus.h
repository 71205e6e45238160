// Menu items, popup menus and the form's main menu. A popup menu is shown as a Qt menu made
// from its items at the time it pops up; shortcuts of items are matched by IsShortCut, so that
// the shortcut order of the controls holds (see controls.h and README.md).
#pragma once

#include "platform/visual/controls.h"

#include <string>
#include <vector>

class QMenu;
class TMenu;

class TMenuItem : public TComponent {
    QOR_CLASS(TMenuItem)
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;

    const std::string& GetCaption() const { return caption_; }
    void SetCaption(const std::string& V) { caption_ = V; }
    bool IsLine() const { return caption_ == "-"; }
    TShortCut ShortCut = 0;
    bool Checked = false;
    bool Enabled = true;
    bool Visible = true;
    bool RadioItem = false;
    bool Default = false;
    int GroupIndex = 0;
    int ImageIndex = -1;
    std::string Hint;
    TNotifyEvent OnClick;

    int Count() const { return int(items_.size()); }
    TMenuItem* Items(int Index) const { return items_.at(size_t(Index)); }
    TMenuItem* GetParent() const { return parentItem_; }
    void Add(TMenuItem* Item);
    void Insert(int Index, TMenuItem* Item);
    void Delete(int Index);  // takes the item out (not freed)
    void Remove(TMenuItem* Item);
    int IndexOf(TMenuItem* Item) const;
    // Frees every sub-item.
    void Clear();
    TMenuItem* Find(const std::string& Caption) const;
    virtual void Click();

    // Streaming: an item is the child of its parent item, or of its menu at the top level.
    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* Value) override;
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

private:
    friend class TMenu;
    std::string caption_;
    std::vector<TMenuItem*> items_;
    TMenuItem* parentItem_ = nullptr;
    TMenu* menu_ = nullptr;  // the menu whose top-level item list this is
};

class TMenu : public TComponent {
    QOR_CLASS(TMenu)
public:
    explicit TMenu(TComponent* AOwner);
    ~TMenu() override;
    TMenuItem* GetItems() const { return items_; }
    TCustomImageList* Images = nullptr;
    // Runs the enabled, visible item with this shortcut (sub-menus included); answers
    // whether there was one.
    virtual bool IsShortCut(uint16_t Key, TShiftState Shift);
    TMenuItem* FindItemByShortCut(TShortCut SC) const;
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

private:
    TMenuItem* items_;
};

class TMainMenu : public TMenu {
    QOR_CLASS(TMainMenu)
public:
    explicit TMainMenu(TComponent* AOwner) : TMenu(AOwner) {}
};

class TPopupMenu : public TMenu {
    QOR_CLASS(TPopupMenu)
public:
    explicit TPopupMenu(TComponent* AOwner);
    ~TPopupMenu() override;
    bool GetAutoPopup() const { return autoPopup_; }
    void SetAutoPopup(bool V) { autoPopup_ = V; }
    TComponent* GetPopupComponent() const { return popupComponent_; }
    void SetPopupComponent(TComponent* C) { popupComponent_ = C; }
    // Shows the menu at a screen point (it stays open until an item is chosen or it is
    // dismissed; the chosen item's OnClick runs from the event loop).
    virtual void Popup(int X, int Y);
    // The menu shown last, while it is open (for tests and screenshots); null otherwise.
    QMenu* OpenMenu() const;
    void CloseMenu();
    TNotifyEvent OnPopup;
    struct Open;  // the state of the menu shown last (menus.cpp)

private:
    // Closes the menu shown last and lets it go.
    void release();
    bool autoPopup_ = true;
    TComponent* popupComponent_ = nullptr;
    Open* open_;
};
