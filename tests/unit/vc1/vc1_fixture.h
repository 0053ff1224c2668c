// A VC-1 decoder state with macroblock geometry and planes but no decoder
// core allocations, for header and bitplane tests; and code writers.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "bit_writer.h"
#include "bitstream/vc1_code_tables_generated.h"
#include "vc1/vc1_bitplane.h"
#include "vc1/vc1_inter_block.h"
#include "vc1/vc1_inter_picture_blocks.h"
#include "vc1/vc1_mc_predict.h"
#include "vc1/vc1_mv_prediction.h"
#include "vc1/vc1_p_macroblock.h"
#include "vc1/vc1_picture_header.h"
#include "vc1/vc1_sequence.h"

struct Vc1Fixture {
    std::unique_ptr<Vc1DecoderState> v{new Vc1DecoderState()};
    std::vector<uint8_t> planes[5];  // mv type, direct, acpred, overflags, skip
    std::vector<uint8_t> stream;

    explicit Vc1Fixture(int32_t mb_w = 4, int32_t mb_h = 3) {
        std::memset(v.get(), 0, sizeof(Vc1DecoderState));
        set_geometry(mb_w, mb_h);
    }
    void set_geometry(int32_t mb_w, int32_t mb_h) {
        DecoderCore& s = v->s;
        s.mb_width = mb_w;
        s.mb_height = mb_h;
        s.mb_stride = mb_w + 1;
        for (auto& p : planes) p.assign(static_cast<size_t>(s.mb_stride) * (mb_h + 1), 7);
        v->mv_type_mb_plane = planes[0].data();
        v->direct_mb_plane = planes[1].data();
        v->acpred_plane = planes[2].data();
        v->over_flags_plane = planes[3].data();
        s.mbskip_table = planes[4].data();
    }
    // Points the core's reader at the written bits (padded with zero bytes).
    BitReader* read(const BitWriter& w) {
        stream = w.bytes;
        bitreader_init(&v->s.gb, stream.data(), static_cast<int32_t>(stream.size()) * 8);
        return &v->s.gb;
    }
    int32_t bits_read() const { return bitreader_bits_read(&v->s.gb); }
};

// Writes the code of `symbol` from one of the generated code lists.
inline bool put_code(BitWriter& w, int32_t table, int32_t symbol) {
    const Vc1CodeList& list = vc1_code_lists[table];
    for (int32_t i = 0; i < list.count; i++) {
        const int32_t sym = list.symbols ? list.symbols[i] : i;
        if (sym == symbol) {
            w.put(list.codes[i], list.lengths[i]);
            return true;
        }
    }
    return false;
}
