// Plain IntraX8 prediction for the checker.
#pragma once

#include <cstdint>

void ref_intrax8_predict(int orientation, const uint8_t* edge_buffer, uint8_t* dst, int stride);
