// Forms, the screen and the application object.
#include "platform/visual/forms.h"

#include "platform/classes/filer.h"
#include "platform/memoryreserve.h"
#include "platform/uiservice.h"
#include "platform/visual/dialogs.h"
#include "platform/visual/forms_fit.h"
#include "platform/visual/forms_qt.h"
#include "platform/visual/menus.h"
#include "platform/visual/owners.h"
#include "platform/visual/published.h"
#include "platform/visual/qorwidget.h"
#include "platform/visual/stdctrls_buttons.h"
#include "platform/visual/xdisplay.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QFontDatabase>
#include <QPointer>
#include <QScreen>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <map>
#include <new>
#include <stdexcept>

// clang-format off
QOR_IMPLEMENT_CLASS(TCustomForm, TWinControl, "Forms") {}
QOR_IMPLEMENT_CLASS(TForm, TCustomForm, "Forms")
{
    using namespace published;
    // A reference, set once the controls are read.
    b.Obj("ActiveControl", &TForm::GetActiveControl, &TForm::SetActiveControl, &TWinControl::StaticClass);
    b.Set("BorderIcons", &TypeInfoTBorderIcons, &TForm::BorderIcons, &TForm::BorderIcons)
        .Default(biSystemMenu | biMinimize | biMaximize);
    b.Enum("BorderStyle", &TypeInfoTBorderStyle, &TForm::GetBorderStyle, &TForm::SetBorderStyle).Default(bsSizeable);
    Caption(b);
    Color(b, clBtnFace);
    Cursor(b);
    Enabled(b);
    Font(b);
    b.Enum("FormStyle", &TypeInfoTFormStyle, &TForm::GetFormStyle, &TForm::SetFormStyle).Default(fsNormal);
    HintGroup(b);
    b.Bool("KeyPreview", &TForm::KeyPreview, &TForm::KeyPreview).Default(0);
    b.Obj("Menu", &TForm::GetMenu, &TForm::SetMenu, &TMainMenu::StaticClass);
    ParentFont(b, false);
    b.Enum("Position", &TypeInfoTFormPosition, &TForm::Position, &TForm::Position).Default(poDesigned);
    Visible(b, false);
    b.Enum("WindowState", &TypeInfoTWindowState, &TForm::GetWindowState, &TForm::SetWindowState).Default(wsNormal);
    b.Event("OnActivate", &TForm::OnActivate, &TForm::OnActivate);
    b.Event("OnClose", &TForm::OnClose, &TForm::OnClose, &TypeInfoTCloseEvent);
    b.Event("OnCloseQuery", &TForm::OnCloseQuery, &TForm::OnCloseQuery, &TypeInfoTCloseQueryEvent);
    b.Event("OnCreate", &TForm::OnCreate, &TForm::OnCreate);
    b.Event("OnDeactivate", &TForm::OnDeactivate, &TForm::OnDeactivate);
    b.Event("OnDestroy", &TForm::OnDestroy, &TForm::OnDestroy);
    b.Event("OnHide", &TForm::OnHide, &TForm::OnHide);
    b.Event("OnPaint", &TForm::OnPaint, &TForm::OnPaint);
    b.Event("OnResize", &TControl::OnResize, &TControl::OnResize);
    b.Event("OnShortCut", &TForm::OnShortCut, &TForm::OnShortCut, &TypeInfoTShortCutEvent);
    b.Event("OnShow", &TForm::OnShow, &TForm::OnShow);
    MouseEvents(b);
    KeyEvents(b);
    WheelEvents(b);
}
QOR_IMPLEMENT_CLASS(TDataModule, TComponent, "Forms")
{
    b.Bool("OldCreateOrder", &TDataModule::OldCreateOrder, &TDataModule::OldCreateOrder).Default(0);
    b.Event("OnCreate", &TDataModule::OnCreate, &TDataModule::OnCreate);
    b.Event("OnDestroy", &TDataModule::OnDestroy, &TDataModule::OnDestroy);
}
// clang-format on
QOR_IMPLEMENT_CLASS(TScreen, TComponent, "Forms") {}
QOR_IMPLEMENT_CLASS(TApplication, TComponent, "Forms") {}

