// The kernel tables as a decoder core fills them for this machine, for tests
// that call kernels one by one.
#pragma once

#include "dsp/dsp_context.h"
#include "dsp/pixel_ops.h"

inline const DspContext& dsp() {
    static const DspContext c = [] {
        DspContext d;
        dsp_context_init(&d);
        return d;
    }();
    return c;
}

inline const PixelOps& pixel_ops() {
    static const PixelOps ops = [] {
        PixelOps p;
        pixel_ops_setup(&p, nullptr);
        return p;
    }();
    return ops;
}
