// Reconstruction of one WMV1/WMV2 macroblock into the current picture
// once its six coefficient blocks and its state are decoded.
#include <algorithm>

#include "wmv/macroblock_reconstruct.h"

#include "common/decoder_core.h"
#include "dsp/sample_math.h"

namespace {
// Neighbouring intra predictors must not leak into an inter macroblock.
void reset_intra_prediction(DecoderCore* core, int32_t mb_xy) {
    // Puts the six DC predictors back to the neutral 1024 and clears the stored AC levels and the
    // coded flags, so that a later intra macroblock does not predict from old intra data. Clearing
    // mbintra_table at the end means a run of inter macroblocks pays for this once.
    const int32_t s2 = core->b8_stride;
    const int32_t b8 = 2 * core->mb_x + 2 * core->mb_y * s2;
    const int32_t luma[4] = {b8, b8 + 1, b8 + s2, b8 + 1 + s2};
    for (int32_t i : luma) {
        core->dc_val[0][i] = 1024;
        std::fill(core->ac_val[0][i], core->ac_val[0][i] + 16, 0);
        core->coded_block[i] = 0;
    }
    for (int plane = 1; plane <= 2; plane++) {
        core->dc_val[plane][mb_xy] = 1024;
        std::fill(core->ac_val[plane][mb_xy], core->ac_val[plane][mb_xy] + 16, 0);
    }
    core->mbintra_table[mb_xy] = 0;
}

// Whether a w x h read at p stays inside the plane's pool allocation.
[[maybe_unused]] bool read_inside(const DecoderCore* core, const DecodedFrame& f, int plane, const uint8_t* p, int w,
                                  int h) {
    // The height is rounded up to whole macroblocks plus 64 border lines; a height of 240 gives
    // 304 luma rows and 152 chroma rows. The last line needs only w samples, not a full stride.
    const int32_t rows = ((core->height + 15) & ~15) + 64;
    const int32_t stride = f.line_sizes[plane];
    const uint8_t* end = f.bases[plane] + static_cast<intptr_t>(stride) * (plane ? (rows + 1) / 2 : rows);
    return p >= f.bases[plane] && p + static_cast<intptr_t>(h - 1) * stride + w <= end;
}

// Vectors are in half samples: bit 0 says whether to interpolate and the rest is the whole-sample
// offset.
void predict_halfpel(DecoderCore* core, const PictureSlot* ref, uint8_t* dest_y, uint8_t* dest_cb,
                     uint8_t* dest_cr) {
    const int mx = core->mv[0][0][0], my = core->mv[0][0][1];
    // The limits let the block lie just outside the picture but no further, so a wild vector reads
    // the border around the reference and not beyond it.
    int x = std::clamp(core->mb_x * 16 + (mx >> 1), -16, core->width);
    int y = std::clamp(core->mb_y * 16 + (my >> 1), -16, core->height);
    const uint8_t* src = ref->f.planes[0] + static_cast<intptr_t>(y) * core->linesize + x;
    // Interpolation needs one more column and row than the 16x16 output.
    KERNEL_EXPECTS(read_inside(core, ref->f, 0, src, 17, 17));
    core->dsp.halfpel.put_16x16(dest_y, src, core->linesize, core->linesize, (mx & 1) | ((my & 1) << 1), core->no_rounding);

    // Chroma starts from the clamped luma position, so both planes stay aligned when the vector
    // was limited.
    int cx = std::clamp(x >> 1, -8, core->width >> 1);
    int cy = std::clamp(y >> 1, -8, core->height >> 1);
    const intptr_t offset = static_cast<intptr_t>(cy) * core->uvlinesize + cx;
    // A remainder in quarter chroma samples is rounded to a half. mx = 4 is two luma samples or
    // exactly one chroma sample, so hx is 0; mx = 5 gives 1.25 chroma samples and hx is 1.
    const int hx = (mx & 3) != 0, hy = (my & 3) != 0;
    KERNEL_EXPECTS(read_inside(core, ref->f, 1, ref->f.planes[1] + offset, 9, 9));
    core->dsp.halfpel.put_8x8(ref->f.planes[1] + offset, core->uvlinesize, dest_cb, core->uvlinesize, hx, hy,
                       core->no_rounding);
    core->dsp.halfpel.put_8x8(ref->f.planes[2] + offset, core->uvlinesize, dest_cr, core->uvlinesize, hx, hy,
                       core->no_rounding);
}

// Scales DC by its own factor and each nonzero AC level to 2 * q * level, plus or minus an odd
// bias that follows its sign. For q = 6 the bias is 5, so 3 becomes 41 and -3 becomes -41; zero
// stays zero.
void dequantise_intra(const DecoderCore* core, int16_t* block, int n) {
    const bool chroma = n >= 4;
    const int q = chroma ? core->chroma_qscale : core->qscale;
    const int bias = (q - 1) | 1;
    block[0] = static_cast<int16_t>(block[0] * (chroma ? core->c_dc_scale : core->y_dc_scale));
    auto scale = [&](int j) {
        int level = block[j];
        if (level > 0) block[j] = static_cast<int16_t>(level * 2 * q + bias);
        else if (level < 0) block[j] = static_cast<int16_t>(level * 2 * q - bias);
    };
    // Without AC prediction only coefficients up to the raster end of the
    // last coded scan position can be set.
    int end = 63;
    // AC prediction can fill the first row or column beyond the last coded position, so then the
    // whole block is scanned. A negative last index leaves just the DC.
    if (!core->ac_pred) {
        const int last = core->block_last_index[n];
        end = last < 0 ? 0 : core->intra_scantable.running_max[std::min(last, 63)];
    }
    for (int j = 1; j <= end; j++) scale(j);
}
}  // namespace

