// The specialised members of the edit-with-buttons family: inner editors that paint a value
// (a colour, a pen style, a brush style) instead of showing its text, check-box and
// radio-button inner editors for boolean values, the owner-drawn drop-down lists of colours
// and styles, the colour and style edit controls built from them, and the table that tells a
// property inspector which inner editor and popup to use for which property type.
//
// Every inner editor speaks the text protocol of the container (WM_SETTEXT, WM_GETTEXT,
// WM_GETTEXTLENGTH) and paints itself onto any canvas through CM_ZCPAINTTO.
#pragma once

#include "components/design/zcedit.h"

#include <string>
#include <vector>

// Paints a control onto another canvas: WParam = the TCanvas*, LParam = MAKELPARAM(x, y).
// Answers 1.
constexpr uint32_t CM_ZCPAINTTO = 0xB0C8;

// ---- paint-only inner editors ---------------------------------------------------------------

class TGraphicEdit : public TCustomControl {
    QOR_CLASS(TGraphicEdit)
public:
    explicit TGraphicEdit(TComponent* AOwner);
    virtual void PaintToCanvas(TCanvas* Canvas, int X, int Y) = 0;
    // The value text. A subclass may refuse a text by raising.
    virtual void SetText(const std::string& Value) { value_ = Value; }
    virtual std::string GetText() { return value_; }
    void WndProc(TMessage& Message) override;

protected:
    void Paint() override;
    // The edit control this editor belongs to, null when it stands alone.
    TCustomZcEdit* ownerEdit() const { return dynamic_cast<TCustomZcEdit*>(GetOwnerComponent()); }
    // A focus rectangle around the client area when the owner shows and has the focus.
    void paintFocus(TCanvas* Canvas, const TRect& R);
    std::string value_;
};

class TColorEdit : public TGraphicEdit {
    QOR_CLASS(TColorEdit)
public:
    explicit TColorEdit(TComponent* AOwner);
    // Raises EConvertError for a text that is no colour, keeping the value.
    void SetText(const std::string& Value) override;
    void PaintToCanvas(TCanvas* Canvas, int X, int Y) override;
};

class TPenStyleEdit : public TGraphicEdit {
    QOR_CLASS(TPenStyleEdit)
public:
    explicit TPenStyleEdit(TComponent* AOwner);
    void PaintToCanvas(TCanvas* Canvas, int X, int Y) override;
};

class TBrushStyleEdit : public TGraphicEdit {
    QOR_CLASS(TBrushStyleEdit)
public:
    explicit TBrushStyleEdit(TComponent* AOwner);
    void PaintToCanvas(TCanvas* Canvas, int X, int Y) override;
};

// Paints the picture of GetGraphic stretched over the client area, inside property-inspector
// cells only.
class TGraphEdit : public TGraphicEdit {
    QOR_CLASS(TGraphEdit)
public:
    explicit TGraphEdit(TComponent* AOwner) : TGraphicEdit(AOwner) {}
    virtual TGraphic* GetGraphic() = 0;
    void PaintToCanvas(TCanvas* Canvas, int X, int Y) override;
};

// ---- check and radio inner editors ------------------------------------------------------------

class TCheckEdit : public TCustomControl {
    QOR_CLASS(TCheckEdit)
public:
    explicit TCheckEdit(TComponent* AOwner);
    bool GetChecked() const { return checked_; }
    bool Inverted = false;       // the text means the opposite
    bool ClickAnywhere = false;  // a click anywhere toggles, not only on the box
    bool Cute = false;           // flat look
    bool Scaled = false;         // the box fills the control's height
    // Flips the state (not when the owner is read-only), tells the owner and commits.
    virtual void ChangeChecked();
    void WndProc(TMessage& Message) override;
    void PaintToCanvas(TCanvas* Canvas, int X, int Y);

protected:
    // 0 for a check box, 4 for a radio button.
    virtual int GetWinStyle() const { return 0; }
    void Paint() override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    TCustomZcEdit* ownerEdit() const { return dynamic_cast<TCustomZcEdit*>(GetOwnerComponent()); }
    bool checked_ = false;
    bool modified_ = false;
};

// Only turns on: a checked radio button ignores Space and a click only fires the click event.
class TRadioEdit : public TCheckEdit {
    QOR_CLASS(TRadioEdit)
public:
    explicit TRadioEdit(TComponent* AOwner) : TCheckEdit(AOwner) {}
    void ChangeChecked() override;

protected:
    int GetWinStyle() const override { return 4; }
};

// ---- drop-down lists ---------------------------------------------------------------------------

class TPopupColorBox : public TPopupListBox {
    QOR_CLASS(TPopupColorBox)
public:
    explicit TPopupColorBox(TComponent* AOwner);
    void BuildList() override;
    void WndProc(TMessage& Message) override;
    // The value of an item (clNone for none).
    TColor ItemColor(int Index) const;
    TColor SelectedColor() const { return selected_; }

protected:
    void DrawItem(int Index, TRect Rect, TOwnerDrawState State) override;

private:
    std::vector<TColor> values_;
    TColor selected_ = clNone;
    bool hasSelected_ = false;
};

