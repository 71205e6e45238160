// Texts from outside shown escaped: whatever the bytes, the escaped text holds nothing that
// is escaped (no control character, no control of the text's direction, no byte that starts
// no UTF-8 character), so escaping it again changes nothing; a name shown quoted holds no
// line break; a text without anything to escape comes back as it was.
#include "platform/controltext.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qor::platform;
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const unsigned flags : {0u, unsigned(KeepLineFeeds)}) {
        const std::string shown = escapeControls(text, flags);
        if (needsEscape(shown, flags) || escapeControls(shown, flags) != shown) __builtin_trap();
        if (!needsEscape(text, flags) && shown != text) __builtin_trap();
        if (!(flags & KeepLineFeeds) && shown.find('\n') != std::string::npos) __builtin_trap();
    }
    const std::string name = displayName(text);
    if (name.find('\n') != std::string::npos || name.find('\r') != std::string::npos) __builtin_trap();
    if (needsEscape(name) || (name != text && (name.front() != '"' || name.back() != '"'))) __builtin_trap();
    return 0;
}