template <>
TApplication* TGlobalRef<TApplication>::Get() const
{
    static TApplication* a = new TApplication(nullptr);
    return a;
}
template <>
TScreen* TGlobalRef<TScreen>::Get() const
{
    static TScreen* s = new TScreen(nullptr);
    return s;
}
const TGlobalRef<TApplication> Application{};
const TGlobalRef<TScreen> Screen{};

static TRect fromQRect(const QRect& R) { return Bounds(R.x(), R.y(), R.width(), R.height()); }

// ---- TCustomForm ----------------------------------------------------------------------------

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner)
{
    color_ = clBtnFace;
    visible_ = false;
    parentFont_ = false;
    width_ = 320;
    height_ = 240;
    ControlStyle |= csAcceptsControls;
    Screen->AddForm(this);
}

void TCustomForm::DoDestroy()
{
    if (!OnDestroy) return;
    const TNotifyEvent handler = OnDestroy;
    OnDestroy = nullptr;
    try {
        handler(this);
    } catch (...) {
        Application->HandleException(this);
    }
}

void TCustomForm::BeforeDestruction()
{
    TWinControl::BeforeDestruction();
    DoDestroy();
}

TCustomForm::~TCustomForm()
{
    if (destroyedFlag_) *destroyedFlag_ = true;
    DoDestroy();
    Screen->RemoveForm(this);
    if (Application->MainForm() == this) Application->SetMainForm(nullptr);
    while (!controls_.empty()) {
        TControl* c = controls_.back();
        RemoveControl(c);
        c->Free();
    }
    DestroyWnd();
}

QWidget* TCustomForm::CreateWidget(QWidget* Parent) { return new QorWidget(this, Parent); }

void TCustomForm::CreateWnd()
{
    Application->connectIdle();
    TWinControl::CreateWnd();
    widget_->setFocusPolicy(Qt::NoFocus);
}

void TCustomForm::UpdateWidgetText()
{
    if (widget_ && widget_->isWindow()) widget_->setWindowTitle(OneLineText(text_));
}

void TCustomForm::UpdateWindowFlags()
{
    if (!widget_) return;
    Qt::WindowFlags f = Qt::Window;
    switch (borderStyle_) {
        case bsNone: f = Qt::Window | Qt::FramelessWindowHint; break;
        case bsDialog: f = Qt::Dialog; break;
        case bsToolWindow:
        case bsSizeToolWin: f = Qt::Tool; break;
        default: break;
    }
    if (formStyle_ == fsStayOnTop) f |= Qt::WindowStaysOnTopHint;
    bool shown = widget_->isVisible();
    widget_->setWindowFlags(f);
    if (shown) widget_->show();
}

void TCustomForm::SetBorderStyle(TBorderStyle Value)
{
    if (Value == borderStyle_) return;
    borderStyle_ = Value;
    if (widget_ && !parent_) UpdateWindowFlags();
}

void TCustomForm::SetFormStyle(TFormStyle Value)
{
    if (Value == formStyle_) return;
    formStyle_ = Value;
    if (widget_ && !parent_) UpdateWindowFlags();
}

TWindowState TCustomForm::GetWindowState() const
{
    if (widget_) {
        if (widget_->isMinimized()) return wsMinimized;
        if (widget_->isMaximized()) return wsMaximized;
        if (widget_->isVisible()) return wsNormal;
    }
    return windowState_;
}

void TCustomForm::SetWindowState(TWindowState Value)
{
    windowState_ = Value;
    if (!widget_ || !widget_->isVisible()) return;
    switch (Value) {
        case wsMinimized: widget_->showMinimized(); break;
        case wsMaximized: widget_->showMaximized(); break;
        default: widget_->showNormal(); break;
    }
}

void TCustomForm::SetActiveControl(TWinControl* Control)
{
    if (Control && (!ContainsControl(Control) || Control == this)) return;
    activeControl_ = Control;
    if (Control && active_ && Control->WidgetIfAllocated() && Control->CanFocus())
        Control->WidgetIfAllocated()->setFocus(Qt::OtherFocusReason);
}

void TCustomForm::SetFocus()
{
    if (activeControl_ && activeControl_->CanFocus() && CanFocus()) {
        activeControl_->SetFocus();
        return;
    }
    TWinControl::SetFocus();
}

void TCustomForm::SetModalResult(TModalResult Value) { modalResult_ = Value; }

