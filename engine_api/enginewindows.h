#pragma once

// The engine's windows: the options dialog and the progress window. They are made by the
// windows module (windowsmodule.h), which the engine loads only in a host that runs Qt
// Widgets; any other host gets no options dialog (QorOpenValidatorOptions answers -3) and a
// progress window that shows nothing. Tests may register dialog functions of their own.

class ConfigClass;
class TValOptionsForm;

namespace qorapi {

class ProgressService;

struct OptionsDialogFunctions {
    // Makes the dialog for a configuration handle, parented to the window while it is made
    // (0: none); null when it cannot be made.
    TValOptionsForm* (*create)(int handle, int parentWindow);
    // Loads the configuration's options into the dialog; flag 2 shows the Network page first.
    void (*load)(TValOptionsForm* dialog, ConfigClass* config, int flags);
    // Shows the dialog modally; 1 when it was closed with OK.
    int (*showModal)(TValOptionsForm* dialog);
    // Brings an open dialog to the front.
    void (*bringToFront)(TValOptionsForm* dialog);
    void (*destroy)(TValOptionsForm* dialog);
};

// Registers the dialog's functions (null: the windows module's, when it can be used). The
// functions must stay valid while registered.
void setOptionsDialogFunctions(const OptionsDialogFunctions* functions);
// The registered functions, else the windows module's while windows can be made; null when
// there is no dialog.
const OptionsDialogFunctions* getOptionsDialogFunctions();

// The progress backend used when none was installed: the windows module's window while
// windows can be made when the window is created, else one that shows nothing.
ProgressService& windowedProgressService();

}  // namespace qorapi
