/*
 * An empty body that ignores its run pointer, so null works.
 */
#include "checkasm.h"

void checkasm_mc(CheckRun*) {}
