// Edit controls with buttons: the container, its inner editor, buttons, popup and edit source.
#include "components/design/zcedit.h"

#include "components/base/zcsystem_classreg.h"
#include "platform/visual/forms.h"
#include "platform/visual/published.h"

#include <QApplication>
#include <QLineEdit>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <exception>

// Implements an edit control made of exchangeable parts: an inner editor, a popup window and an
// edit source, beside two buttons. The container owns the parts and talks to the two windows by
// messages, with texts passed as std::string pointers. It replaces the editor's window procedure,
// so keys and clicks go through EditWndProc first. Term hands the editor's text to the source on
// Return, on exit and on focus loss; Drop copies the text to the popup, and CloseDropped brings an
// accepted choice back. While a form loads, class names are only stored, and Loaded applies them.
const TTypeInfo TypeInfoTButtonKind = MakeEnumType("TButtonKind", {"bkCustom", "bkDropDown", "bkDots"});
const TTypeInfo TypeInfoTDuverBorderStyle = MakeEnumType(
    "TDuverBorderStyle", {"dbsSunkenBorder", "dbsRaisedBorder", "dbsSunkenLine", "dbsRaisedLine", "dbsLine",
                          "dbsLineBorder", "dbsSunkenSingle", "dbsRaisedSingle", "dbsNone"});

QOR_IMPLEMENT_CLASS(TDummyEditSource, TEditSource, "Zcedit") {}
QOR_IMPLEMENT_CLASS(TDummyPopup, TWinControl, "Zcedit") {}
QOR_IMPLEMENT_CLASS(TZcSimpleEdit, TEdit, "Zcedit")
{
    using namespace published;
    Text(b);
    b.Bool("ReadOnly", &TEdit::GetReadOnly, &TEdit::SetReadOnly).Default(0);
}
QOR_IMPLEMENT_CLASS(TEditButton, TSpeedButton, "Zcedit") {}
QOR_IMPLEMENT_CLASS(TButtonParams, TPersistent, "Zcedit")
{
    b.Int("Width", &TButtonParams::GetWidth, &TButtonParams::SetWidth).Default(0);
    b.Int("Cursor", &TButtonParams::GetCursor, &TButtonParams::SetCursor, &TypeInfoTCursor)
        .Default(crDefault);
    b.Enum("Kind", &TypeInfoTButtonKind, &TButtonParams::GetKind, &TButtonParams::SetKind);
    b.Obj("Glyph", &TButtonParams::GetGlyph, &TButtonParams::SetGlyph, &TBitmap::StaticClass)
        .Stored(&TButtonParams::GlyphStored);
    b.Str("Hint", &TButtonParams::GetHint, &TButtonParams::SetHint);
    b.Int("NumGlyphs", &TButtonParams::GetNumGlyphs, &TButtonParams::SetNumGlyphs).Default(1);
    b.Bool("ParentShowHint", &TButtonParams::GetParentShowHint, &TButtonParams::SetParentShowHint).Default(1);
    b.Bool("ShowHint", &TButtonParams::GetShowHint, &TButtonParams::SetShowHint).Default(0);
    b.Bool("Visible", &TButtonParams::GetVisible, &TButtonParams::SetVisible);
}
QOR_IMPLEMENT_CLASS(TCustomZcEdit, TCustomControl, "Zcedit") {}
QOR_IMPLEMENT_CLASS(TCustomZcPropEditor, TCustomZcEdit, "Zcedit") {}
QOR_IMPLEMENT_CLASS(TZcEdit, TCustomZcEdit, "Zcedit")
{
    using namespace published;
    b.Str("Version", &TZcEdit::GetVersion, &TZcEdit::SetVersion).Stored(false);
    b.Enum("BorderStyle", &TypeInfoTControlBorderStyle, &TZcEdit::GetBorderStyle, &TZcEdit::SetBorderStyle)
        .Default(bsSingle);
    b.Obj("Button1", &TZcEdit::GetButton1, &TZcEdit::SetButton1, &TButtonParams::StaticClass);
    b.Obj("Button2", &TZcEdit::GetButton2, &TZcEdit::SetButton2, &TButtonParams::StaticClass);
    b.Str("Caption", &TZcEdit::GetCaption, &TZcEdit::SetCaption);
    b.Bool("DropOnClick", &TZcEdit::GetDropOnClick, &TZcEdit::SetDropOnClick).Default(0);
    b.Str("EditSourceClass", &TZcEdit::GetEditSourceClass, &TZcEdit::SetEditSourceClass);
    b.Str("EditClass", &TZcEdit::GetEditClass, &TZcEdit::SetEditClass);
    b.Str("PopupWindowClass", &TZcEdit::GetPopupWindowClass, &TZcEdit::SetPopupWindowClass);
    b.Bool("Flat", &TZcEdit::GetFlat, &TZcEdit::SetFlat).Default(0);
    b.Bool("UseDuverBorder", &TZcEdit::GetUseDuverBorder, &TZcEdit::SetUseDuverBorder).Default(0);
    b.Enum("DuverBorderStyle", &TypeInfoTDuverBorderStyle, &TZcEdit::GetDuverBorderStyle,
           &TZcEdit::SetDuverBorderStyle)
        .Stored(&TZcEdit::GetUseDuverBorder);
    b.Int("LineColor", &TZcEdit::GetLineColor, &TZcEdit::SetLineColor, &TypeInfoTColor).Default(cl3DDkShadow);
    b.Bool("HideCaret", &TZcEdit::GetHideCaret, &TZcEdit::SetHideCaret).Default(0);
    b.Int("NumButtons", &TZcEdit::GetNumButtons, &TZcEdit::SetNumButtons).Default(1);
    b.Bool("ReadOnly", &TZcEdit::GetReadOnly, &TZcEdit::SetReadOnly).Default(0);
    b.Str("Text", &TZcEdit::GetText, &TZcEdit::SetText);
    b.Event("OnButton1Click", &TZcEdit::OnButton1Click, &TZcEdit::OnButton1Click);
    b.Event("OnButton2Click", &TZcEdit::OnButton2Click, &TZcEdit::OnButton2Click);
    b.Event("OnChange", &TZcEdit::OnChange, &TZcEdit::OnChange);
    b.Event("OnDropDown", &TZcEdit::OnDropDown, &TZcEdit::OnDropDown);
    Align(b);
    Look(b, clWindow);
    Focus(b, true);
    Visible(b);
    MouseEvents(b);
    KeyEvents(b);
}

