// The editor's regular expressions: the first line is the pattern, the rest the text; byte 0
// chooses case sensitivity and direction. Bad patterns end in their error, heavy searches in
// the step budget; never a crash or a hang.
#include "components/editor/buffer/zcregexpr.h"
#include "components/editor/buffer/zcstring.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const uint8_t flags = data[0];
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t nl = rest.find('\n');
    const std::u32string pattern = Utf8ToMemo(rest.substr(0, nl));
    const std::u32string text = nl == std::string::npos ? std::u32string() : Utf8ToMemo(rest.substr(nl + 1));
    try {
        TRegExpr r(pattern, flags & 1);
        r.StepBudget = 200000;
        int32_t pos = (flags >> 2) % (int32_t(text.size()) + 2), len = 0;
        if (r.Find(text, pos, !(flags & 2), len)) {
            if (pos < 0 || len < 0 || int64_t(pos) + len > int64_t(text.size()) + 2) __builtin_trap();
        }
    } catch (const Exception&) {}
    return 0;
}
