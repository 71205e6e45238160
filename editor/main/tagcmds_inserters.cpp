#include "editor/main/mainform.h"

void BindInserterCommands(TQorQEForm*) {}
