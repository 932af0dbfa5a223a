// The fade of the splash and about window: the window's opacity (alpha 0 to 255) step by step.
#pragma once

#include <vector>

namespace zord {

// Milliseconds between two steps of a fade.
inline constexpr int kFadeStepMilliseconds = 15;

// The alpha of each step of a fade lasting durationMs: durationMs / 15 steps (at least one), each adding (in)
// or taking away (out) 255 / steps from a start of 0 (in) or 255 (out), rounded; the last step is exactly 255
// or 0.
std::vector<int> fadeSteps(int durationMs, bool fadeIn);

}  // namespace zord
