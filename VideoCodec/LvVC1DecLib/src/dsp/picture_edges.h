// Picture edges: border fill of reference pictures and edge emulation for
// prediction areas that reach outside the picture.
#pragma once

#include <cstdint>

// Fills the 32-sample luma and 16-sample chroma borders of one decoded
// picture; width and height are the coded dimensions.
#define decl_fill_borders_fn(name) \
    void(name)(uint8_t * luma, uint8_t * cb, uint8_t * cr, int luma_stride, int width, int height)
// Builds in dst a block_w x block_h copy of the area at src (picture
// position src_x, src_y), replicating the nearest picture sample wherever
// the area leaves the pic_w x pic_h picture; dst and src share the stride.
#define decl_emulate_edges_fn(name)                                                                        \
    void(name)(uint8_t * dst, const uint8_t* src, int stride, int block_w, int block_h, int src_x, int src_y, \
               int pic_w, int pic_h)
typedef decl_fill_borders_fn(*fill_borders_fn);
typedef decl_emulate_edges_fn(*emulate_edges_fn);

struct PictureEdgesDSPContext {
    fill_borders_fn fill_borders;
    emulate_edges_fn emulate_edges;
};

void picture_edges_dsp_init(PictureEdgesDSPContext* c);
// Replaces the slots that the CPU flags allow (dsp/arm or dsp/x86).
void picture_edges_dsp_init_arch(PictureEdgesDSPContext* c, unsigned cpu_flags);
