// The WMV video session: engine calling convention on one side, the decoder
// library's handle API on the other.
#include <cstring>

#include "LvVC1DecAPI.h"
#include "qorcal_internal.h"
#include "qorcal_plugin.h"
#include "wmv_cal_session.h"

// The number in front of each session message is one of the product's
// stable log identifiers, which log readers key on: fixed values, not line
// numbers of this file, never to be renumbered or reused.
#define WMV_TRACE(id, fmt, ...) \
    qorCAL_TraceCat(QOR_TRACE_CATEGORY, 0, "[%s %d] " fmt, QOR_WMV_MODULE, id __VA_OPT__(, ) __VA_ARGS__)
#define CALBODY_LOG(id, fmt, ...) qorCAL_DebugPrintf("[CALBody %d] " fmt, id __VA_OPT__(, ) __VA_ARGS__)

namespace {

// Null bytes with a length are treated as no bytes, so the library is never
// handed a length it cannot read.
int32_t readable_length(const uint8_t* bytes, int32_t length) { return (bytes && length > 0) ? length : 0; }

// A frame the engine says it has but that cannot be read (negative length,
// or no bytes behind a positive one) is a failed decode, not an empty one:
// reporting it as decoded would hand the last picture out again.
int32_t decode_frame(LvVC1DecHandle* d, const uint8_t* frame, int32_t frame_len) {
    if (frame_len < 0 || (!frame && frame_len > 0)) return -1;
    return LvVC1DecDecode(d, frame_len > 0 ? frame : nullptr, frame_len);
}

}  // namespace

int32_t wmv_codec_kind(uint32_t fourcc) {
    switch (fourcc) {
        case QOR_FOURCC_WMV1: return LV_CODEC_WMV1;
        case QOR_FOURCC_WMV2: return LV_CODEC_WMV2;
        case QOR_FOURCC_WMV3: return LV_CODEC_WMV3;
        case QOR_FOURCC_WVC1: return LV_CODEC_WVC1;
        default: return 0;
    }
}

bool wmv_probe_vc1_size(const uint8_t* config, int32_t length, int32_t* width, int32_t* height) {
    if (!config || length < 9) return false;
    // The size fields sit 6 to 8 bytes past the start code, so only starts
    // with those bytes inside the configuration count.
    for (int32_t i = 0; i + 8 < length; ++i) {
        if (config[i] == 0 && config[i + 1] == 0 && config[i + 2] == 1 && config[i + 3] == 0x0F) {
            int32_t b6 = config[i + 6], b7 = config[i + 7], b8 = config[i + 8];
            *width = ((b6 * 16) + (b7 >> 4) + 1) * 2;
            *height = (((b7 & 15) * 256) + b8 + 1) * 2;
            return true;
        }
    }
    return false;
}

