// The syntax-scheme reader on any bytes (binary or text form): reading either fails with an
// exception and leaves the scheme as it was, or gives a scheme that colours lines without a
// crash, a hang or a state it cannot read back.
#include "components/editor/syntax/zcsyntax.h"

#include "platform/classes/streams.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TSyntaxParser parser(nullptr);
    TStringStream stream(std::string(reinterpret_cast<const char*>(data), size));
    try {
        parser.GetSyntaxScheme()->LoadFromStream(&stream);
    } catch (const std::exception&) {
        if (parser.GetSyntaxScheme()->SyntaxBlocks->Count() != 1) __builtin_trap();
        return 0;
    }
    const std::u32string lines[] = {U"a { color: #fff; /* x", U"still */ } \"s\\", U"(( [ 'q' ] )) 1.5e3px",
                                    U"", U"\x100\x2028 rem @x !y"};
    int32_t state = 0;
    for (const std::u32string& l : lines) {
        std::string colours(l.size(), '\0');
        state = parser.ColorString(l, state, colours);
        std::string again(l.size(), '\0');
        parser.ColorString(l, state, again);  // any stored state reads back
    }
    return 0;
}
