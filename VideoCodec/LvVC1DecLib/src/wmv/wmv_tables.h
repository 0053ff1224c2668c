// The code tables of WMV1 and WMV2 as the decoders reach them: the fixed
// tables shared with VC-1, the generated coefficient tables and the tables
// that only a build with extra table data carries (null otherwise).
#pragma once

#include <cstdint>

#include "bitstream/bit_reader.h"
#include "bitstream/vlc_table.h"
#include "wmv/wmv_code_tables_generated.h"

struct WmvCodeTables {
    const Wmv1RlTable* rl[6];  // 0..2 intra luma, 3..5 intra chroma and inter
    const VlcEntry* dc_luma[2];
    const VlcEntry* dc_chroma[2];
    const VlcEntry* intra_cbp;  // I-picture coded-block pattern
    const VlcEntry* inter_mb[4];  // 0 WMV1, 1..3 WMV2; null when absent
    const VlcEntry* intra_dir;    // null when absent
    WmvMvCodes mv[2];             // entries null when absent
};

// The process-wide table record, linked on first use.
const WmvCodeTables* wmv_link_code_tables();

// One log line for a picture that cannot be decoded because the build
// lacks a code table.
void wmv_log_missing_table(const char* picture, const char* table);

// One log line for a picture left unfinished at a macroblock that could not
// be read (damaged or cut data).
void wmv_log_unreadable(const char* picture, int32_t mb_x, int32_t mb_y);

// Coefficient code: false for a code the table does not hold.
inline bool wmv_read_rl(BitReader* br, const Wmv1RlTable* t, Wmv1RlEntry* out) {
    const Wmv1RlEntry* e = &t->vlc[bitreader_index(br, WMV_RL_VLC_BITS)];
    if (e->length < 0) {
        bitreader_skip(br, WMV_RL_VLC_BITS);
        const int32_t bits = -e->length;
        const int32_t index = static_cast<int32_t>(bitreader_index(br, bits)) + e->level;
        if (index < 0 || index >= t->size) return false;
        e = &t->vlc[index];
    }
    if (e->length <= 0) return false;
    bitreader_skip(br, e->length);
    *out = *e;
    return true;
}

inline int32_t wmv_read_ternary(BitReader* br) {
    if (!bitreader_read_bit(br)) return 0;
    return 1 + static_cast<int32_t>(bitreader_read_bit(br));
}
