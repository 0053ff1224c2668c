// Kernels trust their callers for reach: the decoders must keep every block
// inside the picture margins. Debug builds check what a kernel can see.
#pragma once

#include <cassert>

#define KERNEL_EXPECTS(cond) assert(cond)
