// Forms, the screen and the application object.
//
// A form is a top-level window (or a child when it is given a parent). ShowModal runs a nested
// event loop until ModalResult is set, the form is hidden or the form is freed. Close asks
// OnCloseQuery, then OnClose decides: hide (the default), free (deferred with Release, so a
// form may close itself from its own handlers), minimise or nothing.
//
// Application and Screen exist from program start; neither makes a QApplication: the host
// program makes one (the engine library never does).
#pragma once

#include "platform/classes/modalresult.h"
#include "platform/visual/controls.h"

#include <functional>
#include <string>
#include <vector>

class QWidget;
class TMainMenu;

enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TFormPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
// Border icons (a set).
enum : uint8_t { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };

using TCloseEvent = TEvent<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = TEvent<void(TObject* Sender, bool& CanClose)>;
using TShortCutEvent = TEvent<void(uint16_t Key, TShiftState Shift, bool& Handled)>;

class TCustomForm : public TWinControl {
    QOR_CLASS(TCustomForm)
public:
    explicit TCustomForm(TComponent* AOwner);
    ~TCustomForm() override;
    // OnDestroy runs here, while the form is still whole: by the time this class's destructor
    // runs, a derived form's handler would be called on an object that is no longer one.
    void BeforeDestruction() override;

    TBorderStyle GetBorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle Value);
    uint8_t BorderIcons = biSystemMenu | biMinimize | biMaximize;
    TFormStyle GetFormStyle() const { return formStyle_; }
    void SetFormStyle(TFormStyle Value);
    TFormPosition Position = poDesigned;
    TWindowState GetWindowState() const;
    void SetWindowState(TWindowState Value);
    bool KeyPreview = false;
    TWinControl* GetActiveControl() const { return activeControl_; }
    void SetActiveControl(TWinControl* Control);
    // The focus given to a form goes on to its active control, the one that had it last (a
    // toolbar or menu command gives it back to the document this way); a form without one
    // takes it itself.
    void SetFocus() override;
    TMainMenu* GetMenu() const { return menu_; }
    void SetMenu(TMainMenu* Value) { menu_ = Value; }

    TModalResult GetModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult Value);
    bool Modal() const { return modalLevel_ > 0; }
    // Whether a modal window other than this form is up: the form then takes no keys, not
    // even its shortcuts.
    bool BlockedByModal() const;
    // Shows the form and runs a loop of its own until ModalResult is set (or the form is
    // hidden or freed); answers ModalResult (mrCancel when the form went away).
    virtual int ShowModal();
    void Close();
    // Frees the form once the handlers that run now have returned.
    void Release();
    virtual bool CloseQuery();
    // Shows the form, brings it to the front and makes it the active one.
    void BringToFrontAndActivate();
    bool Active() const { return active_; }

    // Menu shortcuts: the form's menu, then OnShortCut. Answers whether the key was taken.
    virtual bool IsShortCut(uint16_t Key, TShiftState Shift);
    // The control that had the focus last moves on to Control (CM_EXIT, CM_ENTER, OnExit, OnEnter).
    void FocusedControlChanged(TWinControl* Control);
    void DefocusControl(TWinControl* Control, bool Removing);

    void WndProc(TMessage& Message) override;
    // Streams the components the form owns that have no parent (menus, timers, dialogs)
    // first, then its controls.
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

    TNotifyEvent OnCreate, OnDestroy, OnShow, OnHide, OnActivate, OnDeactivate, OnPaint;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;
    TShortCutEvent OnShortCut;