namespace {

// The width of a scroll-bar thumb: the buttons' automatic width.
int thumbWidth()
{
    // Without a style, or with a metric of zero, the width falls back to 16 pixels.
    int w = QApplication::style() ? QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    return w > 0 ? w : 16;
}

// Makes a control a top-level window that floats above everything while it keeps its Parent.
struct FloatAccess : TWinControl {
    static void set(TWinControl* c)
    {
        // A derived class may name the member through itself, yet the pointer has the type of a
        // TWinControl member. That lets it be applied to a control that is no FloatAccess, without
        // a cast.
        bool TWinControl::*f = &FloatAccess::floating_;
        c->*f = true;
    }
};

TBitmap* drawGlyph(bool dots)
{
    auto* b = new TBitmap;
    // The dots bitmap is 12 by 3: the loop below fills columns 1-2, 5-6 and 9-10 in rows 0 and 1,
    // since the right and bottom of a rectangle are exclusive.
    b->SetSize(dots ? 12 : 7, dots ? 3 : 4);
    TCanvas* c = b->GetCanvas();
    c->GetBrush()->SetColor(clFuchsia);
    c->FillRect(Rect(0, 0, b->GetWidth(), b->GetHeight()));
    if (dots) {
        for (int i = 0; i < 3; ++i) {
            c->GetBrush()->SetColor(clBlack);
            c->FillRect(Rect(i * 4 + 1, 0, i * 4 + 3, 2));
        }
    } else {
        // A downward triangle, 7 pixels wide at the top.
        for (int row = 0; row < 4; ++row)
            for (int x = row; x < 7 - row; ++x) c->SetPixel(x, row, clBlack);
    }
    // Fuchsia was painted over the whole bitmap first, so whatever the glyph did not cover lets
    // the button show through.
    b->SetTransparentColor(clFuchsia);
    b->SetTransparent(true);
    return b;
}

bool inEditClasses(TClass c)
{
    // The class itself must be in the list; a descendant of a registered class does not count.
    TPackagedCollection* list = EditClasses();
    for (int i = 0; i < list->Count(); ++i)
        if (static_cast<TEditClassInfo*>(list->Items(i))->EditClass == c) return true;
    return false;
}

bool inPopupClasses(TClass c)
{
    TPackagedCollection* list = PopupClasses();
    for (int i = 0; i < list->Count(); ++i)
        if (static_cast<TPopupClassInfo*>(list->Items(i))->PopupClass == c) return true;
    return false;
}

bool inSourceClasses(TClass c)
{
    TPackagedCollection* list = EditSourceClasses();
    for (int i = 0; i < list->Count(); ++i)
        if (static_cast<TEditSourceClassInfo*>(list->Items(i))->EditSourceClass == c) return true;
    return false;
}

// The sunken edge a plain single-bordered control gets around its client area.
int edgeOf(const TCustomZcEdit* e)
{
    return e->GetBorderStyle() == bsSingle && !e->GetFlat() && !e->GetUseDuverBorder() ? 2 : 0;
}

std::string textOf(TWinControl* c)
{
    // The 256 is no limit for the editors in these files: they assign the whole string and ignore
    // WParam. A null control gives an empty text.
    std::string s;
    if (c) c->Perform(WM_GETTEXT, 256, LPARAM(&s));
    return s;
}

}  // namespace

TBitmap* ZcEditBitmap(const std::string& Name)
{
    // Both bitmaps are made once and shared by all callers, which must not free them. An unknown
    // name gives null.
    static TBitmap* dropDown = drawGlyph(false);
    static TBitmap* dots = drawGlyph(true);
    if (Name == "ZCEDIT_DROPDOWN") return dropDown;
    if (Name == "ZCEDIT_DOTS") return dots;
    return nullptr;
}

// ---- placeholders and the simple editor -----------------------------------------------------

TDummyPopup::TDummyPopup(TComponent* AOwner) : TWinControl(AOwner)
{
    visible_ = false;
    ControlStyle |= csNoDesignVisible;
}

TZcSimpleEdit::TZcSimpleEdit(TComponent* AOwner) : TEdit(AOwner) {}

QWidget* TZcSimpleEdit::CreateWidget(QWidget* Parent)
{
    QWidget* w = TEdit::CreateWidget(Parent);
    auto* e = static_cast<QLineEdit*>(w);
    e->setFrame(false);
    // Qt emits textEdited for user input but not for setText, so a text set by code does not count
    // as modified.
    QObject::connect(e, &QLineEdit::textEdited, e, [this](const QString&) { modified_ = true; });
    return w;
}

void TZcSimpleEdit::CreateWnd()
{
    TEdit::CreateWnd();
    static_cast<QLineEdit*>(widget_)->setFrame(false);
}

void TZcSimpleEdit::DoEnter()
{
    // Entered by keyboard, not by a click: the whole text is selected.
    if (GetAsyncKeyState(VK_LBUTTON) >= 0 && HandleAllocated()) SelectAll();
    TEdit::DoEnter();
}

void ZcAnswerTextQuery(TMessage& M, const std::string& Text)
{
    // WM_GETTEXTLENGTH shares this path and gets only Result, which is the length of the
    // std::string in bytes, not in characters.
    if (M.Msg == WM_GETTEXT && M.LParam) *reinterpret_cast<std::string*>(M.LParam) = Text;
    M.Result = LRESULT(Text.size());
}

void TZcSimpleEdit::WndProc(TMessage& M)
{
    switch (M.Msg) {
        case WM_SETTEXT:
            SetText(M.LParam ? *reinterpret_cast<const std::string*>(M.LParam) : std::string());
            modified_ = false;
            M.Result = 1;
            return;
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH: ZcAnswerTextQuery(M, GetText()); return;
        case EM_GETMODIFY: M.Result = modified_ ? 1 : 0; return;
        case EM_SETMODIFY: modified_ = M.WParam != 0; return;
        case EM_SETREADONLY: SetReadOnly(M.WParam != 0); return;
        // The container has already placed the editor with SetBounds, so the inner rectangle is
        // not used.
        case EM_SETRECT: return;
        case EM_SETSEL: {
            if (!HandleAllocated()) return;
            auto start = intptr_t(M.WParam);
            auto end = intptr_t(M.LParam);
            QLineEdit* e = Q();
            // SelectAll of the container sends 0 and -1 and ends in selectAll; Deselect sends a
            // start of -1. A real range is turned from start and end into start and length: 2 and
            // 5 select three characters from position 2.
            if (start == -1)
                e->deselect();
            else if (end == -1)
                e->selectAll();
            else
                e->setSelection(int(start), int(end - start));
            return;
        }
        default: TEdit::WndProc(M); return;
    }
}

// ---- buttons --------------------------------------------------------------------------------

TEditButton::TEditButton(TComponent* AOwner) : TSpeedButton(AOwner)
{
    ControlStyle |= csNoDesignVisible;
    SetBounds(0, 0, thumbWidth(), 17);
    if (auto* p = dynamic_cast<TWinControl*>(AOwner)) SetParent(p);
}

void TEditButton::Click()
{
    auto* edit = dynamic_cast<TCustomZcEdit*>(GetOwnerComponent());
    // Moving the focus can run exit and enter handlers that destroy this button. The copied
    // pointer keeps the flag readable after that.
    std::shared_ptr<bool> alive = alive_;
    if (edit) edit->SetFocus();
    if (!*alive) return;
    // A ButtonClick handler replaces the default action, which opens the popup or closes it with
    // its value accepted.
    if (ButtonClick)
        ButtonClick(this);
    else if (edit)
        edit->SetDroppedDown(!edit->GetDroppedDown());
}

TButtonParams::TButtonParams(TCustomZcEdit* Edit, TEditButton* Button) : edit_(Edit), button_(Button)
{
    // Bound to the bitmap itself, so drawing into the glyph or loading it directly is noticed as
    // well as SetGlyph.
    button_->GetGlyph()->OnChange.Bind(this, &TButtonParams::glyphChanged);
}

void TButtonParams::SetKind(TButtonKind Value)
{
    kind_ = Value;
    if (Value == bkCustom) return;
    // Setting the glyph fires OnChange, and without this flag glyphChanged would turn the kind
    // straight back into bkCustom.
    settingGlyph_ = true;
    button_->SetGlyph(ZcEditBitmap(Value == bkDropDown ? "ZCEDIT_DROPDOWN" : "ZCEDIT_DOTS"));
    settingGlyph_ = false;
    numGlyphs_ = 1;
    if (width_ == 0) button_->SetWidth(thumbWidth());
    button_->Invalidate();
}

void TButtonParams::SetGlyph(TBitmap* Value)
{
    kind_ = bkCustom;
    button_->SetGlyph(Value);
}

