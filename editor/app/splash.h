// The splash window: shown while the editor starts, it names the step start-up has reached.
#pragma once

#include "platform/visual/extctrls.h"
#include "platform/visual/forms.h"
#include "platform/visual/stdctrls_qt.h"

// Flag of ShowSplash: make and show the window.
const int SplashShow = 1;

class TSplashForm : public TForm {
    QOR_CLASS(TSplashForm)
public:
    explicit TSplashForm(TComponent* AOwner);

    TPanel* Panel1;
    TLabel* LoadingLabel;
    TLabel* NoticeLabel;
    TLabel* AddressLabel;
    TLabel* StatusLabel;

protected:
    void UpdateWindowFlags() override;

private:
    // Pressing the left button anywhere and moving drags the window.
    void DragMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
};

// The process-wide splash window, or null when none is shown (or it has been destroyed).
extern TSplashForm* SplashForm;

// With flag SplashShow makes the splash window, shows it and paints it at once; otherwise
// does nothing. Always 0.
int ShowSplash(int flags);
// Puts the text into the status line of the splash window, when there is one, and paints it at
// once; a null text does nothing. Always 0.
int SetSplashStatus(const char* text);
// Paints the splash window at once, when there is one.
void RepaintSplash();
// Destroys the splash window, when there is one.
void DestroySplash();
