// RCV files for the Simple/Main profiles and start-code elementary streams
// for the Advanced profile.
#include "vc1write.h"

namespace vc1write {
namespace {

// Appends v low byte first, whatever the host's byte order: 12 becomes 0C 00 00 00.
void put32(std::vector<uint8_t>* b, uint32_t v) {
    for (int32_t i = 0; i < 4; i++) b->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

// Puts a 3 before any byte of 0 to 3 that follows two zeros, so 00 00 01 turns into 00 00 03 01
// and cannot pass for a start code.
std::vector<uint8_t> add_emulation_prevention(const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> out;
    out.reserve(payload.size() + payload.size() / 64 + 4);
    int32_t zeros = 0;
    for (uint8_t b : payload) {
        if (zeros >= 2 && b <= 3) {
            out.push_back(3);
            // The count restarts after the inserted byte, so 00 00 00 00 gives 00 00 03 00 00.
            zeros = 0;
        }
        out.push_back(b);
        zeros = b == 0 ? zeros + 1 : 0;
    }
    return out;
}

std::vector<uint8_t> rcv_file(const Stream& s, uint32_t frame_rate) {
    std::vector<uint8_t> b;
    put32(&b, 0xC5000000u | static_cast<uint32_t>(s.units.size()));
    put32(&b, 4);
    b.insert(b.end(), s.config.begin(), s.config.end());
    put32(&b, static_cast<uint32_t>(s.seq.height));
    put32(&b, static_cast<uint32_t>(s.seq.width));
    put32(&b, 12);
    // STRUCT_B: level and buffer fields (unused by the decoder), frame rate.
    put32(&b, 0x80000000u);
    put32(&b, 0);
    put32(&b, frame_rate);
    for (size_t i = 0; i < s.units.size(); i++) {
        const UnitResult& u = s.units[i];
        // The top bit of the size word marks a key unit.
        put32(&b, static_cast<uint32_t>(u.bytes.size()) | (u.key ? 0x80000000u : 0));
        // Time in milliseconds: unit 3 at rate 25 gets 120; rate 0 counts as 25 here.
        put32(&b, static_cast<uint32_t>(i * 1000 / (frame_rate ? frame_rate : 25)));
        b.insert(b.end(), u.bytes.begin(), u.bytes.end());
    }
    return b;
}

std::vector<uint8_t> elementary_stream(const Stream& s) {
    std::vector<uint8_t> b = s.config;
    for (const UnitResult& u : s.units) b.insert(b.end(), u.bytes.begin(), u.bytes.end());
    b.insert(b.end(), {0, 0, 1, 0x0A});  // end of sequence
    return b;
}

}  // namespace vc1write
