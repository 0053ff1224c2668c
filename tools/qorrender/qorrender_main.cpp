// qorrender: drives the audio renderer plug-in on a WAV file the way the
// engine and the host do, and writes what the audio track receives.
#include <dlfcn.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "audio_track/audio_track.h"
#include "media/media_file.h"
#include "plugin_log.h"
#include "qorRalBody_Audio.h"
#include "test_signals.h"
#include "wav_check.h"

namespace {

// These codes are what scripts see, and the list at the end of kUsage describes them, so the two
// must change together. Failures found before the plug-in is called give kExitUsage.
// kExitRendererFailed comes only from the checks around registration, init and the track.
constexpr int kExitOk = 0;
constexpr int kExitRendererFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitFileCut = 3;

const char kShortUsage[] =
    "usage: qorrender [options] INPUT.wav OUTPUT.wav   (qorrender --help lists the options)\n";

const char kUsage[] =
    "usage: qorrender [options] INPUT.wav OUTPUT.wav\n"
    "Plays INPUT through the audio renderer plug-in (create, register, init, then\n"
    "getEmptyBuffer/consumeBuffer per buffer) and writes what reaches the audio\n"
    "track to OUTPUT (16-bit PCM; stereo for 5.1 input with effects on).\n"
    "  --plugin PATH       plug-in library (default: the build's lib/ folder)\n"
    "  --speed PERCENT     playback speed, 50 ... 200 (default 100)\n"
    "  --mode N            effect mode 0 ... 6 (default 0, bypass), see below\n"
    "  --strength N        effect strength (default 0), range by mode below\n"
    "  --bass N            bass strength (default 0), range by mode below\n"
    "  --volume GAIN       software gain 0.0 ... 1.0 (default 1.0)\n"
    "  --no-effects        create the renderer without effect support (no speed change)\n"
    "  --block FRAMES      samples per channel per buffer, 1 ... 3072 (default 1024;\n"
    "                      up to 65535 with --no-effects)\n"
    "  --pause AT:FOR      pause when the engine reaches time stamp AT ms, stay paused\n"
    "                      FOR ms of real time, then resume (may be given more than once)\n"
    "  --latency MS        latency the track reports (default 0)\n"
    "  --cts-every MS      print getCurrentCTS every MS of engine time (default 1000, 0: never)\n"
    "  --quiet             no progress and no clock lines, only the summary\n"
    "  -v, --verbose       show the plug-in's own log lines (identical ones once, counted)\n"
    "  --generate SECONDS  write a test tone (1 kHz, -6 dB) to INPUT instead and stop;\n"
    "                      --rate and --channels choose its format\n"
    "  --rate HZ, --channels N   format of --generate (default 44100, 2)\n"
    "  --generate-music SECONDS    write music-like stereo test material to INPUT and stop\n"
    "                      (chords, bass, a melody left then right, drums; --rate applies)\n"
    "  --generate-51 SECONDS       write a 5.1 test scene to INPUT and stop: music on\n"
    "                      FL/FR, a voice on C, low throbs on LFE, ambience on SL/SR\n"
    "\n"
    "Effect modes (--mode), with the strengths each one reads:\n"
    "  0  bypass            halves the level: the reference    no strengths\n"
    "  1  spatialiser       --strength 0 ... 6, --bass 0 ... 6\n"
    "  2  live room         --strength 0 ... 6, --bass 0 ... 6\n"
    "  3  widener           --strength 0 ... 6, --bass 0 ... 6\n"
    "  4  bass and width    --strength 0 ... 6 (width), --bass 0 ... 9\n"
    "  5  equaliser         passes the sound through unchanged; no strengths\n"
    "  6  virtual surround  for stereo and 5.1 input; no strengths\n"
    "5.1 input leaves as stereo: mode 6 places it around the head, every other mode\n"
    "gives the plain downmix. Mono input passes every mode unchanged. With effects on,\n"
    "the input must have 1, 2 or 6 channels, and a speed other than 100 needs 8000,\n"
    "11025, 12000, 16000, 22050, 24000, 32000, 44100 or 48000 Hz (what the speed control\n"
    "takes; other rates play at normal speed). The renderer plays up to 48000 Hz.\n"
    "\n"
    "Exit status:\n"
    "  0  rendered\n"
    "  1  the renderer refused the stream or failed (init refused, no audio track)\n"
    "  2  usage error, or nothing to render: unreadable or unsuitable input, an output\n"
    "     that cannot be written, plug-in not loadable\n"
    "  3  the input file is cut short: everything it holds was rendered\n";

// What each effect mode reads; -1: no strength of that kind.
struct ModeInfo {
    const char* name;
    int strength_max;
    int bass_max;
};
// Indexed directly by the mode number, so the order is part of the command line: --mode 4 reads
// the fifth row and allows strength up to 6 and bass up to 9. A new mode also needs its line in
// kUsage, and the "0 ... 6" in the --mode error is fixed text.
const ModeInfo kModes[] = {
    {"bypass", -1, -1},      {"spatialiser", 6, 6},      {"live room", 6, 6},       {"widener", 6, 6},
    {"bass and width", 6, 9}, {"equaliser", -1, -1},     {"virtual surround", -1, -1},
};
constexpr uint32_t kModeCount = sizeof kModes / sizeof kModes[0];
// Input at other rates is refused when a speed other than 100 is asked for with effects on, and
// otherwise only draws a note. The same list is written out in kUsage and in the message main
// prints.
constexpr uint32_t kSpeedControlRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
// Upper limit for --block while effects are on, in frames per channel. parse_args raises the limit
// to 65535 when --no-effects is given.
constexpr uint32_t kSpeedControlBlock = 3072;
constexpr uint32_t kRendererMaxRate = 48000;

// Pausing is tied to two clocks: the start is compared with the stream position, while the length
// is spent in real sleep, during which the stream position stands still.
struct PauseSpan {
    uint32_t at, length;  // engine time stamp, real milliseconds
};

enum class Signal { Tone, Music, Surround };

// The initial values are the defaults the help text promises, so a change here needs the same
// change in kUsage. parse_args fills the struct and checks the ranges that matter for rendering.
struct Options {
    std::string plugin, input, output;
    int speed = 100;
    uint32_t mode = 0, strength = 0, bass = 0;
    float volume = 1.0f;
    // Tells a given --volume 1.0 from no option at all: SetVolume is called only when this is set.
    bool volumeSet = false;
    bool effects = true;
    uint32_t block = 1024;
    std::vector<PauseSpan> pauses;
    uint32_t latency = 0;
    uint32_t ctsEvery = 1000;
    bool quiet = false;
    bool verbose = false;
    // Used only for the note that a mode reads no strengths, so that defaults the user never typed
    // do not trigger it.
    bool strengthSet = false, bassSet = false;
    // Seconds of test material; any value above 0 switches the whole run from rendering to
    // generate(), and 0 means render.
    double generate = 0.0;
    Signal signal = Signal::Tone;
    uint32_t rate = 44100, channels = 2;
};

// The host side: the track it opens when the renderer asks.
struct Host {
    // Filled by main from the library's symbols before the renderer is created, because on_event
    // calls it without a check as soon as a track is asked for.
    int32_t (*prepare)(void*) = nullptr;
    // Owned here; the renderer gets only the raw pointer. It therefore has to outlive the
    // renderer's use of it, and main resets it after the renderer is deleted and the summary
    // printed.
    std::unique_ptr<android::AudioTrack> track;
    // Opened and closed by main, written by on_track_data. It must be open before the renderer
    // starts and closed after the renderer is gone.
    SNDFILE* out = nullptr;
    // Divides the sample count in on_track_data, so it must never be 0 and must match what the
    // renderer sends: main sets it to 2 for 5.1 input with effects on, otherwise to the input's
    // count.
    uint32_t outChannels = 2;
    uint32_t outRate = 44100;
    uint32_t latency = 0;
    uint64_t frames = 0;
    double sumSquares = 0.0;
    int peak = 0;
    uint32_t opens = 0, closes = 0;
    std::string error;
};
// Global because the callbacks have no other way to reach it: on_event receives no user pointer,
// and the sink is registered with nullptr as its context.
Host g_host;

// Sink of the track: measures the samples for the summary's level line and appends them to the
// output file. The data is taken as interleaved 16-bit PCM, so 4096 bytes of stereo are 2048
// samples or 1024 frames.
void on_track_data(void*, const void* data, size_t bytes) {
    Host& h = g_host;
    const size_t samples = bytes / 2;
    // Copied into a typed buffer because the incoming pointer is untyped and need not be aligned
    // for int16_t.
    std::vector<int16_t> s(samples);
    std::memcpy(s.data(), data, samples * 2);
    for (int16_t v : s) {
        h.sumSquares += static_cast<double>(v) * v;
        // Widened to int first, since the absolute value of -32768 does not fit in 16 bits; the
        // peak can thus read 32768.
        h.peak = std::max(h.peak, std::abs(static_cast<int>(v)));
    }
    // Whole frames only: samples left over from an incomplete frame count in the level figures but
    // are not written.
    const sf_count_t frames = static_cast<sf_count_t>(samples / h.outChannels);
    if (h.out && frames > 0) sf_writef_short(h.out, s.data(), frames);
    h.frames += static_cast<uint64_t>(frames);
}

// Plays the host's part when the renderer wants a track: builds one in the requested format and
// hands it back through prepareAudioTrack while still inside the callback. Other event codes are
// ignored and also answer 0.
int32_t on_event(uint32_t code, uint32_t rate, uint32_t channels, uint32_t, uint32_t, uint32_t) {
    Host& h = g_host;
    if (code == QOR_RAL_EVENT_OPEN_TRACK) {
        ++h.opens;
        // Assigning destroys the track of an earlier open, so the write count in the summary is
        // asked of the last track, while opens counts them all.
        h.track = std::make_unique<android::AudioTrack>(rate, channels);
        // Latency and sink are set before prepare passes the track on, so the renderer never holds
        // a track that lacks them and no early data misses the file.
        h.track->setLatency(h.latency);
        h.track->setSink(on_track_data, nullptr);
        h.prepare(h.track.get());
    } else if (code == QOR_RAL_EVENT_CLOSE_TRACK) {
        ++h.closes;  // the object lives on until the summary has read it
    }
    return 0;
}

QorRalAudioFunctions g_table;
int g_registrations = 0;
// Keeps a copy of the function table, so later calls do not depend on the plug-in's own table
// staying in place. Only the expected kind and id with a non-null table count; main demands
// exactly one such registration before it uses g_table.
int32_t on_register(uint32_t kind, void* table, uint32_t id) {
    if (kind == QOR_RAL_REGISTER_KIND && id == QOR_RAL_REGISTER_ID && table) {
        std::memcpy(&g_table, table, sizeof g_table);
        ++g_registrations;
    }
    return 0;
}

// Strict decimal parser: the whole string must be a number that fits 32 bits. *v is written only
// on success.
bool parse_uint(const char* s, uint32_t* v) {
    char* end = nullptr;
    errno = 0;
    const unsigned long x = std::strtoul(s, &end, 10);
    // Each test closes a gap of strtoul: it returns 0 for an empty string, stops silently at
    // trailing text such as "12x", reports overflow through errno only, may return more than 32
    // bits, and accepts a leading minus by wrapping the value.
    if (!s[0] || *end || errno || x > 0xFFFFFFFFul || s[0] == '-') return false;
    *v = static_cast<uint32_t>(x);
    return true;
}

// Fills *o from the command line, or sets *err and returns false. Options and file names may come
// in any order. Limits that depend on several options are checked after the loop, when all of them
// are known.
bool parse_args(int argc, char** argv, Options* o, std::string* err) {
    std::vector<std::string> pos;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument as the option's value and moves i past it, so the loop does not
        // read it again as an option or a file name. The value is taken as it stands, even if it
        // starts with a dash.
        auto value = [&](const char** v) {
            if (i + 1 >= argc) {
                *err = a + " needs a value";
                return false;
            }
            *v = argv[++i];
            return true;
        };
        const char* v = nullptr;
        uint32_t u = 0;
        if (a == "--help" || a == "-h") {
            // Leaves the process at once, so --help works without file names and whatever follows
            // it.
            std::fputs(kUsage, stdout);
            std::exit(kExitOk);
        } else if (a == "--plugin") {
            if (!value(&v)) return false;
            o->plugin = v;
        } else if (a == "--speed") {
            if (!value(&v)) return false;
            if (!parse_uint(v, &u) || u < 50 || u > 200) {
                *err = std::string("--speed takes 50 ... 200 (percent of normal speed), not ") + v;
                return false;
            }
            o->speed = static_cast<int>(u);
        } else if (a == "--mode" || a == "--strength" || a == "--bass" || a == "--block" || a == "--latency" ||
                   a == "--cts-every" || a == "--rate" || a == "--channels") {
            if (!value(&v)) return false;
            // One parser for all whole-number options; it checks only the syntax. Mode, block and
            // strengths get their ranges after the loop, rate and channels in generate().
            if (!parse_uint(v, &u)) {
                *err = a + " takes a whole number of 0 or more, not " + v;
                return false;
            }
            if (a == "--mode") o->mode = u;
            if (a == "--strength") o->strength = u, o->strengthSet = true;
            if (a == "--bass") o->bass = u, o->bassSet = true;
            if (a == "--block") o->block = u;
            if (a == "--latency") o->latency = u;
            if (a == "--cts-every") o->ctsEvery = u;
            if (a == "--rate") o->rate = u;
            if (a == "--channels") o->channels = u;
        } else if (a == "--volume") {
            if (!value(&v)) return false;
            char* end = nullptr;
            o->volume = std::strtof(v, &end);
            // Written as a negated range so that "nan", which strtof accepts and which fails every
            // comparison, is refused as well.
            if (!*v || *end || !(o->volume >= 0.0f && o->volume <= 1.0f)) {
                *err = std::string("--volume takes a gain of 0.0 ... 1.0, not ") + v;
                return false;
            }
            o->volumeSet = true;
        } else if (a == "--pause") {
            if (!value(&v)) return false;
            const char* colon = std::strchr(v, ':');
            PauseSpan p{};
            // Both halves go through parse_uint, which refuses empty text, so "2000:" and ":500"
            // fail while "2000:500" pauses at 2000 ms for 500 ms. The left half needs its own
            // string because the parser reads up to the terminator.
            if (!colon || !parse_uint(std::string(v, colon).c_str(), &p.at) || !parse_uint(colon + 1, &p.length) ||
                p.length > 60000) {
                *err = "--pause takes AT_MS:FOR_MS (FOR_MS up to 60000)";
                return false;
            }
            o->pauses.push_back(p);
        } else if (a == "--no-effects") {
            o->effects = false;
        } else if (a == "--quiet") {
            o->quiet = true;
        } else if (a == "-v" || a == "--verbose") {
            o->verbose = true;
        } else if (a == "--generate" || a == "--generate-music" || a == "--generate-51") {
            if (!value(&v)) return false;
            o->signal = a == "--generate" ? Signal::Tone : a == "--generate-music" ? Signal::Music : Signal::Surround;
            char* end = nullptr;
            o->generate = std::strtod(v, &end);
            // The negated comparison also refuses NaN and an empty value, which strtod turns into
            // 0. The result is always above 0, which main relies on to recognise a generate run.
            if (*end || !(o->generate > 0.0) || o->generate > 3600.0) {
                *err = a + " takes a duration in seconds (up to 3600)";
                return false;
            }
        } else if (!a.empty() && a[0] == '-') {
            *err = "unknown option " + a;
            return false;
        } else {
            pos.push_back(a);
        }
    }
    // Generating needs one name, the file to create, which is stored in input. The function
    // returns before the checks on block, mode and strengths, as generate() reads none of them.
    if (o->generate > 0.0) {
        if (pos.size() != 1) {
            *err = "--generate writes one file: give its name";
            return false;
        }
        o->input = pos[0];
        return true;
    }
    if (pos.size() != 2) {
        *err = "give an input and an output WAV file";
        return false;
    }
    const uint32_t maxBlock = o->effects ? kSpeedControlBlock : 65535;
    if (o->block == 0 || o->block > maxBlock) {
        *err = "--block takes 1 ... " + std::to_string(maxBlock) + " frames" +
               (o->effects ? " (the speed control's longest block; up to 65535 with --no-effects)" : "") + ", not " +
               std::to_string(o->block);
        return false;
    }
    if (o->mode >= kModeCount) {
        *err = "--mode takes 0 ... 6 (qorrender --help names them), not " + std::to_string(o->mode);
        return false;
    }
    // Valid as an index only after the mode check above.
    const ModeInfo& m = kModes[o->mode];
    const struct {
        const char* option;
        uint32_t value;
        int max;
    } strengths[] = {{"--strength", o->strength, m.strength_max}, {"--bass", o->bass, m.bass_max}};
    for (const auto& st : strengths) {
        // A negative limit means the mode has no such strength, so any value passes here and main
        // prints a note instead. Testing the sign first also keeps -1 from turning into a huge
        // unsigned limit. With mode 2, --bass 9 is refused; with mode 4 it passes.
        if (st.max >= 0 && st.value > static_cast<uint32_t>(st.max)) {
            *err = std::string(st.option) + " takes 0 ... " + std::to_string(st.max) + " with mode " +
                   std::to_string(o->mode) + " (" + m.name + "), not " + std::to_string(st.value);
            return false;
        }
    }
    o->input = pos[0];
    o->output = pos[1];
    // The playback loop looks only at the next pause in the list, so they must be in time order
    // however they were typed.
    std::sort(o->pauses.begin(), o->pauses.end(), [](const PauseSpan& x, const PauseSpan& y) { return x.at < y.at; });
    return true;
}

