// libFuzzer target for the main-dictionary (".adm") reader. Any input must be refused, or
// mapped and walked by lookups and suggestion walks that stay inside the mapping, end, and
// add at most 501 texts per walk.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "spell/maindict.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int fd = memfd_create("adm", 0);
    if (fd < 0) return 0;
    if (size && write(fd, data, size) != ssize_t(size)) {
        close(fd);
        return 0;
    }
    const std::string name = "/proc/self/fd/" + std::to_string(fd);
    {
        static qor::spell::TPhoneticsMap* map = [] {
            auto* m = new qor::spell::TPhoneticsMap();
            m->WriteLanguage(1033);
            return m;
        }();
        TMainDictionary d;
        d.WriteFilename(name);
        for (const char* w : {"a", "the", "hello", "zzzzzz", "abcdefghijklmnop"}) {
            d.WordExists(w);
            d.WordLength(w);
        }
        qor::spell::TSuggestionList list;
        d.Suggest("helo", map, list);
        d.Suggest("abcdefg", map, list);
        if (list.size() > 1002) std::abort();
    }
    close(fd);
    return 0;
}
