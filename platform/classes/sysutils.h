// The class library's exceptions and the small text helpers the rest of it is written with.
//
// Texts of the class library are std::string holding UTF-8. Comparisons named "Text" ignore
// case, those named "Str" respect it; the plain forms (CompareText, CompareStr, SameText)
// look at bytes and fold only the ASCII letters, the Ansi forms compare whole characters.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

// ---- exceptions ------------------------------------------------------------------------------

// The general exception class of the class library: a message text, nothing else.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    std::string Message;
};

#define QOR_EXCEPTION(Name, Base) \
    class Name : public Base {    \
    public:                       \
        using Base::Base;         \
    }

QOR_EXCEPTION(EAbort, Exception);             // silent exception: ends an operation quietly
QOR_EXCEPTION(EAbstractError, Exception);     // a method that the class must override was called
QOR_EXCEPTION(EConvertError, Exception);      // text to number, assignment between classes
QOR_EXCEPTION(EListError, Exception);         // list index, count or capacity out of bounds
QOR_EXCEPTION(EStringListError, EListError);  // sorted or duplicate rules of a string list
QOR_EXCEPTION(EInvalidOperation, Exception);  // an operation the object's state does not allow
QOR_EXCEPTION(EComponentError, Exception);    // component names and ownership
QOR_EXCEPTION(EStreamError, Exception);       // streams
QOR_EXCEPTION(EFCreateError, EStreamError);   // a file that cannot be created
QOR_EXCEPTION(EFOpenError, EStreamError);     // a file that cannot be opened
QOR_EXCEPTION(EFilerError, EStreamError);     // object streams
QOR_EXCEPTION(EReadError, EFilerError);       // reading an object stream
QOR_EXCEPTION(EWriteError, EFilerError);      // writing an object stream
QOR_EXCEPTION(EClassNotFound, EFilerError);   // a class name that is not registered
QOR_EXCEPTION(EMethodNotFound, EFilerError);  // an event handler name the root does not publish
QOR_EXCEPTION(EParserError, EReadError);      // malformed object text

QOR_EXCEPTION(EVariantError, Exception);       // variant conversions
QOR_EXCEPTION(EPropertyError, Exception);      // unknown or read-only published property
QOR_EXCEPTION(EIniFileException, Exception);   // INI files
QOR_EXCEPTION(ERegistryException, Exception);  // registry access
QOR_EXCEPTION(EOutOfResources, Exception);     // window handles, timers

// Raises `E` with the text; used where a statement is wanted.
[[noreturn]] void RaiseConvertError(const std::string& message);

// ---- texts -----------------------------------------------------------------------------------

// The class library's line break: every line of a string list's text is followed by it.
inline constexpr std::string_view sLineBreak = "\r\n";

std::string UpperCase(std::string_view s);  // ASCII letters only
std::string LowerCase(std::string_view s);
std::string AnsiUpperCase(std::string_view s);  // every letter (UTF-8)
std::string AnsiLowerCase(std::string_view s);

// Byte comparison; negative, 0 or positive.
int CompareStr(std::string_view a, std::string_view b);
// Byte comparison after folding A-Z to a-z.
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
// Character comparison ignoring case (Unicode case folding).
int AnsiCompareText(std::string_view a, std::string_view b);
// Character comparison in dictionary order: letters compare without case first, and only
// texts that are otherwise equal are ordered by case, the lower-case letter first.
int AnsiCompareStr(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);

std::string Trim(std::string_view s);  // removes blanks and control characters at both ends
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

std::string IntToStr(int64_t v);
std::string IntToHex(uint64_t v, int digits);
// Decimal, optionally signed, or hexadecimal with "$" or "0x"; surrounding blanks allowed.
// Raises EConvertError "'<text>' is not a valid integer value" on bad text or overflow.
int32_t StrToInt(std::string_view s);
int64_t StrToInt64(std::string_view s);
int32_t StrToIntDef(std::string_view s, int32_t def);
bool TryStrToInt(std::string_view s, int32_t& v);
bool TryStrToInt64(std::string_view s, int64_t& v);
// Shortest text that reads back as the same double ("1.5", "2", "1E100").
std::string FloatToStr(double v);
double StrToFloat(std::string_view s);  // raises EConvertError
bool TryStrToFloat(std::string_view s, double& v);

// 'text' with every quote doubled.
std::string QuotedStr(std::string_view s);
// Whether s is a Pascal-style identifier: a letter or "_" then letters, digits, "_".
bool IsValidIdent(std::string_view s);