// Records the quantiser and intra state, then writes prediction and residual for one macroblock.
// Inter blocks are added as they stand, so their levels must arrive dequantised; intra blocks are
// dequantised here.
void h263_reconstruct_macroblock(DecoderCore* core, int16_t (*blocks)[64]) {
    PictureSlot* cur = core->current_picture_ptr;
    const int32_t mb_xy = core->mb_y * core->mb_stride + core->mb_x;
    cur->f.qscale_table[mb_xy] = static_cast<int8_t>(core->qscale);

    // The reset runs only if the last macroblock stored at this position was intra, since
    // otherwise the predictors are already neutral.
    if (core->mb_intra) core->mbintra_table[mb_xy] = 1;
    else if (core->mbintra_table[mb_xy]) reset_intra_prediction(core, mb_xy);

    uint8_t& skip_count = core->mbskip_table[mb_xy];
    // The count restarts for a macroblock coded in a reference picture. It grows, up to 99, for
    // skipped ones and throughout pictures that are not references.
    if (!core->mb_skipped && cur->f.reference) {
        skip_count = 0;
    } else {
        core->mb_skipped = 0;
        if (skip_count < 99) skip_count++;
    }

    const int32_t ls = core->linesize, uvls = core->uvlinesize;
    uint8_t* dest_y = cur->f.planes[0] + static_cast<intptr_t>(core->mb_y) * 16 * ls + core->mb_x * 16;
    uint8_t* dest_cb = cur->f.planes[1] + static_cast<intptr_t>(core->mb_y) * 8 * uvls + core->mb_x * 8;
    uint8_t* dest_cr = cur->f.planes[2] + static_cast<intptr_t>(core->mb_y) * 8 * uvls + core->mb_x * 8;
    uint8_t* const dest[6] = {dest_y, dest_y + 8, dest_y + 8 * ls, dest_y + 8 * ls + 8, dest_cb, dest_cr};

    if (!core->mb_intra) {
        const PictureSlot* ref = core->last_picture_ptr;
        if (core->mv_type == MV_TYPE_16X16 && ref && ref->f.planes[0]) {
            if (core->quarter_sample && core->predict_motion)
                core->predict_motion(core, dest_y, dest_cb, dest_cr, ref->f.planes, core->mv[0][0][0],
                                     core->mv[0][0][1]);
            else
                predict_halfpel(core, ref, dest_y, dest_cb, dest_cr);
        }
        // The hook takes over the whole residual, so the default loop must not run after it.
        if (core->add_residual) {
            core->add_residual(core, blocks, dest_y, dest_cb, dest_cr);
            return;
        }
        for (int n = 0; n < 6; n++)
            if (core->block_last_index[n] >= 0) core->dsp.wmv_idct.idct_add(dest[n], n < 4 ? ls : uvls, blocks[n]);
        return;
    }

    // An intra macroblock writes all six blocks, even those with DC alone, because idct_put
    // replaces the samples and nothing was predicted into them.
    for (int n = 0; n < 6; n++) {
        dequantise_intra(core, blocks[n], n);
        core->dsp.wmv_idct.idct_put(dest[n], n < 4 ? ls : uvls, blocks[n]);
    }
}
