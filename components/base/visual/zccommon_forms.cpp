// Window placement in the registry and INI files, and finding, creating and activating forms.
#include "components/base/visual/zccommon_forms.h"

#include "components/base/visual/zccommon_pathdialog.h"
#include "components/base/zcsystem_options.h"
#include "platform/classes/inifiles.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <cstring>

// Saves a window's normal rectangle and state to the registry or an INI file and restores them,
// and finds, creates and tests forms and data modules. Both writers take the rectangle from
// GetWindowPlacement; both readers pass the loaded one through sane before SetBounds and set the
// window state last. The lookups walk Screen's lists of live forms and modules and stop at the
// first match. The two globals are shared settings: one lets SetFormFont copy the main form's
// font, the other names a form that FormIsActive passes over.
bool UseOneFont = true;
TCustomForm* FMainForm = nullptr;

// Gives false, with P untouched, when the control has no window yet, so the writers store nothing
// for it.
bool GetWindowPlacement(TWinControl* Control, WINDOWPLACEMENT& P)
{
    if (!Control || !Control->HandleAllocated()) return false;
    P = WINDOWPLACEMENT();
    QWidget* w = Control->WidgetIfAllocated();
    TRect normal = Control->BoundsRect();
    // For a maximised or minimised window the current bounds are not the place to return to, so
    // Qt's normal geometry is used. If Qt has none, BoundsRect stays.
    if (w->isWindow() && (w->isMaximized() || w->isMinimized())) {
        QRect g = w->normalGeometry();
        if (g.isValid()) normal = Bounds(g.x(), g.y(), g.width(), g.height());
    }
    P.rcNormalPosition = normal;
    // Minimised is tested first, so a window that is both minimised and maximised gives 2.
    P.showCmd = w->isMinimized() ? 2 : w->isMaximized() ? 3 : 1;
    return true;
}

// The stored normal place, corrected: an absurd size keeps the current one.
static TRect sane(TWinControl* Control, TRect r)
{
    int w = r.Right - r.Left, h = r.Bottom - r.Top;
    // Width and height are judged separately: a stored 100,100,50,400 has width -50, which becomes
    // the current width, while its height of 300 is kept.
    if (w <= 0 || w > 32767) w = Control->GetWidth();
    if (h <= 0 || h > 32767) h = Control->GetHeight();
    r = Bounds(std::clamp(r.Left, -32767, 32767), std::clamp(r.Top, -32767, 32767), w, h);
    // A child's coordinates are relative to its parent, so only a control without a parent is
    // moved back onto a screen.
    if (!Control->GetParent()) r = KeepOnScreen(r);
    return r;
}

// Copied with memcpy, so the offset needs no alignment; the bytes keep the machine's own order,
// which get32 expects too.
static void put32(unsigned char* b, int off, int32_t v) { std::memcpy(b + off, &v, 4); }
static int32_t get32(const unsigned char* b, int off)
{
    int32_t v;
    std::memcpy(&v, b + off, 4);
    return v;
}

void WriteWinPosToReg(TWinControl* Control, const std::string& Name)
{
    WINDOWPLACEMENT p;
    if (!Control || !GetWindowPlacement(Control, p)) return;
    // Eleven 32-bit values: size, flags and show state (12 bytes), two points (16) and the normal
    // rectangle (16) make 44. ReadWinPosFromReg takes the rectangle from offsets 28 to 40, so both
    // layouts must change together.
    unsigned char buf[44];
    put32(buf, 0, 44);
    put32(buf, 4, int32_t(p.flags));
    put32(buf, 8, int32_t(p.showCmd));
    put32(buf, 12, p.ptMinPosition.X);
    put32(buf, 16, p.ptMinPosition.Y);
    put32(buf, 20, p.ptMaxPosition.X);
    put32(buf, 24, p.ptMaxPosition.Y);
    put32(buf, 28, p.rcNormalPosition.Left);
    put32(buf, 32, p.rcNormalPosition.Top);
    put32(buf, 36, p.rcNormalPosition.Right);
    put32(buf, 40, p.rcNormalPosition.Bottom);
    WriteBufToRegistry("Forms\\" + Name + "\\WinPos", buf, 44);
    // The state is stored on its own because the reader does not look at showCmd in the buffer.
    if (auto* f = dynamic_cast<TCustomForm*>(Control))
        WriteToRegistry("Forms\\" + Name + "\\WindowState", Variant(int(f->GetWindowState())));
}

// These are WindowState numbers, not showCmd ones: minimised is 1 here but 2 there, maximised 2
// here but 3 there.
static TWindowState stateOf(int v) { return v == 1 ? wsMinimized : v == 2 ? wsMaximized : wsNormal; }

void ReadWinPosFromReg(TWinControl* Control, const std::string& Name)
{
    if (!Control) return;
    unsigned char buf[44];
    // A missing value or one of another length leaves both the bounds and the window state as they
    // are.
    if (ReadBufFromRegistry("Forms\\" + Name + "\\WinPos", buf, 44) != 44) return;
    TRect r = sane(Control, Rect(get32(buf, 28), get32(buf, 32), get32(buf, 36), get32(buf, 40)));
    Control->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    if (auto* f = dynamic_cast<TCustomForm*>(Control)) {
        Variant v;
        ReadFromRegistry("Forms\\" + Name + "\\WindowState", Variant(0), v);
        // Applied after SetBounds, so the stored rectangle is in place before the form is
        // maximised or minimised.
        f->SetWindowState(stateOf(int(v.AsInt64())));
    }
}

