// The module's table of windows for the engine (windowsmodule.h). Every entry catches what
// it might throw: nothing crosses back into the engine but C values.

#include <QApplication>

#include <QThread>
#include <QWidget>
#include <cstdlib>

#include "engine_api/windows/progressform.h"
#include "engine_api/windows/validatoroptionsform.h"
#include "engine_api/windowsmodule.h"

namespace {

const QorEngineCallbacks* engine = nullptr;
TProgressForm* progressForm = nullptr;
// Set when the process exits: the engine frees its windows when it is unloaded, which at exit
// comes after Qt's own globals are gone; the windows are then left to the process's end.
bool exiting = false;

void markExiting() { exiting = true; }

template <class F>
void guarded(F&& f)
{
    try {
        f();
    } catch (...) {
        // A window that cannot be drawn must not take the engine call down with it.
    }
}

int available()
{
    if (exiting || !TApplication::HasGui()) return 0;
    return QThread::currentThread() == QCoreApplication::instance()->thread() ? 1 : 0;
}

void progressCreate(int left, int top)
{
    guarded([&] {
        if (progressForm) return;
        progressForm = new TProgressForm(nullptr);
        // A place remembered on a screen that is gone comes back onto the nearest one.
        TRect r = KeepOnScreen(Bounds(left, top, progressForm->GetWidth(), progressForm->GetHeight()));
        progressForm->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    });
}

void progressSetCaption(const char* caption)
{
    guarded([&] {
        if (progressForm) progressForm->SetCaption(caption ? caption : "");
    });
}

void progressSetPosition(int position)
{
    guarded([&] {
        if (progressForm) progressForm->SetBarPosition(position);
    });
}

void progressShow()
{
    guarded([&] {
        if (progressForm) progressForm->ShowNow();
    });
}

void progressHide()
{
    guarded([&] {
        if (progressForm) progressForm->HideNow();
    });
}

void progressDestroy()
{
    guarded([&] {
        if (!exiting) delete progressForm;
        progressForm = nullptr;
    });
}

int progressGetPlace(int* left, int* top)
{
    if (!progressForm) return 0;
    // Where the window's frame stands now; before its first show, where it was put.
    QWidget* w = progressForm->WidgetIfAllocated();
    const bool shown = w && w->testAttribute(Qt::WA_WState_Created);
    if (left) *left = shown ? w->x() : progressForm->GetLeft();
    if (top) *top = shown ? w->y() : progressForm->GetTop();
    return 1;
}

void* optionsCreate(void* session, int parentWindow)
{
    TValOptionsForm* form = nullptr;
    guarded([&] {
        form = new TValOptionsForm(engine, session);
        // The host's window ids belong to the host's own window table; the dialog stands over
        // the host's active window instead, modal to the whole application.
        if (parentWindow) {
            if (QWidget* active = QApplication::activeWindow()) {
                form->HandleNeeded();
                QWidget* w = form->Widget();
                const Qt::WindowFlags flags = w->windowFlags();
                w->setParent(active, flags);
            }
        }
    });
    return form;
}

void optionsLoad(void* dialog, const QorOptionValues* values, int flags)
{
    guarded([&] {
        if (dialog && values) static_cast<TValOptionsForm*>(dialog)->LoadOptions(*values, flags);
    });
}

int optionsShowModal(void* dialog)
{
    int ok = 0;
    guarded([&] {
        if (dialog) ok = static_cast<TValOptionsForm*>(dialog)->ShowModal() == mrOk ? 1 : 0;
    });
    return ok;
}

void optionsBringToFront(void* dialog)
{
    guarded([&] {
        if (dialog) static_cast<TValOptionsForm*>(dialog)->BringToFrontAndActivate();
    });
}

void optionsDestroy(void* dialog)
{
    guarded([&] {
        auto* form = static_cast<TValOptionsForm*>(dialog);
        if (!form || exiting) return;
        form->DetachSession();
        // Freed while its own modal loop runs (its configuration went away): the loop ends
        // first, the form goes afterwards.
        if (form->Modal()) {
            form->SetModalResult(mrCancel);
            form->Release();
        } else {
            delete form;
        }
    });
}

const QorWindowsModule windowsTable = {
    QOR_WINDOWS_MODULE_VERSION, available,      progressCreate, progressSetCaption,
    progressSetPosition,        progressShow,   progressHide,   progressDestroy,
    progressGetPlace,           optionsCreate,  optionsLoad,    optionsShowModal,
    optionsBringToFront,        optionsDestroy,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const QorWindowsModule* qorEngineWindowsEntry(
    const QorEngineCallbacks* callbacks)
{
    if (!callbacks || callbacks->version != QOR_WINDOWS_MODULE_VERSION) return nullptr;
    if (!engine) std::atexit(markExiting);
    engine = callbacks;
    return &windowsTable;
}
