// Published properties of the visual controls: type information and the shared groups.
#include "platform/visual/published.h"

#include "platform/classes/sysutils.h"
#include "platform/visual/checklistview.h"
#include "platform/visual/dialogs.h"
#include "platform/visual/extctrls.h"
#include "platform/visual/forms.h"
#include "platform/visual/stdctrls.h"
#include "platform/visual/stdctrls_qt.h"

namespace {

// Gives the object streams what they need to handle the visual controls: cursor names, type
// information for property and event kinds, and functions that add shared properties to a class
// builder. A control's registration calls the templates of the header, which make a builder for
// TControl or TWinControl over the same class data and hand it to the functions here. These bind
// the accessors and attach the type information by address. Call order is stream order, so moving
// a call changes what is written. RegisterVisualClasses stands apart from this and has to run
// before a stream naming those classes is read.
struct Named {
    int64_t value;
    const char* name;
};

// clang-format off
const Named cursorNames[] = {
    {crDefault, "crDefault"}, {crNone, "crNone"}, {crArrow, "crArrow"}, {crCross, "crCross"},
    {crIBeam, "crIBeam"}, {crSize, "crSize"}, {crSizeNESW, "crSizeNESW"}, {crSizeNS, "crSizeNS"},
    {crSizeNWSE, "crSizeNWSE"}, {crSizeWE, "crSizeWE"}, {crUpArrow, "crUpArrow"},
    {crHourGlass, "crHourGlass"}, {crDrag, "crDrag"}, {crNoDrop, "crNoDrop"}, {crHSplit, "crHSplit"},
    {crVSplit, "crVSplit"}, {crMultiDrag, "crMultiDrag"}, {crSQLWait, "crSQLWait"}, {crNo, "crNo"},
    {crAppStart, "crAppStart"}, {crHelp, "crHelp"}, {crHandPoint, "crHandPoint"}, {crSizeAll, "crSizeAll"},
};
// clang-format on

template <size_t N>
bool toIdent(const Named (&table)[N], int64_t value, std::string& ident)
{
    // A plain search from the front: if two entries had the same value, the earlier name would
    // win. On a miss ident keeps what the caller had in it, so the result has to be tested before
    // ident is used.
    for (const Named& n : table)
        if (n.value == value) {
            ident = n.name;
            return true;
        }
    return false;
}

// The way back from name to value. The comparison ignores case, so "CRHANDPOINT" finds
// crHandPoint, while toIdent gives the spelling of the table. An unknown or empty name returns
// false and leaves value as it was.
template <size_t N>
bool fromIdent(const Named (&table)[N], const std::string& ident, int64_t& value)
{
    for (const Named& n : table)
        if (SameText(ident, n.name)) {
            value = n.value;
            return true;
        }
    return false;
}

}  // namespace

bool CursorToIdent(int64_t Cursor, std::string& Ident)
{
    // The number is converted to TCursor before the search, so it is compared as the property
    // would hold it and not as the wider 64-bit value. A cursor without a table entry gives false.
    return toIdent(cursorNames, TCursor(Cursor), Ident);
}
// Together with CursorToIdent this is handed to TypeInfoTCursor below, which is how the Cursor
// property comes to be written and read by name. A new cursor needs just its entry in the table
// for both directions.
bool IdentToCursor(const std::string& Ident, int64_t& Cursor)
{
    return fromIdent(cursorNames, Ident, Cursor);
}

void RegisterVisualClasses()
{
    // The list is kept by hand: a control class added to the library is not registered by this
    // call until it is named here. StaticClass is called here, whereas the object properties
    // further down pass it uncalled.
    RegisterClasses({TForm::StaticClass(),        TDataModule::StaticClass(), TLabel::StaticClass(),
                     TButton::StaticClass(),      TCheckBox::StaticClass(),   TRadioButton::StaticClass(),
                     TGroupBox::StaticClass(),    TEdit::StaticClass(),       TMemo::StaticClass(),
                     TComboBox::StaticClass(),    TListBox::StaticClass(),    TPageControl::StaticClass(),
                     TTabSheet::StaticClass(),    TTabControl::StaticClass(), TStatusBar::StaticClass(),
                     TScrollBar::StaticClass(),   TTrackBar::StaticClass(),   TUpDown::StaticClass(),
                     TProgressBar::StaticClass(), TListView::StaticClass(),   TCheckListView::StaticClass(),
                     TPanel::StaticClass(),       TImage::StaticClass(),      TSpeedButton::StaticClass(),
                     TTimer::StaticClass(),       TMainMenu::StaticClass(),   TPopupMenu::StaticClass(),
                     TMenuItem::StaticClass(),    TImageList::StaticClass(),  TFontDialog::StaticClass(),
                     TColorDialog::StaticClass()});
}

