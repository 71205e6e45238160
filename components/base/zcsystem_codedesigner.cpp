#include "components/base/zcsystem_codedesigner.h"

QOR_IMPLEMENT_CLASS(TCodeDesigner, TComponent, "Zcsystem") {}
