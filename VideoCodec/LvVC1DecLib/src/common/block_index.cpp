// Per-row block indices and destination pointers of the macroblock loop.
#include "common/decoder_core.h"

void core_init_block_index(DecoderCore* core) {
    const int32_t x = core->mb_x, y = core->mb_y;
    const int32_t s2 = core->b8_stride, s = core->mb_stride, h = core->mb_height;
    core->block_index[0] = 2 * x - 2 + 2 * y * s2;
    core->block_index[1] = 2 * x - 1 + 2 * y * s2;
    core->block_index[2] = 2 * x - 2 + (2 * y + 1) * s2;
    core->block_index[3] = 2 * x - 1 + (2 * y + 1) * s2;
    core->block_index[4] = 2 * s2 * h - 1 + x + s * (y + 1);
    core->block_index[5] = 2 * s2 * h - 1 + x + s * (y + h + 2);

    const DecodedFrame& f = core->current_picture_ptr->f;
    const intptr_t luma = static_cast<intptr_t>(x - 1) * 16 + static_cast<intptr_t>(y) * 16 * core->linesize;
    const intptr_t chroma = static_cast<intptr_t>(x - 1) * 8 + static_cast<intptr_t>(y) * 8 * core->uvlinesize;
    // Pointers to one macroblock before the row; only advanced ones are used.
    core->dest[0] = f.planes[0] + luma;
    core->dest[1] = f.planes[1] + chroma;
    core->dest[2] = f.planes[2] + chroma;
}
