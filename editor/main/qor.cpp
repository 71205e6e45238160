// The editor program's main function.
#include "editor/main/entry.h"

int main(int argc, char** argv) { return QorMain(argc, argv); }
