#pragma once

// The engine's own windows, the options dialog and the progress window, are made by the
// window code of the interface layer, which registers its functions here. Until it does, the
// engine has no options dialog (QorOpenValidatorOptions answers -3) and shows no progress.

class ConfigClass;
class TValOptionsForm;

namespace qorapi {

struct OptionsDialogFunctions {
    // Makes the dialog, parented to the window while it is made (0: none); null when it
    // cannot be made.
    TValOptionsForm* (*create)(int parentWindow);
    // Loads the configuration's options into the dialog; flag 2 shows the Network page first.
    void (*load)(TValOptionsForm* dialog, ConfigClass* config, int flags);
    // Shows the dialog modally; 1 when it was closed with OK.
    int (*showModal)(TValOptionsForm* dialog);
    // Brings an open dialog to the front.
    void (*bringToFront)(TValOptionsForm* dialog);
    void (*destroy)(TValOptionsForm* dialog);
};

// Registers the dialog's functions (null: no dialog). The functions must stay valid while
// registered.
void setOptionsDialogFunctions(const OptionsDialogFunctions* functions);
const OptionsDialogFunctions* getOptionsDialogFunctions();

struct ProgressWindowFunctions {
    // Shows the window, making it first at the configuration's remembered place; with bit 2
    // of the request it also sets the caption and puts the bar at 0.
    void (*show)(ConfigClass* config, int request);
    // Hides the window when it exists.
    void (*hide)();
    // Destroys the window when it exists.
    void (*destroy)();
};

void setProgressWindowFunctions(const ProgressWindowFunctions* functions);

// A show request of value 4004: 0 hides; otherwise shows, unless the configuration's
// "never show progress bar" option is on and the request lacks bit 4. 0.
int requestProgressWindow(ConfigClass* config, int request);
void hideProgressWindow();
void destroyProgressWindow();

}  // namespace qorapi
