// Edit controls with buttons: a container that hosts an inner editor chosen by class name, up
// to two buttons at its right edge, a drop-down popup chosen by class name and an edit source
// that receives the committed text.
//
// The inner editor and the popup talk to the container through window messages only
// (WM_SETTEXT and WM_GETTEXT with a std::string* in LParam, EM_GETMODIFY, EM_SETREADONLY,
// EM_SETSEL), so any registered editor or popup class can take either place. The popup floats
// above everything as a top-level window; while it is down, the popup mouse hook closes it on
// a left press or release outside both the popup and the control with its buttons.
#pragma once

#include "components/base/visual/zcpopup_listbox.h"
#include "components/base/visual/zcpopup_mousehook.h"
#include "components/base/zcsystem_designer.h"
#include "platform/visual/extctrls.h"
#include "platform/visual/stdctrls_qt.h"

#include <memory>
#include <string>

class TCustomZcEdit;

enum TButtonKind { bkCustom, bkDropDown, bkDots };
enum TDuverBorderStyle {
    dbsSunkenBorder,
    dbsRaisedBorder,
    dbsSunkenLine,
    dbsRaisedLine,
    dbsLine,
    dbsLineBorder,
    dbsSunkenSingle,
    dbsRaisedSingle,
    dbsNone,
};
extern const TTypeInfo TypeInfoTButtonKind;
extern const TTypeInfo TypeInfoTDuverBorderStyle;

// The message that commits a control's text to its edit source when it arrives.
constexpr uint32_t CM_ZCPOSTVALUE = 2035;

// The shared glyphs of the drop-down and dots buttons ("ZCEDIT_DROPDOWN", "ZCEDIT_DOTS"),
// drawn on first use; null for any other name.
TBitmap* ZcEditBitmap(const std::string& Name);

// Keeps the committed text.
class TDummyEditSource : public TEditSource {
    QOR_CLASS(TDummyEditSource)
public:
    explicit TDummyEditSource(TComponent* AOwner) : TEditSource(AOwner) {}
    std::string GetValue() override { return value_; }
    void SetValue(const std::string& Text) override { value_ = Text; }

private:
    std::string value_;
};

// Stands where no real popup is set: a control whose popup is one never drops down.
class TDummyPopup : public TWinControl {
    QOR_CLASS(TDummyPopup)
public:
    explicit TDummyPopup(TComponent* AOwner);
};

// The plain one-line inner editor: no border, and entering it by keyboard selects its text.
class TZcSimpleEdit : public TEdit {
    QOR_CLASS(TZcSimpleEdit)
public:
    explicit TZcSimpleEdit(TComponent* AOwner);
    void WndProc(TMessage& Message) override;

protected:
    QWidget* CreateWidget(QWidget* Parent) override;
    void CreateWnd() override;
    void DoEnter() override;

private:
    bool modified_ = false;
};

// One button of an edit control. Its click focuses the control, then runs its own handler, or
// toggles the drop-down when it has none.
class TEditButton : public TSpeedButton {
    QOR_CLASS(TEditButton)
public:
    explicit TEditButton(TComponent* AOwner);
    void Click() override;
    TNotifyEvent ButtonClick;
};

// The published settings of one button.
class TButtonParams : public TPersistent {
    QOR_CLASS(TButtonParams)
public:
    TButtonParams(TCustomZcEdit* Edit, TEditButton* Button);
    TEditButton* Button() const { return button_; }

    int GetWidth() const { return width_; }
    void SetWidth(int Value);
    TCursor GetCursor() const { return cursor_; }
    void SetCursor(TCursor Value) { cursor_ = Value; }
    TButtonKind GetKind() const { return kind_; }
    void SetKind(TButtonKind Value);
    TBitmap* GetGlyph() const { return button_->GetGlyph(); }
    void SetGlyph(TBitmap* Value);
    const std::string& GetHint() const { return button_->GetHint(); }
    void SetHint(const std::string& Value) { button_->SetHint(Value); }
    int GetNumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int Value);
    bool GetParentShowHint() const { return button_->GetParentShowHint(); }
    void SetParentShowHint(bool Value) { button_->SetParentShowHint(Value); }
    bool GetShowHint() const { return button_->GetShowHint(); }
    void SetShowHint(bool Value) { button_->SetShowHint(Value); }
    bool GetVisible() const { return button_->GetVisible(); }
    void SetVisible(bool Value);
    bool GlyphStored() const { return kind_ == bkCustom; }