void TButtonParams::glyphChanged(TObject*)
{
    if (settingGlyph_) return;
    kind_ = bkCustom;
    // A width_ of 0 means automatic: the button follows its glyph with 4 pixels to spare, so a
    // 16-pixel bitmap makes a 20-pixel button. The layout is then redone, because the editor gives
    // up that space. A fixed width only needs a repaint.
    if (width_ == 0 && !button_->GetGlyph()->Empty()) {
        button_->SetWidth(button_->GetGlyph()->GetWidth() + 4);
        edit_->SetButtonBounds();
        edit_->SetEditRect();
    } else {
        button_->Invalidate();
    }
}

void TButtonParams::SetWidth(int Value)
{
    // Negative widths are ignored. 0 returns to the automatic width: that of a scroll-bar thumb
    // for the standard kinds or an empty glyph, else the glyph's width plus 4.
    if (Value < 0) return;
    width_ = Value;
    if (Value > 0)
        button_->SetWidth(Value);
    else if (kind_ != bkCustom || button_->GetGlyph()->Empty())
        button_->SetWidth(thumbWidth());
    else
        button_->SetWidth(button_->GetGlyph()->GetWidth() + 4);
    edit_->SetButtonBounds();
    edit_->SetEditRect();
}

void TButtonParams::SetNumGlyphs(int Value)
{
    if (Value < 1 || Value > 4) return;
    numGlyphs_ = Value;
    button_->Invalidate();
}

void TButtonParams::SetVisible(bool Value)
{
    button_->SetVisible(Value);
    int n = (edit_->GetButton1()->GetVisible() ? 1 : 0) + (edit_->GetButton2()->GetVisible() ? 1 : 0);
    // The count is written directly because SetNumButtons would choose the buttons itself: with
    // only the second one visible the count is 1, and SetNumButtons(1) would show the first and
    // hide the second.
    edit_->numButtons_ = n;
    edit_->SetButtonBounds();
    edit_->SetEditRect();
}

// ---- the container --------------------------------------------------------------------------

TCustomZcEdit::TCustomZcEdit(TComponent* AOwner) : TCustomControl(AOwner)
{
    RegisterZcEditClasses();
    ControlStyle = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks | csOpaque;
    SetBounds(0, 0, 121, 21);
    color_ = clWindow;
    tabStop_ = true;
    btn1_ = new TEditButton(this);
    btn2_ = new TEditButton(this);
    button1_ = std::make_unique<TButtonParams>(this, btn1_);
    button2_ = std::make_unique<TButtonParams>(this, btn2_);
    button1_->SetKind(bkDropDown);
    button2_->SetKind(bkDots);
    btn2_->SetVisible(false);
    // Placeholders hold both places until real classes are chosen. No editor exists yet: the first
    // SetParent creates it, and until then GetText and SetText work on savedText_.
    popup_ = new TDummyPopup(this);
    source_ = new TDummyEditSource(this);
    if (IsDesigning()) popupClassName_ = "TPopupListBox";
}

TCustomZcEdit::~TCustomZcEdit()
{
    // The popup globals, the main-window hook and the editor's replaced window procedure all refer
    // to this object, so each must be undone before it goes.
    if (dropped_ && PopupEdit == this) {
        UnHookPopupMouse();
        PopupControl = nullptr;
        PopupEdit = nullptr;
    }
    Application->UnhookMainWindow(this);
    unhookEditor();
}

std::string TCustomZcEdit::GetVersion() const { return "3.50"; }

// ---- class selection --------------------------------------------------------------------------

TComponent* TCustomZcEdit::reuseOwned(TClass AClass)
{
    // Finds an owned component of exactly this class that is not in use as a part. The apply
    // methods take it over instead of creating a second one.
    for (int i = 1; i < ComponentCount(); ++i) {
        TComponent* c = Components(i);
        if (c != editor_ && c != popup_ && c != source_ && c->ClassType() == AClass) return c;
    }
    return nullptr;
}

void TCustomZcEdit::SetEditSourceClass(const std::string& Value)
{
    // During loading the name is only kept. Loaded creates the parts later, when all names have
    // been read.
    if (ComponentState() & csLoading) {
        sourceClassName_ = Value;
        return;
    }
    if (Value == sourceClassName_ && source_) return;
    sourceClassName_ = Value;
    applySource(Value);
}

void TCustomZcEdit::applySource(const std::string& Name)
{
    // The member is cleared before Free, so code that runs during the destruction finds no source
    // instead of a dying one.
    if (source_) {
        TEditSource* old = source_;
        source_ = nullptr;
        old->Free();
    }
    TClass c = GetClass(Name);
    // An unknown, unregistered or abstract class becomes the dummy, and so does an object that
    // turns out to be no TEditSource below. source_ is therefore set whenever this method returns
    // normally.
    if (!c || !inSourceClasses(c) || !c->CanCreate()) c = TDummyEditSource::StaticClass();
    TComponent* obj = reuseOwned(c);
    if (!obj) obj = static_cast<TComponent*>(c->Create(this));
    source_ = dynamic_cast<TEditSource*>(obj);
    if (!source_) {
        obj->Free();
        source_ = new TDummyEditSource(this);
    }
}

void TCustomZcEdit::SetEditClass(const std::string& Value)
{
    if (ComponentState() & csLoading) {
        editClassName_ = Value;
        return;
    }
    if (Value == editClassName_ && editor_) return;
    editClassName_ = Value;
    applyEditor(Value);
}

void TCustomZcEdit::applyEditor(const std::string& Name)
{
    // Read before the old editor goes, so that the text moves to the new one.
    std::string text = GetText();
    if (editor_) {
        unhookEditor();
        TWinControl* old = editor_;
        editor_ = nullptr;
        old->Free();
    }
    TClass c = GetClass(Name);
    if (!c || !inEditClasses(c) || !c->CanCreate() || !c->InheritsFrom(TWinControl::StaticClass()))
        c = TZcSimpleEdit::StaticClass();
    TComponent* obj = reuseOwned(c);
    if (!obj) obj = static_cast<TComponent*>(c->Create(this));
    editor_ = static_cast<TWinControl*>(obj);
    setupEditor();
    // A new editor knows nothing of ReadOnly and HideCaret, so both are applied again. The text
    // comes last, and an editor that cannot read it, such as the date editor with a word, raises
    // its conversion error from here.
    CheckReadOnly();
    if (!text.empty()) editor_->Perform(WM_SETTEXT, 0, LPARAM(&text));
}

void TCustomZcEdit::setupEditor()
{
    editor_->SetColor(color_);
    editor_->SetEnabled(enabled_);
    editor_->SetParent(this);
    // Hooked after the colour, enabled state and parent are set, so messages from those calls go
    // to the editor's own procedure and not through EditWndProc.
    hookEditor();
    AdjustEditorSize();
}

void TCustomZcEdit::SetPopupWindowClass(const std::string& Value)
{
    if (ComponentState() & csLoading) {
        popupClassName_ = Value;
        return;
    }
    if (Value == popupClassName_) return;
    popupClassName_ = Value;
    applyPopup(Value);
}

void TCustomZcEdit::freePopup()
{
    // An open popup is closed first, without taking its value, so that the mouse hook and the
    // popup globals are released before the window is freed.
    if (dropped_) CloseDropped(false);
    if (popup_) {
        TWinControl* old = popup_;
        popup_ = nullptr;
        old->Free();
    }
}

void TCustomZcEdit::applyPopup(const std::string& Name)
{
    freePopup();
    TClass c = GetClass(Name);
    // A name no class is registered under leaves the control without a popup.
    if (!c) return;
    // A known class that is not registered as a popup becomes the dummy, which Drop refuses to
    // open.
    if (!inPopupClasses(c) || !c->CanCreate() || !c->InheritsFrom(TWinControl::StaticClass()))
        c = TDummyPopup::StaticClass();
    TComponent* obj = reuseOwned(c);
    if (!obj) obj = static_cast<TComponent*>(c->Create(this));
    popup_ = static_cast<TWinControl*>(obj);
    setupPopup();
}

