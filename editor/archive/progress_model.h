// The arithmetic of the progress window: two gauges driven by the archive component's progress reports.
// Kept apart from the widgets so that every rule can be checked without a window.
#pragma once

#include "editor/archive/package_archive.h"

#include <cstdint>
#include <string>

namespace zord {

// The system's multiply-then-divide: a * b / c on 32-bit values with a 64-bit product, rounded half away
// from zero; -1 when c is 0 or the result does not fit 32 bits.
std::int32_t mulDiv(std::int32_t a, std::int32_t b, std::int32_t c);

// A gauge's state; the window words it ("50%", "50% of a.txt", "50%, total size: 120 Kb").
struct Gauge {
    std::int64_t position = 0;
    std::int64_t maximum = 100;
    std::string fileName;       // the file the gauge is on; empty: none
    std::int64_t totalKb = -1;  // the batch's size in KiB; negative: not shown

    void setPosition(std::int64_t value);  // clamped into 0..maximum
    int percent() const;                   // position as a whole percentage of maximum
};

class ProgressModel {
public:
    enum class WindowAction { None, Show, Close };

    // Applies one report.
    WindowAction apply(ProgressKind kind, const std::string& name, std::int64_t number);

    Gauge item;   // itemGauge
    Gauge total;  // totalGauge
    std::int64_t itemSize = 0;
    std::int64_t itemDone = 0;
    std::int64_t batchTotal = 0;
    std::int64_t batchDone = 0;
};

}  // namespace zord
