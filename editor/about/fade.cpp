/*
 * Works out the opacity values of a fade as a plain list, which the splash window's timer then
 * plays.
 */
#include "fade.h"

#include <algorithm>
#include <cmath>

namespace zord {

std::vector<int> fadeSteps(int durationMs, bool fadeIn) {
    // 200 ms gives 13 steps of about 19.6 each.
    const int steps = std::max(1, durationMs / kFadeStepMilliseconds);
    const double increment = 255.0 / steps;
    std::vector<int> alphas;
    alphas.reserve(static_cast<std::size_t>(steps));
    double alpha = fadeIn ? 0.0 : 255.0;
    for (int i = 0; i < steps; ++i) {
        alpha += fadeIn ? increment : -increment;
        alphas.push_back(std::clamp(static_cast<int>(std::lround(alpha)), 0, 255));
    }
    return alphas;
}

}  // namespace zord