void TCustomZcEdit::setupPopup()
{
    popup_->SetVisible(false);
    // Without this style the control does not capture the mouse by itself when a button is pressed
    // in it.
    popup_->ControlStyle &= ~csCaptureMouse;
    popup_->ControlStyle |= csNoDesignVisible;
    popup_->SetTabStop(false);
    // Detached at window level: it floats above everything, its bounds on the screen.
    FloatAccess::set(popup_);
    popup_->SetParent(this);
}

void TCustomZcEdit::SetEditorClass(TClass Value)
{
    // With the class already in place only the lines at the end run, which attach the editor
    // again, set its enabled state and bring it to the front.
    if (!editor_ || editor_->ClassType() != Value) {
        std::string text = GetText();
        if (editor_) {
            unhookEditor();
            TWinControl* old = editor_;
            editor_ = nullptr;
            old->Free();
        }
        ValidateEditorClass(Value);
        // The old editor is already gone here, so a null or unusable class leaves the control
        // without one until another class is set.
        if (!Value || !Value->CanCreate() || !Value->InheritsFrom(TWinControl::StaticClass())) return;
        editor_ = static_cast<TWinControl*>(Value->Create(this));
        setupEditor();
        if (!text.empty()) editor_->Perform(WM_SETTEXT, 0, LPARAM(&text));
    }
    editor_->SetParent(this);
    editor_->SetEnabled(enabled_);
    editor_->BringToFront();
}

TClass TCustomZcEdit::GetEditorClass() const { return editor_ ? editor_->ClassType() : nullptr; }

void TCustomZcEdit::SetPopup(TClass Value)
{
    // Null, or a class that cannot be created, removes the popup; the control then has nothing to
    // drop.
    if (popup_ && popup_->ClassType() == Value) return;
    freePopup();
    if (!Value || !Value->CanCreate() || !Value->InheritsFrom(TWinControl::StaticClass())) return;
    popup_ = static_cast<TWinControl*>(Value->Create(this));
    setupPopup();
}

TClass TCustomZcEdit::GetPopup() const { return popup_ ? popup_->ClassType() : nullptr; }

TClass TCustomZcEdit::GetDefaultEditorClass() { return TZcSimpleEdit::StaticClass(); }
TClass TCustomZcEdit::GetDefaultPopupClass() { return TPopupListBox::StaticClass(); }

void TCustomZcEdit::SetParent(TWinControl* AParent)
{
    TCustomControl::SetParent(AParent);
    // The defaults are applied on the first parenting only, so that a class chosen by name
    // survives a later move to another parent.
    if (AParent && !parentedOnce_ && !(ComponentState() & csDestroying)) {
        // Set before the defaults are created, so a nested SetParent call does not create them
        // twice.
        parentedOnce_ = true;
        SetEditorClass(GetDefaultEditorClass());
        SetPopup(GetDefaultPopupClass());
        // The name follows the popup actually created, and a popup with a name is among the
        // children that GetChildren reports.
        if (popup_) popupClassName_ = popup_->ClassName();
        SetButtonBounds();
        SetEditRect();
    }
}

void TCustomZcEdit::Loaded()
{
    TCustomControl::Loaded();
    if (firstLoad_) {
        // The stored names are applied on the first load only. An editor or popup without a stored
        // name keeps the default that SetParent created.
        firstLoad_ = false;
        applySource(sourceClassName_);
        if (!editClassName_.empty()) applyEditor(editClassName_);
        if (!popupClassName_.empty()) applyPopup(popupClassName_);
    }
    SetButtonBounds();
    SetEditRect();
    if (Focused()) mouseOutside_ = false;
}

void TCustomZcEdit::GetChildren(const TGetChildProc& Proc, TComponent* Root)
{
    // The parts are reported when they have a class name, whoever owns them. The loop below then
    // skips the editor, popup and buttons, so no part is reported twice, and reports other
    // children only if Root owns them.
    if (!popupClassName_.empty() && popup_) Proc(popup_);
    if (!sourceClassName_.empty() && source_) Proc(source_);
    if (!editClassName_.empty() && editor_) Proc(editor_);
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        if (c == editor_ || c == popup_ || c == btn1_ || c == btn2_) continue;
        if (c->GetOwnerComponent() == Root) Proc(c);
    }
}

// ---- the editor's window procedure -------------------------------------------------------------

void TCustomZcEdit::hookEditor()
{
    if (!editor_) return;
    // The old procedure is kept so that EditWndProc can pass messages on. The replacement captures
    // this, so unhookEditor must run before either object is freed.
    editorOldProc_ = editor_->WindowProc;
    editor_->WindowProc = [this](TMessage& M) { EditWndProc(M); };
    // The tab stop moves from the container to the editor; with both set, Tab would stop twice in
    // one control.
    editor_->SetTabStop(true);
    SetTabStop(false);
    // Clicks on the buttons must leave the focus in the editor.
    if (widget_) widget_->setFocusPolicy(Qt::NoFocus);
}

void TCustomZcEdit::unhookEditor()
{
    // A cleared editorOldProc_ means nothing is hooked, so a second call does nothing.
    if (!editor_ || !editorOldProc_) return;
    editor_->WindowProc = editorOldProc_;
    editorOldProc_ = nullptr;
    if (!(ComponentState() & csDestroying)) SetTabStop(true);
}

