/*
 * Keeps an audio track in memory and plays nothing: playback calls are logged in order, and
 * written bytes go to a sink or into a buffer for later inspection. All methods work on one
 * AudioTrackState, which the track owns from constructor to destructor. Latency, write failures,
 * the sink and data keeping are set up beforehand and shape what later calls return or store. No
 * locking is done here, so calls from several threads need outside ordering.
 */
#include "audio_track/audio_track.h"

#include <vector>

namespace android {

struct AudioTrackState {
    uint32_t sampleRate = 0;
    uint32_t channels = 0;
    uint32_t latencyMs = 0;
    int32_t failError = 0;
    uint32_t failCount = 0;
    bool playing = false;
    bool keep = true;
    AudioTrackSink sink = nullptr;
    void* sinkUser = nullptr;
    uint64_t written = 0;
    std::vector<uint8_t> data;
    std::vector<AudioTrackCall> calls;

    void record(AudioTrackCallKind kind, uint32_t bytes = 0, float l = 0.0f, float r = 0.0f) {
        calls.push_back(AudioTrackCall{kind, bytes, l, r});
    }
};

AudioTrack::AudioTrack(uint32_t sampleRate, uint32_t channels) : state_(new AudioTrackState) {
    state_->sampleRate = sampleRate;
    state_->channels = channels;
}

AudioTrack::~AudioTrack() { delete state_; }

status_t AudioTrack::start() {
    state_->record(kTrackStart);
    state_->playing = true;
    return 0;
}

void AudioTrack::stop() {
    state_->record(kTrackStop);
    state_->playing = false;
}

void AudioTrack::pause() {
    state_->record(kTrackPause);
    state_->playing = false;
}

void AudioTrack::flush() { state_->record(kTrackFlush); }

ssize_t AudioTrack::write(const void* buffer, size_t size) {
    AudioTrackState& s = *state_;
    // Recorded before the outcome is known, so failed and empty writes appear in the log too.
    // Sizes beyond 32 bits are logged as UINT32_MAX.
    s.record(kTrackWrite, size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size));
    // Planned failures come before the argument checks, so even an empty write uses one up. After
    // failWrites(-32, 2) two writes return -32 and the third behaves normally.
    if (s.failCount > 0) {
        --s.failCount;
        return s.failError;
    }
    if (size == 0) return 0;
    if (!buffer) return -22;  // the platform's BAD_VALUE
    if (s.sink) {
        // With a sink set, nothing is added to the kept data, but the bytes still count as
        // written.
        s.sink(s.sinkUser, buffer, size);
    } else if (s.keep) {
        const uint8_t* p = static_cast<const uint8_t*>(buffer);
        s.data.insert(s.data.end(), p, p + size);
    }
    s.written += size;
    return static_cast<ssize_t>(size);
}

status_t AudioTrack::setVolume(float left, float right) {
    state_->record(kTrackSetVolume, 0, left, right);
    return 0;
}

// Const, yet it adds to the call log, which is reached through the state pointer.
uint32_t AudioTrack::latency() const {
    state_->record(kTrackLatency);
    return state_->latencyMs;
}

void AudioTrack::setLatency(uint32_t ms) { state_->latencyMs = ms; }

void AudioTrack::failWrites(int32_t error, uint32_t count) {
    state_->failError = error;
    state_->failCount = count;
}

void AudioTrack::setSink(AudioTrackSink sink, void* user) {
    state_->sink = sink;
    state_->sinkUser = user;
}

void AudioTrack::keepData(bool keep) { state_->keep = keep; }

uint32_t AudioTrack::sampleRate() const { return state_->sampleRate; }
uint32_t AudioTrack::channels() const { return state_->channels; }
bool AudioTrack::playing() const { return state_->playing; }
// The pointer holds only until the next write that is kept or clearRecord, since the vector may
// move or empty its storage.
const uint8_t* AudioTrack::data() const { return state_->data.data(); }
size_t AudioTrack::dataSize() const { return state_->data.size(); }
uint64_t AudioTrack::bytesWritten() const { return state_->written; }
size_t AudioTrack::callCount() const { return state_->calls.size(); }

AudioTrackCall AudioTrack::call(size_t index) const {
    // An index past the end gives a default entry rather than an error; compare with callCount to
    // tell them apart.
    if (index >= state_->calls.size()) return AudioTrackCall{};
    return state_->calls[index];
}

size_t AudioTrack::countOf(AudioTrackCallKind kind) const {
    size_t n = 0;
    for (const AudioTrackCall& c : state_->calls) n += c.kind == kind;
    return n;
}

// Leaves bytesWritten, the playing flag and any remaining planned failures as they are.
void AudioTrack::clearRecord() {
    state_->calls.clear();
    state_->data.clear();
}

}  // namespace android