// Writes the test file named by input and returns the exit status for main. --channels applies to
// the tone only: music is always stereo and the surround scene always has 6 channels.
int generate(const Options& o) {
    const uint32_t channels = o.signal == Signal::Tone ? o.channels : o.signal == Signal::Music ? 2 : 6;
    if (channels < 1 || channels > 8 || o.rate < 1000 || o.rate > 192000) {
        std::fprintf(stderr, "qorrender: --generate takes 1 ... 8 channels and 1000 ... 192000 Hz\n");
        return 2;
    }
    SF_INFO info{};
    info.samplerate = static_cast<int>(o.rate);
    info.channels = static_cast<int>(channels);
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(o.input.c_str(), SFM_WRITE, &info);
    if (!f) {
        std::fprintf(stderr, "qorrender: cannot create %s: %s\n", o.input.c_str(), std::strerror(errno));
        return kExitUsage;
    }
    // Fractions of a frame are cut off: 0.5 s at 44100 Hz gives 22050 frames.
    const uint64_t frames = static_cast<uint64_t>(o.generate * o.rate);
    if (o.signal != Signal::Tone) {
        // Captures nothing, so it can serve as a plain function pointer; the open file travels
        // through the void pointer instead. count is in frames, not samples, and a short write is
        // reported as false.
        const auto sink = [](void* file, const int16_t* pcm, size_t count) {
            const sf_count_t n = static_cast<sf_count_t>(count);
            return sf_writef_short(static_cast<SNDFILE*>(file), pcm, n) == n;
        };
        const bool ok = qorrender::render_material(
            o.signal == Signal::Music ? qorrender::Material::Music : qorrender::Material::Surround, o.rate, frames,
            sink, f);
        sf_close(f);
        if (!ok) {
            std::fprintf(stderr, "qorrender: writing %s failed\n", o.input.c_str());
            return kExitUsage;
        }
        std::printf("wrote %s: %llu frames, %u Hz, %u channels, %s\n", o.input.c_str(),
                    static_cast<unsigned long long>(frames), o.rate, channels,
                    o.signal == Signal::Music ? "music" : "5.1 scene (FL FR C LFE SL SR)");
        return 0;
    }
    std::vector<int16_t> frame(o.channels);
    for (uint64_t i = 0; i < frames; ++i) {
        // The amplitude 16384 is half of the 16-bit full scale, which is the -6 dB of the help
        // text. The phase is computed from the frame number rather than added up, so rounding
        // errors do not build up over a long file.
        const double v = 16384.0 * std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(i) / o.rate);
        // Every channel carries the same sample.
        std::fill(frame.begin(), frame.end(), static_cast<int16_t>(std::lrint(v)));
        sf_writef_short(f, frame.data(), 1);
    }
    sf_close(f);
    std::printf("wrote %s: %llu frames, %u Hz, %u channels, 1 kHz tone\n", o.input.c_str(),
                static_cast<unsigned long long>(frames), o.rate, o.channels);
    return 0;
}

