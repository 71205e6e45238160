// The engine's registry access object: operations that answer true or false instead of raising,
// with the fall-back to the default user's hive.
#include "foundation/tolvregistryex.h"

#include <climits>
#include <new>
#include <string>

#include "foundation/allocation.h"
#include "foundation/asciichars.h"

using qor::platform::HKEY_CURRENT_USER;
using qor::platform::HKEY_USERS;

namespace {

std::string nameOf(const char* name) { return name ? name : ""; }

bool isText(uint32_t type) { return type == qor::platform::REG_SZ || type == qor::platform::REG_EXPAND_SZ; }

// Text to integer as the class library converts it: leading blanks, an optional sign, then
// decimal digits or a hexadecimal number after "$" or "0x"; nothing may follow. Decimal
// numbers must fit 32 bits; hexadecimal ones may use all 32 bits (FFFFFFFF is -1).
bool textToInteger(const std::string& text, int& out)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    bool hex = false;
    if (i < text.size() && text[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i >= text.size()) return false;
    unsigned long long value = 0;
    for (; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && ascii::isXDigit(c))
            digit = ascii::lowerByte(c) - 'a' + 10;
        else
            return false;
        value = value * (hex ? 16 : 10) + static_cast<unsigned>(digit);
        if (value > 0xffffffffULL) return false;
    }
    if (hex) {
        const int32_t bits = static_cast<int32_t>(static_cast<uint32_t>(value));
        out = negative ? static_cast<int>(0u - static_cast<uint32_t>(bits)) : bits;
        return true;
    }
    if (negative ? value > 2147483648ULL : value > 2147483647ULL) return false;
    out = negative ? static_cast<int>(-static_cast<long long>(value)) : static_cast<int>(value);
    return true;
}

}  // namespace

TolvRegistryEx::TolvRegistryEx(int options) : mirror(nullptr), options(options)
{
    if (options & OptionMirror) {
        mirror = qor::memory::create<TolvRegistryEx>(0);
        if (mirror) mirror->SetRootKey(HKEY_USERS);
    }
}

TolvRegistryEx::~TolvRegistryEx()
{
    if (mirror) {
        mirror->CloseKey();
        delete mirror;
    }
}

bool TolvRegistryEx::openEx(const char* key, bool mayCreate, bool readOnly)
{
    const std::string path = nameOf(key);
    bool result = true;
    options &= ~OptionMirrorOpen;
    try {
        if (readOnly)
            OpenKeyReadOnly(path);
        else
            OpenKey(path, mayCreate);
    } catch (...) {
        if (mayCreate) result = false;
    }
    if (mirror && RootKey() == HKEY_CURRENT_USER) {
        options |= OptionMirrorOpen;
        const std::string defaultPath =
            (!path.empty() && path[0] == '\\') ? "\\.DEFAULT" + path : "\\.DEFAULT\\" + path;
        try {
            mirror->CloseKey();
            mirror->OpenKeyReadOnlyEx(defaultPath.c_str());
        } catch (...) {}
    }
    return result;
}

bool TolvRegistryEx::OpenKeyEx(const char* key, bool mayCreate) { return openEx(key, mayCreate, false); }

bool TolvRegistryEx::OpenKeyReadOnlyEx(const char* key)
{
    openEx(key, false, true);
    return true;
}

bool TolvRegistryEx::integerOf(uint32_t type, const std::string& data, int& value)
{
    if (type == qor::platform::REG_SZ) {
        // The text up to its first NUL, as ReadString gives it.
        int converted;
        if (!textToInteger(std::string(data.c_str()), converted)) return false;
        value = converted;
        return true;
    }
    if (type != qor::platform::REG_DWORD || data.size() != 4) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    value = static_cast<int>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                             static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
    return true;
}

bool TolvRegistryEx::ReadIntegerEx(const char* name, int& value)
{
    const std::string n = nameOf(name);
    // Each value is read once, then converted as ReadInteger (a number) or the class
    // library (a text) would; any other type leaves the default.
    try {
        uint32_t type = qor::platform::REG_NONE;
        std::string data;
        if (ReadValue(n, type, data)) {
            integerOf(type, data, value);
            return true;
        }
        if ((options & OptionMirrorOpen) && mirror && mirror->ReadValue(n, type, data))
            integerOf(type, data, value);
    } catch (...) {}
    WriteIntegerEx(name, value);
    return true;
}

bool TolvRegistryEx::ReadStringEx(const char* name, StrStore& value, int flags)
{
    const std::string n = nameOf(name);
    // Each value is read once: its text up to the first NUL, as ReadString gives it; a value
    // of another type counts as a failed read.
    try {
        uint32_t type = qor::platform::REG_NONE;
        std::string data;
        if (ReadValue(n, type, data)) {
            if (isText(type)) {
                value.setString(data.c_str());
                return true;
            }
        } else if ((options & OptionMirrorOpen) && mirror && mirror->ReadValue(n, type, data)) {
            if (isText(type)) value.setString(data.c_str());
        }
    } catch (...) {}
    if (!(flags & 1)) return true;
    if ((flags & 2) && value.getStringLength() == 0) return true;
    return WriteStringEx(name, value.getString());
}

bool TolvRegistryEx::WriteIntegerEx(const char* name, int value)
{
    try {
        WriteInteger(nameOf(name), value);
        return true;
    } catch (...) {
        return false;
    }
}

bool TolvRegistryEx::WriteStringEx(const char* name, StrStore value)
{
    return WriteStringEx(name, value.getString());
}

bool TolvRegistryEx::WriteStringEx(const char* name, const char* text)
{
    try {
        WriteString(nameOf(name), text ? text : "");
        return true;
    } catch (...) {
        return false;
    }
}
