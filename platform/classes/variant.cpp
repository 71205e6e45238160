// Variant: a value that keeps its type code, and its conversions.
#include "platform/classes/variant.h"

#include <cmath>
#include <limits>

// Null is a state of its own beside Empty: both give an empty string in AsString, but AsInt64,
// AsDouble and AsBoolean turn Empty into 0 or False and raise EVariantError for Null.
Variant Variant::Null()
{
    Variant v;
    v.vt_ = varNull;
    return v;
}

// Each generated maker takes its argument in the exact C++ type, so the value is already narrowed
// before it is widened into i_, the field shared by the integer codes.
#define QOR_MAKE_INT(Fn, Code, T) \
    Variant Variant::Fn(T x)      \
    {                             \
        Variant v;                \
        v.vt_ = Code;             \
        v.i_ = x;                 \
        return v;                 \
    }
QOR_MAKE_INT(SmallInt, varSmallint, int16_t)
QOR_MAKE_INT(ShortInt, varShortInt, int8_t)
QOR_MAKE_INT(Byte, varByte, uint8_t)
QOR_MAKE_INT(Word, varWord, uint16_t)
QOR_MAKE_INT(Int64, varInt64, int64_t)
#undef QOR_MAKE_INT

Variant Variant::Currency(double x)
{
    Variant v;
    v.vt_ = varCurrency;
    // Currency is held as an integer count of ten-thousandths, rounded half away from zero:
    // 1.23456 becomes 12346, which reads back as 1.2346.
    v.i_ = static_cast<int64_t>(std::llround(x * 10000.0));
    return v;
}

Variant Variant::Date(double x)
{
    Variant v;
    v.vt_ = varDate;
    v.d_ = x;
    return v;
}

Variant Variant::OleStr(std::string s)
{
    // Both string codes keep their text in s_, so the string constructor does the work and only
    // the type code is replaced.
    Variant v(std::move(s));
    v.vt_ = varOleStr;
    return v;
}

// The codes whose i_ is the plain number. Boolean and Currency also use i_ but are left out,
// because a Currency must be divided by 10000 and a true Boolean converts to -1.
static bool isIntCode(TVarType t)
{
    switch (t) {
        case varSmallint:
        case varInteger:
        case varShortInt:
        case varByte:
        case varWord:
        case varLongWord:
        case varInt64: return true;
        default: return false;
    }
}

static bool isFloatCode(TVarType t) { return t == varSingle || t == varDouble || t == varDate; }

bool Variant::IsNumeric() const { return isIntCode(vt_) || isFloatCode(vt_) || vt_ == varCurrency; }
bool Variant::IsOrdinal() const { return isIntCode(vt_) || vt_ == varBoolean; }
bool Variant::IsInteger() const { return isIntCode(vt_); }

std::string Variant::TypeName(TVarType vt)
{
    switch (vt) {
        case varEmpty: return "Empty";
        case varNull: return "Null";
        case varSmallint: return "SmallInt";
        case varInteger: return "Integer";
        case varSingle: return "Single";
        case varDouble: return "Double";
        case varCurrency: return "Currency";
        case varDate: return "Date";
        case varOleStr: return "OleStr";
        case varBoolean: return "Boolean";
        case varShortInt: return "ShortInt";
        case varByte: return "Byte";
        case varWord: return "Word";
        case varLongWord: return "LongWord";
        case varInt64: return "Int64";
        case varString: return "String";
        default: return "Unknown";
    }
}

// Being noreturn lets the conversions end a branch with this call and no return value.
[[noreturn]] static void castError(TVarType from, TVarType to)
{
    throw EVariantError("Could not convert variant of type (" + Variant::TypeName(from) + ") into type (" +
                        Variant::TypeName(to) + ")");
}

int64_t Variant::AsInt64() const
{
    if (isIntCode(vt_)) return i_;
    switch (vt_) {
        case varEmpty: return 0;
        case varBoolean: return i_ ? -1 : 0;
        // llround takes halves away from zero, so 2.5 as Currency gives 3, while the float branch
        // below uses nearbyint, which in the default rounding mode takes halves to even and gives
        // 2.
        case varCurrency: return static_cast<int64_t>(std::llround(double(i_) / 10000.0));
        case varSingle:
        case varDouble:
        case varDate: {
            // The check must come before the cast, since casting a NaN, an infinity or a double
            // outside the int64_t range is undefined; 9.2e18 lies just below 2^63.
            if (!std::isfinite(d_) || std::fabs(d_) > 9.2e18) castError(vt_, varInt64);
            return static_cast<int64_t>(std::nearbyint(d_));
        }
        case varString:
        case varOleStr: {
            int64_t v;
            // The integer parse goes first because a double carries only 53 bits and would lose
            // the low digits of a large number. Text such as "2.5" falls through to the float
            // parse and gives 2.
            if (TryStrToInt64(s_, v)) return v;
            double d;
            if (TryStrToFloat(s_, d) && std::isfinite(d) && std::fabs(d) < 9.2e18)
                return static_cast<int64_t>(std::nearbyint(d));
            castError(vt_, varInt64);
        }
        default: castError(vt_, varInt64);
    }
}

int32_t Variant::AsInteger() const
{
    int64_t v = AsInt64();
    // These two codes keep their low 32 bits instead of being range checked, so a LongWord of
    // 4294967295 gives -1. The same number held as a Double or a string raises EVariantError.
    if (vt_ == varLongWord || vt_ == varInt64) return static_cast<int32_t>(static_cast<uint32_t>(v));
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        castError(vt_, varInteger);
    return static_cast<int32_t>(v);
}

