// Stand-in for the platform's android::AudioTrack: the few plain methods the
// renderer calls, plus controls for tests and the host tool. The host side
// creates and destroys the object; the renderer only calls it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace android {

typedef int32_t status_t;

// What the track was asked to do, in call order.
enum AudioTrackCallKind : uint8_t {
    kTrackStart = 1,
    kTrackStop,
    kTrackPause,
    kTrackFlush,
    kTrackWrite,
    kTrackSetVolume,
    kTrackLatency,
};

struct AudioTrackCall {
    AudioTrackCallKind kind;
    uint32_t bytes;  // write: bytes asked for
    float left;      // setVolume
    float right;
};

// Gets every accepted write (after the call is recorded).
typedef void (*AudioTrackSink)(void* user, const void* data, size_t bytes);

struct AudioTrackState;

class AudioTrack {
public:
    AudioTrack(uint32_t sampleRate, uint32_t channels);
    ~AudioTrack();
    AudioTrack(const AudioTrack&) = delete;
    AudioTrack& operator=(const AudioTrack&) = delete;

    // The platform's interface as the renderer uses it.
    status_t start();
    void stop();
    void pause();
    void flush();
    ssize_t write(const void* buffer, size_t size);
    status_t setVolume(float left, float right);
    uint32_t latency() const;

    // Controls of the stand-in.
    void setLatency(uint32_t ms);
    // The next `count` writes answer `error` (negative) and deliver nothing.
    void failWrites(int32_t error, uint32_t count);
    // With a sink, written data goes there; without one it is kept in memory.
    void setSink(AudioTrackSink sink, void* user);
    // Stops keeping the written bytes in memory (counts and calls stay).
    void keepData(bool keep);

    uint32_t sampleRate() const;
    uint32_t channels() const;
    bool playing() const;
    const uint8_t* data() const;      // bytes kept in memory
    size_t dataSize() const;
    uint64_t bytesWritten() const;    // every accepted byte, kept or not
    size_t callCount() const;
    AudioTrackCall call(size_t index) const;
    size_t countOf(AudioTrackCallKind kind) const;
    void clearRecord();               // forgets calls and kept data

private:
    AudioTrackState* state_;
};

}  // namespace android
