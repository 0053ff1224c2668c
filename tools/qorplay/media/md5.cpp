/*
 * Hashes bytes with MD5, taking the input in pieces of whatever size the caller has. A context
 * goes through md5_init, then md5_update as often as needed, then md5_final, with all state
 * between calls held in the Md5 struct. Input is cut into 64-byte blocks that transform folds into
 * the four state words, while a tail shorter than a block waits in the struct for the next call.
 * Finishing sends padding and the message length through md5_update as well, so there is one path
 * into transform.
 */
#include "md5.h"

#include <cstring>

namespace qorplay {
namespace {

// Indexed by step number, so the order is part of the algorithm: changing or moving an entry
// changes the digests.
const uint32_t kK[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
// The count must stay within 1 to 31, since a shift by 32 is undefined; the steps below use 4 to
// 23.
inline uint32_t rotl(uint32_t x, unsigned c) { return (x << c) | (x >> (32 - c)); }

// The 64 steps written out: the round functions, message word order and
// shifts are constants of each step, so nothing is looked up or branched on
// at run time (the picture lists hash every decoded byte, often under qemu).
#define MD5_STEP(f, a, b, c, d, i, g, sh) a = b + rotl(a + f(b, c, d) + kK[i] + w[g], sh)
// Bitwise select: where a bit of b is 1 the result takes c, otherwise d.
#define MD5_F(b, c, d) ((d) ^ ((b) & ((c) ^ (d))))
// The same select with d as the selector: b where d is 1, c where it is 0.
#define MD5_G(b, c, d) ((c) ^ ((d) & ((b) ^ (c))))
#define MD5_H(b, c, d) ((b) ^ (c) ^ (d))
#define MD5_I(b, c, d) ((c) ^ ((b) | ~(d)))

// Folds one block into s and reads exactly 64 bytes at p, so callers must have a whole block
// ready.
void transform(uint32_t s[4], const uint8_t* p) {
    uint32_t w[16];
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Copying rather than casting the pointer allows p to have any alignment, which matters
    // because md5_update passes caller memory straight in.
    std::memcpy(w, p, sizeof w);
#else
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t(p[4 * i]) | (uint32_t(p[4 * i + 1]) << 8) | (uint32_t(p[4 * i + 2]) << 16) |
               (uint32_t(p[4 * i + 3]) << 24);
#endif
    // Work on copies, as the old state is needed again for the additions at the end.
    uint32_t a = s[0], b = s[1], c = s[2], d = s[3];
    // The register names rotate by one place per step because each step overwrites its first
    // register and the next one reads that result. In this round message words are taken in order.
    MD5_STEP(MD5_F, a, b, c, d, 0, 0, 7);
    MD5_STEP(MD5_F, d, a, b, c, 1, 1, 12);
    MD5_STEP(MD5_F, c, d, a, b, 2, 2, 17);
    MD5_STEP(MD5_F, b, c, d, a, 3, 3, 22);
    MD5_STEP(MD5_F, a, b, c, d, 4, 4, 7);
    MD5_STEP(MD5_F, d, a, b, c, 5, 5, 12);
    MD5_STEP(MD5_F, c, d, a, b, 6, 6, 17);
    MD5_STEP(MD5_F, b, c, d, a, 7, 7, 22);
    MD5_STEP(MD5_F, a, b, c, d, 8, 8, 7);
    MD5_STEP(MD5_F, d, a, b, c, 9, 9, 12);
    MD5_STEP(MD5_F, c, d, a, b, 10, 10, 17);
    MD5_STEP(MD5_F, b, c, d, a, 11, 11, 22);
    MD5_STEP(MD5_F, a, b, c, d, 12, 12, 7);
    MD5_STEP(MD5_F, d, a, b, c, 13, 13, 12);
    MD5_STEP(MD5_F, c, d, a, b, 14, 14, 17);
    MD5_STEP(MD5_F, b, c, d, a, 15, 15, 22);
    // From here the word index is (5 * i + 1) mod 16: step 16 takes word 1, step 17 takes word 6.
    MD5_STEP(MD5_G, a, b, c, d, 16, 1, 5);
    MD5_STEP(MD5_G, d, a, b, c, 17, 6, 9);
    MD5_STEP(MD5_G, c, d, a, b, 18, 11, 14);
    MD5_STEP(MD5_G, b, c, d, a, 19, 0, 20);
    MD5_STEP(MD5_G, a, b, c, d, 20, 5, 5);
    MD5_STEP(MD5_G, d, a, b, c, 21, 10, 9);
    MD5_STEP(MD5_G, c, d, a, b, 22, 15, 14);
    MD5_STEP(MD5_G, b, c, d, a, 23, 4, 20);
    MD5_STEP(MD5_G, a, b, c, d, 24, 9, 5);
    MD5_STEP(MD5_G, d, a, b, c, 25, 14, 9);
    MD5_STEP(MD5_G, c, d, a, b, 26, 3, 14);
    MD5_STEP(MD5_G, b, c, d, a, 27, 8, 20);
    MD5_STEP(MD5_G, a, b, c, d, 28, 13, 5);
    MD5_STEP(MD5_G, d, a, b, c, 29, 2, 9);
    MD5_STEP(MD5_G, c, d, a, b, 30, 7, 14);
    MD5_STEP(MD5_G, b, c, d, a, 31, 12, 20);
    // Word index (3 * i + 5) mod 16: step 32 gives 101 mod 16 = 5.
    MD5_STEP(MD5_H, a, b, c, d, 32, 5, 4);
    MD5_STEP(MD5_H, d, a, b, c, 33, 8, 11);
    MD5_STEP(MD5_H, c, d, a, b, 34, 11, 16);
    MD5_STEP(MD5_H, b, c, d, a, 35, 14, 23);
    MD5_STEP(MD5_H, a, b, c, d, 36, 1, 4);
    MD5_STEP(MD5_H, d, a, b, c, 37, 4, 11);
    MD5_STEP(MD5_H, c, d, a, b, 38, 7, 16);
    MD5_STEP(MD5_H, b, c, d, a, 39, 10, 23);
    MD5_STEP(MD5_H, a, b, c, d, 40, 13, 4);
    MD5_STEP(MD5_H, d, a, b, c, 41, 0, 11);
    MD5_STEP(MD5_H, c, d, a, b, 42, 3, 16);
    MD5_STEP(MD5_H, b, c, d, a, 43, 6, 23);
    MD5_STEP(MD5_H, a, b, c, d, 44, 9, 4);
    MD5_STEP(MD5_H, d, a, b, c, 45, 12, 11);
    MD5_STEP(MD5_H, c, d, a, b, 46, 15, 16);
    MD5_STEP(MD5_H, b, c, d, a, 47, 2, 23);
    // Word index 7 * i mod 16: step 49 gives 343 mod 16 = 7.
    MD5_STEP(MD5_I, a, b, c, d, 48, 0, 6);
    MD5_STEP(MD5_I, d, a, b, c, 49, 7, 10);
    MD5_STEP(MD5_I, c, d, a, b, 50, 14, 15);
    MD5_STEP(MD5_I, b, c, d, a, 51, 5, 21);
    MD5_STEP(MD5_I, a, b, c, d, 52, 12, 6);
    MD5_STEP(MD5_I, d, a, b, c, 53, 3, 10);
    MD5_STEP(MD5_I, c, d, a, b, 54, 10, 15);
    MD5_STEP(MD5_I, b, c, d, a, 55, 1, 21);
    MD5_STEP(MD5_I, a, b, c, d, 56, 8, 6);
    MD5_STEP(MD5_I, d, a, b, c, 57, 15, 10);
    MD5_STEP(MD5_I, c, d, a, b, 58, 6, 15);
    MD5_STEP(MD5_I, b, c, d, a, 59, 13, 21);
    MD5_STEP(MD5_I, a, b, c, d, 60, 4, 6);
    MD5_STEP(MD5_I, d, a, b, c, 61, 11, 10);
    MD5_STEP(MD5_I, c, d, a, b, 62, 2, 15);
    MD5_STEP(MD5_I, b, c, d, a, 63, 9, 21);
    s[0] += a;
    s[1] += b;
    s[2] += c;
    s[3] += d;
}

#undef MD5_STEP
#undef MD5_F
#undef MD5_G
#undef MD5_H
#undef MD5_I

}  // namespace

void md5_init(Md5* m) {
    m->state[0] = 0x67452301;
    m->state[1] = 0xefcdab89;
    m->state[2] = 0x98badcfe;
    m->state[3] = 0x10325476;
    m->length = 0;
    m->used = 0;
}

void md5_update(Md5* m, const uint8_t* data, size_t n) {
    m->length += n;
    // Allowed only with an empty buffer; otherwise these blocks would be hashed ahead of bytes
    // that came earlier.
    if (m->used == 0) {  // whole blocks straight from the caller's bytes
        for (; n >= 64; data += 64, n -= 64) transform(m->state, data);
    }
    // Tops up the buffer and hashes it whenever it fills. With 60 bytes waiting and 100 new ones,
    // it takes 4, then 64, then leaves 32 buffered.
    while (n > 0) {
        size_t take = 64 - m->used;
        if (take > n) take = n;
        std::memcpy(m->block + m->used, data, take);
        m->used += uint32_t(take);
        data += take;
        n -= take;
        if (m->used == 64) {
            transform(m->state, m->block);
            m->used = 0;
        }
    }
}

// Padding changes the context, so it needs md5_init before it can hash another message.
void md5_final(Md5* m, uint8_t digest[16]) {
    // Must be taken before padding, because md5_update adds the padding bytes to length too.
    uint64_t bits = m->length * 8;
    static const uint8_t kPad[64] = {0x80};
    // Brings the buffer to 56 bytes, leaving room for the 8-byte length. At least the 0x80 byte is
    // needed, so 55 used bytes get 1 byte of padding, while 56 get 64 and spill into another
    // block.
    size_t pad = m->used < 56 ? 56 - m->used : 120 - m->used;
    md5_update(m, kPad, pad);
    uint8_t len[8];
    for (int i = 0; i < 8; ++i) len[i] = uint8_t(bits >> (8 * i));
    // These 8 bytes complete the block, so the last transform has run before the state is read
    // out.
    md5_update(m, len, 8);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) digest[4 * i + j] = uint8_t(m->state[i] >> (8 * j));
}

std::string md5_hex(const uint8_t digest[16]) {
    static const char kHex[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < 16; ++i) {
        s += kHex[digest[i] >> 4];
        s += kHex[digest[i] & 15];
    }
    return s;
}

}  // namespace qorplay
