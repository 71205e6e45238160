// A small tree for the by-name check: calls it must find, and things it must pass over.
#include <fstream>
#include <sys/stat.h>

struct Door {
    bool open(const char* name);
};

bool look(const char* name)
{
    struct stat st;
    // ::stat(name, &st) in a comment is no call, nor is "unlink(name)" in a text.
    const char* text = "unlink(name)";
    (void)text;
    Door door;
    door.open(name);
    return ::stat(name, &st) == 0 && ::stat(name, &st) == 0;
}

void write(const char* name)
{
    std::ofstream out(name);
    ::rename(name, "other");
}
