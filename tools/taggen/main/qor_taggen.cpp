// qor_taggen: generates the tag database "varuvidiroz35.cfg" from the W3C DTDs and our mapping.
//
//   qor_taggen --map data/taggen-map.txt --out build/bin/varuvidiroz35.cfg
//              --dtd-dir /usr/share/xml/w3c-sgml-lib/schema/dtd
//
// Exit code 0 on success, 1 on a failure (reported on stderr), 2 on bad arguments.

#include <cstdio>
#include <cstring>
#include <string>

#include "tools/taggen/taggen.h"

int main(int argc, char** argv)
{
    TaggenOptions options;
    // Options come in pairs: a name and its value.
    for (int i = 1; i < argc; i += 2) {
        const char* arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (std::strcmp(arg, "--map") == 0 && value) {
            options.mapPath = value;
        } else if (std::strcmp(arg, "--dtd-dir") == 0 && value) {
            options.dtdDir = value;
        } else if (std::strcmp(arg, "--out") == 0 && value) {
            options.outPath = value;
        } else {
            std::fprintf(stderr, "usage: qor_taggen --map FILE --dtd-dir DIR --out FILE\n");
            return 2;
        }
    }
    if (options.mapPath.empty() || options.dtdDir.empty() || options.outPath.empty()) {
        std::fprintf(stderr, "usage: qor_taggen --map FILE --dtd-dir DIR --out FILE\n");
        return 2;
    }
    std::string error;
    if (!GenerateTagDatabase(options, error)) {
        std::fprintf(stderr, "qor_taggen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
