// AVX2 form of the border fill: a side border of a row is one broadcast of
// the edge sample and one store (32 luma samples, 16 chroma).
#if defined(__x86_64__) || defined(__i386__)

#include "dsp/x86/picture_edges_avx2.h"

#include <immintrin.h>

#include "dsp/picture_borders_walk.h"

namespace {

void fill_side32(uint8_t* p, uint8_t value) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_set1_epi8(static_cast<char>(value)));
}

void fill_side16(uint8_t* p, uint8_t value) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_set1_epi8(static_cast<char>(value)));
}

}  // namespace

void fill_borders_avx2(uint8_t* luma, uint8_t* cb, uint8_t* cr, int luma_stride, int width, int height) {
    fill_picture_borders<fill_side32, fill_side16>(luma, cb, cr, luma_stride, width, height);
}

#endif