protected:
    // Calls OnDestroy once (from BeforeDestruction, or from the destructor of a form deleted
    // without Free).
    void DoDestroy();
    QWidget* CreateWidget(QWidget* Parent) override;
    void CreateWnd() override;
    void UpdateWidgetText() override;
    void UpdateWindowFlags() override;
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoClose(TCloseAction& Action);
    virtual void Activate();
    virtual void Deactivate();
    void PaintWindow(QPainter* Painter) override;
    void placeOnScreen();

    TBorderStyle borderStyle_ = bsSizeable;
    TFormStyle formStyle_ = fsNormal;
    TWindowState windowState_ = wsNormal;
    TWinControl* activeControl_ = nullptr;
    TWinControl* focusedControl_ = nullptr;
    TMainMenu* menu_ = nullptr;
    TModalResult modalResult_ = mrNone;
    int modalLevel_ = 0;
    bool active_ = false;
    bool placed_ = false;
    bool* destroyedFlag_ = nullptr;
};

// A form made in code (no stored layout), as the Parts' forms without a resource are.
class TForm : public TCustomForm {
    QOR_CLASS(TForm)
public:
    explicit TForm(TComponent* AOwner) : TCustomForm(AOwner) {}
};

// A component container without a window; found through Screen's data modules.
class TDataModule : public TComponent {
    QOR_CLASS(TDataModule)
public:
    explicit TDataModule(TComponent* AOwner);
    ~TDataModule() override;
    // Where the module stood and how large it was in a designer (streamed as Left, Top,
    // Width and Height).
    TPoint DesignOffset;
    TPoint DesignSize{100, 100};
    bool OldCreateOrder = false;
    TNotifyEvent OnCreate, OnDestroy;
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

protected:
    void DefineProperties(TFiler* Filer) override;
};

class TMonitor {
public:
    int MonitorNum = 0;
    TRect BoundsRect;
    TRect WorkareaRect;
    bool Primary = false;
};

class TScreen : public TComponent {
    QOR_CLASS(TScreen)
public:
    explicit TScreen(TComponent* AOwner);
    ~TScreen() override;

    // Forms front-most first.
    int FormCount() const { return CustomFormCount(); }
    TCustomForm* Forms(int Index) const { return CustomForms(Index); }
    int CustomFormCount() const { return int(forms_.size()); }
    TCustomForm* CustomForms(int Index) const { return forms_.at(size_t(Index)); }
    int DataModuleCount() const { return int(dataModules_.size()); }
    TDataModule* DataModules(int Index) const { return dataModules_.at(size_t(Index)); }
    TCustomForm* ActiveForm() const { return activeForm_; }
    TCustomForm* ActiveCustomForm() const { return activeForm_; }
    TWinControl* ActiveControl() const;

    // The screen cursor overrides every control's while it is not crDefault.
    TCursor GetCursor() const { return cursor_; }
    void SetCursor(TCursor Value);
    // Registered cursors by positive id.
    void SetCursors(TCursor Index, const QCursor& Cursor);
    bool HasCursor(TCursor Index) const;
    QCursor Cursors(TCursor Index) const;

    int Width() const;
    int Height() const;
    int PixelsPerInch() const { return ScreenPixelsPerInch; }
    // The work area of the primary screen (without panels and docks).
    TRect WorkAreaRect() const;
    int MonitorCount() const;
    TMonitor Monitors(int Index) const;
    // The monitor nearest to the rectangle (its centre), for placing windows back on a screen.
    TMonitor MonitorFromRect(const TRect& R) const;
    // The installed font families, sorted.
    std::vector<std::string> Fonts() const;

    // Bookkeeping of the forms and modules (called by them).
    void AddForm(TCustomForm* Form);
    void RemoveForm(TCustomForm* Form);
    void FormActivated(TCustomForm* Form);
    void AddDataModule(TDataModule* M);
    void RemoveDataModule(TDataModule* M);

    TNotifyEvent OnActiveFormChange, OnActiveControlChange;

private:
    std::vector<TCustomForm*> forms_;
    std::vector<TDataModule*> dataModules_;
    TCustomForm* activeForm_ = nullptr;
    TCursor cursor_ = crDefault;
    struct CursorTable;
    CursorTable* cursors_;
};

// A hook on the application's main window: answers true when it handled the message.
using TWindowHook = std::function<bool(TMessage& Message)>;
using TExceptionEvent = TEvent<void(TObject* Sender, const std::exception& E)>;
using TIdleEvent = TEvent<void(TObject* Sender, bool& Done)>;
using THelpEvent = TEvent<bool(uint16_t Command, intptr_t Data, bool& CallHelp)>;
using THintEvent = TNotifyEvent;