void WriteWinPosToIni(TWinControl* Control, TObject* Ignored, const std::string& FileName,
                      const std::string& Prefix)
{
    (void)Ignored;
    WINDOWPLACEMENT p;
    if (!Control || !GetWindowPlacement(Control, p)) return;
    TIniFile ini(FileName);
    std::string s = Prefix + "WinPos";
    ini.WriteInteger(s, "Left", p.rcNormalPosition.Left);
    ini.WriteInteger(s, "Top", p.rcNormalPosition.Top);
    // The INI file holds width and height where the registry buffer holds the right and bottom
    // edges; the reader rebuilds the rectangle with Bounds.
    ini.WriteInteger(s, "Width", p.rcNormalPosition.Width());
    ini.WriteInteger(s, "Height", p.rcNormalPosition.Height());
    if (auto* f = dynamic_cast<TCustomForm*>(Control))
        ini.WriteInteger(s, "WindowState", int(f->GetWindowState()));
}

void ReadWinPosFromIni(TWinControl* Control, TObject* Ignored, const std::string& FileName,
                       const std::string& Prefix)
{
    (void)Ignored;
    if (!Control) return;
    TIniFile ini(FileName);
    std::string s = Prefix + "WinPos";
    // Each default is the control's present value, so a missing key leaves that part alone.
    int w = ini.ReadInteger(s, "Width", Control->GetWidth());
    int h = ini.ReadInteger(s, "Height", Control->GetHeight());
    int l = ini.ReadInteger(s, "Left", Control->GetLeft());
    int t = ini.ReadInteger(s, "Top", Control->GetTop());
    TRect r = sane(Control, Bounds(l, t, w, h));
    Control->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    if (auto* f = dynamic_cast<TCustomForm*>(Control))
        f->SetWindowState(stateOf(ini.ReadInteger(s, "WindowState", int(f->GetWindowState()))));
}

// Places a maximised editor either in the space under Form or over the whole work area. With no
// Form, just the minimum size is set.
void CalcEditorMinMaxInfo(TMessage& Message, TCustomForm* Form, bool FullScreen)
{
    auto* m = reinterpret_cast<MINMAXINFO*>(Message.LParam);
    if (!m) return;
    // The window is pushed this far past the work area's edges: with a work area of 1920 x 1040 at
    // 0,0 the full case gives position -4,-4 and size 1928 x 1048.
    const int fx = 4, fy = 4;
    TRect wa = Screen->WorkAreaRect();
    int w = wa.Width(), h = wa.Height();
    if (Form) {
        m->ptMaxPosition.X = wa.Left - fx;
        int b = Form->GetTop() + Form->GetHeight();
        // The space below Form must exceed the space above it. With h = 1040, Top = 0 and Height =
        // 100, b is 100 and 940 > 0, so the editor starts at 100 and is 4 + 1040 - 100 = 944 high.
        if (h - b > Form->GetTop() && !FullScreen) {
            m->ptMaxPosition.Y = b;
            m->ptMaxSize.Y = fy + h - b;
        } else {
            m->ptMaxPosition.Y = wa.Top - fy;
            m->ptMaxSize.X = 2 * fx + w;
            m->ptMaxSize.Y = h + 2 * fy;
        }
    }
    m->ptMinTrackSize = {320, 240};
    Message.Result = 0;
}

void UpdateParamsWithBorderStyle(TCreateParams& Params, TBorderStyle BorderStyle, bool Ctl3D)
{
    if (BorderStyle != bsSingle) return;
    if (Ctl3D) {
        // The flat border is removed when the sunken edge is added, so the control does not get
        // both.
        Params.Style &= ~WS_BORDER;
        Params.ExStyle |= WS_EX_CLIENTEDGE;
    } else {
        Params.Style |= WS_BORDER;
    }
}

void SetFormFont(TCustomForm* Form)
{
    // A form whose ParentFont is off has its own font and keeps it.
    if (UseOneFont && Form && Form->GetParentFont() && Application->MainForm())
        Form->GetFont()->Assign(Application->MainForm()->GetFont());
}

int ScreenFormCount() { return Screen->CustomFormCount(); }
TCustomForm* ScreenForms(int Index) { return Screen->CustomForms(Index); }

TCustomForm* FindFormWithClass(TClass Class)
{
    // Descendants of Class match too, and the first in Screen's order wins.
    for (int i = 0; i < ScreenFormCount(); ++i)
        if (ScreenForms(i)->InheritsFrom(Class)) return ScreenForms(i);
    return nullptr;
}

TCustomForm* FindOrCreateFormWithClass(TClass Class, TComponent* Owner)
{
    if (TCustomForm* f = FindFormWithClass(Class)) return f;
    if (!Class || !Class->CanCreate()) return nullptr;
    return dynamic_cast<TCustomForm*>(Class->Create(Owner));
}