void TCustomForm::placeOnScreen()
{
    if (parent_) return;
    // The window it belongs to: the one it is opened from, else the main window.
    QWidget* owner = OwnerForNewWindow(widget_);
    const TRect work = Screen->MonitorFromRect(BoundsRect()).WorkareaRect;
    switch (Position) {
        case poScreenCenter:
        case poMainFormCenter:
        case poOwnerFormCenter:
            // One rule for every dialog: centred on the window it belongs to, where the person
            // looks; on the screen when it belongs to none.
            SetBoundsRect(PlaceOnOwner(owner, BoundsRect(), width_, height_));
            break;
        case poDesktopCenter: {
            TRect all = Screen->Monitors(0).WorkareaRect;
            for (int i = 1; i < Screen->MonitorCount(); ++i) {
                const TRect m = Screen->Monitors(i).WorkareaRect;
                all = Rect(std::min(all.Left, m.Left), std::min(all.Top, m.Top), std::max(all.Right, m.Right),
                           std::max(all.Bottom, m.Bottom));
            }
            SetBoundsRect(CentredOn(all, width_, height_, all));
            break;
        }
        case poDefault:
        case poDefaultPosOnly:
            if (!placed_) {
                // The system's default place: a cascade from the work area's top left corner.
                static int cascade = 0;
                const int step = 24 * (cascade++ % 8);
                SetBounds(work.Left + step, work.Top + step, width_, height_);
            }
            break;
        default: break;
    }
    placed_ = true;
    TRect r = KeepOnScreen(BoundsRect());
    if (r != BoundsRect()) SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

void GiveInputBack(QWidget* ActiveBefore)
{
    if (!TApplication::HasGui()) return;
    QWidget* to = ActiveBefore && ActiveBefore->isVisible() ? ActiveBefore : nullptr;
    // A window shown without taking the keyboard (the drop window) had it only for the click
    // that opened its menu: the window typed in takes it back.
    if (to && to->testAttribute(Qt::WA_ShowWithoutActivating)) to = nullptr;
    if (!to) {
        // Nobody to give it back to (the questions of a start, asked while the start-up window
        // had the input): the main window takes it, unless another window already has it.
        const QWidget* active = QApplication::activeWindow();
        TCustomForm* main = Application->MainForm();
        QWidget* mainWidget = main ? main->WidgetIfAllocated() : nullptr;
        if (mainWidget && mainWidget->isVisible() &&
            (!active || !active->isVisible() || active->testAttribute(Qt::WA_ShowWithoutActivating)))
            to = mainWidget;
    }
    if (!to) return;
    const QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == to->window()) {
        to->activateWindow();
        // At once: keys typed the moment a box closes go to the window, not to where the window
        // manager has the keyboard before it comes to give it back (icewm lost them).
        if (WindowManagerRuns()) TakeInputFocus(to->window());
    }
}

int TCustomForm::ShowModal()
{
    if (modalLevel_ > 0 || (widget_ && widget_->isVisible()))
        throw EInvalidOperation("Cannot make a visible window modal");
    bool destroyed = false;
    bool* savedFlag = destroyedFlag_;
    destroyedFlag_ = &destroyed;
    modalResult_ = mrNone;
    QPointer<QWidget> activeBefore = TApplication::HasGui() ? QApplication::activeWindow() : nullptr;
    // Freed inside its own loop: its window went with it, and with that its modality.
    auto freed = [&activeBefore] {
        GiveInputBack(activeBefore);
        return int(mrCancel);
    };
    auto endModality = [this, &activeBefore] {
        // Hidden first: the window system forgets a modal window only when it hides while
        // still modal; cleared while shown, it would go on blocking every other window.
        Hide();
        if (widget_) {
            widget_->hide();
            widget_->setWindowModality(Qt::NonModal);
        }
        if (activeBefore != widget_) GiveInputBack(activeBefore);
    };
    ++modalLevel_;
    HandleNeeded();
    widget_->setWindowModality(Qt::ApplicationModal);
    try {
        Show();
        BringToFrontAndActivate();
        while (true) {
            if (QCoreApplication::instance())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            else
                ::ProcessMessages();
            if (destroyed) return freed();
            if (Application->Terminated()) {
                if (modalResult_ == mrNone) modalResult_ = mrCancel;
                break;
            }
            if (modalResult_ == mrNone && (!widget_ || !widget_->isVisible() || !visible_))
                modalResult_ = mrCancel;
            if (modalResult_ != mrNone) {
                TCloseAction action = caHide;
                if (CloseQuery()) {
                    DoClose(action);
                    if (destroyed) return freed();
                    if (action != caNone) break;
                }
                if (destroyed) return freed();
                modalResult_ = mrNone;
                if (!visible_) Show();
            }
        }
    } catch (...) {
        if (!destroyed) {
            --modalLevel_;
            destroyedFlag_ = savedFlag;
            endModality();
        }
        throw;
    }
    --modalLevel_;
    destroyedFlag_ = savedFlag;
    endModality();
    return modalResult_;
}

