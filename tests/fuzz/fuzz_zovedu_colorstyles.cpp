// Any text read as a colour-style file: a read error or a style table, never a crash; a
// failed read leaves the table as it was.
#include "components/editor/buffer/zovedu_textstyles.h"
#include "platform/classes/filer.h"
#include "platform/classes/streams.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = [] {
        RegisterClasses({TPersHolder::StaticClass()});
        return true;
    }();
    (void)registered;
    TTextStyles styles(nullptr);
    styles.SetDefaultStyles();
    TStringStream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        styles.LoadColorStylesFromStream(&in);
    } catch (const Exception&) {
        if (styles.Count() != 25) __builtin_trap();
    }
    return 0;
}
