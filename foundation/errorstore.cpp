// The last internal error of an object (a number and a formatted message), and the process-wide
// sink for the errors of classes without a store of their own.
#include "foundation/errorstore.h"

#include "foundation/allocation.h"
#include "foundation/strstore.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// Not owned: nothing here deletes the store it points to. While it is null, both report functions
// drop the error and still return 1.
ErrorStore* globalErrorStore = nullptr;

const char* orEmpty(const char* text) { return text ? text : ""; }

}  // namespace

ErrorStore::ErrorStore(int newFlags) : number(0), flags(newFlags), message(new StrStore()) {}

ErrorStore::~ErrorStore()
{
    // A store that goes away must not stay the target of errors reported later.
    if (globalErrorStore == this) globalErrorStore = nullptr;
    delete message;
}

// Each copy gets a StrStore of its own, because the destructor deletes message; two stores sharing
// one would delete it twice.
ErrorStore::ErrorStore(const ErrorStore& other)
    : number(other.number), flags(other.flags), message(new StrStore())
{
    if (other.message) message->setString(other.message->getString());
}

ErrorStore& ErrorStore::operator=(const ErrorStore& other)
{
    if (this != &other) {
        number = other.number;
        flags = other.flags;
        // The text goes into the StrStore this store already has, so a pointer taken from
        // getMessage() stays valid across an assignment.
        if (message && other.message) message->setString(other.message->getString());
    }
    return *this;
}

int ErrorStore::formatMessage(const char* format, ...)
{
    if (!format) format = "";
    va_list args;
    va_start(args, format);
    va_list measure;
    // A pass of vsnprintf uses up its va_list, so the measuring runs on a copy and args is still
    // unread for the real formatting.
    va_copy(measure, args);
    // The exact size is measured first, so that no message is ever cut short.
    int needed = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (needed < 0) {
        va_end(args);
        return message ? message->setString("") : 0;
    }
    // The measured length leaves out the terminator: "%d" with 42 measures 2 and needs 3 bytes.
    char* buffer = static_cast<char*>(qor::memory::allocate(static_cast<size_t>(needed) + 1));
    if (!buffer) {
        va_end(args);
        return 0;
    }
    std::vsnprintf(buffer, static_cast<size_t>(needed) + 1, format, args);
    va_end(args);
    int result = message ? message->setString(buffer) : 0;
    std::free(buffer);
    return result;
}

int ErrorStore::setError(int newNumber, const char* format, const char* text1, const char* text2, int int1,
                         int int2)
{
    // Tested before number changes, so number and text stay a pair: with flags 1 and error 5 held,
    // setting error 7 leaves both as they were and still returns 1.
    if (keepsHeldError()) return 1;
    number = newNumber;
    return formatMessage(format, orEmpty(text1), int1, orEmpty(text2), int2);
}

int ErrorStore::setErrorTexts(int newNumber, const char* format, const char* text1, const char* text2,
                              int int1, int int2)
{
    if (keepsHeldError()) return 1;
    number = newNumber;
    // The variadic call checks no types, so a format must match this order: "%s %s %d" fits here,
    // while setError() needs "%s %d %s".
    return formatMessage(format, orEmpty(text1), orEmpty(text2), int1, int2);
}

int ErrorStore::setErrorEx(int newNumber, const char* format, const char* text1, const char* text2,
                           const char* text3, int value, const char* text4)
{
    if (keepsHeldError()) return 1;
    number = newNumber;
    return formatMessage(format, orEmpty(text1), orEmpty(text2), orEmpty(text3), value, orEmpty(text4));
}

const char* ErrorStore::getErrorText() const
{
    static char buffer[2048];
    const char* text = message ? message->getString() : "";
    int length = message ? message->getStringLength() : 0;
    // The 50 spare characters cover the number (at most 11), the separator and the terminator. A
    // length of 1997 is still printed whole; 1998 gives the notice instead.
    if (length + 50 < 2048)
        std::snprintf(buffer, sizeof buffer, "%d: %s", number, text);
    else
        std::snprintf(buffer, sizeof buffer, "%d: [error string too long to display]", number);
    return buffer;
}

int ErrorStore::clear()
{
    // The number is tested before it is zeroed; in the other order the text would never be
    // cleared.
    if (number != 0 && message) message->clear();
    number = 0;
    return 1;
}

int ErrorStore::reset(int newFlags)
{
    clear();
    flags = newFlags;
    return 1;
}

int setGlobalErrorStore(ErrorStore* store)
{
    globalErrorStore = store;
    return 1;
}

ErrorStore* getGlobalErrorStore() { return globalErrorStore; }

int reportGlobalError(int number, const char* format, const char* text1, const char* text2, int int1,
                      int int2)
{
    // The sink's own flags apply: with bit value 1 set and an error held, this report is ignored.
    if (globalErrorStore) globalErrorStore->setError(number, format, text1, text2, int1, int2);
    return 1;
}

int reportGlobalErrorTexts(int number, const char* format, const char* text1, const char* text2, int int1,
                           int int2)
{
    if (globalErrorStore) globalErrorStore->setErrorTexts(number, format, text1, text2, int1, int2);
    return 1;
}
