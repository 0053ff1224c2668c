// AVX2 forms of the block stores: four rows per pack (two per 256-bit load;
// the pack leaves rows 0 and 2 in one half, 1 and 3 in the other, each
// half stored with movq and movhps), saturating as the SSE2 forms do. The
// clear is four 32-byte stores.
#if defined(__x86_64__) || defined(__i386__)

#include "dsp/x86/block_store_avx2.h"

#include <immintrin.h>

namespace {

inline __m256i rows2(const int16_t* block, int y) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 8 * y));
}

// Rows y..y + 3 of the packed bytes.
inline void store_rows4(uint8_t* dst, int stride, __m256i bytes) {
    const __m128 even = _mm_castsi128_ps(_mm256_castsi256_si128(bytes));
    const __m128 odd = _mm_castsi128_ps(_mm256_extracti128_si256(bytes, 1));
    _mm_storel_pi(reinterpret_cast<__m64*>(dst), even);
    _mm_storel_pi(reinterpret_cast<__m64*>(dst + stride), odd);
    _mm_storeh_pi(reinterpret_cast<__m64*>(dst + 2 * stride), even);
    _mm_storeh_pi(reinterpret_cast<__m64*>(dst + 3 * stride), odd);
}

}  // namespace

void store_clamped_avx2(const int16_t* block, uint8_t* dst, int stride) {
    store_rows4(dst, stride, _mm256_packus_epi16(rows2(block, 0), rows2(block, 2)));
    store_rows4(dst + 4 * stride, stride, _mm256_packus_epi16(rows2(block, 4), rows2(block, 6)));
}

void store_signed_clamped_avx2(const int16_t* block, uint8_t* dst, int stride) {
    const __m256i flip = _mm256_set1_epi8(static_cast<char>(0x80));
    store_rows4(dst, stride, _mm256_xor_si256(_mm256_packs_epi16(rows2(block, 0), rows2(block, 2)), flip));
    store_rows4(dst + 4 * stride, stride, _mm256_xor_si256(_mm256_packs_epi16(rows2(block, 4), rows2(block, 6)), flip));
}

void clear_block_avx2(int16_t* block) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i* p = reinterpret_cast<__m256i*>(block);
    _mm256_storeu_si256(p, zero);
    _mm256_storeu_si256(p + 1, zero);
    _mm256_storeu_si256(p + 2, zero);
    _mm256_storeu_si256(p + 3, zero);
}

#endif