bool TCustomForm::BlockedByModal() const
{
    if (!TApplication::HasGui()) return false;
    const QWidget* modal = QApplication::activeModalWidget();
    return modal && (!widget_ || modal != widget_->window());
}

bool TCustomForm::CloseQuery()
{
    bool can = true;
    if (OnCloseQuery) OnCloseQuery(this, can);
    return can;
}

void TCustomForm::DoClose(TCloseAction& Action)
{
    if (OnClose) OnClose(this, Action);
}

void TCustomForm::Close()
{
    if (Modal()) {
        modalResult_ = mrCancel;
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction action = caHide;
    bool destroyed = false;
    bool* saved = destroyedFlag_;
    destroyedFlag_ = &destroyed;
    DoClose(action);
    if (destroyed) return;
    destroyedFlag_ = saved;
    bool isMain = Application->MainForm() == this;
    switch (action) {
        case caHide: Hide(); break;
        case caMinimize: SetWindowState(wsMinimized); break;
        case caFree: Release(); break;
        default: break;
    }
    if (isMain && action != caNone) Application->Terminate();
}

void TCustomForm::Release()
{
    if (!::PostMessage(GetHandle(), CM_RELEASE, 0, 0)) Free();
}

void TCustomForm::BringToFrontAndActivate()
{
    Show();
    if (widget_) {
        widget_->raise();
        widget_->activateWindow();
    }
}

bool TCustomForm::IsShortCut(uint16_t Key, TShiftState Shift)
{
    bool handled = false;
    if (OnShortCut) OnShortCut(Key, Shift, handled);
    if (handled) return true;
    return menu_ && menu_->IsShortCut(Key, Shift);
}

void TCustomForm::FocusedControlChanged(TWinControl* Control)
{
    if (Control == focusedControl_) return;
    TWinControl* old = focusedControl_;
    focusedControl_ = Control;
    activeControl_ = Control;
    if (old) old->Perform(CM_EXIT, 0, 0);
    if (Control && focusedControl_ == Control) Control->Perform(CM_ENTER, 0, 0);
    if (Screen->OnActiveControlChange) Screen->OnActiveControlChange(Screen.Get());
}

void TCustomForm::DefocusControl(TWinControl* Control, bool Removing)
{
    (void)Removing;
    if (focusedControl_ && (focusedControl_ == Control || Control->ContainsControl(focusedControl_)))
        focusedControl_ = nullptr;
    if (activeControl_ && (activeControl_ == Control || Control->ContainsControl(activeControl_)))
        activeControl_ = nullptr;
}

void TCustomForm::DoShow()
{
    if (OnShow) OnShow(this);
}

void TCustomForm::DoHide()
{
    if (OnHide) OnHide(this);
}

void TCustomForm::Activate()
{
    active_ = true;
    Screen->FormActivated(this);
    if (activeControl_ && activeControl_->CanFocus() && activeControl_->WidgetIfAllocated() &&
        !activeControl_->Focused())
        activeControl_->WidgetIfAllocated()->setFocus(Qt::ActiveWindowFocusReason);
    if (OnActivate) OnActivate(this);
}

void TCustomForm::Deactivate()
{
    active_ = false;
    if (OnDeactivate) OnDeactivate(this);
}

void TCustomForm::PaintWindow(QPainter* Painter)
{
    (void)Painter;
    if (OnPaint) OnPaint(this);
}

void TCustomForm::GetChildren(const TGetChildProc& Proc, TComponent* Root)
{
    if (Root == this)
        for (int i = 0; i < ComponentCount(); ++i)
            if (TComponent* c = Components(i); !c->HasParent()) Proc(c);
    TWinControl::GetChildren(Proc, Root);
}

void TCustomForm::WndProc(TMessage& M)
{
    switch (M.Msg) {
        case WM_SHOWWINDOW:
            if (M.WParam) {
                visible_ = true;
                // A window opened from the keyboard is used with it: its focused control shows
                // its mark at once. Opened by the mouse, the marks wait for the first key (the
                // window system clears them whenever a window is shown).
                if (LastInputWasKeyboard() && !parent_ && widget_)
                    widget_->setAttribute(Qt::WA_KeyboardFocusChange);
                DoShow();
            } else {
                if (widget_ && !widget_->isVisible()) visible_ = false;
                DoHide();
            }
            return;
        case WM_ACTIVATE:
            if (M.WParam)
                Activate();
            else
                Deactivate();
            return;
        case CM_VISIBLECHANGED:
            // Before the window shows: fitted to its texts, then put where Position says.
            if (M.WParam && !parent_ && !floating_ && !(widget_ && widget_->isVisible())) {
                FitFormToTexts(this);
                const int designedWidth = ClientWidth(), designedHeight = ClientHeight();
                placeOnScreen();
                // Made smaller to fit a small screen's work area: a dialog's controls scroll, so
                // that none is out of reach.
                if ((borderStyle_ == bsDialog || borderStyle_ == bsSingle) &&
                    (ClientWidth() < designedWidth || ClientHeight() < designedHeight))
                    ScrollChildrenWhenCut(this);
            }
            // Hidden while maximised or minimised, a form shows in that state again; a state
            // chosen while it was hidden takes effect as it shows.
            if (!M.WParam && !parent_ && widget_ && widget_->isVisible()) windowState_ = GetWindowState();
            if (M.WParam && !parent_ && !floating_ && !(widget_ && widget_->isVisible()) &&
                (widget_ || windowState_ != wsNormal)) {
                HandleNeeded();
                Qt::WindowStates s = widget_->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized);
                if (windowState_ == wsMaximized) s |= Qt::WindowMaximized;
                if (windowState_ == wsMinimized) s |= Qt::WindowMinimized;
                widget_->setWindowState(s);
            }
            TWinControl::WndProc(M);
            return;
        case WM_CLOSE: Close(); return;
        case CM_RELEASE: Free(); return;
        case CM_DIALOGKEY: {
            uint16_t key = uint16_t(M.WParam);
            if (GetKeyState(VK_MENU) >= 0) {
                if (key == VK_TAB && GetKeyState(VK_CONTROL) >= 0) {
                    ShowFocusMarks();
                    SelectNext(activeControl_, GetKeyState(VK_SHIFT) >= 0, true);
                    M.Result = 1;
                    return;
                }
                if ((key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN) && activeControl_ &&
                    activeControl_->GetParent()) {
                    ShowFocusMarks();
                    TWinControl* was = activeControl_;
                    activeControl_->GetParent()->SelectNext(activeControl_, key == VK_RIGHT || key == VK_DOWN,
                                                            false);
                    // An arrow in a group of radio buttons chooses the button it goes to, so the
                    // group's choice and its stop of Tab go along.
                    if (activeControl_ != was)
                        if (auto* radio = dynamic_cast<TRadioButton*>(activeControl_))
                            radio->SetChecked(true);
                    M.Result = 1;
                    return;
                }
            }
            TWinControl::WndProc(M);
            return;
        }
        default: TWinControl::WndProc(M); return;
    }
}

