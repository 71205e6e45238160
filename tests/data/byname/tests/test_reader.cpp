// A test: not product code.
#include <unistd.h>
void clean(const char* name) { ::unlink(name); }
