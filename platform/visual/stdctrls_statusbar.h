// The drawn status bar and its panels.
#pragma once

#include "platform/visual/controls.h"
#include "platform/visual/stdctrls_common.h"

#include <string>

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
    // For the last panel this is a minimum, as PanelRect stretches it to the bar's right edge.
    int width_ = 50;
    TAlignment alignment_ = taLeftJustify;
    TStatusPanelStyle style_ = psText;
};

// Declared ahead because the constructor of TStatusPanels takes its owner by this type.
class TStatusBar;

// The panels of a status bar, left to right.
class TStatusPanels : public TOwnedCollection {
    QOR_CLASS(TStatusPanels)
public:
    explicit TStatusPanels(TStatusBar* Owner);
    // The casts here and in Items rely on the collection being constructed with TStatusPanel as
    // its item class.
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
    // Assigns from Value and does not adopt it: the bar keeps its own collection, so pointers from
    // GetPanels stay good.
    void SetPanels(TStatusPanels* Value) { panels_->Assign(Value); }
    bool SimplePanel = false;
    const std::string& GetSimpleText() const { return simpleText_; }
    void SetSimpleText(const std::string& V);
    void SetPanelText(int Index, const std::string& V);
    bool SizeGrip = true;
    using TDrawPanelEvent = TEvent<void(TStatusBar* StatusBar, TStatusPanel* Panel, const TRect& Rect)>;
    // Called from Paint for psOwnerDraw panels, once the panel's frame is drawn; Rect is the area
    // to draw in.
    TDrawPanelEvent OnDrawPanel;
    TRect PanelRect(int Index) const;

protected:
    void Paint() override;

private:
    // Owned: made in the constructor and deleted in the destructor, so it is there for the bar's
    // whole life.
    TStatusPanels* panels_;
    std::string simpleText_;
};