// ---- TDataModule ----------------------------------------------------------------------------

TDataModule::TDataModule(TComponent* AOwner) : TComponent(AOwner) { Screen->AddDataModule(this); }

void TDataModule::GetChildren(const TGetChildProc& Proc, TComponent* Root)
{
    for (int i = 0; i < ComponentCount(); ++i)
        if (TComponent* c = Components(i); !c->HasParent()) Proc(c);
    (void)Root;
}

void TDataModule::DefineProperties(TFiler* Filer)
{
    TComponent::DefineProperties(Filer);
    auto define = [Filer](const char* name, int32_t& v) {
        Filer->DefineProperty(
            name, [&v](TReader* r) { v = r->ReadInteger(); }, [&v](TWriter* w) { w->WriteInteger(v); }, true);
    };
    define("Left", DesignOffset.X);
    define("Top", DesignOffset.Y);
    define("Height", DesignSize.Y);
    define("Width", DesignSize.X);
}

TDataModule::~TDataModule()
{
    if (OnDestroy) OnDestroy(this);
    Screen->RemoveDataModule(this);
}

// ---- TScreen --------------------------------------------------------------------------------

struct TScreen::CursorTable {
    std::map<TCursor, QCursor> table;
};

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner), cursors_(new CursorTable) {}
TScreen::~TScreen() { delete cursors_; }