// Finds the plug-in relative to the executable instead of the current folder, so the tool works
// from anywhere. If the link cannot be read, the bare relative path is returned.
std::string default_plugin() {
    char buf[4096];
    // readlink adds no terminator, so one byte is kept free for the zero written below.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return QORRENDER_DEFAULT_PLUGIN;
    buf[n] = 0;
    std::string dir(buf);
    // Keeps the slash: "/a/bin/qorrender" becomes "/a/bin/", to which the relative path is
    // appended.
    dir = dir.substr(0, dir.rfind('/') + 1);
    return dir + QORRENDER_DEFAULT_PLUGIN;
}

// Resolves one exported function and reports a missing one by name. T is deduced from the variable
// passed in, so that variable's declaration alone fixes the signature; dlsym cannot check it.
template <typename T>
bool lookup(void* lib, const char* name, T* fn) {
    *fn = reinterpret_cast<T>(dlsym(lib, name));
    if (!*fn) std::fprintf(stderr, "qorrender: cannot load the plug-in: it has no %s\n", name);
    return *fn != nullptr;
}

// Redraws a 40-column bar in place on standard error. Nothing is printed without a terminal or
// when the length is unknown, which also avoids dividing by 0.
void show_progress(bool tty, uint64_t done, uint64_t total, bool final) {
    if (!tty || total == 0) return;
    const int width = 40;
    const int filled = static_cast<int>(width * done / total);
    // The precision cuts the row of hashes and the padded empty string fills the rest: 22050 of
    // 44100 frames give 20 hashes, 20 spaces and 50%. The carriage return starts the line over, so
    // the next call overwrites it.
    std::fprintf(stderr, "\r[%.*s%*s] %3d%%", filled, "########################################", width - filled, "",
                 static_cast<int>(100 * done / total));
    if (final) std::fputc('\n', stderr);
    std::fflush(stderr);
}

}  // namespace