void TCustomZcEdit::EditWndProc(TMessage& M)
{
    // Copied because a handler may exchange the editor during the call, and unhookEditor then
    // clears the member. The local copy stays callable.
    TWndMethodEvent old = editorOldProc_;
    if (!old) return;
    if (ComponentState() & csDestroying) {
        old(M);
        return;
    }
    // Any call below that runs user code may destroy the container; the copied flag is tested
    // after such calls before a member is touched.
    std::shared_ptr<bool> alive = alive_;
    try {
        bool designing = IsDesigning();
        if (!designing) {
            switch (M.Msg) {
                case WM_LBUTTONDOWN: {
                    // Noted before MouseDown, which closes an open popup. Otherwise the click that
                    // closes the popup would open it again on release when DropOnClick is set.
                    dropOnRelease_ = !dropped_;
                    // The position is moved from the editor's coordinates to the container's: with
                    // the editor at 2, 3 a click at 10, 5 is reported as 12, 8.
                    TPoint p{LoWordSigned(M.LParam) + editor_->GetLeft(),
                             HiWordSigned(M.LParam) + editor_->GetTop()};
                    MouseDown(mbLeft, KeyboardStateToShiftState(), p.X, p.Y);
                    if (!*alive) return;
                    // If the focus could not be taken, the click does not reach the editor.
                    if (!Focused()) return;
                    break;
                }
                case WM_LBUTTONDBLCLK: {
                    if (!dropped_) {
                        TPoint p{LoWordSigned(M.LParam) + editor_->GetLeft(),
                                 HiWordSigned(M.LParam) + editor_->GetTop()};
                        MouseDown(mbLeft, KeyboardStateToShiftState() | ssDouble, p.X, p.Y);
                    }
                    // The editor never sees the double click; MouseDown reports it through
                    // DblClick.
                    return;
                }
                case WM_RBUTTONUP:
                    if (Perform(M.Msg, M.WParam, M.LParam) == 1) return;
                    break;
                case WM_LBUTTONUP:
                    // Only noted here. The popup opens at the end of this method, after the editor
                    // has finished handling the release.
                    if (dropOnClick_ && dropOnRelease_ && !dropped_) pendingDrop_ = true;
                    dropOnRelease_ = false;
                    break;
                case CN_KEYDOWN:
                case CN_SYSKEYDOWN:
                    if (dropped_) {
                        M.Result = 0;
                        return;
                    }
                    // Return hands the text to the source. If the source refuses it, the exception
                    // is shown by the handler at the end and the key goes no further.
                    if (M.WParam == VK_RETURN) Term();
                    if (!*alive) return;
                    break;
                case WM_KEYDOWN:
                case WM_KEYUP:
                case WM_CHAR:
                case WM_SYSKEYDOWN:
                    // The focus stays in the editor while the popup is open, so the keys are
                    // passed on to the popup from here.
                    if (dropped_ && popup_) {
                        bool altUp = M.Msg == WM_SYSKEYDOWN && M.WParam == VK_UP;
                        popup_->Perform(M.Msg, M.WParam, M.LParam);
                        // If the popup is still open after Alt+Up, KeyDown closes it and accepts
                        // its value.
                        if (altUp && *alive && dropped_) {
                            uint16_t key = VK_UP;
                            KeyDown(key, ssAlt);
                        }
                        return;
                    }
                    // An editor with its own open drop-down, such as the date editor's calendar,
                    // keeps its keys. KeyDown would otherwise turn Up and Down into a move to
                    // another control.
                    if (editor_->Perform(CB_GETDROPPEDSTATE, 0, 0) == 0) {
                        if (M.Msg == WM_KEYDOWN || M.Msg == WM_SYSKEYDOWN) {
                            uint16_t key = uint16_t(M.WParam);
                            KeyDown(key, KeyDataToShiftState(M.LParam));
                            if (!*alive) return;
                            // A handler that sets the key to 0 swallows it; a changed key is
                            // written back and reaches the editor in its new form.
                            if (key == 0) return;
                            M.WParam = key;
                        } else if (M.Msg == WM_CHAR) {
                            char32_t key = char32_t(M.WParam);
                            KeyPress(key);
                            if (!*alive) return;
                            if (key == 0) return;
                            M.WParam = key;
                        }
                    }
                    break;
                default: break;
            }
        }
        if (!dropped_) {
            if (M.Msg == CM_ENTER) {
                // The editor handles its own entry first, then OnEnter fires for the container,
                // which is the control the user of this class knows.
                old(M);
                if (!*alive) return;
                mouseOutside_ = false;
                UpdateBorder();
                if (OnEnter) OnEnter(this);
                return;
            }
            if (M.Msg == CM_EXIT) {
                old(M);
                if (!*alive) return;
                TCustomForm* f = GetParentForm(this);
                TWinControl* now = f ? f->GetActiveControl() : nullptr;
                // Moving the focus between the container and something inside it is no exit, so
                // Term and OnExit are left for a move to a control outside.
                if (!now || (now != this && !ContainsControl(now))) doExit();
                return;
            }
        }
        // Watch the text for keys that may change it.
        bool watch =
            M.Msg == WM_CHAR ||
            ((M.Msg == WM_KEYDOWN || M.Msg == WM_SYSKEYDOWN) &&
             (M.WParam == VK_DELETE || (KeyDataToShiftState(M.LParam) & (ssShift | ssCtrl | ssAlt))));
        // A watched key has stored the text as it was before. With "abc" stored and "abcd" found
        // now, Change fires once and the watch ends; an unchanged text fires nothing and keeps the
        // watch.
        if (M.Msg == CM_TEXTCHANGED && watching_) {
            old(M);
            if (!*alive) return;
            if (GetText() != watchedText_) {
                watching_ = false;
                Change();
            }
            return;
        }
        if (watch) {
            watching_ = true;
            watchedText_ = GetText();
            if (source_) source_->StartEdit();
        }
        if (M.Msg == CM_WANTSPECIALKEY) {
            old(M);
            // The editor answers first, then the container can add its own wish, such as Up and
            // Down, but it cannot withdraw the editor's.
            if (Perform(CM_WANTSPECIALKEY, M.WParam, M.LParam) != 0) M.Result = 1;
            return;
        }
        TCustomForm* form = GetParentForm(this);
        bool keyMsg = M.Msg == WM_KEYDOWN || M.Msg == WM_CHAR || M.Msg == WM_SYSKEYDOWN;
        bool preview = form && form->KeyPreview;
        // The form's key preview is off while the editor handles the key. Both ways out put it
        // back, or an exception would leave the form without preview.
        if (keyMsg && form) form->KeyPreview = false;
        try {
            old(M);
        } catch (...) {
            if (*alive && keyMsg && form) form->KeyPreview = preview;
            throw;
        }
        if (!*alive) return;
        if (keyMsg && form) form->KeyPreview = preview;
        if (M.Msg == WM_GETDLGCODE) M.Result |= Perform(WM_GETDLGCODE, 0, 0);
        // A read-only QLineEdit shows no caret, so this is set again each time the editor gains
        // the focus.
        if (M.Msg == WM_SETFOCUS && hideCaret_ && editor_->HandleAllocated()) {
            if (auto* e = dynamic_cast<QLineEdit*>(editor_->Widget())) e->setReadOnly(true);
        }
        if (!dropped_) {
            // Carries out the drop that the mouse release asked for, now that the editor has
            // processed it.
            if (pendingDrop_) {
                pendingDrop_ = false;
                Drop();
                return;
            }
        }
    } catch (...) {
        // The container's own text calls report a refused value to their caller.
        if (M.Msg == WM_SETTEXT) throw;
        // Errors from keys, mouse and focus are shown here and do not travel on into the code that
        // delivered the message.
        if (*alive) Application->HandleException(this);
    }
}

// ---- text and state ---------------------------------------------------------------------------

std::string TCustomZcEdit::GetText()
{
    if (!editor_) return savedText_;
    return textOf(editor_);
}

void TCustomZcEdit::SetText(const std::string& Value)
{
    if (!editor_) {
        savedText_ = Value;
        return;
    }
    // Setting the same text again changes nothing and does not fire OnChange.
    if (GetText() == Value) return;
    // Ends a running watch, so the CM_TEXTCHANGED below does not report a change that the last
    // line reports as well. A text the editor refuses throws from the next call, and OnChange
    // stays silent.
    watching_ = false;
    editor_->Perform(WM_SETTEXT, 0, LPARAM(&Value));
    editor_->Perform(CM_TEXTCHANGED, 0, 0);
    Change();
}

void TCustomZcEdit::Change()
{
    if (OnChange) OnChange(this);
}

bool TCustomZcEdit::GetModified() { return editor_ ? editor_->Perform(EM_GETMODIFY, 0, 0) != 0 : modified_; }

void TCustomZcEdit::SetModified(bool Value)
{
    if (editor_)
        editor_->Perform(EM_SETMODIFY, Value ? 1 : 0, 0);
    else
        modified_ = Value;
}

void TCustomZcEdit::SelectAll()
{
    if (editor_) editor_->Perform(EM_SETSEL, 0, -1);
}

void TCustomZcEdit::Deselect()
{
    if (editor_) editor_->Perform(EM_SETSEL, WPARAM(intptr_t(-1)), -1);
}

void TCustomZcEdit::SetReadOnly(bool Value)
{
    readOnly_ = Value;
    CheckReadOnly();
}

void TCustomZcEdit::CheckReadOnly()
{
    if (!editor_) return;
    // A hidden caret makes the editor read-only too. Editors are told both by message and through
    // a published ReadOnly property, so one that supports either will follow.
    bool ro = readOnly_ || hideCaret_;
    editor_->Perform(EM_SETREADONLY, ro ? 1 : 0, 0);
    if (const TPropInfo* p = editor_->ClassType()->FindProp("ReadOnly"); p && p->SetOrd)
        p->SetOrd(editor_, ro);
}

void TCustomZcEdit::SetHideCaret(bool Value)
{
    hideCaret_ = Value;
    CheckReadOnly();
}