TWinControl* TScreen::ActiveControl() const
{
    return activeForm_ ? activeForm_->GetActiveControl() : nullptr;
}

void TScreen::SetCursor(TCursor Value)
{
    if (Value == cursor_) return;
    bool gui = TApplication::HasGui();
    if (gui && cursor_ != crDefault) QApplication::restoreOverrideCursor();
    cursor_ = Value;
    if (gui && Value != crDefault) QApplication::setOverrideCursor(CursorOf(Value));
}

void TScreen::SetCursors(TCursor Index, const QCursor& Cursor) { cursors_->table[Index] = Cursor; }
bool TScreen::HasCursor(TCursor Index) const { return cursors_->table.count(Index) != 0; }
QCursor TScreen::Cursors(TCursor Index) const
{
    auto it = cursors_->table.find(Index);
    return it == cursors_->table.end() ? QCursor(Qt::ArrowCursor) : it->second;
}

static QScreen* primary() { return TApplication::HasGui() ? QGuiApplication::primaryScreen() : nullptr; }

int TScreen::Width() const { return primary() ? primary()->geometry().width() : 1024; }
int TScreen::Height() const { return primary() ? primary()->geometry().height() : 768; }

TRect TScreen::WorkAreaRect() const
{
    return primary() ? fromQRect(primary()->availableGeometry()) : Rect(0, 0, 1024, 768);
}

int TScreen::MonitorCount() const
{
    return TApplication::HasGui() ? int(QGuiApplication::screens().size()) : 1;
}

TMonitor TScreen::Monitors(int Index) const
{
    TMonitor m;
    m.MonitorNum = Index;
    if (!TApplication::HasGui()) {
        m.BoundsRect = m.WorkareaRect = Rect(0, 0, 1024, 768);
        m.Primary = true;
        return m;
    }
    auto screens = QGuiApplication::screens();
    if (Index < 0 || Index >= screens.size()) return m;
    QScreen* s = screens[Index];
    m.BoundsRect = fromQRect(s->geometry());
    m.WorkareaRect = fromQRect(s->availableGeometry());
    m.Primary = s == QGuiApplication::primaryScreen();
    return m;
}

TMonitor TScreen::MonitorFromRect(const TRect& R) const
{
    int cx = R.Left + R.Width() / 2, cy = R.Top + R.Height() / 2;
    TMonitor best = Monitors(0);
    long long bestDist = LLONG_MAX;
    for (int i = 0; i < MonitorCount(); ++i) {
        TMonitor m = Monitors(i);
        const TRect& b = m.BoundsRect;
        long long dx = cx < b.Left ? b.Left - cx : cx >= b.Right ? cx - b.Right + 1 : 0;
        long long dy = cy < b.Top ? b.Top - cy : cy >= b.Bottom ? cy - b.Bottom + 1 : 0;
        long long d = dx * dx + dy * dy;
        if (d < bestDist) {
            bestDist = d;
            best = m;
        }
    }
    return best;
}

std::vector<std::string> TScreen::Fonts() const
{
    std::vector<std::string> v;
    if (!TApplication::HasGui()) return v;
    for (const QString& f : QFontDatabase::families()) v.push_back(f.toStdString());
    std::sort(v.begin(), v.end());
    return v;
}

void TScreen::AddForm(TCustomForm* Form) { forms_.push_back(Form); }

void TScreen::RemoveForm(TCustomForm* Form)
{
    forms_.erase(std::remove(forms_.begin(), forms_.end(), Form), forms_.end());
    if (activeForm_ == Form) {
        activeForm_ = nullptr;
        if (OnActiveFormChange) OnActiveFormChange(this);
    }
}