double Variant::AsDouble() const
{
    if (isIntCode(vt_)) return double(i_);
    switch (vt_) {
        case varEmpty: return 0;
        case varBoolean: return i_ ? -1 : 0;
        case varCurrency: return double(i_) / 10000.0;
        case varSingle:
        case varDouble:
        case varDate: return d_;
        case varString:
        case varOleStr: {
            double d;
            if (TryStrToFloat(s_, d)) return d;
            castError(vt_, varDouble);
        }
        default: castError(vt_, varDouble);
    }
}

bool Variant::AsBoolean() const
{
    switch (vt_) {
        case varEmpty: return false;
        case varBoolean: return i_ != 0;
        case varString:
        case varOleStr:
            // The words are tried before the number, without regard to case. Other text counts as
            // a number, so "0" is False and "2" is True, and text that is no number raises from
            // AsDouble.
            if (SameText(s_, "True")) return true;
            if (SameText(s_, "False")) return false;
            return AsDouble() != 0;
        default:
            // The scaled Currency integer can be tested as it is, since scaling does not change
            // whether it is zero.
            if (isIntCode(vt_) || vt_ == varCurrency) return i_ != 0;
            if (isFloatCode(vt_)) return d_ != 0;
            castError(vt_, varBoolean);
    }
}

int64_t Variant::AsCurrencyScaled() const
{
    // Returned directly, because a trip through double could lose digits of a large amount.
    if (vt_ == varCurrency) return i_;
    double d = AsDouble();
    // The limit applies before scaling: 9.2e14 times 10000 is 9.2e18, which still fits in int64_t.
    if (!std::isfinite(d) || std::fabs(d) > 9.2e14) castError(vt_, varCurrency);
    return static_cast<int64_t>(std::llround(d * 10000.0));
}

std::string Variant::AsString() const
{
    switch (vt_) {
        case varEmpty:
        case varNull: return std::string();
        case varBoolean: return i_ ? "True" : "False";
        case varString:
        case varOleStr: return s_;
        case varCurrency: return FloatToStr(double(i_) / 10000.0);
        case varSingle: return FloatToStr(double(float(d_)));
        case varDouble:
        case varDate: return FloatToStr(d_);
        default:
            if (vt_ == varLongWord) return IntToStr(int64_t(uint32_t(i_)));
            if (isIntCode(vt_)) return IntToStr(i_);
            castError(vt_, varString);
    }
}

Variant Variant::AsType(TVarType vt) const
{
    switch (vt) {
        case varEmpty: return Variant();
        case varNull: return Null();
        // AsInteger raises beyond 32 bits, then the cast keeps the low 16: 70000 becomes 4464. The
        // other narrow integer targets work the same way.
        case varSmallint: return SmallInt(int16_t(AsInteger()));
        case varInteger: return Variant(int(AsInteger()));
        case varSingle: return Variant(float(AsDouble()));
        case varDouble: return Variant(AsDouble());
        case varCurrency: {
            // Filled by hand because the Currency maker takes a double, while AsCurrencyScaled
            // already yields the scaled integer.
            Variant v;
            v.vt_ = varCurrency;
            v.i_ = AsCurrencyScaled();
            return v;
        }
        case varDate: return Date(AsDouble());
        case varOleStr: return OleStr(AsString());
        case varBoolean: return Variant(AsBoolean());
        case varShortInt: return ShortInt(int8_t(AsInteger()));
        case varByte: return Byte(uint8_t(AsInteger()));
        case varWord: return Word(uint16_t(AsInteger()));
        // Goes through AsInt64 because AsInteger would reject a Double such as 3000000000, which
        // fits an unsigned 32-bit value.
        case varLongWord: return Variant(unsigned(uint32_t(AsInt64())));
        case varInt64: return Int64(AsInt64());
        case varString: return Variant(AsString());
        default: castError(vt_, vt);
    }
}

bool Variant::SameTypeAndValue(const Variant& o) const
{
    if (vt_ != o.vt_) return false;
    if (IsString()) return s_ == o.s_;
    if (isFloatCode(vt_)) return d_ == o.d_;
    // Empty and Null carry no value, so matching codes are enough.
    if (vt_ == varEmpty || vt_ == varNull) return true;
    return i_ == o.i_;
}

// Compares across types: Integer 5 equals Double 5.0, and with a Boolean on either side both are
// reduced to truth values. Null equals Null through the first test, but Empty and Null never equal
// a value of another type.
bool Variant::Equals(const Variant& o) const
{
    if (vt_ == o.vt_) return SameTypeAndValue(o);
    if (vt_ == varEmpty || o.vt_ == varEmpty || vt_ == varNull || o.vt_ == varNull) return false;
    try {
        if (IsString() && o.IsString()) return s_ == o.s_;
        if (vt_ == varBoolean || o.vt_ == varBoolean) return AsBoolean() == o.AsBoolean();
        // Compared as integers so that large Int64 values differing only in their last digits stay
        // distinct.
        if (isIntCode(vt_) && isIntCode(o.vt_)) return i_ == o.i_;
        return AsDouble() == o.AsDouble();
    } catch (const EVariantError&) {
        // A failed conversion means unequal, so comparing "abc" with 5 gives false instead of
        // raising.
        return false;
    }
}

std::string VarToStr(const Variant& v) { return v.AsString(); }
