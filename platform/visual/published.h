// Published properties of the visual controls: the type information of the library's
// property types (colours and cursors by name, enumerations, sets, event kinds) and the groups
// of properties that many control classes publish alike.
//
// A control class publishes, in its QOR_IMPLEMENT_CLASS block, the properties a user of it may
// store, in the order they are streamed; the groups below keep the shared ones the same
// everywhere:
//
//   QOR_IMPLEMENT_CLASS(TButton, TWinControl, "StdCtrls")
//   {
//       using namespace published;
//       Caption(b);
//       Color(b, clBtnFace);
//       ...
//       MouseEvents(b);
//   }
//
// Stored defaults follow the control's constructor, so that a fresh control writes nothing
// but its name and bounds. Color is stored only while the control does not take its parent's
// colour (ParentColor), Font only while it does not take its parent's font (ParentFont),
// ShowHint only while ParentShowHint is off.
#pragma once

#include "platform/classes/lists.h"
#include "platform/classes/typinfo.h"
#include "platform/visual/controls.h"
#include "platform/visual/graphicstypes.h"
#include "platform/visual/menus.h"

#include <functional>
#include <string>

// Cursor names ("crHandPoint") and back.
bool CursorToIdent(int64_t Cursor, std::string& Ident);
bool IdentToCursor(const std::string& Ident, int64_t& Cursor);

// Registers every standard control and component class of this library with the class
// registry, so that object streams naming them can be read (forms built at run time).
void RegisterVisualClasses();

extern const TTypeInfo TypeInfoTCursor;
extern const TTypeInfo TypeInfoTShortCut;
extern const TTypeInfo TypeInfoTModalResult;
extern const TTypeInfo TypeInfoTAlign;
extern const TTypeInfo TypeInfoTAlignment;
extern const TTypeInfo TypeInfoTBorderStyle;         // of forms: bsNone to bsSizeToolWin
extern const TTypeInfo TypeInfoTControlBorderStyle;  // of controls: bsNone or bsSingle
extern const TTypeInfo TypeInfoTDragMode;
extern const TTypeInfo TypeInfoTComboBoxStyle;
extern const TTypeInfo TypeInfoTListBoxStyle;
extern const TTypeInfo TypeInfoTScrollBarKind;
extern const TTypeInfo TypeInfoTTrackBarOrientation;
extern const TTypeInfo TypeInfoTBevelCut;
extern const TTypeInfo TypeInfoTFormStyle;
extern const TTypeInfo TypeInfoTFormPosition;
extern const TTypeInfo TypeInfoTWindowState;
extern const TTypeInfo TypeInfoTBorderIcon;
extern const TTypeInfo TypeInfoTBorderIcons;
extern const TTypeInfo TypeInfoTStatusPanelStyle;

// Event kinds (the notify event is TypeInfoNotifyEvent of the class library).
extern const TTypeInfo TypeInfoTMouseEvent;
extern const TTypeInfo TypeInfoTMouseMoveEvent;
extern const TTypeInfo TypeInfoTMouseWheelEvent;
extern const TTypeInfo TypeInfoTMouseWheelUpDownEvent;
extern const TTypeInfo TypeInfoTKeyEvent;
extern const TTypeInfo TypeInfoTKeyPressEvent;
extern const TTypeInfo TypeInfoTContextPopupEvent;
extern const TTypeInfo TypeInfoTDragOverEvent;
extern const TTypeInfo TypeInfoTDragDropEvent;
extern const TTypeInfo TypeInfoTEndDragEvent;
extern const TTypeInfo TypeInfoTCloseEvent;
extern const TTypeInfo TypeInfoTCloseQueryEvent;
extern const TTypeInfo TypeInfoTShortCutEvent;
extern const TTypeInfo TypeInfoTDrawItemEvent;
extern const TTypeInfo TypeInfoTTabChangingEvent;
extern const TTypeInfo TypeInfoTScrollEvent;
extern const TTypeInfo TypeInfoTUDClickEvent;
extern const TTypeInfo TypeInfoTDrawPanelEvent;

