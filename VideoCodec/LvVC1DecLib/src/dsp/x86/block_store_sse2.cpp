// SSE2 forms of the saturating stores of 8x8 coefficient blocks: one row
// per vector, packus saturating to 0..255; the +128 form saturates to
// -128..127 and flips the sign bit; the add form widens the picture row and
// adds with 16-bit saturation first (the sum of a sample and any 16-bit
// value saturates to the same 8-bit result). The clear is eight unaligned
// stores: a 128-byte memset is a rep stos or a dispatch through the library.
#if defined(__SSE2__)

#include "dsp/x86/block_store_sse2.h"

#include <emmintrin.h>

namespace {

inline __m128i row(const int16_t* block, int y) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * y));
}

inline void store8(uint8_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }

}  // namespace

void store_clamped_sse2(const int16_t* block, uint8_t* dst, int stride) {
    for (int y = 0; y < 8; y += 2, dst += 2 * stride) {
        const __m128i v = _mm_packus_epi16(row(block, y), row(block, y + 1));
        store8(dst, v);
        store8(dst + stride, _mm_srli_si128(v, 8));
    }
}

void store_signed_clamped_sse2(const int16_t* block, uint8_t* dst, int stride) {
    const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
    for (int y = 0; y < 8; y += 2, dst += 2 * stride) {
        const __m128i v = _mm_xor_si128(_mm_packs_epi16(row(block, y), row(block, y + 1)), flip);
        store8(dst, v);
        store8(dst + stride, _mm_srli_si128(v, 8));
    }
}

void add_clamped_sse2(const int16_t* block, uint8_t* dst, int stride) {
    const __m128i zero = _mm_setzero_si128();
    for (int y = 0; y < 8; y++, dst += stride) {
        const __m128i d = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst)), zero);
        const __m128i s = _mm_adds_epi16(d, row(block, y));
        store8(dst, _mm_packus_epi16(s, s));
    }
}

// Written out: the compiler turns a loop of these back into a memset.
void clear_block_sse2(int16_t* block) {
    const __m128i zero = _mm_setzero_si128();
    __m128i* p = reinterpret_cast<__m128i*>(block);
    _mm_storeu_si128(p, zero);
    _mm_storeu_si128(p + 1, zero);
    _mm_storeu_si128(p + 2, zero);
    _mm_storeu_si128(p + 3, zero);
    _mm_storeu_si128(p + 4, zero);
    _mm_storeu_si128(p + 5, zero);
    _mm_storeu_si128(p + 6, zero);
    _mm_storeu_si128(p + 7, zero);
}

#endif