void TScreen::FormActivated(TCustomForm* Form)
{
    auto it = std::find(forms_.begin(), forms_.end(), Form);
    if (it != forms_.end()) {
        forms_.erase(it);
        forms_.insert(forms_.begin(), Form);
    }
    if (activeForm_ != Form) {
        activeForm_ = Form;
        if (OnActiveFormChange) OnActiveFormChange(this);
    }
}

void TScreen::AddDataModule(TDataModule* M) { dataModules_.push_back(M); }
void TScreen::RemoveDataModule(TDataModule* M)
{
    dataModules_.erase(std::remove(dataModules_.begin(), dataModules_.end(), M), dataModules_.end());
}

TRect KeepOnScreen(const TRect& R)
{
    // The place is the frame's and the size the inside's: the frame a window manager adds must
    // fit the work area too. Only a frame the manager has drawn counts: a guess wider than its
    // borders pushed a kept place that fits off to the screen's edge (at 1024 by 768 and 200 %, a
    // window kept 9 points from the left opened at 0 at every start); a window placed before any
    // is framed is fitted again with its own frame once the manager has framed it.
    return KeepOnScreen(R, KnownFrameAllowance());
}

TRect KeepOnScreen(const TRect& R, QSize Frame)
{
    const TRect& w = Screen->MonitorFromRect(R).WorkareaRect;
    const int width = std::min(R.Width(), w.Width() - Frame.width());
    const int height = std::min(R.Height(), w.Height() - Frame.height());
    const int left = std::clamp(R.Left, w.Left, w.Right - width - Frame.width());
    const int top = std::clamp(R.Top, w.Top, w.Bottom - height - Frame.height());
    return Bounds(left, top, width, height);
}

// ---- TQtApplication --------------------------------------------------------------------------

bool TQtApplication::notify(QObject* Receiver, QEvent* Event)
{
    try {
        return QApplication::notify(Receiver, Event);
    } catch (...) {
        Application->HandleException(nullptr);
        return true;
    }
}

// ---- TApplication ---------------------------------------------------------------------------

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) { qor::platform::holdMemoryReserve(); }
TApplication::~TApplication()
{
    if (handle_) DeallocateHWnd(handle_);
}

bool TApplication::HasGui() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

void TApplication::connectIdle()
{
    if (idleConnected_ || !HasGui()) return;
    idleConnected_ = true;
    InstallQtUiService();
    WatchOwnedWindows();
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, qApp,
                     [](Qt::ApplicationState s) { Application->SetActive(s == Qt::ApplicationActive); });
    if (auto* d = QAbstractEventDispatcher::instance())
        QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, qApp, [] { Application->DoIdle(); });
}

void TApplication::Run()
{
    connectIdle();
    if (mainForm_) mainForm_->Show();
    if (!QCoreApplication::instance()) return;
    // A window manager gives a new window the input; without one, the main window takes it
    // when no window has it (the start-up window that had it is gone), or keys go nowhere.
    QWidget* mainWidget = mainForm_ && HasGui() ? mainForm_->WidgetIfAllocated() : nullptr;
    const QWidget* active = QApplication::activeWindow();
    if (mainWidget && mainWidget->isVisible() && (!active || !active->isVisible()))
        mainWidget->activateWindow();
    while (!terminated_) {
        // Events reach their handlers through TQtApplication::notify, which reports what they
        // raise; posted messages, and events under a Qt application of another kind, come
        // here. Either way the loop goes on.
        try {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            ::ProcessMessages();
        } catch (...) {
            HandleException(this);
        }
    }
}

void TApplication::Terminate()
{
    terminated_ = true;
    if (!QCoreApplication::instance()) return;
    QCoreApplication::postEvent(qApp, new QEvent(QEvent::User));
    // A program may run the host's own loop instead of Run: that loop ends too. Asked only while
    // a loop runs, because a request made outside one would end the next loop the moment it starts.
    if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
}

void TApplication::ProcessMessages()
{
    connectIdle();
    ::ProcessMessages();
}

void TApplication::HandleMessage()
{
    connectIdle();
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ::ProcessMessages();
    DoIdle();
}

void TApplication::DoIdle()
{
    // The memory set aside for an out-of-memory box, taken again once there is room for it.
    qor::platform::holdMemoryReserve();
    bool done = true;
    if (OnIdle) {
        try {
            OnIdle(this, done);
        } catch (...) {
            HandleException(this);
        }
    }
}

