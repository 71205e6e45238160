/*
 * Ends the call chain from gen() through high() with 1.
 */
#include "low/low.h"
#include "high/high.h"
int low() { return 1; }
