// Stream-level context, codec descriptors and the frame descriptor through
// which pictures leave the library.
#pragma once

#include <cstddef>
#include <cstdint>

struct PictureSlot;
struct CodecContext;
struct DecodedFrame;
struct CodecPacket;

// The three entries through which open, close and dispatch reach a codec.
struct CodecEntries {
    int32_t (*init)(CodecContext* ctx);
    int32_t (*end)(CodecContext* ctx);
    int32_t (*decode_frame)(CodecContext* ctx, DecodedFrame* frame, int32_t* picture_produced,
                            const CodecPacket* packet);
};

// The codec kinds of the API and the plug-in.
enum CodecKind { CODEC_KIND_WMV1 = 1, CODEC_KIND_WMV2 = 2, CODEC_KIND_WMV3 = 3, CODEC_KIND_WVC1 = 4 };

struct CodecDescriptor {
    int32_t codec_id;      // CodecKind
    int32_t private_size;  // bytes of the codec's decoder record
    const CodecEntries* entries;
};

// Public head of every picture slot.
struct DecodedFrame {
    uint8_t* planes[4];  // top-left visible sample; null without a buffer
    int32_t line_sizes[4];
    uint8_t* bases[4];  // start of each plane's allocation
    int32_t key_frame;
    int32_t picture_type;  // 1 I, 2 P, 3 B
    int32_t coded_picture_number;
    int32_t reference;  // 0 none, 3 reference
    // Per-macroblock side tables, owned by the picture slot.
    uint8_t* skip_table;
    int8_t* qscale_table;
    int16_t (*motion_val[2])[2];
    uint32_t* mb_type;
    int8_t* ref_index[2];
    int32_t mb_stride;
    int32_t motion_subsample_log2;
    int32_t buffer_type;  // 0 no buffer, 1 taken from the pool
};

enum { FRAME_BUFFER_NONE = 0, FRAME_BUFFER_POOL = 1 };

// One picture buffer of the pool.
struct FrameBufferEntry {
    uint8_t* bases[4];
    uint8_t* planes[4];
    int32_t line_sizes[4];
    int32_t width;
    int32_t height;
    size_t plane_bytes[3];  // set to the fill value when first handed out
    bool filled;
};

struct CodecContext {
    const uint8_t* config;  // not owned; read while the codec opens
    int32_t config_len;
    int32_t width;  // working size, equal to the coded size once open
    int32_t height;
    int32_t frame_count;    // decode calls that handed out a picture
    int32_t b_frame_count;  // from the VC-1 sequence header
    const CodecDescriptor* codec;  // non-null while open
    void* priv;                    // codec's decoder record, owned
    int32_t codec_id;              // 0 until the first open
    int32_t has_b_frames;
    int32_t flags;
    PictureSlot* current_picture;  // most recently finished picture
    int32_t buffers_in_use;
    FrameBufferEntry* pool;  // N + 1 entries, owned
    uint32_t pool_entries;   // N at the time the pool was filled
    int32_t coded_width;
    int32_t coded_height;
};

// Decoder entries of the codecs, called by open, close and dispatch.
struct CodecPacket {
    const uint8_t* data;
    int32_t size;
};

CodecContext* codec_context_create();
void codec_context_free(CodecContext* ctx);
DecodedFrame* decoded_frame_create();
void decoded_frame_reset(DecodedFrame* frame);
void decoded_frame_free(DecodedFrame* frame);

int32_t codec_open(CodecContext* ctx, const CodecDescriptor* codec);
int32_t codec_close(CodecContext* ctx);
int32_t codec_decode(CodecContext* ctx, DecodedFrame* frame, int32_t* picture_produced, const CodecPacket* packet);

// 0 when the size is usable, -1 otherwise.
int32_t picture_size_check(int32_t width, int32_t height);
void codec_set_dimensions(CodecContext* ctx, int32_t width, int32_t height);