extern "C" {

int qorCALBody_Video_WMV_Init(uint32_t codec_code, const uint8_t* config, int32_t config_len,
                              const uint8_t* first_frame, int32_t first_frame_len, uint32_t /*ignored*/,
                              int32_t* width, int32_t* height, int32_t* pitch, void** session_out) {
    CALBODY_LOG(86, "LvWVC1Dec Version (%s) \n", LvVC1DecGetVersion(1));
    // A session nobody receives could never be closed.
    if (!session_out) return -1;
    *session_out = nullptr;

    int32_t kind = wmv_codec_kind(codec_code);
    if (kind == 0) {
        WMV_TRACE(115, "Did not supported Codec type(0x%x)", codec_code);
        return -1;
    }

    const int32_t usable_config = readable_length(config, config_len);
    int32_t w = width ? *width : 0;
    int32_t h = height ? *height : 0;
    int32_t probed_w = 0, probed_h = 0;
    if (kind == LV_CODEC_WVC1) {
        // Without a sequence header the container's size stands.
        if (wmv_probe_vc1_size(config, usable_config, &probed_w, &probed_h)) {
            w = probed_w;
            h = probed_h;
        }
        if (width) *width = w;
        if (height) *height = h;
        WMV_TRACE(152, "VC1 W:%d H:%d", w, h);
    }

    WmvCalSession* s = static_cast<WmvCalSession*>(qorCAL_MemAlloc(sizeof(WmvCalSession)));
    if (!s) {
        WMV_TRACE(158, "Memory alloc failed");
        return -1;
    }
    std::memset(s, 0, sizeof(*s));

    s->decoder = LvVC1DecInit(w, h, kind);
    WMV_TRACE(165, "Width : %d Height : %d Pitch : %d", w, h, pitch ? *pitch : 0);
    if (!s->decoder) {
        qorCAL_MemFree(s);
        WMV_TRACE(170, "LvVC1DecInit Failed");
        return -1;
    }

    s->config_length = config_len;
    s->codec_kind = kind;
    s->probed_width = probed_w;
    s->probed_height = probed_h;
    if (usable_config > 0) {
        s->config_copy = static_cast<uint8_t*>(qorCAL_MemAlloc(static_cast<size_t>(usable_config)));
        if (s->config_copy) std::memcpy(s->config_copy, config, static_cast<size_t>(usable_config));
    }

    int32_t rc = LvVC1DecConfig(s->decoder, usable_config > 0 ? config : nullptr, usable_config);
    if (rc != 0) {
        WMV_TRACE(195, "LvVC1DecConfig Failed(%d)", rc);
        LvVC1DecClose(s->decoder);
        qorCAL_MemFree(s->config_copy);
        qorCAL_MemFree(s);
        return -1;
    }

    int32_t result = decode_frame(s->decoder, first_frame, first_frame_len);
    WMV_TRACE(207, "INIT retval=0x%08x\n", static_cast<uint32_t>(result));
    if (result >= 0) LvVC1DecGetFrame(s->decoder, &s->y, &s->u, &s->v);

    s->reported_width = s->decoder->width;
    s->reported_height = s->decoder->height;
    s->reported_pitch = s->decoder->pitch;
    if (width) *width = s->decoder->width;
    if (height) *height = s->decoder->height;
    if (pitch) *pitch = s->decoder->pitch;
    *session_out = s;
    WMV_TRACE(297, "WMV Init Successed Width : %d Height : %d Pitch : %d", s->decoder->width,
              s->decoder->height, s->decoder->pitch);
    return 0;
}

int qorCALBody_Video_WMV_Close(void* session) {
    WmvCalSession* s = static_cast<WmvCalSession*>(session);
    if (!s) {
        WMV_TRACE(307, "Video Decoder Handle is NULL\n");
        return 0;
    }
    LvVC1DecClose(s->decoder);
    qorCAL_MemFree(s->config_copy);
    qorCAL_MemFree(s);
    return 0;
}

int qorCALBody_Video_WMV_Dec(const uint8_t* frame, int32_t frame_len, uint32_t timestamp, uint32_t /*ignored1*/,
                             uint32_t /*ignored2*/, int32_t* status, void* session) {
    WmvCalSession* s = static_cast<WmvCalSession*>(session);
    int32_t out_status = 0;
    if (!s) {
        WMV_TRACE(344, "Video Decoder Handle is NULL\n");
        out_status = QOR_STATUS_NO_SESSION;
    } else {
        s->timestamp = timestamp;
        LvVC1DecHandle* d = s->decoder;
        const int32_t old_w = d->width, old_h = d->height, old_pitch = d->pitch;
        int32_t result = decode_frame(d, frame, frame_len);
        if (s->reset_pending) {
            // I and P pictures leave one call late; the second pass brings
            // this frame's own picture out now.
            s->reset_pending = 0;
            result = decode_frame(d, frame, frame_len);
            CALBODY_LOG(363, "LvWVC1Dec (repeat decode) \n");
        }

        bool size_changed = d->width != old_w || d->height != old_h || d->pitch != old_pitch;
        if (size_changed) {
            WMV_TRACE(370, "Video Size Changed. New Size(%d x %d) Pitch(%d) Ret(%d)", d->width, d->height,
                      d->pitch, result);
        }

        if (result < 0) {
            out_status = QOR_STATUS_DECODE_FAILED;
            WMV_TRACE(412, "Video Decoding Failed(%d)", result);
        } else {
            // Against the size the engine knows, not the one before this call:
            // the engine reads the planes at that size.
            const bool new_size = d->width != s->reported_width || d->height != s->reported_height ||
                                  d->pitch != s->reported_pitch;
            out_status = new_size ? QOR_STATUS_DECODED_NEW_SIZE : QOR_STATUS_DECODED;
            s->reported_width = d->width;
            s->reported_height = d->height;
            s->reported_pitch = d->pitch;
            LvVC1DecGetFrame(d, &s->y, &s->u, &s->v);
        }
    }
    if (status) *status = out_status;
    return 0;
}

int qorCALBody_Video_WMV_GetOutput(uint8_t** y, uint8_t** u, uint8_t** v, uint32_t* timestamp, void* session) {
    WmvCalSession* s = static_cast<WmvCalSession*>(session);
    if (!s) {
        WMV_TRACE(432, "Video Decoder Handle is NULL\n");
        return 0;
    }
    if (y) *y = s->y;
    if (u) *u = s->u;
    if (v) *v = s->v;
    if (timestamp) *timestamp = s->timestamp;
    s->y = s->u = s->v = nullptr;
    return 0;
}

int qorCALBody_Video_WMV_Reset(void* session) {
    CALBODY_LOG(453, "LvWVC1Dec qorCALBody_Video_WMV_Reset \n");
    WmvCalSession* s = static_cast<WmvCalSession*>(session);
    if (s) s->reset_pending = 1;
    return 0;
}

int qorCALBody_Video_WMV_GetInfo(int32_t info_id, uint32_t* answer, void* session) {
    WMV_TRACE(463, "qorCALBody_Video_GetInfo\n");
    const WmvCalSession* s = static_cast<const WmvCalSession*>(session);
    const LvVC1DecHandle* d = s ? s->decoder : nullptr;
    uint32_t value = 0;
    int result = 0;
    switch (info_id) {
        // The size answers need a session; without one they fail.
        case 1:
            if (d) value = static_cast<uint32_t>(d->width); else result = -1;
            break;
        case 2:
        case 4:
            if (d) value = static_cast<uint32_t>(d->height); else result = -1;
            break;
        case 3:
            if (d) value = static_cast<uint32_t>(d->pitch); else result = -1;
            break;
        case 5: value = 1; break;
        case 6: value = 0x7FFFFFFFu; break;
        case 7: value = 7; break;
        case 9: value = 1; break;
        default: result = -1; break;
    }
    if (answer) *answer = value;
    return result;
}

}  // extern "C"
