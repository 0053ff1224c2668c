// NEON forms of the block stores.
#pragma once

#include "dsp/block_store.h"

decl_block_store_fn(store_clamped_neon);
decl_block_store_fn(store_signed_clamped_neon);
decl_block_store_fn(add_clamped_neon);
void clear_block_neon(int16_t* block);
