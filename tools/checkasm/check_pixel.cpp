/*
 * Returns at once, recording nothing in the run it is given.
 */
#include "checkasm.h"

void checkasm_pixel(CheckRun*) {}
