// The exported functions: each one makes sure the library has attached, then calls the
// engine's own function of the same name, and lets nothing escape to the caller. An engine
// that ran out of memory in a place that has no code of its own answers QOR_INTERNAL_FAILURE
// (texts: null); a new handle that cannot be made answers -2.
//
// One process-wide recursive lock is held around each call: the engine's objects, its handle
// table and its working state are shared by every thread of the host, and the engine runs
// one job at a time anyway. It is recursive because a box the engine shows runs the host's
// event loop, from which the host may call the engine again on the same thread.

#include "engine_api/qorvalidator.h"

#include <mutex>

#include "engine_api/configcommands.h"
#include "engine_api/handletable.h"
#include "engine_api/jobrunner.h"
#include "engine_api/valueids.h"

namespace {

// Constant-initialised, so it exists before any static object of the host may call in.
std::recursive_mutex engineLock;

// The integer path. The failure code is a parameter because one export needs a different one. The
// lambdas passed in may capture their arguments by reference, since the call runs at most once and
// is over before this returns.
template <typename Call>
int32_t guarded(int32_t failure, Call call)
{
    // Declared outside the try block, so the lock is still held while the catch clause runs and is
    // released only after the answer has been computed.
    std::lock_guard<std::recursive_mutex> hold(engineLock);
    try {
        // Under the lock, so two threads making their first calls cannot attach at the same time;
        // inside the try block, so an attach that throws becomes the failure code and the engine
        // function is not entered.
        qorapi::ensureEngineAttached();
        return call();
    } catch (...) {
        // The kind of exception is lost here and nothing is rolled back: whatever the engine
        // function changed before it threw stays changed.
        return failure;
    }
}

// The text path, with null as its one failure answer. The lock covers the making of the pointer,
// not the reading of its characters: once this returns, another thread's call may run before the
// caller has copied the text.
template <typename Call>
const char* guardedText(Call call)
{
    std::lock_guard<std::recursive_mutex> hold(engineLock);
    try {
        qorapi::ensureEngineAttached();
        return call();
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

extern "C" {

// The qorapi:: prefix in these wrappers is essential. Without it the name would find the exported
// function itself, which would call itself without end, and the recursive lock would not stop it.
int32_t QorFreeHandle(int32_t handle, int32_t flags)
{
    return guarded(QOR_INTERNAL_FAILURE, [&] { return qorapi::QorFreeHandle(handle, flags); });
}

int32_t QorHandle(int32_t handle, int32_t flags)
{
    return guarded(QOR_INTERNAL_FAILURE, [&] { return qorapi::QorHandle(handle, flags); });
}

int32_t QorGetFlag(int32_t handle, int32_t id, int32_t mask)
{
    return guarded(QOR_INTERNAL_FAILURE, [&] { return qorapi::QorGetFlag(handle, id, mask); });
}

// Takes no handle but still goes through the lock, so even this short query waits while another
// thread's run is in progress.
int32_t QorGetFlag2(int32_t id, int32_t mask)
{
    return guarded(QOR_INTERNAL_FAILURE, [&] { return qorapi::QorGetFlag2(id, mask); });
}

// When the engine function throws, nothing is written to the out pointer here, so after
// QOR_INTERNAL_FAILURE the caller must not rely on the value behind it.
int32_t QorGetInteger(int32_t handle, int32_t id, int32_t* out)
{
    return guarded(QOR_INTERNAL_FAILURE, [&] { return qorapi::QorGetInteger(handle, id, out); });
}

// Value and failure share the return value: a stored -1000000000 would look the same as an
// internal failure. The form with an out pointer keeps the two apart.
int32_t QorGetIntegerEZ(int32_t handle, int32_t id)
{
    return guarded(QOR_INTERNAL_FAILURE, [&] { return qorapi::QorGetIntegerEZ(handle, id); });
}

int32_t QorGetInteger2(int32_t handle, int32_t id, int32_t index, int32_t* out)
{
    return guarded(QOR_INTERNAL_FAILURE, [&] { return qorapi::QorGetInteger2(handle, id, index, out); });
}

int32_t QorGetInteger2EZ(int32_t handle, int32_t id, int32_t index)
{
    return guarded(QOR_INTERNAL_FAILURE, [&] { return qorapi::QorGetInteger2EZ(handle, id, index); });
}

int32_t QorGetInteger3(int32_t id, int32_t* out)
{
    return guarded(QOR_INTERNAL_FAILURE, [&] { return qorapi::QorGetInteger3(id, out); });
}

int32_t QorGetInteger3EZ(int32_t id)
{
    return guarded(QOR_INTERNAL_FAILURE, [&] { return qorapi::QorGetInteger3EZ(id); });
}

// The name is passed on as a bare pointer, not copied, so the caller's buffer must stay unchanged
// until the call returns, including any wait for the lock.
int32_t QorGetInteger4(int32_t handle, int32_t id, const char* name, int32_t* out)
{
    return guarded(QOR_INTERNAL_FAILURE, [&] { return qorapi::QorGetInteger4(handle, id, name, out); });
}

int32_t QorGetInteger4EZ(int32_t handle, int32_t id, const char* name)
{
    return guarded(QOR_INTERNAL_FAILURE, [&] { return qorapi::QorGetInteger4EZ(handle, id, name); });
}

int32_t QorGetInteger5(int32_t handle, int32_t id, int32_t* out)
{
    return guarded(QOR_INTERNAL_FAILURE, [&] { return qorapi::QorGetInteger5(handle, id, out); });
}

int32_t QorGetInteger5EZ(int32_t handle, int32_t id)
{
    return guarded(QOR_INTERNAL_FAILURE, [&] { return qorapi::QorGetInteger5EZ(handle, id); });
}

int32_t QorGetInteger6(int32_t handle, int32_t id, int32_t* out)
{
    return guarded(QOR_INTERNAL_FAILURE, [&] { return qorapi::QorGetInteger6(handle, id, out); });
}

int32_t QorGetInteger6EZ(int32_t handle, int32_t id)
{
    return guarded(QOR_INTERNAL_FAILURE, [&] { return qorapi::QorGetInteger6EZ(handle, id); });
}

// Answers -2 instead of QOR_INTERNAL_FAILURE, so an exception reaches the caller as the documented
// code for a handle that was not made.
int32_t QorGetNewHandle(int32_t flags)
{
    return guarded(-2, [&] { return qorapi::QorGetNewHandle(flags); });
}

// The count is exact only while the lock is held; another thread may make or free handles before
// the caller looks at it.
int32_t QorGetNumberOfHandles(int32_t reserved)
{
    return guarded(QOR_INTERNAL_FAILURE, [&] { return qorapi::QorGetNumberOfHandles(reserved); });
}

const char* QorGetString(int32_t handle, int32_t id)
{
    return guardedText([&] { return qorapi::QorGetString(handle, id); });
}

const char* QorGetString2(int32_t handle, int32_t id, int32_t index)
{
    return guardedText([&] { return qorapi::QorGetString2(handle, id, index); });
}

const char* QorGetString3(int32_t id)
{
    return guardedText([&] { return qorapi::QorGetString3(id); });
}

const char* QorGetString4(int32_t handle, int32_t id, int32_t symbolIndex, int32_t valueIndex)
{
    return guardedText([&] { return qorapi::QorGetString4(handle, id, symbolIndex, valueIndex); });
}

const char* QorGetString5(int32_t handle, int32_t id)
{
    return guardedText([&] { return qorapi::QorGetString5(handle, id); });
}

const char* QorGetString6(int32_t id, int32_t argument)
{
    return guardedText([&] { return qorapi::QorGetString6(id, argument); });
}

int32_t QorHTMLConfiguration(int32_t window, int32_t handle, int32_t flags)
{
    return guarded(QOR_INTERNAL_FAILURE, [&] { return qorapi::QorHTMLConfiguration(window, handle, flags); });
}

// The attach step comes first here too, so an attach that throws gives QOR_INTERNAL_FAILURE in
// place of the usual -3.
int32_t QorOpenConfigurationEditor(int32_t window, int32_t handle, int32_t flags)
{
    return guarded(QOR_INTERNAL_FAILURE,
                   [&] { return qorapi::QorOpenConfigurationEditor(window, handle, flags); });
}

int32_t QorOpenValidatorOptions(int32_t window, int32_t handle, int32_t flags)
{
    return guarded(QOR_INTERNAL_FAILURE,
                   [&] { return qorapi::QorOpenValidatorOptions(window, handle, flags); });
}

int32_t QorReadFromRegistry(int32_t handle, int32_t reserved)
{
    return guarded(QOR_INTERNAL_FAILURE, [&] { return qorapi::QorReadFromRegistry(handle, reserved); });
}

// A test for a negative answer catches each kind of failure, such as -20 for a changed file and
// -1000000000 for an exception; other answers are result handles.
int32_t QorRunJob(int32_t window, int32_t configuration, int32_t job, int32_t reserved)
{
    return guarded(QOR_INTERNAL_FAILURE,
                   [&] { return qorapi::QorRunJob(window, configuration, job, reserved); });
}

// All four arguments have the same type, so the compiler will not notice a swap: the mask comes
// before the on value.
int32_t QorSetFlag(int32_t handle, int32_t id, int32_t mask, int32_t on)
{
    return guarded(QOR_INTERNAL_FAILURE, [&] { return qorapi::QorSetFlag(handle, id, mask, on); });
}

int32_t QorSetFlag2(int32_t id, int32_t mask, int32_t on)
{
    return guarded(QOR_INTERNAL_FAILURE, [&] { return qorapi::QorSetFlag2(id, mask, on); });
}

int32_t QorSetInteger(int32_t handle, int32_t id, int32_t value)
{
    return guarded(QOR_INTERNAL_FAILURE, [&] { return qorapi::QorSetInteger(handle, id, value); });
}

int32_t QorSetInteger2(int32_t handle, int32_t id, int32_t index, int32_t value)
{
    return guarded(QOR_INTERNAL_FAILURE, [&] { return qorapi::QorSetInteger2(handle, id, index, value); });
}

int32_t QorSetInteger3(int32_t id, int32_t value)
{
    return guarded(QOR_INTERNAL_FAILURE, [&] { return qorapi::QorSetInteger3(id, value); });
}

int32_t QorSetInteger6(int32_t handle, int32_t id, int32_t value)
{
    return guarded(QOR_INTERNAL_FAILURE, [&] { return qorapi::QorSetInteger6(handle, id, value); });
}

// The pointer travels as intptr_t because an int32_t would cut off its upper half on a 64-bit
// platform.
int32_t QorSetPointer(int32_t id, intptr_t pointer)
{
    return guarded(QOR_INTERNAL_FAILURE, [&] { return qorapi::QorSetPointer(id, pointer); });
}

// A null text is passed on untouched; turning it into the empty text is left to the engine
// function.
int32_t QorSetString(int32_t handle, int32_t id, const char* text)
{
    return guarded(QOR_INTERNAL_FAILURE, [&] { return qorapi::QorSetString(handle, id, text); });
}

int32_t QorSetString3(int32_t id, const char* text)
{
    return guarded(QOR_INTERNAL_FAILURE, [&] { return qorapi::QorSetString3(id, text); });
}

int32_t QorSetString7(int32_t handle, int32_t id, const char* text)
{
    return guarded(QOR_INTERNAL_FAILURE, [&] { return qorapi::QorSetString7(handle, id, text); });
}

int32_t QorSpellCheck(int32_t argument)
{
    return guarded(QOR_INTERNAL_FAILURE, [&] { return qorapi::QorSpellCheck(argument); });
}

int32_t QorSpellCheck2(int32_t argument1, int32_t argument2, int32_t argument3)
{
    return guarded(QOR_INTERNAL_FAILURE,
                   [&] { return qorapi::QorSpellCheck2(argument1, argument2, argument3); });
}

// After QOR_INTERNAL_FAILURE the caller cannot tell how much had been written before the
// exception.
int32_t QorWriteToRegistry(int32_t window, int32_t handle, int32_t flags)
{
    return guarded(QOR_INTERNAL_FAILURE, [&] { return qorapi::QorWriteToRegistry(window, handle, flags); });
}

}  // extern "C"
