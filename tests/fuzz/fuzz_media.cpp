// Fuzz target: the container readers of qorplay (ASF, RCV, VC-1 start-code
// streams) on a whole file image; the container is chosen by content as
// qorplay does. A reader either fails with a message or hands out a stream
// whose every unit lies within what it was given.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "media/media_file.h"

namespace {
void check(bool ok) {
    if (!ok) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Exact copy: the bytes end where the allocation does.
    std::vector<uint8_t> file(data, data + size);
    qorplay::OpenOptions options;
    options.max_units = 4096;
    // The first byte also picks a stream number sometimes, as --stream does.
    if (size && (data[0] & 0x80)) options.stream_number = data[0] & 0x7F;
    qorplay::MediaFile media;
    std::string error;
    const bool ok = qorplay::open_media(file.data(), file.size(), options, &media, &error);
    if (!ok) {
        check(!error.empty());
        return 0;
    }
    check(media.units.size() <= options.max_units);
    size_t bytes = 0;
    for (const auto& au : media.units) bytes += au.data.size();
    // ASF payloads may repeat a few bytes of framing per fragment, never more than the file.
    check(bytes <= size);
    if (media.video >= 0) {
        check(static_cast<size_t>(media.video) < media.streams.size());
        check(media.width >= 0 && media.height >= 0);
    }
    qorplay::fill_frame_rate_from_times(&media);
    return 0;
}