namespace published {

// The groups below publish properties of TControl or TWinControl, so one builder for that class
// serves every control: the property accessors are compiled once, here, instead of once for
// each control class that publishes them (which made the files registering many controls the
// slowest of the build). The templates of the same names hand a control's builder to them.
namespace shared {
void Align(TClassBuilder<TControl>& b, TAlign Default = alNone);
void Caption(TClassBuilder<TControl>& b);
void Text(TClassBuilder<TControl>& b);
void Color(TClassBuilder<TControl>& b, TColor Default);
void Cursor(TClassBuilder<TControl>& b);
void DragMode(TClassBuilder<TControl>& b);
void Enabled(TClassBuilder<TControl>& b);
void Font(TClassBuilder<TControl>& b);
void Hint(TClassBuilder<TControl>& b);
void ParentColor(TClassBuilder<TControl>& b, bool Default);
void ParentFont(TClassBuilder<TControl>& b, bool Default = true);
void ParentShowHint(TClassBuilder<TControl>& b);
void PopupMenu(TClassBuilder<TControl>& b);
void ShowHint(TClassBuilder<TControl>& b);
void TabOrder(TClassBuilder<TWinControl>& b);
void TabStop(TClassBuilder<TWinControl>& b, bool Default);
void Visible(TClassBuilder<TControl>& b, bool Default = true);
void HintGroup(TClassBuilder<TControl>& b);
void Look(TClassBuilder<TControl>& b, TColor DefaultColor, bool DefaultParentFont = true);
void Focus(TClassBuilder<TWinControl>& b, bool DefaultTabStop);
void MouseEvents(TClassBuilder<TControl>& b, bool WithClick = true);
void KeyEvents(TClassBuilder<TWinControl>& b);
void WheelEvents(TClassBuilder<TControl>& b);
}  // namespace shared

inline bool colorStored(const TControl* c) { return !c->GetParentColor(); }
inline bool fontStored(const TControl* c) { return !c->GetParentFont(); }
inline bool showHintStored(const TControl* c) { return !c->GetParentShowHint(); }

template <class T>
void Align(TClassBuilder<T>& b, TAlign Default = alNone)
{
    TClassBuilder<TControl> base(b.Meta());
    shared::Align(base, Default);
}
template <class T>
void Caption(TClassBuilder<T>& b)
{
    TClassBuilder<TControl> base(b.Meta());
    shared::Caption(base);
}
template <class T>
void Text(TClassBuilder<T>& b)
{
    TClassBuilder<TControl> base(b.Meta());
    shared::Text(base);
}
template <class T>
void Color(TClassBuilder<T>& b, TColor Default)
{
    TClassBuilder<TControl> base(b.Meta());
    shared::Color(base, Default);
}
template <class T>
void Cursor(TClassBuilder<T>& b)
{
    TClassBuilder<TControl> base(b.Meta());
    shared::Cursor(base);
}
template <class T>
void DragMode(TClassBuilder<T>& b)
{
    TClassBuilder<TControl> base(b.Meta());
    shared::DragMode(base);
}
template <class T>
void Enabled(TClassBuilder<T>& b)
{
    TClassBuilder<TControl> base(b.Meta());
    shared::Enabled(base);
}
template <class T>
void Font(TClassBuilder<T>& b)
{
    TClassBuilder<TControl> base(b.Meta());
    shared::Font(base);
}
template <class T>
void Hint(TClassBuilder<T>& b)
{
    TClassBuilder<TControl> base(b.Meta());
    shared::Hint(base);
}
template <class T>
void ParentColor(TClassBuilder<T>& b, bool Default)
{
    TClassBuilder<TControl> base(b.Meta());
    shared::ParentColor(base, Default);
}
template <class T>
void ParentFont(TClassBuilder<T>& b, bool Default = true)
{
    TClassBuilder<TControl> base(b.Meta());
    shared::ParentFont(base, Default);
}
template <class T>
void ParentShowHint(TClassBuilder<T>& b)
{
    TClassBuilder<TControl> base(b.Meta());
    shared::ParentShowHint(base);
}
template <class T>
void PopupMenu(TClassBuilder<T>& b)
{
    TClassBuilder<TControl> base(b.Meta());
    shared::PopupMenu(base);
}
template <class T>
void ShowHint(TClassBuilder<T>& b)
{
    TClassBuilder<TControl> base(b.Meta());
    shared::ShowHint(base);
}
template <class T>
void TabOrder(TClassBuilder<T>& b)
{
    TClassBuilder<TWinControl> base(b.Meta());
    shared::TabOrder(base);
}
template <class T>
void TabStop(TClassBuilder<T>& b, bool Default)
{
    TClassBuilder<TWinControl> base(b.Meta());
    shared::TabStop(base, Default);
}
template <class T>
void Visible(TClassBuilder<T>& b, bool Default = true)
{
    TClassBuilder<TControl> base(b.Meta());
    shared::Visible(base, Default);
}

// The hint group: Hint, ParentShowHint, PopupMenu, ShowHint (in that order).
template <class T>
void HintGroup(TClassBuilder<T>& b)
{
    TClassBuilder<TControl> base(b.Meta());
    shared::HintGroup(base);
}

// What most controls publish between their own properties and Visible: Color, Cursor,
// DragMode, Enabled, Font, ParentColor, ParentFont and the hint group.
template <class T>
void Look(TClassBuilder<T>& b, TColor DefaultColor, bool DefaultParentFont = true)
{
    TClassBuilder<TControl> base(b.Meta());
    shared::Look(base, DefaultColor, DefaultParentFont);
}
// TabOrder and TabStop of a windowed control.
template <class T>
void Focus(TClassBuilder<T>& b, bool DefaultTabStop)
{
    TClassBuilder<TWinControl> base(b.Meta());
    shared::Focus(base, DefaultTabStop);
}

// Events every control has (OnClick first unless WithClick is false: a control with a click
// event of its own kind publishes that one instead).
template <class T>
void MouseEvents(TClassBuilder<T>& b, bool WithClick = true)
{
    TClassBuilder<TControl> base(b.Meta());
    shared::MouseEvents(base, WithClick);
}
// Events of windowed controls: focus and keys.
template <class T>
void KeyEvents(TClassBuilder<T>& b)
{
    TClassBuilder<TWinControl> base(b.Meta());
    shared::KeyEvents(base);
}
template <class T>
void WheelEvents(TClassBuilder<T>& b)
{
    TClassBuilder<TControl> base(b.Meta());
    shared::WheelEvents(base);
}

// What most windowed controls publish after their own properties: Look, Focus and Visible,
// then their own events (OwnEvents(b)), then the mouse and key events.
template <class T, class F>
void WindowedControl(TClassBuilder<T>& b, TColor DefaultColor, bool DefaultTabStop, F OwnEvents)
{
    Look(b, DefaultColor);
    Focus(b, DefaultTabStop);
    Visible(b);
    OwnEvents(b);
    MouseEvents(b);
    KeyEvents(b);
}
template <class T>
void WindowedControl(TClassBuilder<T>& b, TColor DefaultColor, bool DefaultTabStop)
{
    WindowedControl(b, DefaultColor, DefaultTabStop, [](TClassBuilder<T>&) {});
}

// A list of strings published as an object property (written as Name.Strings); setting it
// copies the lines.
template <class T, class G>
void Strings(TClassBuilder<T>& b, const char* Name, G Get)
{
    b.Obj(
        Name, Get,
        [Get](T* c, TStrings* v) {
            if (v)
                std::invoke(Get, c)->Assign(v);
            else
                std::invoke(Get, c)->Clear();
        },
        &TStrings::StaticClass);
}

// A collection published as an object property (written as a list of items). It is stored
// only while it holds items, so a fresh control writes nothing for it.
template <class T, class G, class S>
void Collection(TClassBuilder<T>& b, const char* Name, G Get, S Set)
{
    using C = std::remove_pointer_t<qor_detail::GetResult<T, G>>;
    b.Obj(Name, Get, Set, &C::StaticClass).Stored([Get](T* c) { return std::invoke(Get, c)->Count() > 0; });
}

}  // namespace published
