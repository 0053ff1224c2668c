// Per-row block indices and destination pointers of the macroblock loop.
#pragma once

#include "common/decoder_core.h"

// Block indices and destinations name the macroblock left of mb_x; the
// macroblock loop advances them before each macroblock (inline: every
// macroblock of every loop pays for it).
void core_init_block_index(DecoderCore* core);
inline void core_update_block_index(DecoderCore* core) {
    for (int i = 0; i < 4; i++) core->block_index[i] += 2;
    core->block_index[4]++;
    core->block_index[5]++;
    core->dest[0] += 16;
    core->dest[1] += 8;
    core->dest[2] += 8;
}
