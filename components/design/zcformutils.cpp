// Form, control, menu, tab-control and colour helpers that the design-time components share.
#include "components/design/zcformutils.h"

#include "components/base/zcapi.h"
#include "platform/uiservice.h"
#include "platform/visual/dialogs.h"
#include "platform/visual/menus.h"
#include "platform/visual/stdctrls_qt.h"

#include <QApplication>
#include <QFontMetrics>

#include <algorithm>
#include <cstring>
#include <memory>

// Gives design-time code free functions that change forms, tabs, menus, list rows and memo text in
// place, measure text, run the colour and font dialogs, compare variants and save image lists. The
// tab functions first set TabVisible on the sheets and then have the page control rebuild its row
// through PageAccess::refresh; CorrectActiveTab afterwards picks a visible page. The symbol
// measuring functions all end in GetStringSize. ToolFormsOnTop is the one variable kept between
// calls, and ToolsFormStyle reads it afresh each time, so a change reaches only callers that ask
// later.
bool ToolFormsOnTop = false;

TFormStyle ToolsFormStyle()
{
    static const TFormStyle styles[2] = {fsNormal, fsStayOnTop};
    return styles[ToolFormsOnTop ? 1 : 0];
}

void ClearComponent(TComponent* C)
{
    // Each deletion must take the component off C's list, or the loop would not end; the count is
    // read again on every pass because one deletion may take others with it.
    if (!C) return;
    while (C->ComponentCount() > 0) delete C->Components(C->ComponentCount() - 1);
    // Controls placed in C but owned by another component survive the first loop and go here.
    if (auto* w = dynamic_cast<TWinControl*>(C))
        while (w->ControlCount() > 0) delete w->Controls(0);
}

void ShowFormEx(TCustomForm* Form)
{
    if (!Form) return;
    bool wasVisible = Form->GetVisible();
    Form->Show();
    // Show turns Visible on; a form being designed gets its earlier value back, so showing it does
    // not alter the property.
    if (Form->IsDesigning()) Form->SetVisible(wasVisible);
}

bool IsFormModal(TCustomForm* Form) { return Form && Form->Modal(); }

void SetMainForm(TCustomForm* Form)
{
    if (!Form) return;
    // The window handle has to exist before the application takes the form as its main one.
    Form->HandleNeeded();
    Application->SetMainForm(Form);
}

TTabSheet* CreateNewTabSheet(TPageControl* Pages)
{
    // The sheet belongs to the page control's owner, which is where SetTabsVisible later looks it
    // up by name. The unique_ptr frees it if SetPageControl throws.
    auto sheet = std::make_unique<TTabSheet>(Pages->GetOwnerComponent());
    sheet->SetPageControl(Pages);
    return sheet.release();
}

namespace {

// The page control's tab row is rebuilt after the tabs' visibility changed.
struct PageAccess : TPageControl {
    static void refresh(TPageControl* Pages)
    {
        // A protected member may be named through the derived class, yet the pointer has the base
        // type, so it can be called on any TPageControl without a cast.
        void (TPageControl::*update)() = &PageAccess::updateTabs;
        (Pages->*update)();
    }
};

}  // namespace

void SetAllTabsVisible(TPageControl* Pages, bool Visible)
{
    if (!Pages) return;
    for (int i = 0; i < Pages->PageCount(); ++i) Pages->Pages(i)->TabVisible = Visible;
    PageAccess::refresh(Pages);
}

// Activates the first visible page even when the current one is visible too: with page 0 hidden
// and page 2 active, page 1 becomes active. With no visible page the active one stays.
void CorrectActiveTab(TPageControl* Pages)
{
    if (!Pages) return;
    for (int i = 0; i < Pages->PageCount(); ++i)
        if (Pages->Pages(i)->TabVisible) {
            Pages->SetActivePage(Pages->Pages(i));
            PageAccess::refresh(Pages);
            return;
        }
}

void SetTabsVisible(TPageControl* Pages, TStrings* Names, bool Visible)
{
    if (!Pages || !Names) return;
    TComponent* owner = Pages->GetOwnerComponent();
    // Names holds component names, not captions. A sheet of another page control under the same
    // owner is skipped, and without an owner nothing is looked up.
    for (int i = 0; owner && i < Names->Count(); ++i)
        if (auto* sheet = dynamic_cast<TTabSheet*>(owner->FindComponent(Names->Get(i)));
            sheet && sheet->GetPageControl() == Pages)
            sheet->TabVisible = Visible;
    PageAccess::refresh(Pages);
    CorrectActiveTab(Pages);
}

