/*
 * Calling this does nothing: the run passed in stays untouched.
 */
#include "checkasm.h"

void checkasm_idct(CheckRun*) {}
