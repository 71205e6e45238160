// Stand-ins for the checks and report writers while their own modules are missing. Each is
// a weak definition: a module that defines the function replaces it. They handle nothing and
// report nothing, so that a run still goes through the document without them.
//
// With static libraries a weak definition that the linker meets first also keeps a later
// module's definition out, so each stand-in is removed here as soon as its module exists.

#include "engine/checks.h"

#include "foundation/strstore.h"

#define QOR_WEAK __attribute__((weak))

QOR_WEAK int validateCloseTag() { return 1; }
QOR_WEAK int hasUpperCaseOutsideServerWords(const char*) { return 0; }
QOR_WEAK int removeServerSideWords(StrStore*) { return 1; }
QOR_WEAK int isServerSideName(const char*, int) { return 0; }

