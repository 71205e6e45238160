// libFuzzer target for the main-dictionary (".adm") reader. Any input must be refused, or
// mapped and walked by lookups and suggestion walks that stay inside the mapping, end, and
// add at most 501 texts per walk.
//
// An input whose first byte is 0 is the file itself. Any other input is a list of patches to
// a small well-formed dictionary (two bytes of offset past the header, one byte of value; a
// last odd pair cuts the file there), so that the fuzzer works on the trie and its links
// rather than on the signature.

#include <sys/mman.h>
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "spell/maindict.h"
#include "tools/admcompile/admwriter.h"

namespace {

const std::vector<unsigned char>& baseDictionary()
{
    static const std::vector<unsigned char> bytes = [] {
        std::vector<std::string> words;
        for (const char* w :
             {"a",    "I",     "an",   "and",   "android", "androids",  "hello", "help", "helm",  "held",
              "hell", "world", "word", "words", "worm",    "xylophone", "the",   "then", "there", "these"})
            words.push_back(w);
        for (int i = 0; i < 200; ++i) words.push_back("w" + std::to_string(i * 37) + (i % 2 ? "ing" : "ed"));
        std::vector<unsigned char> out;
        std::string error;
        qor::spell::buildAdm(words, "Fuzz", 1033, out, error);
        return out;
    }();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<unsigned char> file;
    if (size > 0 && data[0] == 0) {
        file.assign(data + 1, data + size);
    } else {
        file = baseDictionary();
        size_t i = 0;
        for (; i + 3 <= size; i += 3) {
            const size_t at = 1024 + ((size_t(data[i]) << 8) | data[i + 1]);
            if (at < file.size()) file[at] = data[i + 2];
        }
        if (size - i == 2) file.resize(std::min(file.size(), 1024 + ((size_t(data[i]) << 8) | data[i + 1])));
    }
    int fd = memfd_create("adm", 0);
    if (fd < 0) return 0;
    if (!file.empty() && write(fd, file.data(), file.size()) != ssize_t(file.size())) {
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
        for (const char* w : {"a", "the", "hello", "androids", "w37ing", "zzzzzz", "abcdefghijklmnop"}) {
            d.WordExists(w);
            d.WordLength(w);
        }
        qor::spell::TSuggestionList list;
        d.Suggest("helo", map, list);
        d.Suggest("wrld", map, list);
        d.Suggest("thre", map, list);
        if (list.size() > 1503) std::abort();
    }
    close(fd);
    return 0;
}
