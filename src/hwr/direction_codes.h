// Direction codes of vectors (dx rightward, u upward) and step lengths.
#pragma once

#include <cstdint>

namespace hwr {
// The simplification's quantiser of pass 0 (32 centred sectors), 1 (32
// bounded sectors), 2 (8 sectors) or 3 (8 codes by comparisons).
int32_t tmq_hwr_SimplifyCode(int32_t pass, int32_t dx, int32_t u);
// 64 sectors: 0 right, 16 up, 32 left, 48 down; (0, 0) gives 48.
int32_t tmq_hwr_Direction64(int32_t dx, int32_t u);
// 8 sectors of the pair rule: 0 right, 2 up, 4 left, 6 down; (0, 0) gives 6.
int32_t tmq_hwr_Direction8(int32_t dx, int32_t u);
// The approximate length of a step.
int32_t tmq_hwr_ApproxLength(int32_t dx, int32_t dy);
}  // namespace hwr
