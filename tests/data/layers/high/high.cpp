/*
 * Hands on low()'s result unchanged, so gen() sees any new value.
 */
#include "high/high.h"
int high() { return low(); }
