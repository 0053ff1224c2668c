// Linking of the WMV1/WMV2 code tables and the missing-table report.
#include "wmv/wmv_tables.h"

#include "android_log/android_log.h"
#include "bitstream/vc1_code_tables_generated.h"

namespace {
WmvCodeTables g_tables;
// Turns true only once the whole of g_tables is filled, so later calls hand back the same record
// without linking again.
bool g_linked = false;
}  // namespace

const WmvCodeTables* wmv_link_code_tables() {
    if (g_linked) return &g_tables;
    for (int i = 0; i < 6; i++) g_tables.rl[i] = &wmv1_rl_tables[i];
    for (int i = 0; i < 2; i++) {
        // DC table index 0 is the low-motion pair, 1 the high-motion pair.
        g_tables.dc_luma[i] = vc1_dc_luma_vlc[i];
        g_tables.dc_chroma[i] = vc1_dc_chroma_vlc[i];
        g_tables.mv[i] = wmv_mv_codes[i];
    }
    g_tables.intra_cbp = vc1_vlc_cbpcy_i;
    // These entries may be null when the build carries no extra table data. Linking still returns
    // the record, so a decoder has to test the pointer it needs before reading codes through it.
    for (int i = 0; i < 4; i++) g_tables.inter_mb[i] = wmv_inter_mb_lookup[i].entries;
    g_tables.intra_dir = wmv_intra_dir_lookup.entries;
    g_linked = true;
    return &g_tables;
}

// Takes the picture and table names as plain text and only logs; giving up on the picture is left
// to the caller.
void wmv_log_missing_table(const char* picture, const char* table) {
    __android_log_print(ANDROID_LOG_INFO, "qorCalBody",
                        "[qorCalBody_WMV %d] %s not decoded: the %s code table is not built in "
                        "(build with -DQOR_WMV_TABLES=FILE to add it)",
                        901, picture, table);
}

void wmv_log_unreadable(const char* picture, int32_t mb_x, int32_t mb_y) {
    __android_log_print(ANDROID_LOG_INFO, "qorCalBody",
                        "[qorCalBody_WMV %d] %s not decoded: macroblock %d,%d cannot be read", 902, picture, mb_x,
                        mb_y);
}
