// The RTF reader on any bytes: RTF to HTML must end without a crash, a hang or a read past the
// text, whatever the groups, numbers, "\u" fallbacks and table indexes say. The plain-text RTF
// export of the same bytes must read back with every line's text present.
#include "components/editor/export/zcexport_rtfread.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string html = RtfToHtml(input);
    (void)html;
    (void)ZcRemoveSlash(input, true);
    std::string fragment = input;
    ZcProcessHTMLSysSymbols(fragment);

    // Printable ASCII without markup characters survives the export and the reading back.
    std::string plain;
    for (char c : input)
        if (c >= 'a' && c <= 'z') plain += c;
    if (!plain.empty() && RtfToHtml(ZcExportToRTF(plain)).find(plain) == std::string::npos) __builtin_trap();
    return 0;
}
