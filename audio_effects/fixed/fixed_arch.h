// The fixed-point vocabulary of the speed control and the sound effects:
// every effect and the speed stage compute with these forms and nothing
// else. fixed_generic.h holds the plain forms; an architecture header may
// give some of them faster bodies that produce the same bits (checked by the
// fixed-point unit test against the plain forms). This is the only file that
// chooses an architecture.
#pragma once

#include "fixed_generic.h"

namespace qor_fixed {

using generic::EXTEND32;
using generic::EXTRACT16;
using generic::ADD32;
using generic::SUB32;
using generic::SHR32;
using generic::SHL32;
using generic::SHR32_NEG1;
using generic::MULT16_32_32;
using generic::MAC16_32_32;
using generic::MULT16_32_Q;
using generic::MULT16_32_Q11;
using generic::MULT16_32_Q12;
using generic::MULT16_32_Q13;
using generic::MULT16_32_Q14;
using generic::MULT16_32_Q15;
using generic::MAC16_32_Q14;
using generic::MAC16_32_Q15;
using generic::MULT16_16;
using generic::MAC16_16;
using generic::MULT16_16_Q15;
using generic::LIMIT32;
using generic::SATURATE16;
using generic::SATURATE16_SYM;

}  // namespace qor_fixed
