#include "engine_api/enginewindows.h"

#include "engine/configclass.h"

namespace qorapi {

namespace {

const OptionsDialogFunctions* dialogFunctions = nullptr;
const ProgressWindowFunctions* progressFunctions = nullptr;

}  // namespace

void setOptionsDialogFunctions(const OptionsDialogFunctions* functions) {
    dialogFunctions = functions;
    // A configuration destroys its own open dialog when it is freed.
    setOptionsDialogDestroyer(functions ? functions->destroy : nullptr);
}

const OptionsDialogFunctions* getOptionsDialogFunctions() { return dialogFunctions; }

void setProgressWindowFunctions(const ProgressWindowFunctions* functions) {
    progressFunctions = functions;
}

int requestProgressWindow(ConfigClass* config, int request) {
    if (request == 0) {
        hideProgressWindow();
        return 0;
    }
    if (config && (config->General.Flags40 & GeneralBits::NeverShowProgressBar) &&
        !(request & 4))
        return 0;
    if (progressFunctions && progressFunctions->show) progressFunctions->show(config, request);
    return 0;
}

void hideProgressWindow() {
    if (progressFunctions && progressFunctions->hide) progressFunctions->hide();
}

void destroyProgressWindow() {
    if (progressFunctions && progressFunctions->destroy) progressFunctions->destroy();
}

}  // namespace qorapi