void DeleteTab(TTabControl* Tabs, const std::string& Caption)
{
    TStrings* list = Tabs->Tabs();
    int i = list->IndexOf(Caption);
    if (i < 0) return;
    list->Delete(i);
    // The tab that moved into the gap is selected, or the new last one: deleting index 2 of 3
    // gives min(2, 1) = 1, and deleting the sole tab gives -1, no selection.
    Tabs->SetTabIndex(std::min(i, list->Count() - 1));
}

void UpdateLabelsEnabled(TCustomForm* Form)
{
    if (!Form) return;
    for (int i = 0; i < Form->ComponentCount(); ++i)
        if (auto* l = dynamic_cast<TLabel*>(Form->Components(i)); l && l->FocusControl)
            l->SetEnabled(l->FocusControl->GetEnabled());
}

// Climbs to the topmost item and compares it with the menu's root, so the root item itself also
// counts as belonging to the menu.
bool IsChildMenu(TMenuItem* Item, TMenu* Menu)
{
    if (!Item || !Menu) return false;
    while (Item->GetParent()) Item = Item->GetParent();
    return Item == Menu->GetItems();
}

TPopupMenu* GetControlPopupMenu(TControl* Control)
{
    for (TControl* c = Control; c; c = c->GetParent())
        if (TPopupMenu* m = c->GetPopupMenu()) return m;
    return nullptr;
}

void MoveListItem(TListItem* Item, TListItem* Target, TNodeAttachMode Mode)
{
    if (!Item || !Item->GetCollection()) return;
    TCollection* rows = Item->GetCollection();
    // With rows A B C D, inserting A before D gives 3, lowered to 2, for B C A D; inserting D
    // before B gives 1, unchanged, for A D B C. Without a target, or in another mode, the row goes
    // last.
    int to = Mode == naInsert && Target && Target->GetCollection() == rows ? Target->GetIndex() : rows->Count() - 1;
    // Before the target: a row that comes from above lands one place higher.
    if (Mode == naInsert && Target && Item->GetIndex() < to) --to;
    Item->SetIndex(to);
}

// Underscores become the only line breaks: "ab", a break, then "c_d" turns into the lines "abc"
// and "d". A second call finds no underscores and joins everything into one line.
void CorrectMemoText(TMemo* Memo)
{
    std::string text = Memo->Lines()->GetTextStr();
    std::string out;
    for (char c : text)
        if (c == '_')
            out += "\r\n";
        else if (c != '\r' && c != '\n')
            out += c;
    Memo->Lines()->SetTextStr(out);
}

int GetWheelScrollLines() { return QApplication::wheelScrollLines(); }

uint32_t GetRGBColor(TColor Color)
{
    // These two stand for no actual colour, so they get fixed values before ColorToRGB is asked.
    if (Color == clNone) return 0xFFFFFFFFu;
    if (Color == clDefault) return 0xFF000000u;
    return uint32_t(ColorToRGB(Color));
}

void GetStringSize(const std::string& Text, TFont* Font, int& Ascent, int& Descent, int& Overhang, TSize& Size)
{
    QFontMetrics m(Font->GetQFont());
    Ascent = m.ascent();
    Descent = m.descent();
    // The slant of an italic face reaches past the advance of the last character.
    Overhang = Font->GetQFont().italic() ? std::max(0, -m.rightBearing(QChar('W'))) : 0;
    // Size.cx already contains Overhang, so callers must not add it again: an advance of 40 with a
    // right bearing of -2 gives 42. The slant is measured on "W", whatever the text ends with.
    Size.cx = m.horizontalAdvance(QString::fromStdString(Text)) + Overhang;
    Size.cy = m.height();
}

namespace {

TSize symbolSize(char32_t Ch, TFont* Font, int& Ascent, int& Descent)
{
    int overhang = 0;
    TSize size{};
    // One UTF-32 code point may need two UTF-16 units; fromUcs4 makes the pair, so symbols beyond
    // the basic plane are measured whole.
    GetStringSize(QString::fromUcs4(&Ch, 1).toStdString(), Font, Ascent, Descent, overhang, size);
    return size;
}

}  // namespace

