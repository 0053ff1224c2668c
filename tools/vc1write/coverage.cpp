/*
 * Turns short text recipes into encoded VC-1 streams, and writes them to a folder or compares them
 * with the files already there. A recipe holds sequence settings, settings shared by its pictures,
 * and overrides for single pictures; the text is parsed through tables that map names to struct
 * members. write_stream runs the encoder over the recipe and packs the result in the container
 * that suits the profile. write_coverage does this for the whole built-in set, adding a picture
 * list, a summary and a check of quality floors. Nothing is kept between calls except the recipe
 * table, which is built once.
 */
#include "coverage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "media/picture.h"

namespace vc1write {
namespace {

// Ties a setting name to an int32_t member of SequenceOptions. The member pointer is applied to
// the caller's struct as seq->*member, so one loop serves all the rows; a field of another type
// cannot be listed here and needs a branch of its own.
struct SeqField {
    const char* name;
    int32_t SequenceOptions::*member;
};
// The names are matched exactly, case included. A new int32_t option becomes available to recipes
// once it has a row here; without one its name is rejected as unknown.
const SeqField kSeqFields[] = {
    {"profile", &SequenceOptions::profile},         {"width", &SequenceOptions::width},
    {"height", &SequenceOptions::height},           {"loopfilter", &SequenceOptions::loopfilter},
    {"multires", &SequenceOptions::multires},       {"fastuvmc", &SequenceOptions::fastuvmc},
    {"extended_mv", &SequenceOptions::extended_mv}, {"dquant", &SequenceOptions::dquant},
    {"vstransform", &SequenceOptions::vstransform}, {"overlap", &SequenceOptions::overlap},
    {"rangered", &SequenceOptions::rangered},       {"maxbframes", &SequenceOptions::maxbframes},
    {"quantizer", &SequenceOptions::quantizer},     {"finterpflag", &SequenceOptions::finterpflag},
    {"rtm_flag", &SequenceOptions::rtm_flag},       {"syncmarker", &SequenceOptions::syncmarker},
    {"fasttx", &SequenceOptions::fasttx},
    {"level", &SequenceOptions::level},             {"postprocflag", &SequenceOptions::postprocflag},
    {"pulldown", &SequenceOptions::pulldown},       {"interlace", &SequenceOptions::interlace},
    {"tfcntrflag", &SequenceOptions::tfcntrflag},   {"display_ext", &SequenceOptions::display_ext},
    {"hrd_buckets", &SequenceOptions::hrd_buckets}, {"closed_entry", &SequenceOptions::closed_entry},
    {"coded_size_in_entry", &SequenceOptions::coded_size_in_entry},
    {"extended_dmv", &SequenceOptions::extended_dmv}, {"range_mapy", &SequenceOptions::range_mapy},
    {"range_mapuv", &SequenceOptions::range_mapuv},
};

// The same scheme as SeqField, for the int32_t members of PictureOptions. The slice settings are
// not in the table: one is a list of rows and the other is stored unsigned, so
// apply_picture_settings handles them by name.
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

// Points at a whole PlaneCoding rather than at a number. Each row therefore answers to two setting
// names, the plane's name followed by .mode or by .invert.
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
    // An empty list gives no pairs and succeeds, which is how a recipe without settings passes.
    // One trailing comma is accepted, since pos then equals the size and the loop ends, but an
    // empty item between two commas has no '=' and fails.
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
        // The cut is at the first '=', so a value may hold further ones. An empty value, as in
        // "a=", passes here and is left for the code that reads the value to accept or refuse.
        out->push_back({item.substr(0, eq), item.substr(eq + 1)});
        // For the last item end is the list's size, so pos moves one past it and the loop stops.
        pos = end + 1;
    }
    return true;
}

// Base 0 lets strtol read the prefix: "16" and "0x10" both give 16, while "010" is octal and gives
// 8. The number must reach the end of the string, so "12a" fails, and *v keeps its old value on
// failure.
bool to_int(const std::string& s, int32_t* v) {
    char* end = nullptr;
    const long x = std::strtol(s.c_str(), &end, 0);
    // The empty string needs its own test: strtol stops at once on the terminator, so *end alone
    // would let it pass as 0.
    if (s.empty() || *end) return false;
    *v = static_cast<int32_t>(x);
    return true;
}

