#pragma once

// How the engine reports at its boundary: the error box that every export shows for a fault
// of the call (bad handle, value identifier, flag or out-pointer), and the one helper through
// which every engine box reaches the UI service.

#include <string>

namespace qorapi {

// Reasons of QorError.
enum ErrorReason {
    ReasonBadHandle = 1,         // "bad handle"
    ReasonSetPointerFailed = 2,  // "setPointer() failed"
    ReasonBadValueId = 3,        // "bad value identifier parameter passed to function"
    ReasonBadFlag = 4,           // "bad flag for value identifier parameter passed to function"
    ReasonNullPointer = 5,       // "value pointer is NULL"
};

// Shows "Qor ZEVE Rezevazev Lite DLL error in function or function call for <function>():
// <message>" captioned "ZEVE Rezevazev: Error" (no owner, error icon, foreground) and
// answers the code unchanged.
int QorErrorBox(int code, const char* functionName, const char* message);
// The same with the message of a reason; an unknown reason shows the internal-error text
// under the name "QorError". Answers the code unchanged.
int QorError(int code, const char* functionName, int reason);

// Shows a box through the UI service and answers the button chosen; a backend that fails
// counts as the box's default answer. The owner is a window id (0 = none).
int showEngineBox(int ownerWindow, const char* caption, const std::string& text, unsigned flags);

}  // namespace qorapi
