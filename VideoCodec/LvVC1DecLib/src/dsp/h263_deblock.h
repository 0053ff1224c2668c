// H.263 Annex J deblocking across one 8-sample block edge (WMV1/WMV2).
#pragma once

#include <cstdint>

// horz: the 8 columns across the edge between row -1 and row 0 of src;
// vert: the 8 rows across the edge between column -1 and column 0.
#define decl_h263_deblock_fn(name) void(name)(uint8_t * src, int stride, int quantiser)
typedef decl_h263_deblock_fn(*h263_deblock_fn);

struct H263DeblockDSPContext {
    h263_deblock_fn deblock_horz;
    h263_deblock_fn deblock_vert;
};

void h263_deblock_dsp_init(H263DeblockDSPContext* c);
// The filter strength of a quantiser, shared by every form; out-of-range
// quantisers take the nearest table entry.
int h263_deblock_strength(int quantiser);
// Replaces the slots that the CPU flags allow (dsp/arm or dsp/x86).
void h263_deblock_dsp_init_arch(H263DeblockDSPContext* c, unsigned cpu_flags);
