// Helpers for forms, controls, menus, tab controls and colours that the design-time
// components share.
#pragma once

#include "platform/visual/forms.h"
#include "platform/visual/graphics.h"

#include <cstdint>

#include "platform/classes/lists.h"
#include "platform/classes/variant.h"
#include "platform/visual/ctrltypes.h"
#include <string>

class TListItem;
class TMemo;
class TMenu;
class TMenuItem;
class TPageControl;
class TPopupMenu;
class TTabControl;
class TTabSheet;

// Whether the tool forms float above the others; false until set.
extern bool ToolFormsOnTop;
// fsStayOnTop while ToolFormsOnTop, else fsNormal.
TFormStyle ToolsFormStyle();

// Frees every component C owns and, for a windowed control, every child control.
void ClearComponent(TComponent* C);
// Shows the form; a form being designed keeps the visibility it had.
void ShowFormEx(TCustomForm* Form);
bool IsFormModal(TCustomForm* Form);
// Makes the form (with its window) the application's main form.
void SetMainForm(TCustomForm* Form);
// A new sheet owned by the page control's owner, placed in the page control.
TTabSheet* CreateNewTabSheet(TPageControl* Pages);
// Shows or hides the tab of every page.
void SetAllTabsVisible(TPageControl* Pages, bool Visible);
// Makes the first page with a visible tab the active one; nothing when no tab is visible.
void CorrectActiveTab(TPageControl* Pages);
// Shows or hides the tabs of the named sheets (components of the page control's owner that
// are pages of it), then CorrectActiveTab.
void SetTabsVisible(TPageControl* Pages, TStrings* Names, bool Visible);
// Deletes the tab with this caption and selects the one that took its place (or the last).
void DeleteTab(TTabControl* Tabs, const std::string& Caption);
// Every label the form owns with a focus control takes that control's enabled state.
void UpdateLabelsEnabled(TCustomForm* Form);
// Whether Item lies in Menu's item tree; false when either is null.
bool IsChildMenu(TMenuItem* Item, TMenu* Menu);
// The first popup menu up the control's parents; null when none has one.
TPopupMenu* GetControlPopupMenu(TControl* Control);
// Moves a list-view row before Target (naInsert) or to the end (any other mode), keeping
// everything the row holds.
void MoveListItem(TListItem* Item, TListItem* Target, TNodeAttachMode Mode);
// Removes the line breaks of the memo's text, then makes every "_" a line break.
void CorrectMemoText(TMemo* Memo);
// The mouse wheel's lines per notch.
int GetWheelScrollLines();
// The colour as RGB: clNone gives 0xFFFFFFFF, clDefault 0xFF000000.
uint32_t GetRGBColor(TColor Color);
// Text extents in a font: the width (plus the font's overhang) and the height of one line.
void GetStringSize(const std::string& Text, TFont* Font, int& Ascent, int& Descent, int& Overhang, TSize& Size);
int GetSymbolWidth(char32_t Ch, TFont* Font);
int GetSymbolHeight(char32_t Ch, TFont* Font);
// The colour dialog preset to Color: the chosen colour, or Color when cancelled.
TColor ZcChangeColorWithDlg(TColor Color);
// The font dialog preset to Font; on OK the chosen font is assigned to Font.
void ZcChangeFontWithDlg(TFont* Font);
// Asks for a computer name; true when one was chosen.
bool QueryComputer(const std::string& Title, std::string& Name);
// The control that owns a window handle; null when none does.
TWinControl* GetVCLControlFromHWND(HWND Handle);
// Every windowed control C owns that has a parent and is disabled or hidden gets its window
// made anew.
void UpdateDisabledControls(TComponent* C);
// The value as text in a message box.
void ShowMessageEx(const Variant& Value);
// Orders two values by their type code, then their value (texts by their bytes): 0 when they
// are equal, else the difference of the first unequal bytes.
int CompareVariants(const Variant& A, const Variant& B);
// One character's extents (see GetStringSize).
void GetSymbolSize(char32_t Ch, TFont* Font, int& Ascent, int& Descent, int& Overhang, TSize& Size);
// Saves the images side by side as one bitmap file.
void ImageListSaveToFile(TCustomImageList* Images, const std::string& FileName);