private:
    void glyphChanged(TObject*);
    TCustomZcEdit* edit_;
    TEditButton* button_;
    int width_ = 0;
    TCursor cursor_ = crDefault;
    TButtonKind kind_ = bkCustom;
    int numGlyphs_ = 1;
    bool settingGlyph_ = false;
};

class TCustomZcEdit : public TCustomControl, public IZcDropDownEdit {
    QOR_CLASS(TCustomZcEdit)
public:
    explicit TCustomZcEdit(TComponent* AOwner);
    ~TCustomZcEdit() override;

    // ---- the parts ----
    TWinControl* GetEdit() const { return editor_; }
    TWinControl* GetPopupWindow() const { return popup_; }
    TEditSource* GetEditSource() const { return source_; }
    const std::string& GetEditClass() const { return editClassName_; }
    void SetEditClass(const std::string& Value);
    const std::string& GetPopupWindowClass() const { return popupClassName_; }
    void SetPopupWindowClass(const std::string& Value);
    const std::string& GetEditSourceClass() const { return sourceClassName_; }
    void SetEditSourceClass(const std::string& Value);
    // By class reference, without the registration check.
    void SetEditorClass(TClass Value);
    TClass GetEditorClass() const;
    void SetPopup(TClass Value);
    TClass GetPopup() const;

    TButtonParams* GetButton1() const { return button1_.get(); }
    void SetButton1(TButtonParams* Value) { button1_->Assign(Value); }
    TButtonParams* GetButton2() const { return button2_.get(); }
    void SetButton2(TButtonParams* Value) { button2_->Assign(Value); }
    int GetNumButtons() const { return numButtons_; }
    // 0, 1 or 2; anything else is ignored.
    void SetNumButtons(int Value);

    // ---- text and state ----
    virtual std::string GetText();
    virtual void SetText(const std::string& Value);
    virtual bool GetModified();
    void SetModified(bool Value);
    virtual bool GetReadOnly() { return readOnly_; }
    void SetReadOnly(bool Value);
    bool GetHideCaret() const { return hideCaret_; }
    void SetHideCaret(bool Value);
    bool GetDropOnClick() const { return dropOnClick_; }
    void SetDropOnClick(bool Value) { dropOnClick_ = Value; }
    bool GetDisplayFocused() const { return displayFocused_; }
    void SetDisplayFocused(bool Value) { displayFocused_ = Value; }
    const std::string& GetCaption() const { return caption_; }
    void SetCaption(const std::string& Value);
    void SelectAll();
    void Deselect();

    // ---- look ----
    TBorderStyle GetBorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle Value);
    bool GetFlat() const { return flat_; }
    void SetFlat(bool Value);
    bool GetUseDuverBorder() const { return useDuverBorder_; }
    void SetUseDuverBorder(bool Value);
    TDuverBorderStyle GetDuverBorderStyle() const { return duverBorderStyle_; }
    void SetDuverBorderStyle(TDuverBorderStyle Value);
    TColor GetLineColor() const { return lineColor_; }
    void SetLineColor(TColor Value);
    std::string GetVersion() const;
    void SetVersion(const std::string&) {}

    // ---- drop-down ----
    bool GetDroppedDown() const { return dropped_; }
    void SetDroppedDown(bool Value);
    virtual void Drop();
    void CloseDropped(bool Accept) override;
    void Change() override;
    TRect DropDownArea() override;

    // Commits the text to the edit source (not while a commit runs or an exception unwinds).
    void Term();
    void SetFocus() override;
    bool Focused() const;
    void Click() override;
    void Loaded() override;
    void SetParent(TWinControl* AParent) override;
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
    TComponent* GetChildOwner() override { return this; }
    TComponent* GetChildParent() override { return this; }
    void WndProc(TMessage& Message) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyPress(char32_t& Key) override;
    // Whether the flat look applies now.
    bool IsFlatNow() const;

    TNotifyEvent OnButton1Click, OnButton2Click, OnChange, OnDropDown;

