// A WMV1/WMV2 codec opened on a test context, bit strings for its pictures
// and small synthetic code tables for the paths whose real tables this
// build lacks. The synthetic tables are test data only.
#pragma once

#include <cstdint>
#include <vector>

#include "bit_writer.h"
#include "bitstream/vc1_code_tables_generated.h"
#include "bitstream/vlc_table.h"
#include "api/codec_table.h"
#include "common/codec_context.h"
#include "common/frame_pool.h"
#include "test_context.h"
#include "wmv/wmv2dec.h"
#include "wmv/wmv_tables.h"

// A WMV2 configuration record: bit rate in kbit/s, the six flag bits
// (mspel, loop filter, abt, j-type, top-left MV, per-macroblock RL table)
// and the slice code.
inline std::vector<uint8_t> wmv2_config_bits(int32_t bit_rate_k, uint32_t flags6, uint32_t slice_code) {
    BitWriter bw;
    bw.put(0, 5);
    bw.put(uint32_t(bit_rate_k), 11);
    bw.put(flags6, 6);
    bw.put(slice_code, 3);
    bw.put(0, 7);
    return bw.bytes;
}

// Writes code `symbol` of a generated VC-1 code list (symbol = row index).
inline void put_vc1_code(BitWriter& bw, int32_t list, int32_t symbol) {
    const Vc1CodeList& l = vc1_code_lists[list];
    bw.put(l.codes[symbol], l.lengths[symbol]);
}

// A fixed-length code of `bits` bits for each of `count` symbols.
struct FixedCodes {
    VlcTable table{};
    explicit FixedCodes(int32_t count, int32_t bits, int32_t index_bits) {
        std::vector<uint32_t> codes(count);
        std::vector<uint8_t> lengths(count, uint8_t(bits));
        for (int32_t i = 0; i < count; i++) codes[i] = uint32_t(i);
        vlc_table_build(&table, index_bits, count, lengths.data(), 1, 1, codes.data(), 4, 4, nullptr, 0, 0, 0);
    }
    ~FixedCodes() { vlc_table_free(&table); }
    FixedCodes(const FixedCodes&) = delete;
    FixedCodes& operator=(const FixedCodes&) = delete;
};

// Synthetic P-picture tables: 7-bit inter types (code = symbol), 2-bit
// intra directions, and a motion table of four 2-bit codes whose last one
// is the escape.
struct SyntheticTables {
    FixedCodes inter{128, 7, 9};
    FixedCodes dir{4, 2, 3};
    FixedCodes mv{4, 2, 9};
    const uint8_t mv_x[3] = {32, 33, 40};
    const uint8_t mv_y[3] = {32, 31, 20};
    WmvCodeTables tables;
    SyntheticTables() {
        tables = *wmv_link_code_tables();
        for (auto& t : tables.inter_mb) t = inter.table.entries;
        tables.intra_dir = dir.table.entries;
        for (auto& m : tables.mv) m = {3, mv.table.entries, mv.table.size, mv_x, mv_y};
    }
};

struct WmvCodec {
    CodecContext* ctx = nullptr;
    DecoderCore* s = nullptr;
    std::vector<uint8_t> config;
    int32_t open_result = -1;
    DecodedFrame frame{};

    WmvCodec(int32_t kind, int32_t width, int32_t height, std::vector<uint8_t> cfg = {}) : config(std::move(cfg)) {
        ctx = new_test_context(width, height);
        ctx->config = config.empty() ? nullptr : config.data();
        ctx->config_len = int32_t(config.size());
        open_result = codec_open(ctx, codec_descriptor_for_kind(kind));
        s = static_cast<DecoderCore*>(ctx->priv);
    }
    ~WmvCodec() {
        codec_close(ctx);
        codec_context_free(ctx);
    }
    WmvCodec(const WmvCodec&) = delete;
    WmvCodec& operator=(const WmvCodec&) = delete;

    Wmv2State* wmv2() { return reinterpret_cast<Wmv2State*>(s); }
    int32_t decode(const std::vector<uint8_t>& bytes, int32_t* got) {
        CodecPacket p{bytes.data(), int32_t(bytes.size())};
        return codec_decode(ctx, &frame, got, &p);
    }
    const uint8_t& luma(int32_t x, int32_t y) const { return frame.planes[0][y * frame.line_sizes[0] + x]; }
    const uint8_t& chroma(int32_t plane, int32_t x, int32_t y) const {
        return frame.planes[plane][y * frame.line_sizes[plane] + x];
    }
    // Points the core's reader at the bits (kept alive by the caller).
    void read_from(const BitWriter& bw) { bitreader_init(&s->gb, bw.bytes.data(), bw.bits); }
};

// WMV1 I-picture header: quantiser q, slice code, extension with bit rate
// 0 (no per-macroblock tables), table indices 0.
inline void put_wmv1_i_header(BitWriter& bw, int32_t q, int32_t slice_code = 23) {
    bw.put(0, 2);
    bw.put(uint32_t(q), 5);
    bw.put(uint32_t(slice_code), 5);
    bw.put(0, 5);   // frame rate
    bw.put(0, 11);  // bit rate
    bw.put(0, 1);   // flip-flop rounding
    bw.put(0, 1);   // chroma table 0
    bw.put(0, 1);   // luma table 0
    bw.put(0, 1);   // DC table 0
}

// An intra macroblock without AC coefficients: pattern code 0, no AC
// prediction, the six DC differences.
inline void put_dc_only_macroblock(BitWriter& bw, const int32_t (&dc)[6]) {
    put_vc1_code(bw, VC1_CODE_CBPCY_I, 0);
    bw.put(0, 1);
    for (int i = 0; i < 6; i++) {
        const int32_t m = dc[i] < 0 ? -dc[i] : dc[i];
        put_vc1_code(bw, i < 4 ? VC1_CODE_DC_LOW_MOTION_LUMA : VC1_CODE_DC_LOW_MOTION_CHROMA, m);
        if (m) bw.put(dc[i] < 0 ? 1 : 0, 1);
    }
}

inline std::vector<uint8_t> padded(BitWriter bw, size_t extra) {
    std::vector<uint8_t> b = bw.bytes;
    b.resize(b.size() + extra, 0);
    return b;
}
