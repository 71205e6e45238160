#pragma once

// The engine's progress window: a small tool window above the others, with one bar from 0
// to 100 filling it. One per process, made on the first show request.

#include "platform/visual/forms.h"
#include "platform/visual/stdctrls_qt.h"

#include <QPointer>

class TProgressForm : public TForm {
    QOR_CLASS(TProgressForm)
public:
    explicit TProgressForm(TComponent* AOwner);

    // Shows the window without taking the focus from the host, above the other windows, and
    // paints it at once: the engine does not run the host's event loop while it works.
    void ShowNow();
    // Moves the bar and paints it at once.
    void SetBarPosition(int Position);
    // Hides the window; a window system that made it the active window while it showed gives
    // the input back to the window that had it.
    void HideNow();

    TProgressBar* ProgressBar1;

protected:
    void CreateWnd() override;

private:
    QPointer<QWidget> activeBefore_;
};