// clang-format off
const TTypeInfo TypeInfoTCursor = MakeIntType("TCursor", otSWord, &IdentToCursor, &CursorToIdent);
const TTypeInfo TypeInfoTShortCut = MakeIntType("TShortCut", otUWord);
const TTypeInfo TypeInfoTModalResult = MakeIntType("TModalResult");
// The names come without numbers, so a name's place in the list is all that ties it to its value:
// counting from zero, alNone is 0 and alClient is 5. The order here has to stay that of the
// enumeration, and a new value goes in at the same place in both.
const TTypeInfo TypeInfoTAlign = MakeEnumType("TAlign", {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"});
const TTypeInfo TypeInfoTAlignment = MakeEnumType("TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"});
// The published name differs from the variable's: this one, for forms, is "TFormBorderStyle", and
// "TBorderStyle" belongs to TypeInfoTControlBorderStyle. Both lists begin with bsNone and
// bsSingle, so a mix-up would show only with the later styles.
const TTypeInfo TypeInfoTBorderStyle = MakeEnumType(
    "TFormBorderStyle", {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"});
const TTypeInfo TypeInfoTControlBorderStyle = MakeEnumType("TBorderStyle", {"bsNone", "bsSingle"});
const TTypeInfo TypeInfoTDragMode = MakeEnumType("TDragMode", {"dmManual", "dmAutomatic"});
const TTypeInfo TypeInfoTComboBoxStyle = MakeEnumType("TComboBoxStyle", {"csDropDown", "csSimple", "csDropDownList"});
const TTypeInfo TypeInfoTListBoxStyle =
    MakeEnumType("TListBoxStyle", {"lbStandard", "lbOwnerDrawFixed", "lbOwnerDrawVariable"});
const TTypeInfo TypeInfoTScrollBarKind = MakeEnumType("TScrollBarKind", {"sbHorizontal", "sbVertical"});
const TTypeInfo TypeInfoTTrackBarOrientation = MakeEnumType("TTrackBarOrientation", {"trHorizontal", "trVertical"});
const TTypeInfo TypeInfoTBevelCut = MakeEnumType("TBevelCut", {"bvNone", "bvLowered", "bvRaised", "bvSpace"});
const TTypeInfo TypeInfoTFormStyle = MakeEnumType("TFormStyle", {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"});
const TTypeInfo TypeInfoTFormPosition = MakeEnumType(
    "TPosition", {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter",
                  "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"});
const TTypeInfo TypeInfoTWindowState = MakeEnumType("TWindowState", {"wsNormal", "wsMinimized", "wsMaximized"});
const TTypeInfo TypeInfoTBorderIcon = MakeEnumType("TBorderIcon", {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"});
// The set takes its element names from TypeInfoTBorderIcon through a pointer, so that object has
// to live as long as this one. Defined above it in the same file, it is also initialised first.
const TTypeInfo TypeInfoTBorderIcons = MakeSetType("TBorderIcons", &TypeInfoTBorderIcon);
const TTypeInfo TypeInfoTStatusPanelStyle = MakeEnumType("TStatusPanelStyle", {"psText", "psOwnerDraw"});

// An event kind is given by name alone; the parameters of its handlers are not described here, so
// the compiler does not check the name against the handler type.
const TTypeInfo TypeInfoTMouseEvent = MakeMethodType("TMouseEvent");
const TTypeInfo TypeInfoTMouseMoveEvent = MakeMethodType("TMouseMoveEvent");
const TTypeInfo TypeInfoTMouseWheelEvent = MakeMethodType("TMouseWheelEvent");
const TTypeInfo TypeInfoTMouseWheelUpDownEvent = MakeMethodType("TMouseWheelUpDownEvent");
const TTypeInfo TypeInfoTKeyEvent = MakeMethodType("TKeyEvent");
const TTypeInfo TypeInfoTKeyPressEvent = MakeMethodType("TKeyPressEvent");
const TTypeInfo TypeInfoTContextPopupEvent = MakeMethodType("TContextPopupEvent");
const TTypeInfo TypeInfoTDragOverEvent = MakeMethodType("TDragOverEvent");
const TTypeInfo TypeInfoTDragDropEvent = MakeMethodType("TDragDropEvent");
const TTypeInfo TypeInfoTEndDragEvent = MakeMethodType("TEndDragEvent");
const TTypeInfo TypeInfoTCloseEvent = MakeMethodType("TCloseEvent");
const TTypeInfo TypeInfoTCloseQueryEvent = MakeMethodType("TCloseQueryEvent");
const TTypeInfo TypeInfoTShortCutEvent = MakeMethodType("TShortCutEvent");
const TTypeInfo TypeInfoTDrawItemEvent = MakeMethodType("TDrawItemEvent");
const TTypeInfo TypeInfoTTabChangingEvent = MakeMethodType("TTabChangingEvent");
const TTypeInfo TypeInfoTScrollEvent = MakeMethodType("TScrollEvent");
const TTypeInfo TypeInfoTUDClickEvent = MakeMethodType("TUDClickEvent");
const TTypeInfo TypeInfoTDrawPanelEvent = MakeMethodType("TDrawPanelEvent");
// clang-format on

// ---- the groups of properties many controls publish ----------------------------------------

namespace published::shared {

// Default has to be the value the control's constructor sets. With another one, a fresh control
// would write its Align, or a changed value equal to Default would be left out and lost on
// reading.
void Align(TClassBuilder<TControl>& b, TAlign Default)
{
    b.Enum("Align", &TypeInfoTAlign, &TControl::GetAlign, &TControl::SetAlign).Default(Default);
}

void Caption(TClassBuilder<TControl>& b)
{
    b.Str("Caption", &TControl::GetCaption, &TControl::SetCaption);
}

void Text(TClassBuilder<TControl>& b)
{
    b.Str("Text", &TControl::GetText, &TControl::SetText);
}

void Color(TClassBuilder<TControl>& b, TColor Default)
{
    // Two conditions work together: the default given by the caller and colorStored, which looks
    // at ParentColor. While the parent's colour is taken, Color stays out of the stream even if it
    // differs from the default.
    b.Int("Color", &TControl::GetColor, &TControl::SetColor, &TypeInfoTColor)
        .Default(Default)
        .Stored(&colorStored);
}

void Cursor(TClassBuilder<TControl>& b)
{
    b.Int("Cursor", &TControl::GetCursor, &TControl::SetCursor, &TypeInfoTCursor).Default(crDefault);
}

void DragMode(TClassBuilder<TControl>& b)
{
    // DragMode itself is given for both reading and writing, where Enabled has a Get and Set pair.
    // The events below are bound in the same way.
    b.Enum("DragMode", &TypeInfoTDragMode, &TControl::DragMode, &TControl::DragMode).Default(dmManual);
}

void Enabled(TClassBuilder<TControl>& b)
{
    b.Bool("Enabled", &TControl::GetEnabled, &TControl::SetEnabled).Default(1);
}

void Font(TClassBuilder<TControl>& b)
{
    // An object property has no default value to compare with, so fontStored alone is given to
    // hold it back. StaticClass is passed as a function, not called, so the class is not fetched
    // at this point.
    b.Obj("Font", &TControl::GetFont, &TControl::SetFont, &TFont::StaticClass).Stored(&fontStored);
}

void Hint(TClassBuilder<TControl>& b)
{
    b.Str("Hint", &TControl::GetHint, &TControl::SetHint);
}

void ParentColor(TClassBuilder<TControl>& b, bool Default)
{
    b.Bool("ParentColor", &TControl::GetParentColor, &TControl::SetParentColor).Default(Default);
}

void ParentFont(TClassBuilder<TControl>& b, bool Default)
{
    b.Bool("ParentFont", &TControl::GetParentFont, &TControl::SetParentFont).Default(Default);
}

void ParentShowHint(TClassBuilder<TControl>& b)
{
    b.Bool("ParentShowHint", &TControl::GetParentShowHint, &TControl::SetParentShowHint).Default(1);
}

void PopupMenu(TClassBuilder<TControl>& b)
{
    b.Obj("PopupMenu", &TControl::GetPopupMenu, &TControl::SetPopupMenu, &TPopupMenu::StaticClass);
}

void ShowHint(TClassBuilder<TControl>& b)
{
    b.Bool("ShowHint", &TControl::GetShowHint, &TControl::SetShowHint).Default(0).Stored(&showHintStored);
}

void TabOrder(TClassBuilder<TWinControl>& b)
{
    // The default is -1 and not 0, because 0 is a real place, the first one: a control there
    // differs from the default and its place is written.
    b.Int("TabOrder", &TWinControl::GetTabOrder, &TWinControl::SetTabOrder).Default(-1);
}

void TabStop(TClassBuilder<TWinControl>& b, bool Default)
{
    b.Bool("TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop).Default(Default);
}

void Visible(TClassBuilder<TControl>& b, bool Default)
{
    b.Bool("Visible", &TControl::GetVisible, &TControl::SetVisible).Default(Default);
}

void HintGroup(TClassBuilder<TControl>& b)
{
    // Within this namespace the bare names find the shared functions and not the templates of the
    // header, so the same builder is passed on without making another.
    Hint(b);
    ParentShowHint(b);
    PopupMenu(b);
    ShowHint(b);
}

void Look(TClassBuilder<TControl>& b, TColor DefaultColor, bool DefaultParentFont)
{
    Color(b, DefaultColor);
    Cursor(b);
    DragMode(b);
    Enabled(b);
    Font(b);
    // ParentColor is fixed to a default of false, unlike ParentFont. For a control published with
    // clBtnFace, turning ParentColor on writes ParentColor and leaves Color out. A control whose
    // constructor turns it on has to publish these properties singly, with ParentColor(b, true).
    ParentColor(b, false);
    ParentFont(b, DefaultParentFont);
    HintGroup(b);
}

void Focus(TClassBuilder<TWinControl>& b, bool DefaultTabStop)
{
    TabOrder(b);
    TabStop(b, DefaultTabStop);
}

void MouseEvents(TClassBuilder<TControl>& b, bool WithClick)
{
    // OnClick and OnDblClick name no event kind and leave it to Event; the others here pass
    // theirs, since their handlers take more than a notify event.
    if (WithClick) b.Event("OnClick", &TControl::OnClick, &TControl::OnClick);
    b.Event("OnContextPopup", &TControl::OnContextPopup, &TControl::OnContextPopup,
            &TypeInfoTContextPopupEvent);
    b.Event("OnDblClick", &TControl::OnDblClick, &TControl::OnDblClick);
    b.Event("OnDragDrop", &TControl::OnDragDrop, &TControl::OnDragDrop, &TypeInfoTDragDropEvent);
    b.Event("OnDragOver", &TControl::OnDragOver, &TControl::OnDragOver, &TypeInfoTDragOverEvent);
    b.Event("OnEndDrag", &TControl::OnEndDrag, &TControl::OnEndDrag, &TypeInfoTEndDragEvent);
    b.Event("OnMouseDown", &TControl::OnMouseDown, &TControl::OnMouseDown, &TypeInfoTMouseEvent);
    b.Event("OnMouseMove", &TControl::OnMouseMove, &TControl::OnMouseMove, &TypeInfoTMouseMoveEvent);
    b.Event("OnMouseUp", &TControl::OnMouseUp, &TControl::OnMouseUp, &TypeInfoTMouseEvent);
}

void KeyEvents(TClassBuilder<TWinControl>& b)
{
    // Focus and key events are members of TWinControl, hence the builder for that class; a control
    // without a window cannot use this group.
    b.Event("OnEnter", &TWinControl::OnEnter, &TWinControl::OnEnter);
    b.Event("OnExit", &TWinControl::OnExit, &TWinControl::OnExit);
    b.Event("OnKeyDown", &TWinControl::OnKeyDown, &TWinControl::OnKeyDown, &TypeInfoTKeyEvent);
    b.Event("OnKeyPress", &TWinControl::OnKeyPress, &TWinControl::OnKeyPress, &TypeInfoTKeyPressEvent);
    b.Event("OnKeyUp", &TWinControl::OnKeyUp, &TWinControl::OnKeyUp, &TypeInfoTKeyEvent);
}

void WheelEvents(TClassBuilder<TControl>& b)
{
    // WindowedControl does not include this group, so a control that wants wheel events has to ask
    // for it. The down and up events share one kind, apart from that of OnMouseWheel.
    b.Event("OnMouseWheel", &TControl::OnMouseWheel, &TControl::OnMouseWheel, &TypeInfoTMouseWheelEvent);
    b.Event("OnMouseWheelDown", &TControl::OnMouseWheelDown, &TControl::OnMouseWheelDown,
            &TypeInfoTMouseWheelUpDownEvent);
    b.Event("OnMouseWheelUp", &TControl::OnMouseWheelUp, &TControl::OnMouseWheelUp,
            &TypeInfoTMouseWheelUpDownEvent);
}

}  // namespace published::shared
