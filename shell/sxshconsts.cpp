// The translation hook of the shell controls' texts.
#include "shell/sxshconsts.h"

std::string SxLoadStr(std::string_view Text) { return std::string(Text); }
