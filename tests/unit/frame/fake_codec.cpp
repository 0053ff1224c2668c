/*
 * Stands in for a decoder: init, end and decode count their calls, init and decode also copy their
 * input, and init_result or the packet's script byte picks the outcome. Both descriptors use the
 * same entries, so their calls land in the one g_fake log. Nothing here clears that log.
 */
#include "fake_codec.h"

#include "common/frame_pool.h"

FakeCodecLog g_fake;

namespace {
int32_t fake_init(CodecContext* ctx) {
    g_fake.inits++;
    g_fake.configs.emplace_back(ctx->config, ctx->config + (ctx->config_len > 0 ? ctx->config_len : 0));
    g_fake.init_widths.push_back(ctx->width);
    if (g_fake.init_result < 0) return g_fake.init_result;
    return frame_pool_fill(ctx);
}

int32_t fake_end(CodecContext*) {
    g_fake.ends++;
    return 0;
}

int32_t fake_decode(CodecContext* ctx, DecodedFrame* frame, int32_t* produced, const CodecPacket* pkt) {
    g_fake.decodes++;
    g_fake.packets.emplace_back(pkt->data, pkt->data + pkt->size);
    const uint8_t* p = pkt->data;
    int32_t n = pkt->size;
    // Skip start codes other than the frame one.
    int32_t i = 0;
    // Steps over back-to-back four-byte codes only: 00 00 01 0F 00 00 01 0D 'P' stops at i = 4,
    // then moves to 8.
    while (i + 4 <= n && p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1) {
        if (p[i + 3] == 0x0D) break;
        i += 4;
    }
    if (i + 4 <= n && p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1 && p[i + 3] == 0x0D) i += 4;
    if (i >= n) return -1;
    switch (p[i]) {
    case 'S': {
        if (i + 5 > n) return -1;
        int32_t w = (p[i + 1] << 8) | p[i + 2], h = (p[i + 3] << 8) | p[i + 4];
        if (w != ctx->width || h != ctx->height) {
            ctx->coded_width = w;
            ctx->coded_height = h;
            // ctx->width is unchanged, so the same packet answers -2 again until the caller adopts
            // the coded size.
            return -2;
        }
        [[fallthrough]];
    }
    case 'P':
        // The pool refuses a frame that still holds a buffer, so the old one goes back first.
        if (frame->planes[0]) frame_pool_release(ctx, frame);
        if (frame_pool_get(ctx, frame)) return -1;
        *produced = 1;
        return pkt->size;
    default:
        return -1;
    }
}

const CodecEntries kFakeEntries = {fake_init, fake_end, fake_decode};
}  // namespace

const CodecDescriptor kFakeVc1Codec = {4, 128, &kFakeEntries};
const CodecDescriptor kFakeOtherCodec = {3, 128, &kFakeEntries};
