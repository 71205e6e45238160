#include "platform/controltext.h"

namespace qor::platform {

namespace {

// The character that starts at text[i] and its length in bytes; length 0 when the bytes there
// start no UTF-8 character (a stray continuation byte, a cut or overlong sequence, a
// surrogate, a value past U+10FFFF).
uint32_t characterAt(std::string_view text, size_t i, size_t& length)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = byte(0);
    length = 0;
    if (lead < 0x80) {
        length = 1;
        return lead;
    }
    size_t n;
    uint32_t c;
    uint32_t least;
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
        c = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        c = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        c = lead & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    if (i + n > text.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return 0;
        c = c << 6 | (byte(k) & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    length = n;
    return c;
}

// Whether the byte at text[i] (with what follows) is written other than as it stands.
bool escapedAt(std::string_view text, size_t i, unsigned flags, size_t& length)
{
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
        length = 1;
        if (lead == '\n' && (flags & KeepLineFeeds)) return false;
        return isEscapedCharacter(lead);
    }
    const uint32_t c = characterAt(text, i, length);
    if (length == 0) {
        length = 1;
        return true;
    }
    if ((flags & KeepBidiControls) && c > 0x9F) return false;
    return isEscapedCharacter(c);
}

void appendHex(std::string& to, uint32_t value, int digits)
{
    static const char hex[] = "0123456789abcdef";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) to += hex[(value >> shift) & 15];
}

// Appends what starts at text[i] as it is shown escaped: a byte as "\xNN", a character past
// ASCII as "\uNNNN".
void appendEscaped(std::string& to, std::string_view text, size_t i)
{
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t n = 0;
    const uint32_t c = characterAt(text, i, n);
    if (n == 0 || lead < 0x80) {
        to += "\\x";
        appendHex(to, lead, 2);
        return;
    }
    to += "\\u";
    appendHex(to, c, 4);
}

}  // namespace

bool isEscapedCharacter(uint32_t c)
{
    if (c < 0x20) return c != '\t';
    if (c == 0x7F) return true;
    if (c >= 0x80 && c <= 0x9F) return true;
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

bool needsEscape(std::string_view text, unsigned flags)
{
    for (size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        // Printable ASCII, the bulk of any text, is passed over without decoding.
        if (b >= 0x20 && b < 0x7F) {
            ++i;
            continue;
        }
        size_t length = 1;
        if (escapedAt(text, i, flags, length)) return true;
        i += length;
    }
    return false;
}

std::string escapeControls(std::string_view text, unsigned flags)
{
    if (!needsEscape(text, flags)) return std::string(text);
    std::string shown;
    shown.reserve(text.size() + 16);
    for (size_t i = 0; i < text.size();) {
        size_t length = 1;
        if (escapedAt(text, i, flags, length))
            appendEscaped(shown, text, i);
        else
            shown.append(text, i, length);
        i += length;
    }
    return shown;
}

std::string displayName(std::string_view name)
{
    if (!needsEscape(name)) return std::string(name);
    std::string shown = "\"";
    for (size_t i = 0; i < name.size();) {
        size_t length = 1;
        const char c = name[i];
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c == '"' || c == '\\') {
            shown += '\\';
            shown += c;
        } else if (escapedAt(name, i, 0, length)) {
            appendEscaped(shown, name, i);
        } else {
            shown.append(name, i, length);
        }
        i += length;
    }
    shown += '"';
    return shown;
}

std::string quotedName(std::string_view name) { return "\"" + escapeControls(name) + "\""; }

}  // namespace qor::platform
