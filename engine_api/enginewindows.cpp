#include "engine_api/enginewindows.h"

#include "engine/configclass.h"

namespace qorapi {

namespace {

const OptionsDialogFunctions* dialogFunctions = nullptr;

}  // namespace

void setOptionsDialogFunctions(const OptionsDialogFunctions* functions)
{
    dialogFunctions = functions;
    // A configuration destroys its own open dialog when it is freed.
    setOptionsDialogDestroyer(functions ? functions->destroy : nullptr);
}

const OptionsDialogFunctions* getOptionsDialogFunctions() { return dialogFunctions; }

}  // namespace qorapi
