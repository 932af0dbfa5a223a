/*
 * Checks the opacity values fadeSteps gives for a duration and a direction, first against exact
 * tables, then by rules over many durations. The tables pin the rounding and the single step of
 * short, zero and negative durations.
 */
#include "editor/about/fade.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zord {
namespace {

TEST(Fade, StepTableOfEachDuration) {
    struct Case {
        int durationMs;
        std::vector<int> in;
        std::vector<int> out;
    } cases[] = {
        {200,
         {20, 39, 59, 78, 98, 118, 137, 157, 177, 196, 216, 235, 255},
         {235, 216, 196, 177, 157, 137, 118, 98, 78, 59, 39, 20, 0}},
        {30, {128, 255}, {128, 0}},
        {15, {255}, {0}},
        {10, {255}, {0}},  // shorter than one step: one step all the way
        {0, {255}, {0}},
        {-5, {255}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.durationMs);
        EXPECT_EQ(fadeSteps(c.durationMs, true), c.in);
        EXPECT_EQ(fadeSteps(c.durationMs, false), c.out);
    }
}

TEST(Fade, LongFadesEndExactlyAndNeverLeaveTheRange) {
    for (int duration = 1; duration <= 5000; duration += 7) {
        SCOPED_TRACE(duration);
        for (bool in : {true, false}) {
            const std::vector<int> steps = fadeSteps(duration, in);
            // One step for each whole 15 ms, but at least one: 8 ms gives 1, 50 ms gives 3.
            ASSERT_EQ(steps.size(), static_cast<std::size_t>(std::max(1, duration / 15)));
            EXPECT_EQ(steps.back(), in ? 255 : 0);
            for (std::size_t i = 0; i < steps.size(); ++i) {
                EXPECT_GE(steps[i], 0);
                EXPECT_LE(steps[i], 255);
                if (i > 0) {
                    EXPECT_TRUE(in ? steps[i] >= steps[i - 1] : steps[i] <= steps[i - 1]);
                }
            }
        }
    }
}

}  // namespace
}  // namespace zord
