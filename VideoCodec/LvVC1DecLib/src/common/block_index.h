// Per-row block indices and destination pointers of the macroblock loop.
#pragma once

struct DecoderCore;

// Block indices and destinations name the macroblock left of mb_x; the
// macroblock loop advances them before each macroblock.
void core_init_block_index(DecoderCore* core);
void core_update_block_index(DecoderCore* core);
