#pragma once

// The engine's options dialog is made by the window code of the interface layer, which
// registers its functions here. Until it does, the engine has no options dialog
// (QorOpenValidatorOptions answers -3).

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

}  // namespace qorapi
