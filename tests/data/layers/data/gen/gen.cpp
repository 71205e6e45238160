/*
 * Returns what high() gets from low(), which is 1.
 */
#include "high/high.h"
int gen() { return high(); }