namespace {

const char OutOfMemoryText[] =
    "There was not enough memory to finish the command, so it was stopped and the memory it had "
    "taken was given back. Your open documents are kept.\n\nSave your work, then close documents "
    "or other programs before you try the command again.";

// The last word when even the report failed: a fixed line, written without taking memory.
void reportWithoutMemory()
{
    static const char line[] = "qor: not enough memory to finish a command or to show why; it was stopped.\n";
    const ssize_t written = ::write(STDERR_FILENO, line, sizeof line - 1);
    (void)written;
}

}  // namespace

// Reports an exception that reached the event loop: OnException, else a message box. Out of
// memory is told in words, from memory set aside for the box; a report that fails in turn is
// written to standard error, and the program goes on.
void TApplication::HandleException(TObject* Sender)
{
    // A report of the exception through OnException, else the application's box.
    auto report = [this, Sender](const std::exception& E) {
        if (OnException) {
            try {
                OnException(Sender, E);
            } catch (...) {}
        } else {
            ShowException(E);
        }
    };
    try {
        try {
            throw;
        } catch (const EAbort&) {
        } catch (const std::bad_alloc&) {
            // A repaint under the box may run out again: it is told once, while the first box
            // shows.
            static bool reporting = false;
            if (reporting) {
                reportWithoutMemory();
                return;
            }
            reporting = true;
            // The memory set aside for this box goes back to the system before the box is built.
            qor::platform::releaseMemoryReserve();
            try {
                report(std::runtime_error(OutOfMemoryText));
            } catch (...) {
                reportWithoutMemory();
            }
            qor::platform::holdMemoryReserve();
            reporting = false;
        } catch (const std::exception& e) {
            report(e);
        } catch (...) {}
    } catch (...) {
        // The report itself failed (no memory left even for a box): that must not end the
        // program.
        reportWithoutMemory();
    }
}

void TApplication::ShowException(const std::exception& E)
{
    qor::platform::uiService().messageBox(0, title_.empty() ? std::string("Error") : title_, E.what(),
                                          qor::platform::MB_OK | qor::platform::MB_ICONSTOP);
}

HWND TApplication::Handle()
{
    if (!handle_) handle_ = AllocateHWnd([this](TMessage& M) { DispatchToHooks(M); });
    return handle_;
}

std::string TApplication::ExeName() const
{
    if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath().toStdString();
    return std::string();
}

void TApplication::HookMainWindow(void* Key, TWindowHook Hook) { hooks_.emplace_back(Key, std::move(Hook)); }

void TApplication::UnhookMainWindow(void* Key)
{
    for (auto it = hooks_.begin(); it != hooks_.end(); ++it)
        if (it->first == Key) {
            hooks_.erase(it);
            return;
        }
}

bool TApplication::DispatchToHooks(TMessage& Message)
{
    // A copy: a hook may remove itself (a popup closing on deactivation).
    auto hooks = hooks_;
    for (auto& entry : hooks) {
        void* key = entry.first;
        bool still = std::any_of(hooks_.begin(), hooks_.end(), [key](auto& h) { return h.first == key; });
        if (still && entry.second(Message)) return true;
    }
    return false;
}

void TApplication::SetActive(bool Value)
{
    if (Value == active_) return;
    active_ = Value;
    TMessage m;
    m.Msg = WM_ACTIVATEAPP;
    m.WParam = Value;
    DispatchToHooks(m);
    TMessage c;
    c.Msg = Value ? CM_ACTIVATE : CM_DEACTIVATE;
    DispatchToHooks(c);
    if (!Value) {
        if (TControl* cap = GetCaptureControl()) cap->Perform(WM_CANCELMODE, 0, 0);
        CancelHint();
        if (OnDeactivate) OnDeactivate(this);
    } else if (OnActivate) {
        OnActivate(this);
    }
}

void TApplication::CancelHint() {}

bool TApplication::HelpContext(intptr_t Context) { return HelpCommand(0x0008 /* context */, Context); }

bool TApplication::HelpCommand(uint16_t Command, intptr_t Data)
{
    bool callHelp = true;
    if (OnHelp) return OnHelp(Command, Data, callHelp);
    return false;
}