void TCustomZcEdit::SetCaption(const std::string& Value)
{
    caption_ = Value;
    if (editor_) editor_->Invalidate();
}

void TCustomZcEdit::RestoreSavedText()
{
    if (!hasSavedText_) return;
    // Cleared first, so the text is restored once even if the editor refuses it.
    hasSavedText_ = false;
    if (editor_) editor_->Perform(WM_SETTEXT, 0, LPARAM(&savedText_));
}

void TCustomZcEdit::CreateWnd()
{
    if (dropped_) CloseDropped(false);
    TCustomControl::CreateWnd();
    // The editor may have been hooked before this window existed, when hookEditor had no widget to
    // set the policy on.
    if (editorOldProc_) widget_->setFocusPolicy(Qt::NoFocus);
    RestoreSavedText();
    SetButtonBounds();
    SetEditRect();
}

void TCustomZcEdit::DestroyWnd()
{
    if (dropped_) CloseDropped(false);
    if (editor_) {
        // The text is read while the windows still exist; CreateWnd puts it back when the window
        // is made again.
        savedText_ = GetText();
        hasSavedText_ = true;
    }
    TCustomControl::DestroyWnd();
}

void TCustomZcEdit::Term()
{
    // SetValue may move the focus, for instance by showing a message, and the focus loss would
    // call Term again. During stack unwinding nothing is sent either, since a second exception
    // there could end the program.
    if (inTerm_ || std::uncaught_exceptions() > 0) return;
    inTerm_ = true;
    try {
        DoTerm();
    } catch (...) {
        inTerm_ = false;
        throw;
    }
    inTerm_ = false;
}

void TCustomZcEdit::DoTerm()
{
    // The source receives the whole text and may refuse it by throwing; Term passes that on to its
    // caller.
    if (source_) source_->SetValue(GetText());
}

void TCustomZcEdit::SetFocus()
{
    if (!GetVisible() || !GetEnabled()) return;
    // The editor takes the focus whenever it can; the container takes it itself only without a
    // usable editor.
    if (editor_ && editor_->CanFocus()) {
        editor_->SetFocus();
        if (displayFocused_) editor_->Invalidate();
    } else {
        TCustomControl::SetFocus();
    }
    mouseOutside_ = false;
    UpdateBorder();
}

bool TCustomZcEdit::Focused() const { return TWinControl::Focused() || (editor_ && editor_->Focused()); }

void TCustomZcEdit::Click()
{
    if (editor_) editor_->Click();
}

// ---- keys and mouse -------------------------------------------------------------------------

void TCustomZcEdit::KeyDown(uint16_t& Key, TShiftState Shift)
{
    // The inherited call comes first, so an OnKeyDown handler can change or clear the key before
    // it is interpreted here.
    TCustomControl::KeyDown(Key, Shift);
    switch (Key) {
        case VK_RETURN:
            // Return was already handled by Term in EditWndProc, so with the popup closed it is
            // swallowed.
            if (!dropped_) Key = 0;
            break;
        case VK_UP:
            if (Shift & ssAlt) {
                if (dropped_) CloseDropped(true);
            } else if (TCustomForm* f = GetParentForm(this)) {
                // Without Alt, Up and Down move to the previous and next control. The search
                // starts at the editor, since that is the control holding the tab stop.
                f->SelectNext(editor_ ? editor_ : this, false, true);
            }
            Key = 0;
            break;
        case VK_DOWN:
            if (Shift & ssAlt) {
                if (btn1_->GetVisible()) Drop();
            } else if (TCustomForm* f = GetParentForm(this)) {
                f->SelectNext(editor_ ? editor_ : this, true, true);
            }
            Key = 0;
            break;
        default: break;
    }
}

void TCustomZcEdit::KeyPress(char32_t& Key)
{
    TCustomControl::KeyPress(Key);
    // Return and Escape have been handled as keys, so their characters are kept from the editor.
    if (Key == U'\r' || Key == 27) Key = 0;
}

void TCustomZcEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (dropped_) CloseDropped(false);
    std::shared_ptr<bool> alive = alive_;
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (!*alive) return;
    if (!Focused() && (CanFocus() || !GetParentForm(this))) SetFocus();
    if (Shift & ssDouble) DblClick();
}

void TCustomZcEdit::doExit()
{
    mouseOutside_ = true;
    try {
        // When the source refuses the text, the focus comes back with all text selected and the
        // exception goes on. OnExit does not fire in that case.
        Term();
    } catch (...) {
        SelectAll();
        SetFocus();
        throw;
    }
    UpdateBorder();
    if (OnExit) OnExit(this);
}

// ---- drop-down ----------------------------------------------------------------------------------

void TCustomZcEdit::SetDroppedDown(bool Value)
{
    if (Value == dropped_) return;
    if (Value)
        Drop();
    else
        CloseDropped(true);
}

void TCustomZcEdit::SetDropValue()
{
    std::string t = GetText();
    popup_->Perform(WM_SETTEXT, 0, LPARAM(&t));
}

void TCustomZcEdit::GetDropValue()
{
    std::string t = textOf(popup_);
    // An empty popup text means that nothing was chosen, so the editor keeps its text and no
    // change is reported.
    if (t.empty()) return;
    if (editor_) {
        editor_->Perform(WM_SETTEXT, 0, LPARAM(&t));
        editor_->Perform(CM_TEXTCHANGED, 0, 0);
    }
    Change();
}

TRect TCustomZcEdit::DropDownArea()
{
    TPoint p = ClientToScreen({0, 0});
    TRect r = Bounds(p.X, p.Y, GetWidth(), GetHeight());
    if (btn1_->GetVisible()) r.Right += btn1_->GetWidth();
    if (btn2_->GetVisible()) r.Right += btn2_->GetWidth();
    return r;
}

void TCustomZcEdit::Drop()
{
    // Nothing opens for a missing or dummy popup, while it is already open, or before the control
    // has a parent, whose coordinates are needed below.
    if (!popup_ || popup_->InheritsFrom(TDummyPopup::StaticClass()) || dropped_ || !parent_) return;
    std::shared_ptr<bool> alive = alive_;
    int e = edgeOf(this);
    popup_->SetClientWidth(width_ - 2 * e);
    // Called after the first width is set, so the handler can still size the popup. It may also
    // remove the popup or destroy this control, hence the test that follows.
    if (OnDropDown) OnDropDown(this);
    if (!*alive || !popup_) return;
    popup_->HandleNeeded();
    SetDropValue();
    // Below the control, in its parent's coordinates first.
    TPoint origin{left_ + e, top_ + e};
    TPoint pt{origin.X, origin.Y + height_ - 2 * e};
    if (!useDuverBorder_) pt.X -= 2;
    int w = popup_->GetWidth();
    // A wider popup is aligned with the right edge of the control and a narrower one is stretched.
    // With the control at 100, 121 wide, a popup of 200 starts at 21. One of 300 would start at
    // -79 and so begins near the control's left edge instead.
    if (w > width_)
        pt.X = left_ + width_ - w;
    else if (w < width_)
        popup_->SetWidth(width_);
    if (pt.X < 0) pt.X = origin.X - 2;
    SetFocus();
    pt = parent_->ClientToScreen(pt);
    TMonitor m = Screen->MonitorFromRect(Bounds(pt.X, pt.Y, 1, 1));
    // Without room below, the popup opens above. With the control's top at 1000 on the screen, a
    // height of 21 and an edge of 2, pt.Y is 1019. A popup of 100 then moves to 902 and ends at
    // 1002, just inside the control's upper edge.
    if (pt.Y + popup_->GetHeight() > m.BoundsRect.Bottom)
        pt.Y = pt.Y - popup_->GetHeight() - (height_ - 2 * e);
    popup_->SetBounds(pt.X, pt.Y, popup_->GetWidth(), popup_->GetHeight());
    popup_->SetVisible(true);
    PopupControl = popup_;
    PopupEdit = this;
    HookPopupMouse();
    // Switching to another application closes the popup without taking its value. The hook returns
    // false, so the message continues on its way.
    Application->HookMainWindow(this, [this](TMessage& Msg) {
        if (Msg.Msg == WM_ACTIVATEAPP && Msg.WParam == 0) CloseDropped(false);
        return false;
    });
    borderTimer_ = false;
    // Timer 1 serves two purposes: ticks of 20 ms while dropped, and one 10 ms tick for the border
    // after the mouse has left. timerTick tells them apart by dropped_.
    SetTimer(GetHandle(), 1, 20);
    // Set last: during the steps above the messages they cause are still handled as for a closed
    // popup, and CloseDropped does nothing.
    dropped_ = true;
}

