// Variant: a value that keeps its type code. Callers dispatch on VarType(), so the codes are
// the class library's numbers and a value keeps the exact code it was made with (a byte stays
// a byte, an OLE string stays an OLE string although both string kinds hold UTF-8 here).
#pragma once

#include "platform/classes/sysutils.h"

#include <cstdint>
#include <string>

using TVarType = uint16_t;

enum : TVarType {
    varEmpty = 0x0000,
    varNull = 0x0001,
    varSmallint = 0x0002,
    varInteger = 0x0003,
    varSingle = 0x0004,
    varDouble = 0x0005,
    varCurrency = 0x0006,
    varDate = 0x0007,
    varOleStr = 0x0008,
    varDispatch = 0x0009,
    varError = 0x000A,
    varBoolean = 0x000B,
    varVariant = 0x000C,
    varUnknown = 0x000D,
    varShortInt = 0x0010,
    varByte = 0x0011,
    varWord = 0x0012,
    varLongWord = 0x0013,
    varInt64 = 0x0014,
    varString = 0x0100,
};

class Variant {
public:
    Variant() = default;  // varEmpty
    Variant(bool v) : vt_(varBoolean) { i_ = v ? 1 : 0; }
    Variant(int v) : vt_(varInteger) { i_ = v; }
    Variant(long v) : vt_(varInt64) { i_ = v; }
    Variant(long long v) : vt_(varInt64) { i_ = v; }
    Variant(unsigned v) : vt_(varLongWord) { i_ = v; }
    Variant(double v) : vt_(varDouble) { d_ = v; }
    Variant(float v) : vt_(varSingle) { d_ = v; }
    Variant(const char* s) : vt_(varString), s_(s ? s : "") {}
    Variant(std::string s) : vt_(varString), s_(std::move(s)) {}
    Variant(std::string_view s) : vt_(varString), s_(s) {}

    // Values of the other type codes.
    static Variant Null();
    static Variant SmallInt(int16_t v);
    static Variant ShortInt(int8_t v);
    static Variant Byte(uint8_t v);
    static Variant Word(uint16_t v);
    static Variant Currency(double v);  // kept to four decimals
    static Variant Date(double v);      // days since 1899-12-30, fraction = time of day
    static Variant OleStr(std::string s);
    static Variant Int64(int64_t v);

    TVarType VarType() const { return vt_; }
    bool IsEmpty() const { return vt_ == varEmpty; }
    bool IsNull() const { return vt_ == varNull; }
    bool IsNumeric() const;  // the integer kinds, the float kinds, currency, date
    bool IsOrdinal() const;  // the integer kinds and Boolean
    bool IsInteger() const;  // the integer kinds alone
    bool IsString() const { return vt_ == varString || vt_ == varOleStr; }

    // Conversions. Text converts through StrToInt / StrToFloat, and Boolean to an integer is
    // -1 for True. A value that cannot convert raises EVariantError; Null converts to nothing
    // but a string (empty).
    int32_t AsInteger() const;
    int64_t AsInt64() const;
    double AsDouble() const;
    bool AsBoolean() const;
    std::string AsString() const;
    // The currency value scaled by 10000.
    int64_t AsCurrencyScaled() const;

    // The same value converted to another type code (EVariantError when it cannot).
    Variant AsType(TVarType vt) const;

    // Same type code and same value (texts exactly). This is the strict equality callers
    // use to match typed parameters.
    bool SameTypeAndValue(const Variant& o) const;
    // Value equality the way the class library compares variants: numbers by value, texts
    // exactly, a text and a number after converting the text; empty equals empty.
    bool Equals(const Variant& o) const;
    bool operator==(const Variant& o) const { return Equals(o); }

    // The name of a type code, "Integer", "String"... as used in conversion messages.
    static std::string TypeName(TVarType vt);

private:
    TVarType vt_ = varEmpty;
    union {
        int64_t i_ = 0;
        double d_;
    };
    std::string s_;
};

// Text of a variant: empty for Empty and Null, "True"/"False" for Booleans.
std::string VarToStr(const Variant& v);
inline TVarType VarType(const Variant& v) { return v.VarType(); }
inline bool VarIsEmpty(const Variant& v) { return v.IsEmpty(); }
inline bool VarIsNull(const Variant& v) { return v.IsNull(); }
