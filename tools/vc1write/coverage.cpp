#include "coverage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "media/picture.h"

namespace vc1write {
namespace {

struct SeqField {
    const char* name;
    int32_t SequenceOptions::*member;
};
const SeqField kSeqFields[] = {
    {"profile", &SequenceOptions::profile},         {"width", &SequenceOptions::width},
    {"height", &SequenceOptions::height},           {"loopfilter", &SequenceOptions::loopfilter},
    {"multires", &SequenceOptions::multires},       {"fastuvmc", &SequenceOptions::fastuvmc},
    {"extended_mv", &SequenceOptions::extended_mv}, {"dquant", &SequenceOptions::dquant},
    {"vstransform", &SequenceOptions::vstransform}, {"overlap", &SequenceOptions::overlap},
    {"rangered", &SequenceOptions::rangered},       {"maxbframes", &SequenceOptions::maxbframes},
    {"quantizer", &SequenceOptions::quantizer},     {"finterpflag", &SequenceOptions::finterpflag},
    {"rtm_flag", &SequenceOptions::rtm_flag},       {"syncmarker", &SequenceOptions::syncmarker},
    {"level", &SequenceOptions::level},             {"postprocflag", &SequenceOptions::postprocflag},
    {"pulldown", &SequenceOptions::pulldown},       {"interlace", &SequenceOptions::interlace},
    {"tfcntrflag", &SequenceOptions::tfcntrflag},   {"display_ext", &SequenceOptions::display_ext},
    {"hrd_buckets", &SequenceOptions::hrd_buckets}, {"closed_entry", &SequenceOptions::closed_entry},
    {"coded_size_in_entry", &SequenceOptions::coded_size_in_entry},
    {"extended_dmv", &SequenceOptions::extended_dmv}, {"range_mapy", &SequenceOptions::range_mapy},
    {"range_mapuv", &SequenceOptions::range_mapuv},
};

struct PicField {
    const char* name;
    int32_t PictureOptions::*member;
};
const PicField kPicFields[] = {
    {"pqindex", &PictureOptions::pqindex},         {"halfqp", &PictureOptions::halfqp},
    {"pquantizer", &PictureOptions::pquantizer},   {"mvrange", &PictureOptions::mvrange},
    {"respic", &PictureOptions::respic},           {"rangeredfrm", &PictureOptions::rangeredfrm},
    {"rndctrl", &PictureOptions::rndctrl},         {"mvmode", &PictureOptions::mvmode},
    {"intensity", &PictureOptions::intensity},     {"lumscale", &PictureOptions::lumscale},
    {"lumshift", &PictureOptions::lumshift},       {"mvtab", &PictureOptions::mvtab},
    {"cbptab", &PictureOptions::cbptab},           {"transacfrm", &PictureOptions::transacfrm},
    {"transacfrm2", &PictureOptions::transacfrm2}, {"transdctab", &PictureOptions::transdctab},
    {"dquantfrm", &PictureOptions::dquantfrm},     {"dqprofile", &PictureOptions::dqprofile},
    {"dqsbedge", &PictureOptions::dqsbedge},       {"dqbilevel", &PictureOptions::dqbilevel},
    {"pqdiff", &PictureOptions::pqdiff},           {"abspq", &PictureOptions::abspq},
    {"ttmbf", &PictureOptions::ttmbf},             {"ttfrm", &PictureOptions::ttfrm},
    {"condover", &PictureOptions::condover},       {"bfraction_code", &PictureOptions::bfraction_code},
    {"interpfrm", &PictureOptions::interpfrm},     {"skip_period", &PictureOptions::skip_period},
    {"skip_phase", &PictureOptions::skip_phase},   {"intra_period", &PictureOptions::intra_period},
    {"intra_phase", &PictureOptions::intra_phase}, {"fourmv_period", &PictureOptions::fourmv_period},
    {"direct_period", &PictureOptions::direct_period}, {"direct_phase", &PictureOptions::direct_phase},
    {"acpred_period", &PictureOptions::acpred_period}, {"overflag_period", &PictureOptions::overflag_period},
    {"bmv_cycle", &PictureOptions::bmv_cycle},     {"ttmb_cycle", &PictureOptions::ttmb_cycle},
    {"mquant_cycle", &PictureOptions::mquant_cycle}, {"escape_mode", &PictureOptions::escape_mode},
    {"far_vectors", &PictureOptions::far_vectors}, {"fractional", &PictureOptions::fractional},
    {"search", &PictureOptions::search},           {"hybrid_choice", &PictureOptions::hybrid_choice},
};

struct PlaneField {
    const char* name;
    PlaneCoding PictureOptions::*member;
};
const PlaneField kPlaneFields[] = {
    {"skip_plane", &PictureOptions::skip_plane},     {"direct_plane", &PictureOptions::direct_plane},
    {"mvtype_plane", &PictureOptions::mvtype_plane}, {"acpred_plane", &PictureOptions::acpred_plane},
    {"overflags_plane", &PictureOptions::overflags_plane},
};

// Splits "a=1,b=2" into pairs; false on a malformed item.
bool split_settings(const std::string& list, std::vector<std::pair<std::string, std::string>>* out,
                    std::string* error) {
    size_t pos = 0;
    while (pos < list.size()) {
        size_t end = list.find(',', pos);
        if (end == std::string::npos) end = list.size();
        const std::string item = list.substr(pos, end - pos);
        const size_t eq = item.find('=');
        if (eq == std::string::npos || eq == 0) {
            *error = "setting '" + item + "' is not NAME=VALUE";
            return false;
        }
        out->push_back({item.substr(0, eq), item.substr(eq + 1)});
        pos = end + 1;
    }
    return true;
}

bool to_int(const std::string& s, int32_t* v) {
    char* end = nullptr;
    const long x = std::strtol(s.c_str(), &end, 0);
    if (s.empty() || *end) return false;
    *v = static_cast<int32_t>(x);
    return true;
}

int32_t type_of(char c) {
    switch (c) {
        case 'I': return kI;
        case 'P': return kP;
        case 'B': return kB;
        case 'b': return kBI;
        case 'S': return kSkipped;
        default: return -1;
    }
}

}  // namespace

bool apply_sequence_settings(const std::string& list, SequenceOptions* seq, std::string* error) {
    std::vector<std::pair<std::string, std::string>> items;
    if (!split_settings(list, &items, error)) return false;
    for (const auto& [k, v] : items) {
        if (k == "profile" && (v == "simple" || v == "main" || v == "advanced")) {
            seq->profile = v == "simple" ? kSimple : (v == "main" ? kMain : kAdvanced);
            continue;
        }
        bool found = false;
        for (const SeqField& f : kSeqFields)
            if (k == f.name) {
                if (!to_int(v, &(seq->*f.member))) {
                    *error = "sequence setting " + k + " wants a number, not '" + v + "'";
                    return false;
                }
                found = true;
            }
        if (!found) {
            *error = "unknown sequence setting " + k;
            return false;
        }
    }
    return true;
}

bool apply_picture_settings(const std::string& list, PictureOptions* pic, std::string* error) {
    std::vector<std::pair<std::string, std::string>> items;
    if (!split_settings(list, &items, error)) return false;
    for (const auto& [k, v] : items) {
        bool found = false;
        if (k == "slice_rows") {
            pic->slice_rows.clear();
            size_t pos = 0;
            while (pos < v.size()) {
                size_t end = v.find('/', pos);
                if (end == std::string::npos) end = v.size();
                int32_t row;
                if (!to_int(v.substr(pos, end - pos), &row)) {
                    *error = "slice_rows wants rows like 2/5";
                    return false;
                }
                pic->slice_rows.push_back(row);
                pos = end + 1;
            }
            continue;
        }
        if (k == "slice_header_repeat") {
            int32_t x;
            if (!to_int(v, &x)) {
                *error = "slice_header_repeat wants a number";
                return false;
            }
            pic->slice_header_repeat = static_cast<uint32_t>(x);
            continue;
        }
        for (const PicField& f : kPicFields)
            if (k == f.name) {
                if (!to_int(v, &(pic->*f.member))) {
                    *error = "picture setting " + k + " wants a number, not '" + v + "'";
                    return false;
                }
                found = true;
            }
        for (const PlaneField& f : kPlaneFields) {
            const std::string base = f.name;
            if (k == base + ".mode" || k == base + ".invert") {
                PlaneCoding& c = pic->*f.member;
                if (!to_int(v, k == base + ".mode" ? &c.mode : &c.invert)) {
                    *error = "picture setting " + k + " wants a number";
                    return false;
                }
                found = true;
            }
        }
        if (!found) {
            *error = "unknown picture setting " + k;
            return false;
        }
    }
    return true;
}

bool write_stream(const StreamSpec& spec, WrittenStream* out, std::string* error) {
    *out = WrittenStream{};
    Encoder* e = encoder_open(spec.seq, error);
    if (!e) return false;
    // Source picture of each coded picture: references are shown after the
    // B pictures that follow them in decoding order.
    const size_t n = spec.gop.size();
    std::vector<int32_t> display(n, 0);
    {
        int32_t counter = 0, held = -1;
        for (size_t i = 0; i < n; i++) {
            const int32_t t = type_of(spec.gop[i]);
            if (t < 0) {
                *error = std::string("unknown picture type '") + spec.gop[i] + "' in " + spec.gop;
                encoder_close(e);
                return false;
            }
            if (t == kB || t == kBI) {
                display[i] = counter++;
            } else {
                if (held >= 0) display[held] = counter++;
                held = static_cast<int32_t>(i);
            }
        }
        if (held >= 0) display[held] = counter++;
    }
    out->psnr_min = 99;
    for (size_t i = 0; i < n; i++) {
        PictureOptions o = spec.pic;
        o.type = type_of(spec.gop[i]);
        for (const auto& [k, settings] : spec.at)
            if (k == static_cast<int32_t>(i) && !apply_picture_settings(settings, &o, error)) {
                encoder_close(e);
                return false;
            }
        Picture src;
        if (spec.sources.empty()) src = test_scene(spec.seq.width, spec.seq.height, display[i]);
        else src = spec.sources[static_cast<size_t>(display[i]) % spec.sources.size()];
        const std::string r = encoder_add(e, src, o);
        if (!r.empty()) {
            *error = spec.name + ": picture " + std::to_string(i) + " (" + spec.gop[i] + "): " + r;
            encoder_close(e);
            return false;
        }
    }
    out->stream = encoder_stream(e);
    encoder_close(e);
    for (size_t i = 0; i < n; i++)
        if (spec.gop[i] != 'S' && out->stream.psnr_y[i] < out->psnr_min) out->psnr_min = out->stream.psnr_y[i];
    out->file = spec.seq.profile == kAdvanced ? elementary_stream(out->stream) : rcv_file(out->stream, spec.fps);
    return true;
}

std::vector<uint8_t> picture_list(const std::string& name, const WrittenStream& w) {
    std::string s = "file " + name + "\n";
    long handed = 0, predicted = 0;
    bool held = false;
    const bool low_delay = w.stream.seq.profile != kAdvanced && w.stream.seq.maxbframes == 0;
    for (size_t i = 0; i < w.stream.units.size(); i++) {
        const UnitResult& u = w.stream.units[i];
        const bool b = u.type == "B" || u.type == "BI";
        if (low_delay || b) {
            predicted++;
        } else {
            if (held) predicted++;
            held = true;
        }
        const std::string md5 = w.stream.hands_out[i] ? picture_md5(w.stream.handed_out[i]) : "-";
        if (w.stream.hands_out[i]) handed++;
        // Skipped pictures show as P with the skipped mark the list uses.
        s += std::to_string(i) + " " + u.type + " 0 " + md5 + "\n";
    }
    s += "count " + name + " units " + std::to_string(w.stream.units.size()) + " handed-out " +
         std::to_string(handed) + " predicted " + std::to_string(predicted) + "\n";
    return std::vector<uint8_t>(s.begin(), s.end());
}

std::vector<uint8_t> reconstruction_y4m(const WrittenStream& w, uint32_t fps) {
    const std::string head = qorplay::y4m_header(w.stream.seq.width, w.stream.seq.height, fps, 1);
    std::vector<uint8_t> out(head.begin(), head.end());
    for (size_t i = 0; i < w.stream.handed_out.size(); i++) {
        if (!w.stream.hands_out[i]) continue;
        const Picture& p = w.stream.handed_out[i];
        qorplay::PictureView v;
        v.plane[0] = p.y.data();
        v.plane[1] = p.u.data();
        v.plane[2] = p.v.data();
        v.pitch[0] = p.width;
        v.pitch[1] = v.pitch[2] = (p.width + 1) / 2;
        v.width = p.width;
        v.height = p.height;
        qorplay::append_y4m_frame(v, &out);
    }
    return out;
}

namespace {

bool save(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

StreamSpec spec(const char* name, const char* what, const char* gop, const char* seq, const char* pic,
                double floor, std::vector<std::pair<int32_t, std::string>> at = {}) {
    StreamSpec s;
    s.name = name;
    s.what = what;
    s.gop = gop;
    s.seq.width = 96;
    s.seq.height = 64;
    std::string error;
    if (!apply_sequence_settings(seq, &s.seq, &error) || !apply_picture_settings(pic, &s.pic, &error)) {
        std::fprintf(stderr, "vc1write: coverage %s: %s\n", name, error.c_str());
        std::abort();
    }
    s.at = std::move(at);
    s.psnr_floor = floor;
    return s;
}

}  // namespace

const std::vector<StreamSpec>& coverage_specs() {
    static const std::vector<StreamSpec> specs = {
        spec("cov_simple.rcv", "Simple profile I and P pictures", "IPPPPP", "profile=simple", "pqindex=6", 30),
    };
    return specs;
}

bool write_coverage(const std::string& dir) {
    std::string list, summary;
    bool ok = true;
    for (const StreamSpec& s : coverage_specs()) {
        WrittenStream w;
        std::string error;
        if (!write_stream(s, &w, &error)) {
            std::fprintf(stderr, "vc1write: %s\n", error.c_str());
            ok = false;
            continue;
        }
        if (!save(dir + "/" + s.name, w.file)) {
            std::fprintf(stderr, "vc1write: cannot write %s/%s\n", dir.c_str(), s.name.c_str());
            ok = false;
            continue;
        }
        const std::vector<uint8_t> l = picture_list(s.name, w);
        list.append(l.begin(), l.end());
        char line[512];
        std::snprintf(line, sizeof(line), "%s pictures %zu bytes %zu psnr-min %.2f floor %.1f  %s\n", s.name.c_str(),
                      w.stream.units.size(), w.file.size(), w.psnr_min, s.psnr_floor, s.what.c_str());
        summary += line;
        std::printf("%s", line);
        if (w.psnr_min < s.psnr_floor) {
            std::fprintf(stderr, "vc1write: %s: Y-PSNR %.2f below its floor %.1f\n", s.name.c_str(), w.psnr_min,
                         s.psnr_floor);
            ok = false;
        }
    }
    const std::string head =
        "# Coverage streams of tools/vc1write: every access unit and the picture a decoder must hand out\n"
        "# after it (vc1md5 --pictures format). Regenerate from the top folder:\n"
        "#   build/host/tools/vc1write/vc1write --coverage tests/data/vc1write\n";
    list = head + list;
    ok = save(dir + "/coverage.md5", std::vector<uint8_t>(list.begin(), list.end())) && ok;
    ok = save(dir + "/coverage.txt", std::vector<uint8_t>(summary.begin(), summary.end())) && ok;
    return ok;
}

bool write_demo_clip(const std::string& path) {
    StreamSpec s = spec("demo.vc1", "demo clip", "IPBPBPBPBPBPBPBPB", "profile=advanced,loopfilter=1,dquant=1",
                        "pqindex=5", 0);
    s.seq.width = 320;
    s.seq.height = 240;
    WrittenStream w;
    std::string error;
    if (!write_stream(s, &w, &error)) {
        std::fprintf(stderr, "vc1write: %s\n", error.c_str());
        return false;
    }
    return save(path, w.file);
}

}  // namespace vc1write