void GetSymbolSize(char32_t Ch, TFont* Font, int& Ascent, int& Descent, int& Overhang, TSize& Size)
{
    GetStringSize(QString::fromUcs4(&Ch, 1).toStdString(), Font, Ascent, Descent, Overhang, Size);
}

int GetSymbolWidth(char32_t Ch, TFont* Font)
{
    int a = 0, d = 0;
    return symbolSize(Ch, Font, a, d).cx;
}

int GetSymbolHeight(char32_t Ch, TFont* Font)
{
    int a = 0, d = 0;
    symbolSize(Ch, Font, a, d);
    return a + d;
}

TColor ZcChangeColorWithDlg(TColor Color)
{
    TColorDialog dialog(nullptr);
    dialog.Color = Color;
    // Cancelling returns the colour passed in, so a caller cannot tell it from choosing the same
    // colour again.
    return dialog.Execute() ? dialog.Color : Color;
}

void ZcChangeFontWithDlg(TFont* Font)
{
    if (!Font) return;
    TFontDialog dialog(nullptr);
    dialog.SetFont(Font);
    if (dialog.Execute()) Font->Assign(dialog.GetFont());
}

bool QueryComputer(const std::string& Title, std::string& Name) { return QueryComp(Title, Name, 0); }

TWinControl* GetVCLControlFromHWND(HWND Handle) { return Handle ? FindControl(Handle) : nullptr; }

void UpdateDisabledControls(TComponent* C)
{
    if (!C) return;
    for (int i = 0; i < C->ComponentCount(); ++i)
        if (auto* w = dynamic_cast<TWinControl*>(C->Components(i));
            w && w->GetParent() && (!w->GetEnabled() || !w->GetVisible())) {
            // A control that has no window yet gets one first, so that RecreateWnd has something
            // to rebuild.
            w->HandleNeeded();
            w->RecreateWnd();
        }
}

void ShowMessageEx(const Variant& Value)
{
    qor::platform::uiService().messageBox(0, Application->GetTitle(), VarToStr(Value), qor::platform::MB_OK);
}

namespace {

// Lays a variant out as eight header bytes, the type in the first two, followed by the string's
// bytes or an eight-byte payload, lowest byte first. A type that no branch handles keeps a zero
// payload, so two such values of one type compare equal.
std::string variantBytes(const Variant& V)
{
    std::string b(8, '\0');
    b[0] = char(V.VarType() & 0xFF);
    b[1] = char((V.VarType() >> 8) & 0xFF);
    uint64_t payload = 0;
    if (V.IsString()) return b + V.AsString();
    if (V.VarType() == varSingle || V.VarType() == varDouble || V.VarType() == varDate) {
        double d = V.AsDouble();
        std::memcpy(&payload, &d, sizeof d);
    } else if (V.VarType() == varCurrency) {
        payload = uint64_t(V.AsCurrencyScaled());
    } else if (V.IsOrdinal()) {
        payload = uint64_t(V.AsInt64());
    }
    for (int i = 0; i < 8; ++i) b += char((payload >> (8 * i)) & 0xFF);
    return b;
}

}  // namespace

// The type bytes come first, so an integer 1 and a double 1.0 differ. The sign follows the first
// differing byte, not the numeric value: 256 (bytes 0, 1) sorts before 1 (bytes 1, 0). A shorter
// value is read as if zeros followed it.
int CompareVariants(const Variant& A, const Variant& B)
{
    const std::string a = variantBytes(A), b = variantBytes(B);
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        int x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        int y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        if (x != y) return x - y;
    }
    return 0;
}

void ImageListSaveToFile(TCustomImageList* Images, const std::string& FileName)
{
    if (!Images) return;
    TBitmap strip;
    // Three images 16 wide make a strip of 48, with image 2 at x = 32; an empty list still gives a
    // bitmap one pixel wide.
    strip.SetSize(std::max(1, Images->GetWidth() * Images->Count()), Images->GetHeight());
    strip.GetCanvas()->GetBrush()->SetColor(clWhite);
    // The white ground goes down before the images, since it shows wherever they are transparent.
    strip.GetCanvas()->FillRect(Rect(0, 0, strip.GetWidth(), strip.GetHeight()));
    for (int i = 0; i < Images->Count(); ++i) Images->Draw(strip.GetCanvas(), i * Images->GetWidth(), 0, i);
    strip.SaveToFile(FileName);
}