intptr_t GetFormResourceHandler(TClass Class)
{
    (void)Class;
    return 0;
}

TCustomForm* CreateFormWithClass(TClass Class)
{
    // A null, unrelated or abstract class falls back to the plain base form instead of failing.
    // The form has no owner, so the caller must free it, as TCompFiler::CreateFromStream does when
    // loading fails.
    if (!Class || !Class->InheritsFrom(TCustomForm::StaticClass()) || !Class->CanCreate())
        Class = TCustomForm::StaticClass();
    return dynamic_cast<TCustomForm*>(Class->Create(nullptr));
}

TDataModule* CreateDataModuleWithClass(TClass Class)
{
    if (!Class || !Class->InheritsFrom(TDataModule::StaticClass()) || !Class->CanCreate())
        Class = TDataModule::StaticClass();
    return dynamic_cast<TDataModule*>(Class->Create(nullptr));
}

// Walks the visible forms in Screen's order until it meets Form. An earlier form ends the search
// with false if it answers 0 to message 2042; the two main forms are not asked.
bool FormIsActive(TCustomForm* Form)
{
    if (!Form || !Form->WidgetIfAllocated() || !Form->WidgetIfAllocated()->isVisible()) return false;
    for (int i = 0; i < ScreenFormCount(); ++i) {
        TCustomForm* f = ScreenForms(i);
        if (!f->WidgetIfAllocated() || !f->WidgetIfAllocated()->isVisible()) continue;
        if (f == Form) return true;
        if (f != Application->MainForm() && f != FMainForm && f->Perform(2042, 0, 0) == 0) return false;
    }
    return false;
}

TCustomForm* GetPForm(TPersistent* Instance)
{
    if (auto* c = dynamic_cast<TControl*>(Instance)) {
        // The parent chain comes first because a control can sit on one form and be owned by
        // another component. The owner chain below serves non-visual components and controls with
        // no form above them.
        for (TControl* p = c; p; p = p->GetParent())
            if (auto* f = dynamic_cast<TCustomForm*>(p)) return f;
    }
    auto* comp = dynamic_cast<TComponent*>(Instance);
    for (TComponent* o = comp; o; o = o->GetOwnerComponent())
        if (auto* f = dynamic_cast<TCustomForm*>(o)) return f;
    return nullptr;
}

TComponent* GetTopOwner(TPersistent* Instance)
{
    // The nearest data module among the owners, Instance included, takes precedence over a form.
    for (TComponent* o = dynamic_cast<TComponent*>(Instance); o; o = o->GetOwnerComponent())
        if (auto* d = dynamic_cast<TDataModule*>(o)) return d;
    return GetPForm(Instance);
}

TComponent* GlobalFindObject(const std::string& Name)
{
    // Split at the last dot: "Form1.Edit1" gives "Form1" and "Edit1", and "A.B.C" gives "A.B" and
    // "C".
    size_t dot = Name.rfind('.');
    std::string formPart = dot == std::string::npos ? Name : Name.substr(0, dot);
    std::string compPart = dot == std::string::npos ? std::string() : Name.substr(dot + 1);
    auto search = [&](TComponent* c) -> std::pair<bool, TComponent*> {
        if (SameText(c->GetName(), Name)) return {true, c};
        // The flag says that the container matched, even if it has no such component. The search
        // then ends with null and does not try a later form of the same name.
        if (dot != std::string::npos && SameText(c->GetName(), formPart))
            return {true, c->FindComponent(compPart)};
        return {false, nullptr};
    };
    for (int i = 0; i < Screen->CustomFormCount(); ++i) {
        auto r = search(Screen->CustomForms(i));
        if (r.first) return r.second;
    }
    for (int i = 0; i < Screen->DataModuleCount(); ++i) {
        auto r = search(Screen->DataModules(i));
        if (r.first) return r.second;
    }
    return nullptr;
}

void CallCompOnCreate(TComponent* Component)
{
    try {
        if (auto* f = dynamic_cast<TCustomForm*>(Component); f && f->OnCreate)
            f->OnCreate(f);
        else if (auto* d = dynamic_cast<TDataModule*>(Component); d && d->OnCreate)
            d->OnCreate(d);
    } catch (...) {
        // An exception in the handler is reported here and does not reach the caller.
        Application->HandleException(Component);
    }
}

void SetDesign(TComponent* Component, bool Value)
{
    if (Component) Component->SetDesigning(Value, true);
}

void DesignerSelectComponent(TComponent* Component) { (void)Component; }

void UpdateEditors(TWinControl* Control)
{
    if (!Control) return;
    // Direct children alone get the message; deeper controls are not visited.
    for (int i = 0; i < Control->ControlCount(); ++i) Control->Controls(i)->Perform(2035, 0, 0);
}

bool QueryDirectory(const std::string& Caption, std::string& Directory)
{
    // The chooser is installed just when there is a GUI; QueryDir is called either way.
    if (TApplication::HasGui()) InstallFolderChooser();
    return QueryDir(Caption, Directory, 0);
}