void TCustomZcEdit::CloseDropped(bool Accept)
{
    if (!dropped_) return;
    // Cleared first, because hiding the popup and moving the focus send messages that call
    // CloseDropped again; those calls now return at once.
    dropped_ = false;
    std::shared_ptr<bool> alive = alive_;
    UnHookPopupMouse();
    if (PopupEdit == this) {
        PopupControl = nullptr;
        PopupEdit = nullptr;
    }
    if (HandleAllocated()) KillTimer(GetHandle(), 1);
    Application->UnhookMainWindow(this);
    if (popup_) popup_->SetVisible(false);
    // The focus is taken only in an active form, so closing because of an application switch does
    // not pull it back.
    if (TCustomForm* f = GetParentForm(this); f && f->Active()) SetFocus();
    if (Accept && popup_) {
        GetDropValue();
        if (!*alive) return;
        if (source_) {
            std::string t = GetText();
            source_->SetValue(t);
            // The source may store the value in another form. It is read back, and the editor is
            // corrected if the two texts differ.
            std::string back = source_->GetValue();
            if (back != t && editor_) {
                editor_->Perform(WM_SETTEXT, 0, LPARAM(&back));
                editor_->Perform(CM_TEXTCHANGED, 0, 0);
            }
        }
    }
    if (popup_) popup_->SetTabStop(false);
    SelectAll();
}

void TCustomZcEdit::timerTick()
{
    if (dropped_) {
        // Keeps a captured drag in the list scrolling while the mouse stands still.
        if (popup_ && GetCaptureControl() == popup_) {
            TPoint c = popup_->ScreenToClient(GetCursorPos());
            // A negative key state means that the button is down now, so the repeated move carries
            // the true button state.
            WPARAM w = GetAsyncKeyState(VK_LBUTTON) < 0 ? WPARAM(MK_LBUTTON) : WPARAM(0);
            popup_->Perform(WM_MOUSEMOVE, w, MAKELPARAM(c.X, c.Y));
        }
        return;
    }
    // The border tick runs once: the timer stops before the border is updated.
    if (HandleAllocated()) KillTimer(GetHandle(), 1);
    borderTimer_ = false;
    UpdateBorder();
}

// ---- messages ---------------------------------------------------------------------------------

void TCustomZcEdit::WndProc(TMessage& M)
{
    switch (M.Msg) {
        case WM_TIMER:
            if (M.WParam == 1) {
                timerTick();
                return;
            }
            break;
        case WM_KILLFOCUS: {
            std::shared_ptr<bool> alive = alive_;
            // Closed without accepting, so Term below sends the editor's own text and not the
            // popup's selection.
            if (dropped_) CloseDropped(false);
            if (!*alive) return;
            TCustomControl::WndProc(M);
            if (*alive) Term();
            return;
        }
        case WM_SIZE:
            TCustomControl::WndProc(M);
            SetButtonBounds();
            SetEditRect();
            return;
        case WM_SETCURSOR:
            if (!IsDesigning()) {
                TPoint p = GetCursorPos();
                TButtonParams* over = nullptr;
                // The second button is tested first because it lies to the right. A pointer over
                // it is also right of the first button's left edge, and the other order would pick
                // the wrong cursor.
                if (btn2_->GetVisible() && p.X >= btn2_->ClientToScreen({0, 0}).X)
                    over = button2_.get();
                else if (btn1_->GetVisible() && p.X > btn1_->ClientToScreen({0, 0}).X)
                    over = button1_.get();
                if (over && widget_) {
                    widget_->setCursor(CursorOf(over->GetCursor()));
                    M.Result = 1;
                    return;
                }
            }
            break;
        case CM_ZCPOSTVALUE: Term(); return;
        case CM_COLORCHANGED:
            if (editor_) editor_->SetColor(color_);
            break;
        case CM_ENABLEDCHANGED:
            if (editor_) {
                editor_->SetEnabled(enabled_);
                editor_->Invalidate();
            }
            break;
        case CM_FONTCHANGED:
            TCustomControl::WndProc(M);
            // The height follows the font: a font 13 pixels high gives a control of 21.
            AdjustHeight();
            return;
        case CM_VISIBLECHANGED:
            if (!visible_ && dropped_) CloseDropped(false);
            break;
        case CM_MOUSEENTER:
            mouseOutside_ = false;
            UpdateBorder();
            break;
        case CM_MOUSELEAVE:
            mouseOutside_ = true;
            // The border is not updated at once. If the mouse enters again before the tick,
            // mouseOutside_ is false once more and the tick finds no change to paint.
            if (!dropped_ && HandleAllocated()) {
                borderTimer_ = true;
                SetTimer(GetHandle(), 1, 10);
            }
            break;
        case CM_EXIT: doExit(); return;
        case CM_WANTSPECIALKEY:
            switch (M.WParam) {
                case VK_UP:
                case VK_DOWN: M.Result = 1; return;
                case VK_RETURN:
                case VK_ESCAPE:
                    // Return and Escape are claimed only while the popup is open; otherwise they
                    // stay free for the form's own use.
                    if (dropped_) {
                        M.Result = 1;
                        return;
                    }
                    break;
                default: break;
            }
            break;
        case CM_DIALOGCHAR: {
            std::string& cap = caption_;
            // The character after the first & is the access key, in either case: "&Name" answers
            // to n and N. An & at the very end is ignored.
            auto amp = cap.find('&');
            if (amp != std::string::npos && amp + 1 < cap.size() &&
                std::toupper(static_cast<unsigned char>(cap[amp + 1])) ==
                    std::toupper(int(M.WParam & 0xFF)) &&
                CanFocus()) {
                Click();
                M.Result = 1;
                return;
            }
            break;
        }
        default: break;
    }
    TCustomControl::WndProc(M);
}

// ---- layout and look ----------------------------------------------------------------------------

void TCustomZcEdit::SetNumButtons(int Value)
{
    // Counts outside 0 to 2 are ignored. One button means the first; the second is shown only with
    // 2.
    if (Value < 0 || Value > 2) return;
    numButtons_ = Value;
    btn1_->SetVisible(Value >= 1);
    btn2_->SetVisible(Value >= 2);
    SetButtonBounds();
    SetEditRect();
}

int TCustomZcEdit::visibleButtonsWidth() const
{
    return (btn1_->GetVisible() ? btn1_->GetWidth() : 0) + (btn2_->GetVisible() ? btn2_->GetWidth() : 0);
}

namespace {
bool singleStyle(TDuverBorderStyle s) { return s == dbsSunkenSingle || s == dbsRaisedSingle; }
bool lineStyle(TDuverBorderStyle s) { return s == dbsSunkenLine || s == dbsRaisedLine; }
}  // namespace