class TPopupPenBox : public TPopupListBox {
    QOR_CLASS(TPopupPenBox)
public:
    explicit TPopupPenBox(TComponent* AOwner);
    void BuildList() override;
    void WndProc(TMessage& Message) override;

protected:
    void DrawItem(int Index, TRect Rect, TOwnerDrawState State) override;
};

class TPopupBrushBox : public TPopupListBox {
    QOR_CLASS(TPopupBrushBox)
public:
    explicit TPopupBrushBox(TComponent* AOwner);
    void BuildList() override;
    void WndProc(TMessage& Message) override;

protected:
    void DrawItem(int Index, TRect Rect, TOwnerDrawState State) override;
};

// ---- the edit controls ---------------------------------------------------------------------------

class TZcColorEdit : public TCustomZcEdit {
    QOR_CLASS(TZcColorEdit)
public:
    explicit TZcColorEdit(TComponent* AOwner) : TCustomZcEdit(AOwner) {}
    // Raises EConvertError while the text is no colour.
    TColor GetSelectedColor();
    void SetSelectedColor(TColor Value);

protected:
    TClass GetDefaultEditorClass() override;
    TClass GetDefaultPopupClass() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void EditWndProc(TMessage& Message) override;
};

class TZcPenStyleEdit : public TCustomZcEdit {
    QOR_CLASS(TZcPenStyleEdit)
public:
    explicit TZcPenStyleEdit(TComponent* AOwner) : TCustomZcEdit(AOwner) {}
    // -1 for a text that is no pen-style name.
    int GetPenStyle();
    void SetPenStyle(int Value);

protected:
    TClass GetDefaultEditorClass() override;
    TClass GetDefaultPopupClass() override;
};

class TZcBrushStyleEdit : public TCustomZcEdit {
    QOR_CLASS(TZcBrushStyleEdit)
public:
    explicit TZcBrushStyleEdit(TComponent* AOwner) : TCustomZcEdit(AOwner) {}
    // -1 for a text that is no brush-style name.
    int GetBrushStyle();
    void SetBrushStyle(int Value);

protected:
    TClass GetDefaultEditorClass() override;
    TClass GetDefaultPopupClass() override;
};

// The names of the brush styles without their "bs" prefix, in order.
const std::vector<std::string>& BrushStyleNames();
// Removes the boolean row of the edit-class table (its editor and its popup entry).
void UnRegisterBooleanEditor();

// ---- file and folder edits ----------------------------------------------------------------------

enum TFileDialogKind { fdOpen, fdSave, fdOpenpicture, fdSavePicture };
extern const TTypeInfo TypeInfoTFileDialogKind;

// The glyphs of the browse buttons ("ZCFILENAMEEDIT", "ZCDIRECTORYEDIT"), drawn on first use;
// null for any other name.
TBitmap* ZcFileEditBitmap(const std::string& Name);

// An edit with one browse button whose click runs Button1Click, and that may accept files
// dropped on it.
class TCustomFileDirEdit : public TCustomZcEdit {
    QOR_CLASS(TCustomFileDirEdit)
public:
    explicit TCustomFileDirEdit(TComponent* AOwner);
    bool GetAcceptFiles() const { return acceptFiles_; }
    void SetAcceptFiles(bool Value);
    const std::string& GetInitialDir() const { return initialDir_; }
    void SetInitialDir(const std::string& Value) { initialDir_ = Value; }
    int GetHelpContext() const { return helpContext_; }
    void SetHelpContext(int Value) { helpContext_ = Value; }
    virtual void Button1Click(TObject* Sender) = 0;
    void WndProc(TMessage& Message) override;
    TNotifyEvent OnDropFiles;

protected:
    void CreateWnd() override;
    // Sets the text from a drop; the message's handle is finished.
    virtual void ReceiveDrop(TMessage& Message) = 0;

private:
    bool acceptFiles_ = false;
    std::string initialDir_;
    int helpContext_ = 0;
};

class TZcFileNameEdit : public TCustomFileDirEdit {
    QOR_CLASS(TZcFileNameEdit)
public:
    explicit TZcFileNameEdit(TComponent* AOwner);
    void Button1Click(TObject* Sender) override;
    std::string GetFileName() { return GetText(); }
    void SetFileName(const std::string& Value) { SetText(Value); }
    std::string DefaultExt, DialogTitle, Filter;
    TFileDialogKind DialogKind = fdOpen;
    uint32_t DialogOptions = 0;
    int FilterIndex = 1;

protected:
    void ReceiveDrop(TMessage& Message) override;
};

class TZcDirectoryEdit : public TCustomFileDirEdit {
    QOR_CLASS(TZcDirectoryEdit)
public:
    explicit TZcDirectoryEdit(TComponent* AOwner);
    void Button1Click(TObject* Sender) override;
    std::string DialogText;
    bool MultipleDirs = false;

protected:
    void ReceiveDrop(TMessage& Message) override;
};
