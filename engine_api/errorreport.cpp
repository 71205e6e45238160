// How the engine reports at its boundary: the error box of every export and the helper that shows
// it.
#include "engine_api/errorreport.h"

#include <cstdint>

#include "platform/uiservice.h"

namespace qorapi {

namespace {

const char* reasonText(int reason)
{
    switch (reason) {
        case ReasonBadHandle: return "bad handle";
        case ReasonSetPointerFailed: return "setPointer() failed";
        case ReasonBadValueId: return "bad value identifier parameter passed to function";
        case ReasonBadFlag: return "bad flag for value identifier parameter passed to function";
        case ReasonNullPointer: return "value pointer is NULL";
        default: return nullptr;
    }
}

}  // namespace

int showEngineBox(int ownerWindow, const char* caption, const std::string& text, unsigned flags)
{
    try {
        return qor::platform::uiService().messageBox(static_cast<uint32_t>(ownerWindow),
                                                     caption ? caption : "", text, flags);
    } catch (...) {
        // A box that cannot be shown must not take the engine call down with it.
        return qor::platform::unattendedAnswer(flags);
    }
}

int QorErrorBox(int code, const char* functionName, const char* message)
{
    try {
        std::string text = "Qor ZEVE Rezevazev Lite DLL error in function or function call for ";
        text += functionName ? functionName : "";
        text += "(): ";
        text += message ? message : "";
        showEngineBox(0, "ZEVE Rezevazev: Error", text,
                      qor::platform::MB_ICONERROR | qor::platform::MB_SETFOREGROUND);
    } catch (...) {
        // Out of memory while building the text: the code still goes back to the caller.
    }
    return code;
}

int QorError(int code, const char* functionName, int reason)
{
    const char* message = reasonText(reason);
    if (!message)
        return QorErrorBox(code, "QorError",
                           "internal error in QorError(); an error generated another error");
    return QorErrorBox(code, functionName, message);
}

}  // namespace qorapi