class TApplication : public TComponent {
    QOR_CLASS(TApplication)
public:
    explicit TApplication(TComponent* AOwner);
    ~TApplication() override;

    // Qt must have an application object of the host's making before windows are used.
    static bool HasGui();
    void Initialize() {}
    // Runs the event loop until Terminate (or the main form closes).
    void Run();
    void Terminate();
    bool Terminated() const { return terminated_; }
    // Delivers what is queued now (Qt events and posted messages), then returns.
    void ProcessMessages();
    // Waits for and handles one round of events, then runs the idle handling.
    void HandleMessage();
    // Reports an exception that reached the event loop: OnException, else a message box.
    void HandleException(TObject* Sender);
    void ShowException(const std::exception& E);
    template <class T>
    void CreateForm(T*& Reference)
    {
        Reference = New<T>(this);
        if (!mainForm_) mainForm_ = Reference;
    }
    TCustomForm* MainForm() const { return mainForm_; }
    void SetMainForm(TCustomForm* Form) { mainForm_ = Form; }
    // The hidden window of the application (messages to it reach the main-window hooks).
    HWND Handle();
    const std::string& GetTitle() const { return title_; }
    void SetTitle(const std::string& Value) { title_ = Value; }
    std::string ExeName() const;
    bool Active() const { return active_; }

    // Hooks on the application's main window, called in the order added; the first that
    // answers true ends the walk.
    void HookMainWindow(void* Key, TWindowHook Hook);
    void UnhookMainWindow(void* Key);
    // Delivers a message to the hooks (and, when none handled it, to the application's own
    // handling): activation changes come through here.
    bool DispatchToHooks(TMessage& Message);

    // Hints.
    TColor HintColor = clInfoBk;
    int HintPause = 500;
    int HintShortPause = 50;
    int HintHidePause = 2500;
    bool ShowHint = true;
    std::string Hint;
    void CancelHint();

    // Help.
    std::string HelpFile;
    bool HelpContext(intptr_t Context);
    bool HelpCommand(uint16_t Command, intptr_t Data);

    // The idle handling: runs when the event loop has nothing else to do.
    void DoIdle();
    // Called by the layer when the application becomes active or inactive.
    void SetActive(bool Value);

    TNotifyEvent OnActivate, OnDeactivate, OnHint;
    TExceptionEvent OnException;
    TIdleEvent OnIdle;
    THelpEvent OnHelp;

private:
    TCustomForm* mainForm_ = nullptr;
    bool terminated_ = false;
    bool active_ = false;
    std::string title_;
    HWND handle_ = 0;
    std::vector<std::pair<void*, TWindowHook>> hooks_;
    bool idleConnected_ = false;

public:
    // Connects the idle handling and the activation changes to the host's QApplication (once;
    // nothing without one). Forms call it when they make their window.
    void connectIdle();
};

// The two process-wide objects, made on first use (so that no order of static construction
// matters): Application->..., Screen->..., and they convert to plain pointers.
template <class T>
struct TGlobalRef {
    T* operator->() const { return Get(); }
    operator T*() const { return Get(); }
    T* Get() const;
};
extern const TGlobalRef<TApplication> Application;
extern const TGlobalRef<TScreen> Screen;

// Called when a modal window (a form, a message box) has closed: gives the input back to the
// window that had it before, or, when none had it (or it has gone), to the main form while it
// is shown. Without a window manager nothing else would, and the keys would go nowhere.
void GiveInputBack(QWidget* ActiveBefore);

// The rectangle moved (not resized, unless larger) into the work area of the monitor nearest
// to it: stored window places that lie off every screen come back onto one.
TRect KeepOnScreen(const TRect& R);
// The same for a window whose frame is known to be Frame (its own, once a manager framed it).
TRect KeepOnScreen(const TRect& R, QSize Frame);
