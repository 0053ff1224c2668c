// VC-1 bitplanes: one flag per macroblock in one of seven coding modes.
#include "bitstream/vc1_code_tables_generated.h"
#include "vc1/vc1_bitplane.h"

namespace {
// The order is significant: values are compared with the decoded mode symbol and form part of the
// result of vc1_decode_bitplane.
enum { IMODE_RAW = 0, IMODE_NORM2, IMODE_DIFF2, IMODE_NORM6, IMODE_DIFF6, IMODE_ROWSKIP, IMODE_COLSKIP };

uint8_t bit(BitReader* gb) { return static_cast<uint8_t>(bitreader_read_bit(gb)); }

// n raw flags, first bit first, step bytes apart: up to 25 per read.
void read_flags(BitReader* gb, uint8_t* out, int32_t n, int32_t step) {
    // A run of 60 flags is read as 25, 25 and 10. The first flag read is the highest bit of each
    // group, hence the shift by k - 1 - j.
    while (n > 0) {
        const int32_t k = n < 25 ? n : 25;
        const uint32_t bits = bitreader_read(gb, k);
        for (int32_t j = 0; j < k; j++) out[j * step] = static_cast<uint8_t>((bits >> (k - 1 - j)) & 1);
        out += k * step;
        n -= k;
    }
}

}  // namespace

// One bit per row says whether its flags follow; a 0 clears the row. Cells between width and pitch
// are not touched.
void vc1_decode_rowskip(uint8_t* plane, int32_t width, int32_t height, int32_t pitch, BitReader* gb) {
    for (int32_t y = 0; y < height; y++, plane += pitch) {
        if (bitreader_read_bit(gb)) {
            read_flags(gb, plane, width, 1);
        } else {
            for (int32_t x = 0; x < width; x++) plane[x] = 0;
        }
    }
}

// The same scheme turned on its side: flags of a column are stored pitch bytes apart.
void vc1_decode_colskip(uint8_t* plane, int32_t width, int32_t height, int32_t pitch, BitReader* gb) {
    for (int32_t x = 0; x < width; x++) {
        if (bitreader_read_bit(gb)) {
            read_flags(gb, plane + x, height, pitch);
        } else {
            for (int32_t y = 0; y < height; y++) plane[y * pitch + x] = 0;
        }
    }
}

