// libFuzzer target for the user-dictionary (".adu") reader. Any input must be refused whole or
// read into a table whose every lookup, count, listing and insertion stays inside the file's
// word store; never crash, hang or probe without end.

#include <sys/mman.h>
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "spell/customdict.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int fd = memfd_create("adu", 0);
    if (fd < 0) return 0;
    if (size && write(fd, data, size) != ssize_t(size)) {
        close(fd);
        return 0;
    }
    const std::string name = "/proc/self/fd/" + std::to_string(fd);
    {
        TCustomDictionary d;
        d.WriteFilename(name);
        if (d.Filename() == name) {
            std::string r;
            for (int32_t i = 0; i < d.ReadIgnoreCount() && i < 64; ++i) d.IgnoreExists(d.GetIgnoreWord(i));
            for (int32_t i = 0; i < d.ReadAutoCorrectCount() && i < 64; ++i) d.GetAutoCorrectWord(i, r);
            d.ReadExcludeCount();
            const std::string probe(reinterpret_cast<const char*>(data), size < 24 ? size : 24);
            d.IgnoreExists(probe);
            d.AutoCorrectExists(probe, r);
            d.AddIgnore("fuzzword");
            d.AddAutoCorrect("fuzz", "word");
            d.RemoveIgnore(probe);
            d.IgnoreExists("fuzzword");
            d.SetModified(false);  // nothing goes back to the input
        }
    }
    close(fd);
    return 0;
}
