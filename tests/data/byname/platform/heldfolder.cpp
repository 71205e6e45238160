// The door: its calls by name are its own.
#include <fcntl.h>
int hold(const char* name) { return ::open(name, O_PATH); }
