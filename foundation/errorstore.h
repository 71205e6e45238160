#pragma once

class StrStore;

// The last internal error of an object: a number (0 = none) and a formatted message.
// With flag bit value 1 the first error is kept and later ones are ignored until clear().
class ErrorStore {
public:
    explicit ErrorStore(int flags = 0);
    ~ErrorStore();
    // Copies number, flags and message text.
    ErrorStore(const ErrorStore& other);
    ErrorStore& operator=(const ErrorStore& other);

    // The format consumes text1, int1, text2, int2 in this order; null texts count as empty.
    int setError(int number, const char* format, const char* text1 = nullptr, const char* text2 = nullptr,
                 int int1 = 0, int int2 = 0);
    // The format consumes text1, text2, int1, int2 in this order.
    int setErrorTexts(int number, const char* format, const char* text1 = nullptr,
                      const char* text2 = nullptr, int int1 = 0, int int2 = 0);
    // The format consumes text1, text2, text3, the integer, text4 in this order.
    int setErrorEx(int number, const char* format, const char* text1 = nullptr, const char* text2 = nullptr,
                   const char* text3 = nullptr, int value = 0, const char* text4 = nullptr);

    // "number: message" in one static buffer shared by all stores; valid until the next call.
    const char* getErrorText() const;

    int clear();
    int reset(int newFlags);

    int getNumber() const { return number; }
    int getFlags() const { return flags; }
    StrStore* getMessage() const { return message; }

    // Public as in the rest of the engine: owners copy number, flags and text across stores.
    int number;
    int flags;
    StrStore* message;

private:
    bool keepsHeldError() const { return (flags & 1) && number != 0; }
    int formatMessage(const char* format, ...);
};

// The process-wide sink for the internal errors of classes without a store of their own.
int setGlobalErrorStore(ErrorStore* store);
ErrorStore* getGlobalErrorStore();
int reportGlobalError(int number, const char* format, const char* text1 = nullptr,
                      const char* text2 = nullptr, int int1 = 0, int int2 = 0);
int reportGlobalErrorTexts(int number, const char* format, const char* text1 = nullptr,
                           const char* text2 = nullptr, int int1 = 0, int int2 = 0);