// Case matters: 'B' is a B picture and 'b' a BI picture. The result -1 marks a letter that is no
// picture type, and write_stream refuses the recipe on it.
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

// Settings are applied from left to right, straight into seq. A repeated name therefore ends with
// its last value, and when an item fails the ones before it stay applied. Only a malformed list is
// caught before anything changes, because the whole list is split first.
bool apply_sequence_settings(const std::string& list, SequenceOptions* seq, std::string* error) {
    std::vector<std::pair<std::string, std::string>> items;
    if (!split_settings(list, &items, error)) return false;
    for (const auto& [k, v] : items) {
        // The three profile names are translated here. Any other value falls through to the table,
        // where profile is a plain number like the rest, so a misspelt name is reported as a value
        // that wants a number.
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

// Works like apply_sequence_settings, including the partial result on failure, with extra forms
// for slices and bitplanes. write_stream calls it again on a copy of the recipe's options to lay a
// picture's overrides over the shared settings.
bool apply_picture_settings(const std::string& list, PictureOptions* pic, std::string* error) {
    std::vector<std::pair<std::string, std::string>> items;
    if (!split_settings(list, &items, error)) return false;
    for (const auto& [k, v] : items) {
        bool found = false;
        if (k == "slice_rows") {
            // Cleared first, so that an override replaces the inherited rows instead of adding to
            // them. "2/5" yields rows 2 and 5, and an empty value leaves no rows at all. The rows
            // are stored in the order given, and their range is not checked here.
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
            // Parsed as a signed number and then converted, because to_int writes an int32_t and
            // this member is unsigned.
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
        // For the row skip_plane, "skip_plane.mode" sets the mode and "skip_plane.invert" the
        // invert value of the same PlaneCoding. The bare name "skip_plane" matches neither form
        // and ends up as an unknown setting.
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

// Encodes the recipe's pictures in the order of the gop string, which is decoding order, and fills
// out with the stream, its lowest luma PSNR and the finished file. out is reset on entry, so a
// failed call leaves no data from an earlier one. Once the encoder is open, each way out of the
// function has to close it.
bool write_stream(const StreamSpec& recipe, WrittenStream* out, std::string* error) {
    *out = WrittenStream{};
    Encoder* e = encoder_open(recipe.seq, error);
    if (!e) return false;
    // Source picture of each coded picture: references are shown after the
    // B pictures that follow them in decoding order.
    const size_t n = recipe.gop.size();
    std::vector<int32_t> display(n, 0);
    {
        // held is the position of the last reference still waiting for its number, or -1 before
        // the first one. A B or BI picture takes the next number at once. Other types, skipped
        // pictures included, first release the held reference and then wait in its place.
        int32_t counter = 0, held = -1;
        for (size_t i = 0; i < n; i++) {
            const int32_t t = type_of(recipe.gop[i]);
            // The whole gop string is checked in this pass, before any picture is coded, so the
            // second loop can use type_of without testing for -1.
            if (t < 0) {
                *error = std::string("unknown picture type '") + recipe.gop[i] + "' in " + recipe.gop;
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
        // The last reference has no successor to release it, so it takes the final number here.
        // With an empty gop nothing is held.
        if (held >= 0) display[held] = counter++;
    }
    // Starting value for the minimum below. It is also the highest value psnr_min can take, and it
    // stays when no picture lowers it.
    out->psnr_min = 99;
    for (size_t i = 0; i < n; i++) {
        // A fresh copy for each picture keeps overrides from leaking into the next one: in
        // cov_dquant2.rcv the entry for picture 3 leaves pictures 0 to 2 at the shared pqdiff=2.
        PictureOptions o = recipe.pic;
        o.type = type_of(recipe.gop[i]);
        // The keys in at are positions in the gop string, counted from 0 in decoding order.
        // Several entries for one picture are applied in turn, the later ones winning, and a key
        // past the end of the gop matches no picture.
        for (const auto& [k, settings] : recipe.at)
            if (k == static_cast<int32_t>(i) && !apply_picture_settings(settings, &o, error)) {
                encoder_close(e);
                return false;
            }
        Picture src;
        if (recipe.sources.empty()) src = test_scene(recipe.seq.width, recipe.seq.height, display[i]);
        else src = recipe.sources[static_cast<size_t>(display[i]) % recipe.sources.size()];
        // An empty string means success; anything else is the reason, to which the recipe name,
        // the picture's position and its type letter are added so that the failing override can be
        // found.
        const std::string r = encoder_add(e, src, o);
        if (!r.empty()) {
            *error = recipe.name + ": picture " + std::to_string(i) + " (" + recipe.gop[i] + "): " + r;
            encoder_close(e);
            return false;
        }
    }
    // The result has to be fetched before the encoder is closed.
    out->stream = encoder_stream(e);
    encoder_close(e);
    // Skipped pictures stay out of the minimum, so that the floor judges only pictures that carry
    // coded data. Any other type counts, B and BI included.
    for (size_t i = 0; i < n; i++)
        if (recipe.gop[i] != 'S' && out->stream.psnr_y[i] < out->psnr_min) out->psnr_min = out->stream.psnr_y[i];
    // The frame rate goes only into the RCV file; the elementary stream is joined from the
    // configuration and the units as they are.
    out->file = recipe.seq.profile == kAdvanced ? elementary_stream(out->stream) : rcv_file(out->stream, recipe.fps);
    return true;
}

// Gives one line for each unit, with its position, its type and the MD5 of the picture handed out
// after it, or "-" when there is none. A closing line holds the totals. handed counts what the
// encoder recorded, while predicted is worked out separately from the picture types and the
// sequence settings.
std::vector<uint8_t> picture_list(const std::string& name, const WrittenStream& w) {
    std::string s = "file " + name + "\n";
    long handed = 0, predicted = 0;
    bool held = false;
    // In Simple and Main streams with maxbframes 0 no picture waits for a later one, so each unit
    // counts as handing one out. Advanced streams do not take this path, whatever their maxbframes
    // says.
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

// Holds the pictures in the order the units hand them out. Units that hand out nothing add no
// frame, so there can be fewer frames than units. The header takes its size from the sequence and
// its rate as fps over 1.
std::vector<uint8_t> reconstruction_y4m(const WrittenStream& w, uint32_t fps) {
    const std::string head = qorplay::y4m_header(w.stream.seq.width, w.stream.seq.height, fps, 1);
    std::vector<uint8_t> out(head.begin(), head.end());
    for (size_t i = 0; i < w.stream.handed_out.size(); i++) {
        if (!w.stream.hands_out[i]) continue;
        qorplay::append_y4m_frame(picture_view(w.stream.handed_out[i]), &out);
    }
    return out;
}

namespace {

bool save(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose is called before ok is looked at, so the file is closed even after a short write. Its
    // result matters as well, because buffered data may reach the disk only then and can still
    // fail.
    return std::fclose(f) == 0 && ok;
}

// Builds a spec from literals. The size of 96x64, which is 6x4 macroblocks, is set before the
// settings are parsed, so a recipe can replace it with width= and height=. A mistake in seq or pic
// aborts the program, since it can only come from the text in the source. The strings in at are
// merely stored here; a mistake there shows when write_stream applies them.
StreamSpec recipe(const char* name, const char* what, const char* gop, const char* seq, const char* pic,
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

// The table is built on the first call and lives until the program ends, so the reference stays
// valid. Its order is also the order of the entries in coverage.md5 and coverage.txt; moving,
// renaming or rewording a stream changes those files and makes a later check fail until they are
// written again.
const std::vector<StreamSpec>& coverage_specs() {
    // Each stream takes one group of paths. The PSNR floors sit a little
    // under what the stream reaches, so that a worse coder shows; skipped
    // macroblocks keep their predicted vector whatever the content does,
    // which is what pulls the streams with many of them down.
    static const std::vector<StreamSpec> specs = {
        recipe("cov_simple.rcv", "Simple profile: I and P pictures, intra and skipped macroblocks, AC prediction",
             "IPPPPP", "profile=simple", "pqindex=6,intra_period=7,skip_period=11,acpred_period=2", 23),
        recipe("cov_fourmv.rcv",
             "four-vector macroblocks (MVMODE mixed): intra luma blocks (one to four, chroma intra from three), "
             "skipped four-vector macroblocks, raw and coded MVTYPEMB, B pictures after them",
             "IPPPBPB", "profile=main,maxbframes=1,loopfilter=1,vstransform=1",
             "pqindex=8,mvmode=3,fourmv_period=2,intra_period=3,skip_period=7", 22,
             {{1, "mvtype_plane.mode=0"}, {2, "mvtype_plane.mode=3,fourmv_period=1,intra_period=5"},
              {3, "mvtype_plane.mode=4,mvtype_plane.invert=1,ttmbf=0,ttmb_cycle=1"},
              {5, "fourmv_period=1,intra_period=1,intra_phase=0,skip_period=0,mvtype_plane.mode=5"}}),
        recipe("cov_dquant.rcv",
             "DQUANT 1 in P pictures: DQBILEVEL, all macroblocks with MQDIFF and ABSMQ, four edges, double "
             "edges 0-3, single edges 0-3; intra macroblocks between quantisers",
             "IPPPPPPPPPPP", "profile=main,dquant=1", "pqindex=8,intra_period=4,dquantfrm=1",
             30,
             {{1, "dqprofile=3,dqbilevel=1,pqdiff=2"},
              {2, "dqprofile=3,dqbilevel=0,mquant_cycle=9"},
              {3, "dqprofile=0,pqdiff=7,abspq=4"},
              {4, "dqprofile=1,dqsbedge=0,pqdiff=1"},
              {5, "dqprofile=1,dqsbedge=1,pqdiff=5"},
              {6, "dqprofile=1,dqsbedge=2,pqdiff=7,abspq=20"},
              {7, "dqprofile=1,dqsbedge=3,pqdiff=0"},
              {8, "dqprofile=2,dqsbedge=0,pqdiff=3"},
              {9, "dqprofile=2,dqsbedge=1,pqdiff=7,abspq=2"},
              {10, "dqprofile=2,dqsbedge=2,pqdiff=4"},
              {11, "dqprofile=2,dqsbedge=3,pqdiff=6"}}),
        recipe("cov_dquant2.rcv", "DQUANT 2 (PQDIFF only) in P and B pictures", "IPBP", "profile=main,dquant=2,maxbframes=1",
             "pqindex=9,pqdiff=2,intra_period=5", 30, {{3, "pqdiff=7,abspq=12"}}),
        recipe("cov_dquant_adv.vc1",
             "Advanced I pictures with per-macroblock quantisers (all macroblocks, DQBILEVEL, edges) and AC "
             "prediction across quantisers; B pictures with MQDIFF",
             "IIIPB", "profile=advanced,dquant=1", "pqindex=7,dquantfrm=1,acpred_period=2,intra_period=3", 30,
             {{0, "dqprofile=3,mquant_cycle=9"},
              {1, "dqprofile=3,dqbilevel=1,pqdiff=4"},
              {2, "dqprofile=2,dqsbedge=3,pqdiff=7,abspq=15"},
              {3, "dqprofile=0,pqdiff=1"},
              {4, "dqprofile=3,mquant_cycle=5"}}),
        recipe("cov_mvrange.rcv", "EXTENDED_MV: MVRANGE 0, 1, 2 and 3 with vectors far past the picture (escape differentials)",
             "IPPPPPB", "profile=main,extended_mv=1,maxbframes=1", "pqindex=8,far_vectors=3", 30,
             {{1, "mvrange=0"}, {2, "mvrange=1"}, {3, "mvrange=2"}, {4, "mvrange=3"}, {5, "mvrange=3,mvmode=2"},
              {6, "mvrange=2"}}),
        recipe("cov_rtm0.rcv",
             "RES_RTM_FLAG 0: per-block and per-macroblock transform types with the half-block code; TTFRM 8x4 and 4x8",
             "IPPPPP", "profile=main,vstransform=1,rtm_flag=0", "pqindex=6,ttmbf=0,intra_period=6", 30,
             {{1, "ttmb_cycle=1"}, {2, "ttmb_cycle=2"}, {3, "ttmbf=1,ttfrm=1"}, {4, "ttmbf=1,ttfrm=2"},
              {5, "ttmb_cycle=1,pqindex=14"}}),
        recipe("cov_rangered.rcv", "RANGERED: range-reduced I, P and B pictures next to full-range ones", "IPPBPB",
             "profile=main,rangered=1,maxbframes=1", "pqindex=6,intra_period=5", 27,
             {{0, "rangeredfrm=1"}, {2, "rangeredfrm=1"}, {3, "rangeredfrm=1"}, {5, "rangeredfrm=1"}}),
        recipe("cov_multires.rcv", "MULTIRES: RESPIC 0-3 on I and P pictures (decoded at the coded size)", "IPPPI",
             "profile=main,multires=1", "pqindex=8", 30,
             {{1, "respic=1"}, {2, "respic=2"}, {3, "respic=3"}, {4, "respic=2"}}),
        recipe("cov_slices.vc1",
             "Advanced slices in I, P and B pictures, with and without a repeated picture header; raw bitplanes",
             "IPBPB", "profile=advanced,width=96,height=80",
             "pqindex=8,intra_period=5,skip_period=9,direct_period=4,skip_plane.mode=0,direct_plane.mode=0,"
             "acpred_plane.mode=0,acpred_period=3",
             23,
             {{0, "slice_rows=1/3"}, {1, "slice_rows=2/4,slice_header_repeat=2"}, {2, "slice_rows=1/2/3/4,slice_header_repeat=10"},
              {3, "slice_rows=4"}, {4, "slice_rows=3,slice_header_repeat=2"}}),
        recipe("cov_b_raw.rcv", "Main-profile B pictures (MAXBFRAMES 2) with raw DIRECTMB and SKIPMB bits, and coded planes",
             "IPBBPBB", "profile=main,maxbframes=2",
             "pqindex=8,direct_period=3,skip_period=7,direct_plane.mode=0,skip_plane.mode=0,intra_period=10", 22,
             {{5, "direct_plane.mode=4,skip_plane.mode=1,skip_plane.invert=1"},
              {6, "direct_plane.mode=5,direct_plane.invert=1,skip_plane.mode=6"}}),
        [] {
            // Every BFRACTION code: the seven 3-bit ones, the fourteen 7-bit
            // ones and the BI code.
            std::vector<std::pair<int32_t, std::string>> at;
            for (int32_t k = 0; k <= 20; k++) at.push_back({k + 2, "bfraction_code=" + std::to_string(k)});
            StreamSpec s = recipe("cov_bfraction.rcv", "all BFRACTION codes (3-bit and 7-bit) and the BI code",
                                "IPBBBBBBBBBBBBBBBBBBBBBbP", "profile=main,maxbframes=7,width=64,height=48",
                                "pqindex=10,intra_period=7", 28, at);
            return s;
        }(),
        recipe("cov_planes_5x3.rcv", "bitplane modes and INVERT on a 5x3 macroblock picture (2x3 tiles, column skip)",
             "IPPPPPPPBP", "profile=main,width=80,height=48,maxbframes=1", "pqindex=8,skip_period=3,direct_period=2", 19.5,
             {{1, "skip_plane.mode=1"}, {2, "skip_plane.mode=2,skip_plane.invert=1"}, {3, "skip_plane.mode=3,skip_plane.invert=1"},
              {4, "skip_plane.mode=4"}, {5, "skip_plane.mode=5,skip_plane.invert=1"}, {6, "skip_plane.mode=6"},
              {7, "skip_plane.mode=2"}, {8, "direct_plane.mode=3,skip_plane.mode=4,skip_plane.invert=1"}}),
        recipe("cov_planes_7x5.vc1",
             "bitplane modes on a 7x5 macroblock picture (3x2 tiles, column and row skip): ACPRED, OVERFLAGS, "
             "SKIPMB, DIRECTMB",
             "IIPPPBP", "profile=advanced,width=112,height=80,overlap=1",
             "pqindex=6,acpred_period=2,condover=2,overflag_period=3,skip_period=4,direct_period=3", 24,
             {{0, "acpred_plane.mode=3,overflags_plane.mode=4,overflags_plane.invert=1"},
              {1, "acpred_plane.mode=1,acpred_plane.invert=1,overflags_plane.mode=5"},
              {2, "skip_plane.mode=3"}, {3, "skip_plane.mode=4,skip_plane.invert=1"}, {4, "skip_plane.mode=6"},
              {5, "direct_plane.mode=3,direct_plane.invert=1,skip_plane.mode=2"}}),
        recipe("cov_tools.rcv",
             "Main-profile P tools: loop filter with overlap, variable transforms, intensity compensation, "
             "half-sample and bilinear vectors, escape modes 1-3, code-table choices",
             "IPPPPPPPP", "profile=main,loopfilter=1,overlap=1,vstransform=1,maxbframes=0",
             "pqindex=12,intra_period=5,ttmbf=0,ttmb_cycle=1", 28,
             {{1, "intensity=1,lumscale=28,lumshift=5"}, {2, "mvmode=0,escape_mode=1,mvtab=1,cbptab=1"},
              {3, "mvmode=2,escape_mode=2,mvtab=2,cbptab=2,transacfrm=1"},
              {4, "escape_mode=3,mvtab=3,cbptab=3,transacfrm=2,transdctab=1"},
              {5, "intensity=1,lumscale=0,lumshift=40,mvmode=2"}, {6, "pqindex=4,halfqp=1,acpred_period=2"},
              {7, "hybrid_choice=1"}, {8, "hybrid_choice=2,pqindex=20"}}),
        recipe("cov_fasttx0.rcv",
             "RES_FASTTX 0: the alternative inverse transforms in intra and inter blocks of every shape, with "
             "overlap and loop filter",
             "IPBPB", "profile=main,fasttx=0,vstransform=1,maxbframes=1,overlap=1,loopfilter=1",
             "pqindex=10,ttmbf=0,ttmb_cycle=1,intra_period=4,acpred_period=2", 31),
        recipe("cov_quantizer.rcv", "explicit quantiser (QUANTIZER 1): uniform and non-uniform pictures",
             "IPPIP", "profile=main,quantizer=1", "pqindex=7,intra_period=4", 28,
             {{1, "pquantizer=0"}, {3, "pquantizer=0,pqindex=12"}, {4, "pqindex=3,halfqp=1"}}),
        recipe("cov_nonuniform.vc1", "non-uniform quantiser (QUANTIZER 2) in Advanced I, P and B pictures", "IPBP",
             "profile=advanced,quantizer=2", "pqindex=9,intra_period=4,acpred_period=3", 28),
        recipe("cov_adv_tools.vc1",
             "Advanced sequence and picture fields: INTERLACE with progressive pictures, PULLDOWN, TFCNTR, "
             "FINTERPFLAG, POSTPROC, HRD buckets, display extension, coded size, EXTENDED_DMV, range maps; "
             "CONDOVER 1 and 2, BI by PTYPE and by BFRACTION, skipped pictures, rounding control, loop filter",
             "IPBPbPSPB", "profile=advanced,interlace=1,pulldown=1,tfcntrflag=1,finterpflag=1,postprocflag=1,"
             "hrd_buckets=2,display_ext=1,coded_size_in_entry=1,extended_mv=1,extended_dmv=1,range_mapy=3,"
             "range_mapuv=5,overlap=1,loopfilter=1",
             "pqindex=6,rndctrl=1,interpfrm=1,intra_period=6,condover=1", 27,
             {{2, "bfraction_code=4"}, {4, "bfraction_code=22,condover=2,overflags_plane.mode=0"}, {5, "rndctrl=0,mvrange=1"},
              {8, "bfraction_code=9,mvmode=0"}}),
        [] {
            // A picture size that is not a whole number of macroblocks.
            StreamSpec s = recipe("cov_odd_size.vc1", "Advanced picture of 90x60 (partial macroblocks, exact-size borders)",
                                "IPBP", "profile=advanced,width=90,height=60", "pqindex=8,intra_period=4", 28);
            // 90x60 needs 6x4 macroblocks, with 10 of 16 columns used in the last one across and
            // 12 of 16 rows in the last one down.
            return s;
        }(),
    };
    return specs;
}

namespace {

// A file that cannot be opened counts as different, so a missing coverage file fails the check
// just as a changed one does.
bool same_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<uint8_t> have;
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) have.insert(have.end(), buf, buf + n);
    std::fclose(f);
    return have == bytes;
}

}  // namespace

// Carries on after a failure so that one run reports each stream in trouble, and returns false if
// anything went wrong. A stream that cannot be made, or whose file fails to save or match, is also
// left out of the list and the summary. In check mode one changed stream can therefore make
// coverage.md5 and coverage.txt differ too.
bool write_coverage(const std::string& dir, bool check_only) {
    std::string list, summary;
    bool ok = true;
    // Hides the save function above within this function. With check_only it writes nothing and
    // compares instead, printing its own message on a difference; that is why the caller reports
    // "cannot write" only when writing.
    auto save = [&](const std::string& path, const std::vector<uint8_t>& bytes) {
        if (!check_only) {
            FILE* f = std::fopen(path.c_str(), "wb");
            if (!f) return false;
            const bool good = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
            return std::fclose(f) == 0 && good;
        }
        if (same_file(path, bytes)) return true;
        std::fprintf(stderr, "vc1write: %s differs from what the writer makes now\n", path.c_str());
        return false;
    };
    for (const StreamSpec& s : coverage_specs()) {
        WrittenStream w;
        std::string error;
        if (!write_stream(s, &w, &error)) {
            std::fprintf(stderr, "vc1write: %s\n", error.c_str());
            ok = false;
            continue;
        }
        if (!save(dir + "/" + s.name, w.file)) {
            if (!check_only) std::fprintf(stderr, "vc1write: cannot write %s/%s\n", dir.c_str(), s.name.c_str());
            ok = false;
            continue;
        }
        const std::vector<uint8_t> l = picture_list(s.name, w);
        list.append(l.begin(), l.end());
        // snprintf cuts the text at 511 characters, and the newline would be the first thing lost,
        // so the description of a stream has to leave room for the figures before it.
        char line[512];
        std::snprintf(line, sizeof(line), "%s pictures %zu bytes %zu psnr-min %.2f floor %.1f  %s\n", s.name.c_str(),
                      w.stream.units.size(), w.file.size(), w.psnr_min, s.psnr_floor, s.what.c_str());
        summary += line;
        std::printf("%s", line);
        // Tested in both modes. The stream is already saved and listed by now, so a miss only
        // turns the result to false and the file can still be examined.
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
    // save stands before && ok so that it runs even when an earlier step failed. The other way
    // round, the first failure would keep both files from being written or compared.
    ok = save(dir + "/coverage.md5", std::vector<uint8_t>(list.begin(), list.end())) && ok;
    ok = save(dir + "/coverage.txt", std::vector<uint8_t>(summary.begin(), summary.end())) && ok;
    return ok;
}

// Uses the same path as a coverage stream but replaces the 96x64 size after the recipe is built.
// The floor of 0 is a placeholder, as no quality check is made here.
bool write_demo_clip(const std::string& path) {
    StreamSpec s = recipe("demo.vc1", "demo clip", "IPBPBPBPBPBPBPBPB", "profile=advanced,loopfilter=1,dquant=1",
                        "pqindex=5", 0);
    s.seq.width = 320;
    s.seq.height = 240;
    WrittenStream w;
    std::string error;
    if (!write_stream(s, &w, &error)) {
        std::fprintf(stderr, "vc1write: %s\n", error.c_str());
        return false;
    }
    // This is the save function of the file, which always writes, and its result is what the
    // caller gets.
    return save(path, w.file);
}

}  // namespace vc1write