// Why a file cannot be read as sound, in plain words.
std::string unreadable_reason(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::string("cannot open it: ") + std::strerror(errno);
    uint8_t head[64];
    const size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    struct stat st {};
    // Has to come before the empty check: on Linux a folder can be opened for reading, but reading
    // it yields no bytes, so it would be called an empty file.
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return "it is a folder";
    if (n == 0) return "the file is empty";
    const char* kind = qorplay::file_kind_name(head, n);
    if (kind) return std::string("it is ") + kind + ", not a sound file";
    // Twelve bytes are needed because the WAVE tag sits at offsets 8 to 11, after RIFF and the
    // size field.
    if (n >= 12 && !std::memcmp(head, "RIFF", 4) && !std::memcmp(head + 8, "WAVE", 4))
        return "its WAV header is damaged or the file is cut inside it";
    return "it is not a sound file qorrender reads (WAV, or another format of libsndfile)";
}

// Runs in a fixed order: parse, check the input, load the plug-in, open the output, create and
// register the renderer, init, play, tear down, summarise. Until the output is open, errors return
// directly. From then on they only set status, so that the teardown runs in every case.
int main(int argc, char** argv) {
    Options o;
    std::string err;
    if (!parse_args(argc, argv, &o, &err)) {
        std::fprintf(stderr, "qorrender: %s\n%s", err.c_str(), kShortUsage);
        return kExitUsage;
    }
    // Comes before anything touches the plug-in, so test files can be made without one.
    if (o.generate > 0.0) return generate(o);
    if (o.plugin.empty()) o.plugin = default_plugin();

    SF_INFO inInfo{};
    SNDFILE* in = sf_open(o.input.c_str(), SFM_READ, &inInfo);
    if (!in) {
        std::fprintf(stderr, "qorrender: cannot read %s: %s\n", o.input.c_str(), unreadable_reason(o.input).c_str());
        return kExitUsage;
    }
    const uint32_t rate = static_cast<uint32_t>(inInfo.samplerate);
    const uint32_t channels = static_cast<uint32_t>(inInfo.channels);
    // Found out before playing and kept: a non-empty text gives the note now and exit status 3 at
    // the end.
    const std::string cut = qorrender::wav_cut_note(o.input);

    // What the renderer and its speed control take, said before anything is played.
    const bool speed_control_rate =
        std::find(std::begin(kSpeedControlRates), std::end(kSpeedControlRates), rate) != std::end(kSpeedControlRates);
    std::string unsuitable;
    // Only the first matching reason is reported. For example, 96000 Hz is refused outright, while
    // 44056 Hz is refused only with effects on and a speed other than 100.
    if (rate > kRendererMaxRate) {
        unsuitable = "the renderer plays up to 48000 Hz; the file has " + std::to_string(rate) + " Hz";
    } else if (o.effects && o.speed != 100 && !speed_control_rate) {
        unsuitable = "the speed control takes 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100 or 48000 Hz; "
                     "the file has " + std::to_string(rate) + " Hz, so it plays at 100 % only";
    } else if (o.effects && channels != 1 && channels != 2 && channels != 6) {
        unsuitable = "with effects on, the renderer takes 1, 2 or 6 channels; the file has " +
                     std::to_string(channels) + " (--no-effects plays it as it is)";
    }
    if (!unsuitable.empty()) {
        std::fprintf(stderr, "qorrender: %s: %s\n", o.input.c_str(), unsuitable.c_str());
        sf_close(in);
        return kExitUsage;
    }
    if (o.effects) {
        const ModeInfo& m = kModes[o.mode];
        // From here on the run is possible but may not do what the user expects, so these are
        // notes and leave the exit status alone.
        if (!speed_control_rate)
            std::fprintf(stderr, "qorrender: note: the speed control does not take %u Hz: the renderer plays it at "
                                 "normal speed, with the effect\n", rate);
        if (channels == 6 && o.mode != 6)
            std::fprintf(stderr, "qorrender: note: 5.1 input with mode %u (%s) is only downmixed to stereo; mode 6 "
                                 "(virtual surround) is the effect for 5.1\n", o.mode, m.name);
        if (channels == 1 && o.mode != 0)
            std::fprintf(stderr, "qorrender: note: mono input passes mode %u (%s) unchanged\n", o.mode, m.name);
        // Only non-zero values that were typed count: mode 5 with --bass 3 prints the note, with
        // --bass 0 it does not.
        if ((o.strengthSet && o.strength && m.strength_max < 0) || (o.bassSet && o.bass && m.bass_max < 0))
            std::fprintf(stderr, "qorrender: note: mode %u (%s) reads no strengths; --strength and --bass change "
                                 "nothing\n", o.mode, m.name);
    }
    if (!cut.empty()) std::fprintf(stderr, "qorrender: note: %s: %s\n", o.input.c_str(), cut.c_str());

    // RTLD_NOW resolves the library's function references here, so a missing dependency shows up
    // as a load error with a text instead of in the middle of playback. RTLD_LOCAL keeps its
    // symbols out of later lookups by other libraries.
    void* lib = dlopen(o.plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "qorrender: cannot load the plug-in: %s\n", dlerror());
        sf_close(in);
        return kExitUsage;
    }
    int32_t (*create)(int32_t, uint32_t, QorRalEventCallback) = nullptr;
    int32_t (*destroy)() = nullptr;
    int32_t (*reg)(QorRalRegisterCallback) = nullptr;
    int32_t (*setParam)(uint32_t, uint32_t, uint32_t) = nullptr;
    int32_t (*setVolume)(float) = nullptr;
    // Stops at the first missing symbol, so one message is printed. All six must be present before
    // create runs, as on_event may need prepare from then on.
    if (!lookup(lib, "qorRALBody_Audio_create", &create) || !lookup(lib, "qorRALBody_Audio_delete", &destroy) ||
        !lookup(lib, "qorRALBody_Register", &reg) || !lookup(lib, "qorRALBody_Audio_VireoSetParam", &setParam) ||
        !lookup(lib, "qorRALBody_Audio_SetVolume", &setVolume) ||
        !lookup(lib, "qorRALBody_Audio_prepareAudioTrack", &g_host.prepare)) {
        sf_close(in);
        return kExitUsage;
    }

    // What the track receives: 5.1 leaves the effect stage as stereo.
    g_host.outChannels = (o.effects && channels == 6) ? 2 : channels;
    g_host.outRate = rate;
    g_host.latency = o.latency;
    SF_INFO outInfo{};
    outInfo.samplerate = inInfo.samplerate;
    outInfo.channels = static_cast<int>(g_host.outChannels);
    outInfo.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    // Opened before the renderer exists, so that the first data to reach the track already has a
    // file to go to.
    g_host.out = sf_open(o.output.c_str(), SFM_WRITE, &outInfo);
    if (!g_host.out) {
        std::fprintf(stderr, "qorrender: cannot create %s: %s\n", o.output.c_str(), std::strerror(errno));
        sf_close(in);
        return kExitUsage;
    }

    // Every call into the plug-in runs with its standard error caught: shown
    // only with -v, identical lines once.
    plugin_log::PluginLog log;
    plugin_log::open(&log, o.verbose);
    // Wraps a single plug-in call. The Call object lives until fn has returned, so the capture
    // ends with the call and the tool's own messages, printed outside it, still reach the
    // terminal.
    auto call = [&log](auto&& fn) {
        plugin_log::Call c(&log);
        return fn();
    };

    // The host creates the renderer by name, the engine registers it.
    call([&] { return create(o.verbose ? 0 : -1, o.effects ? 1u : 0u, on_event); });
    call([&] { return reg(on_register); });
    int status = kExitOk;
    void* ud = nullptr;
    // Without exactly one registration g_table is still empty or ambiguous, and init must not be
    // called through it.
    if (g_registrations != 1) {
        std::fprintf(stderr, "qorrender: the plug-in did not register its table\n");
        status = kExitRendererFailed;
    }
    int32_t initResult = -1;
    if (status == kExitOk) {
        // The renderer works on 16-bit samples here, matching the int16_t buffers below. ud
        // receives its handle, which every later table call needs.
        initResult = call([&] { return g_table.init(1, rate, channels, 16, o.block, &ud); });
        // Both signs of failure count: a negative result, or no handle. A result of 1 is a success
        // with a limitation, so playback goes on.
        if (initResult < 0 || !ud) {
            std::fprintf(stderr, "qorrender: init refused %u Hz, %u channels, %u frames per buffer (%d)\n", rate,
                         channels, o.block, initResult);
            status = kExitRendererFailed;
        } else if (initResult == 1) {
            std::fprintf(stderr, "qorrender: the speed control refused this format; it plays at normal speed\n");
        }
    }
    // The track is expected to exist once init has returned; without one nothing would reach the
    // output file.
    if (status == kExitOk && !g_host.track) {
        std::fprintf(stderr, "qorrender: no audio track was opened\n");
        status = kExitRendererFailed;
    }

    uint64_t inFrames = 0, buffers = 0;
    const auto started = std::chrono::steady_clock::now();
    if (status == kExitOk) {
        // Skipped when no gain was given, which leaves the renderer at its own setting.
        if (o.volumeSet) call([&] { return setVolume(o.volume); });
        if (o.effects) {
            call([&] { return setParam(o.mode, o.strength, o.bass); });
            // The renderer takes the difference from normal speed in percent: 50 becomes -50, 100
            // becomes 0 and 200 becomes 100.
            call([&] { return g_table.setPlaybackRate(o.speed - 100, ud); });
        } else if (o.speed != 100) {
            std::fprintf(stderr, "qorrender: without effects the speed stays at 100 %%\n");
        }
        const bool tty = !o.quiet && isatty(STDERR_FILENO);
        // 0 stands for an unknown length and switches the progress bar off.
        const uint64_t total = inInfo.frames > 0 ? static_cast<uint64_t>(inInfo.frames) : 0;
        std::vector<int16_t> frames(static_cast<size_t>(o.block) * channels);
        size_t nextPause = 0;
        uint32_t nextCts = 0;
        // Asks the renderer for its clock and prints it beside the engine's time stamp. With
        // --quiet the call is still made and only the line is dropped.
        auto print_cts = [&](uint32_t ts, const char* note) {
            uint32_t cts = 0;
            call([&] { return g_table.getCurrentCTS(&cts, ud); });
            if (!o.quiet) {
                // Moves the cursor back to the start of the line, so the clock line covers the
                // progress bar instead of following it.
                if (tty) std::fputc('\r', stderr);
                std::printf("time %8u ms  getCurrentCTS %8u ms%s\n", ts, cts, note);
            }
        };
        auto last_progress = started;
        for (;;) {
            // Time stamp of the first frame in the coming buffer, from the frames already
            // delivered: after one block of 1024 at 44100 Hz it is 23 ms. The product is formed in
            // 64 bits and rounding does not add up, as it starts from the total each time.
            const uint32_t ts = static_cast<uint32_t>(inFrames * 1000 / rate);
            // The engine pauses at a time stamp; real time goes on until it resumes.
            while (nextPause < o.pauses.size() && ts >= o.pauses[nextPause].at) {
                const PauseSpan p = o.pauses[nextPause++];
                call([&] { return g_table.pause(ud); });
                print_cts(ts, "  (paused)");
                // Sleeps in slices so the clock can be shown while paused. With the default
                // settings a pause of 600 ms is slept as 250, 250 and 100 ms.
                const uint32_t step = o.ctsEvery ? std::min(o.ctsEvery, 250u) : 250u;
                for (uint32_t waited = 0; waited < p.length;) {
                    const uint32_t d = std::min(step, p.length - waited);
                    usleep(d * 1000u);
                    waited += d;
                    if (o.ctsEvery) print_cts(ts, "  (paused)");
                }
                call([&] { return g_table.resume(ud, 0, 0); });
                print_cts(ts, "  (resumed)");
            }
            uint8_t* buf = nullptr;
            uint32_t size = 0;
            // The buffer is requested before the file is read, because its size limits how much
            // may be read. At the end of the file the last one obtained is therefore not passed to
            // consumeBuffer.
            call([&] { return g_table.getEmptyBuffer(ts, &buf, &size, ud); });
            const uint32_t frameBytes = channels * 2;
            // Bounded by both buffers: the block size keeps the read inside frames, the reported
            // size keeps the copy inside buf. If size stays 0, nothing is read and the loop ends
            // before buf is used.
            const uint32_t want = std::min<uint32_t>(o.block, size / frameBytes);
            const sf_count_t got = sf_readf_short(in, frames.data(), want);
            if (got <= 0) break;
            std::memcpy(buf, frames.data(), static_cast<size_t>(got) * frameBytes);
            // The byte count follows what was actually read, so the last buffer may be shorter
            // than the others.
            call([&] { return g_table.consumeBuffer(buf, static_cast<uint32_t>(got) * frameBytes, 0, 0, ud); });
            inFrames += static_cast<uint64_t>(got);
            ++buffers;
            if (o.ctsEvery && ts >= nextCts) {
                print_cts(ts, "");
                // Moves to the next multiple of the interval instead of adding it to ts, so the
                // lines do not drift. At 44100 Hz with blocks of 1024, the line due at 1000 is
                // printed at 1021 and the next falls due at 2000.
                nextCts = ts - ts % o.ctsEvery + o.ctsEvery;
            }
            const auto now = std::chrono::steady_clock::now();
            // Limits redrawing to about five times a second; rendering may run far faster than
            // real time.
            if (now - last_progress > std::chrono::milliseconds(200)) {
                show_progress(tty, inFrames, total, false);
                last_progress = now;
            }
        }
        show_progress(tty, inFrames, total, true);
    }
    // Depends on the handle, not on status, so a renderer that was set up but opened no track is
    // still shut down. deinit must precede destroy, and both must precede the log's finish because
    // they run through call.
    if (ud) call([&] { return g_table.deinit(ud); });
    call([&] { return destroy(); });
    plugin_log::finish(&log);
    sf_close(in);
    // Closed only after the renderer is deleted, so data delivered during shutdown still lands in
    // the file.
    sf_close(g_host.out);
    // Covers playback and teardown, including the real time spent in pauses.
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    if (status == kExitOk) {
        const double inSec = static_cast<double>(inFrames) / rate;
        // Uses the input rate because the output file is written at that rate. The ratio of the
        // two durations shows the speed at work: at 200 % it comes out near 0.5.
        const double outSec = static_cast<double>(g_host.frames) / rate;
        const uint64_t samples = g_host.frames * g_host.outChannels;
        // The mean runs over the samples of all channels together; without any output the level is
        // 0 instead of a division by zero.
        const double rms = samples ? std::sqrt(g_host.sumSquares / static_cast<double>(samples)) : 0.0;
        std::printf("input   %s: %u Hz, %u channels, %llu frames (%.3f s) in %llu buffers\n", o.input.c_str(), rate,
                    channels, static_cast<unsigned long long>(inFrames), inSec,
                    static_cast<unsigned long long>(buffers));
        std::printf("output  %s: %u channels, %llu frames (%.3f s), %zu writes\n", o.output.c_str(),
                    g_host.outChannels, static_cast<unsigned long long>(g_host.frames), outSec,
                    g_host.track ? g_host.track->countOf(android::kTrackWrite) : size_t{0});
        std::printf("speed   %d %% (duration ratio %.4f), effects %s, mode %u (%s), strength %u, bass %u, gain %.3f\n",
                    o.speed, inSec > 0 ? outSec / inSec : 0.0, o.effects ? "on" : "off", o.mode,
                    o.effects ? kModes[o.mode].name : "none", o.strength, o.bass,
                    static_cast<double>(o.volumeSet ? o.volume : 1.0f));
        std::printf("level   peak %d, rms %.1f; track opened %u, closed %u; %.2f s to render\n", g_host.peak, rms,
                    g_host.opens, g_host.closes, secs);
        if (!cut.empty()) {
            std::fprintf(stderr, "qorrender: %s is cut short: everything it holds was rendered\n", o.input.c_str());
            // Set only after a successful run, so a renderer failure keeps its status 1 even when
            // the input is also cut short.
            status = kExitFileCut;
        }
    }
    // Destroys the track here, after its last reader above, instead of leaving it to the
    // destruction of globals at exit.
    g_host.track.reset();
    // The plug-in stays loaded: its static objects may still be registered for exit.
    return status;
}
