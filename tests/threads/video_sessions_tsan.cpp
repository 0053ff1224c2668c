// Two video sessions decoding at the same time in two threads of one
// process, built with ThreadSanitizer: whatever the sessions share (the
// process-wide buffer count, the code tables linked once, the log level)
// must not race. Each thread's pictures must also equal those of the same
// stream decoded alone. Needs the sample files; exits 77 (skipped) without.
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "media/md5.h"
#include "media/media_file.h"
#include "qorcal_plugin.h"
#include "sample_file.h"

namespace {
struct Stream {
    const char* file;
    qorplay::MediaFile media;
    std::vector<std::string> alone, together;  // MD5 of each picture handed out
};

constexpr size_t kUnits = 12;

std::string picture_md5(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t w, int32_t h, int32_t pitch) {
    qorplay::Md5 md5;
    qorplay::md5_init(&md5);
    for (int32_t r = 0; r < h; r++) qorplay::md5_update(&md5, y + static_cast<size_t>(r) * pitch, static_cast<size_t>(w));
    for (const uint8_t* p : {u, v})
        for (int32_t r = 0; r < h / 2; r++)
            qorplay::md5_update(&md5, p + static_cast<size_t>(r) * (pitch / 2), static_cast<size_t>(w / 2));
    uint8_t digest[16];
    qorplay::md5_final(&md5, digest);
    return qorplay::md5_hex(digest);
}

void decode(Stream* s, std::vector<std::string>* out) {
    const qorplay::MediaFile& m = s->media;
    int32_t w = m.width, h = m.height, pitch = 0;
    void* session = nullptr;
    if (qorCALBody_Video_WMV_Init(m.codec, m.config.data(), static_cast<int32_t>(m.config.size()), m.units[0].data.data(),
                                  static_cast<int32_t>(m.units[0].data.size()), 0, &w, &h, &pitch, &session) != 0) {
        out->push_back("init failed");
        return;
    }
    for (size_t i = 1; i < kUnits && i < m.units.size(); i++) {
        int32_t status = 0;
        qorCALBody_Video_WMV_Dec(m.units[i].data.data(), static_cast<int32_t>(m.units[i].data.size()),
                                 static_cast<uint32_t>(i), 0, 0, &status, session);
        uint8_t *y = nullptr, *u = nullptr, *v = nullptr;
        uint32_t ts = 0;
        qorCALBody_Video_WMV_GetOutput(&y, &u, &v, &ts, session);
        out->push_back(y ? picture_md5(y, u, v, w, h, pitch) : "status " + std::to_string(status));
    }
    qorCALBody_Video_WMV_Close(session);
}
}  // namespace

int main() {
    g_nCALLogLevel = -1;
    Stream streams[] = {{"wmv3_main_352x288_allintra.wmv", {}, {}, {}}, {"wvc1_ap_512x284_bframes.wmv", {}, {}, {}}};
    for (Stream& s : streams) {
        std::string error;
        if (!open_sample_media(std::string(QOR_SHARED_DIR) + "/media/" + s.file, &s.media, &error) ||
            s.media.units.empty()) {
            std::printf("SKIPPED: %s (%s)\n", s.file, error.c_str());
            return 77;
        }
        decode(&s, &s.alone);
    }
    std::thread a(decode, &streams[0], &streams[0].together);
    std::thread b(decode, &streams[1], &streams[1].together);
    a.join();
    b.join();
    int failures = 0;
    for (const Stream& s : streams) {
        if (s.alone != s.together || s.alone.size() != kUnits - 1) {
            std::fprintf(stderr, "FAIL: %s decodes otherwise beside another session\n", s.file);
            failures++;
        }
    }
    std::printf("video_sessions_tsan: two sessions, %zu units each, %s\n", kUnits, failures ? "FAILED" : "passed");
    return failures ? 1 : 0;
}
