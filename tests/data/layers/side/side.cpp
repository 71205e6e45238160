/*
 * Takes its value straight from low(), not by way of high().
 */
#include "low/low.h"
int side() { return low(); }