// Returns mode * 2 + inversion bit, or -1 for an invalid code, in which case the plane may be
// partly written. The inversion bit precedes the mode in the bitstream.
int32_t vc1_decode_bitplane(uint8_t* plane, int32_t* is_raw, Vc1DecoderState* v) {
    DecoderCore* s = &v->s;
    BitReader* gb = &s->gb;
    const int32_t width = s->mb_width, height = s->mb_height, stride = s->mb_stride;
    const int32_t invert = static_cast<int32_t>(bitreader_read_bit(gb));
    // The IMODE and NORM-2 tables are complete, so their lookups never fail.
    const int32_t imode = bitreader_get_vlc(gb, vc1_vlc_bitplane_imode, 4, 1);
    *is_raw = 0;
    switch (imode) {
        // Raw mode leaves the plane unwritten: each flag is read with its macroblock instead, and
        // is_raw tells the caller so.
        case IMODE_RAW:
            *is_raw = 1;
            return invert;
        case IMODE_NORM2:
        case IMODE_DIFF2: {
            const int32_t total = width * height;
            int32_t i = 0, x = 0;
            uint8_t* row = plane;
            // Stores in raster order and steps to the next row by stride, so a pair of flags may
            // straddle the end of a row.
            auto put = [&](uint8_t value) {
                row[x] = value;
                if (++x == width) {
                    x = 0;
                    row += stride;
                }
                i++;
            };
            // An odd count sends its first flag alone, leaving whole pairs: 5 x 3 = 15 flags are
            // one single and seven pairs. Each code below can therefore store two flags without
            // passing the end.
            if (total & 1) put(bit(gb));
            // A code takes at most 3 bits: several per refill, through a
            // cursor that the flag stores cannot alias. The table is
            // complete: every entry is a code.
            constexpr int32_t kCodesPerRefill = BITREADER_REFILLED_BITS / VC1_NORM2_VLC_BITS;
            BitCursor c = bitreader_cursor(gb);
            while (i < total) {
                for (int32_t k = 0; k < kCodesPerRefill && i < total; k++) {
                    const VlcEntry& e = vc1_vlc_bitplane_norm2[bitcursor_index(&c, VC1_NORM2_VLC_BITS)];
                    bitcursor_drop(&c, static_cast<uint32_t>(e.length));
                    put(static_cast<uint8_t>(e.symbol & 1));
                    put(static_cast<uint8_t>((e.symbol >> 1) & 1));
                }
                bitcursor_refill(&c, gb);
            }
            // The cursor is a local copy, so the position must be handed back before gb is read
            // again.
            bitreader_set_cursor(gb, c);
            break;
        }
        case IMODE_NORM6:
        case IMODE_DIFF6: {
            // Six flags per code, in tiles 2 wide by 3 high only if the height divides by 3 and
            // the width does not; otherwise tiles are 3 wide by 2 high.
            if (height % 3 == 0 && width % 3 != 0) {
                for (int32_t y = 0; y < height; y += 3) {
                    uint8_t* row = plane + y * stride;
                    // An odd width leaves column 0 out of the tiles; it is coded after them, as a
                    // skippable column.
                    for (int32_t x = width & 1; x < width; x += 2) {
                        const int32_t code = bitreader_get_vlc(gb, vc1_vlc_bitplane_norm6, 9, 2);
                        if (code < 0) return -1;
                        row[x] = code & 1;
                        row[x + 1] = (code >> 1) & 1;
                        row[stride + x] = (code >> 2) & 1;
                        row[stride + x + 1] = (code >> 3) & 1;
                        row[2 * stride + x] = (code >> 4) & 1;
                        row[2 * stride + x + 1] = (code >> 5) & 1;
                    }
                }
                if (width & 1) vc1_decode_colskip(plane, 1, height, stride, gb);
            } else {
                // Leftover columns lie at the left and a leftover row at the top. For 22 x 17,
                // tiles start at x = 1, y = 1 and cover 21 x 16 flags.
                const int32_t x0 = width % 3;
                for (int32_t y = height & 1; y < height; y += 2) {
                    uint8_t* row = plane + y * stride;
                    for (int32_t x = x0; x < width; x += 3) {
                        const int32_t code = bitreader_get_vlc(gb, vc1_vlc_bitplane_norm6, 9, 2);
                        if (code < 0) return -1;
                        row[x] = code & 1;
                        row[x + 1] = (code >> 1) & 1;
                        row[x + 2] = (code >> 2) & 1;
                        row[stride + x] = (code >> 3) & 1;
                        row[stride + x + 1] = (code >> 4) & 1;
                        row[stride + x + 2] = (code >> 5) & 1;
                    }
                }
                // The columns come first and span the full height, including the top row, so the
                // row after them starts at x0.
                if (x0) vc1_decode_colskip(plane, x0, height, stride, gb);
                if (height & 1) vc1_decode_rowskip(plane + x0, width - x0, 1, stride, gb);
            }
            break;
        }
        case IMODE_ROWSKIP:
            vc1_decode_rowskip(plane, width, height, stride, gb);
            break;
        case IMODE_COLSKIP:
            vc1_decode_colskip(plane, width, height, stride, gb);
            break;
        default:
            return -1;
    }
    // The plane holds differences, undone in place. Raster order matters, because each flag needs
    // the final values to its left and above. In these modes the inversion bit acts as a
    // predictor.
    if (imode == IMODE_DIFF2 || imode == IMODE_DIFF6) {
        plane[0] ^= invert;
        for (int32_t x = 1; x < width; x++) plane[x] ^= plane[x - 1];
        for (int32_t y = 1; y < height; y++) {
            uint8_t* row = plane + y * stride;
            // Column 0 has no left neighbour and is predicted from the flag above alone.
            row[0] ^= row[-stride];
            // Flags are 0 or 1: the predictor is the left flag where it
            // matches the one above, else the inversion bit.
            const uint8_t* up = row - stride;
            uint8_t left = row[0];
            // OR and AND give the common value when left and above agree, and 1 or 0 when they
            // differ. With left 1, above 0 and a stored 1, the flag becomes 0 if invert is set and
            // 1 if not.
            if (invert) {
                for (int32_t x = 1; x < width; x++) row[x] = left = static_cast<uint8_t>(row[x] ^ (left | up[x]));
            } else {
                for (int32_t x = 1; x < width; x++) row[x] = left = static_cast<uint8_t>(row[x] ^ (left & up[x]));
            }
        }
        return imode * 2 + invert;
    }
    if (invert) {
        // Covers the full stride, so any cells beyond the width are flipped along with the flags.
        const int32_t n = height * stride;
        for (int32_t i = 0; i < n; i++) plane[i] = plane[i] == 0 ? 1 : 0;
    }
    return imode * 2 + invert;
}