void TCustomZcEdit::SetButtonBounds()
{
    // The constructor sets the bounds before it creates the buttons.
    if (!btn1_ || !btn2_) return;
    int e = edgeOf(this);
    // At the default 121 by 21 with the sunken edge of 2, the inner area is 117 by 17. A single
    // 16-pixel button goes to x 103 with height 17; with a second one of 16, that one takes 103
    // and the first moves to 87.
    int cw = width_ - 2 * e, ch = height_ - 2 * e;
    int a = useDuverBorder_ && singleStyle(duverBorderStyle_) ? 2 : (flat_ || useDuverBorder_ ? 1 : 0);
    int h = std::max(0, ch - 2 * a);
    if (btn2_->GetVisible()) {
        int x2 = e + cw - btn2_->GetWidth() - a;
        btn2_->SetBounds(x2, e + a, btn2_->GetWidth(), h);
        btn1_->SetBounds(x2 - btn1_->GetWidth(), e + a, btn1_->GetWidth(), h);
    } else {
        btn1_->SetBounds(e + cw - btn1_->GetWidth() - a, e + a, btn1_->GetWidth(), h);
    }
    // An open popup was placed for the old layout, so it closes without its value.
    if (dropped_) CloseDropped(false);
}

void TCustomZcEdit::SetEditRect()
{
    if (!editor_) return;
    int e = edgeOf(this);
    int cw = width_ - 2 * e, ch = height_ - 2 * e;
    int f = flat_ || useDuverBorder_ ? 1 : 0;
    // The default control with one 16-pixel button gives the editor left 2, top 3, width 101 and
    // height 16. Flat gives the same box: there is no edge, but 2 pixels are kept on each side for
    // the drawn border.
    editor_->SetBounds(e + 2 * f, e + 2 * f + 1, std::max(0, cw - visibleButtonsWidth() - 4 * f),
                       std::max(0, ch - 4 * f - 1));
    TRect fr = Rect(1, 2 * f + 1, cw - 4 * f - 2, ch - 4 * f - 2);
    editor_->Perform(EM_SETRECT, 0, LPARAM(&fr));
}

void TCustomZcEdit::AdjustEditorSize()
{
    SetButtonBounds();
    SetEditRect();
}

void TCustomZcEdit::BoundsChanged()
{
    TCustomControl::BoundsChanged();
    SetButtonBounds();
    SetEditRect();
}

void TCustomZcEdit::AdjustHeight()
{
    int text = QFontMetrics(font_->GetQFont()).height();
    SetHeight(8 + text);
}

void TCustomZcEdit::SetBorderStyle(TBorderStyle Value)
{
    // TBorderStyle values other than these two leave the style as it was.
    if (Value != bsNone && Value != bsSingle) return;
    borderStyle_ = Value;
    AdjustEditorSize();
    Invalidate();
}

void TCustomZcEdit::SetFlat(bool Value)
{
    flat_ = Value;
    AdjustEditorSize();
    Invalidate();
}

void TCustomZcEdit::SetUseDuverBorder(bool Value)
{
    useDuverBorder_ = Value;
    AdjustEditorSize();
    Invalidate();
}

void TCustomZcEdit::SetDuverBorderStyle(TDuverBorderStyle Value)
{
    duverBorderStyle_ = Value;
    AdjustEditorSize();
    Invalidate();
}

void TCustomZcEdit::SetLineColor(TColor Value)
{
    lineColor_ = Value;
    Invalidate();
}

// Flat shows only at rest: the mouse over the control, the focus in it or design mode brings the
// full border back.
bool TCustomZcEdit::IsFlatNow() const { return flat_ && mouseOutside_ && !Focused() && !IsDesigning(); }

void TCustomZcEdit::UpdateBorder()
{
    int now = IsFlatNow() ? 1 : 0;
    // Entering and leaving often change nothing, so a repaint happens only when the flat state
    // really differs from the one last drawn.
    if (now == lastFlat_) return;
    lastFlat_ = now;
    Invalidate();
    btn1_->Invalidate();
    btn2_->Invalidate();
}

void TCustomZcEdit::Paint()
{
    TCanvas* c = Canvas();
    c->GetBrush()->SetColor(color_);
    c->GetBrush()->SetStyle(bsSolid);
    c->FillRect(GetClientRect());
    // The edge is drawn as two one-pixel frames and must stay as wide as the 2 that edgeOf
    // reserves in the layout.
    if (edgeOf(this)) {
        TRect r = GetClientRect();
        Frame3D(c, r, clBtnShadow, clBtnHighlight, 1);
        Frame3D(c, r, cl3DDkShadow, clBtnFace, 1);
    }
    DrawBorder();
}

void TCustomZcEdit::DrawBorder()
{
    if (!flat_ && !useDuverBorder_) return;
    // Recorded here as well, so UpdateBorder compares with what is actually on the screen.
    lastFlat_ = IsFlatNow() ? 1 : 0;
    TCanvas* c = Canvas();
    TRect r = GetClientRect();
    auto frame = [&](TRect q, TColor col) {
        c->GetBrush()->SetColor(col);
        c->FrameRect(q);
    };
    // The two outer rings are painted in the button colour first; a style that draws less than a
    // full frame then leaves no remains of an earlier one.
    frame(r, clBtnFace);
    frame(Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1), clBtnFace);
    if (lastFlat_) {
        c->SetPixel(r.Left, r.Bottom - 1, clBtnFace);
        c->SetPixel(r.Right - 1, r.Top, clBtnFace);
        return;
    }
    // Flat without the Duver border uses the sunken frame, drawn by the last branch below.
    TDuverBorderStyle s = useDuverBorder_ ? duverBorderStyle_ : dbsSunkenBorder;
    bool raised = s == dbsRaisedBorder || s == dbsRaisedLine;
    TColor top = raised ? clBtnHighlight : clBtnShadow;
    TColor bottom = raised ? clBtnShadow : clBtnHighlight;
    auto hline = [&](int y, TColor col) {
        c->GetPen()->SetColor(col);
        c->MoveTo(r.Left, y);
        c->LineTo(r.Right, y);
    };
    // The line styles draw only the two bottom rows, dark over light for sunken and the reverse
    // for raised.
    if (useDuverBorder_ && lineStyle(s)) {
        hline(r.Bottom - 2, top);
        hline(r.Bottom - 1, bottom);
    } else if (useDuverBorder_ && singleStyle(s)) {
        TRect q = r;
        if (s == dbsSunkenSingle) {
            Frame3D(c, q, clBtnShadow, clBtnHighlight, 1);
            Frame3D(c, q, cl3DDkShadow, clBtnFace, 1);
        } else {
            Frame3D(c, q, clBtnFace, cl3DDkShadow, 1);
            Frame3D(c, q, clBtnHighlight, clBtnShadow, 1);
        }
    } else if (useDuverBorder_ && s == dbsLine) {
        hline(r.Bottom - 1, lineColor_);
    } else if (useDuverBorder_ && s == dbsLineBorder) {
        frame(r, lineColor_);
    } else if (useDuverBorder_ && s == dbsNone) {
    } else {
        TRect q = r;
        Frame3D(c, q, top, bottom, 1);
    }
}

// ---- registration ---------------------------------------------------------------------------

void RegisterZcEditComponents()
{
    // Without an installed registration procedure there is nobody to register with.
    if (!RegisterComponentsProc) return;
    // The other editors are found by name, so one whose class is not registered is simply left
    // out.
    std::vector<TClass> classes{TZcEdit::StaticClass()};
    for (const char* n :
         {"TZcColorEdit", "TZcPenStyleEdit", "TZcBrushStyleEdit", "TZcFileNameEdit", "TZcDirectoryEdit"})
        if (TClass c = GetClass(n)) classes.push_back(c);
    RegisterComponents("Reroz Izad", classes);
}