protected:
    virtual void RestoreSavedText();
    virtual void CheckReadOnly();
    virtual void EditWndProc(TMessage& Message);
    virtual void SetDropValue();
    virtual void GetDropValue();
    virtual void ValidateEditorClass(TClass& AClass) { (void)AClass; }
    virtual void DoTerm();
    virtual TClass GetDefaultEditorClass();
    virtual TClass GetDefaultPopupClass();

    void CreateWnd() override;
    void DestroyWnd() override;
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void BoundsChanged() override;

    void SetButtonBounds();
    void SetEditRect();
    void AdjustEditorSize();
    void AdjustHeight();
    void UpdateBorder();
    void DrawBorder();

    friend class TButtonParams;
    friend class TEditButton;

private:
    void hookEditor();
    void unhookEditor();
    void setupEditor();
    void setupPopup();
    void freePopup();
    void applySource(const std::string& Name);
    void applyEditor(const std::string& Name);
    void applyPopup(const std::string& Name);
    TComponent* reuseOwned(TClass AClass);
    void doExit();
    void timerTick();
    int visibleButtonsWidth() const;

    TWinControl* editor_ = nullptr;
    TWinControl* popup_ = nullptr;
    TEditSource* source_ = nullptr;
    TWndMethodEvent editorOldProc_;
    std::string editClassName_, popupClassName_, sourceClassName_;
    std::unique_ptr<TButtonParams> button1_, button2_;
    TEditButton* btn1_ = nullptr;
    TEditButton* btn2_ = nullptr;
    int numButtons_ = 1;
    TBorderStyle borderStyle_ = bsSingle;
    bool flat_ = false;
    bool useDuverBorder_ = false;
    TDuverBorderStyle duverBorderStyle_ = dbsSunkenBorder;
    TColor lineColor_ = cl3DDkShadow;
    bool hideCaret_ = false;
    bool readOnly_ = false;
    bool dropOnClick_ = false;
    bool displayFocused_ = true;
    std::string caption_;
    bool dropped_ = false;
    bool mouseOutside_ = true;
    int lastFlat_ = 2;
    bool firstLoad_ = true;
    bool modified_ = false;
    bool inTerm_ = false;
    std::string savedText_;
    bool hasSavedText_ = false;
    // A press in the editor that found the popup closed: its release may drop it down.
    bool dropOnRelease_ = false;
    bool pendingDrop_ = false;
    // The text before a key that may change it.
    bool watching_ = false;
    std::string watchedText_;
    bool borderTimer_ = false;
    bool parentedOnce_ = false;
};

// Property-inspector cells are edit controls of this class.
class TCustomZcPropEditor : public TCustomZcEdit {
    QOR_CLASS(TCustomZcPropEditor)
public:
    explicit TCustomZcPropEditor(TComponent* AOwner) : TCustomZcEdit(AOwner) {}
};

class TZcEdit : public TCustomZcEdit {
    QOR_CLASS(TZcEdit)
public:
    explicit TZcEdit(TComponent* AOwner) : TCustomZcEdit(AOwner) {}
};

// Answers a text query to an inner editor: WM_GETTEXT copies Text into the string LParam points
// at (when it points at one), and both it and WM_GETTEXTLENGTH give Text's length.
void ZcAnswerTextQuery(TMessage& M, const std::string& Text);

// Registers the edit classes by property type, the dummies by name (the unit's start).
void RegisterZcEditClasses();
// Puts the edit controls on the palette page "Reroz Izad" when registration is possible.
void RegisterZcEditComponents();
