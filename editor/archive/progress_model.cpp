/*
 * Turns the archive component's progress reports into the state of two gauges and a hint to show
 * or close the window. An unnamed TotalSize sets the scale and clears the batch counters, NewFile
 * restarts the entry's counter, and unnamed Update reports add bytes to both. The sums are scaled
 * through mulDiv to positions from 1 to 10001. EndOfBatch rewinds both gauges and asks for the
 * window to close.
 */
#include "editor/archive/progress_model.h"

#include "package/conventions.h"

#include <algorithm>
#include <limits>

namespace zord {

std::int32_t mulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
    if (c == 0) return -1;
    const std::int64_t product = std::int64_t{a} * b;
    const bool negative = (product < 0) != (c < 0);
    const std::uint64_t magnitude = static_cast<std::uint64_t>(product < 0 ? -product : product);
    const std::uint64_t divisor = static_cast<std::uint64_t>(c < 0 ? -std::int64_t{c} : std::int64_t{c});
    // Adding half the divisor to the magnitude rounds halves away from zero: 5 * 1 / 2 gives (5 +
    // 1) / 2 = 3, and -5 * 1 / 2 gives -3.
    const std::uint64_t quotient = (magnitude + divisor / 2) / divisor;
    if (quotient > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return -1;
    return negative ? -static_cast<std::int32_t>(quotient) : static_cast<std::int32_t>(quotient);
}

void Gauge::setPosition(std::int64_t value) {
    // The inner max keeps the upper bound from falling below 0, since std::clamp needs ordered
    // bounds.
    position = std::clamp<std::int64_t>(value, 0, std::max<std::int64_t>(maximum, 0));
}

int Gauge::percent() const {
    return maximum > 0 ? static_cast<int>(position * 100 / maximum) : 0;
}

namespace {

// The low 32 bits of a size, as the gauge arithmetic sees it.
std::int32_t low32(std::int64_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value & 0xFFFFFFFF));
}

}  // namespace

ProgressModel::WindowAction ProgressModel::apply(ProgressKind kind, const std::string& name, std::int64_t number) {
    switch (kind) {
        case ProgressKind::TotalSize:
            if (name.empty()) {
                total.totalKb = number / 1024;
                item.maximum = 10001;
                total.maximum = 10001;
                total.setPosition(1);
                batchTotal = number;
                batchDone = 0;
            } else {
                item.fileName = qx::flatEntryName(name);
                item.maximum = number;
                item.setPosition(1);
            }
            return WindowAction::Show;
        case ProgressKind::TotalFiles:
            return WindowAction::None;
        case ProgressKind::NewFile:
            item.fileName = name;
            item.setPosition(1);
            itemSize = number;
            itemDone = 0;
            return WindowAction::None;
        case ProgressKind::Update:
            if (!name.empty()) {
                item.setPosition(number + 1);
                return WindowAction::None;
            }
            itemDone += number;
            batchDone += number;
            // Halfway through a 1024-byte entry, 512 bytes scale to 5000 and the position is 5001
            // of 10001, shown as 50%. An empty entry counts as finished at once, which also avoids
            // a division by zero.
            item.setPosition(itemSize == 0 ? 10001 : std::int64_t{mulDiv(low32(itemDone), 10000, low32(itemSize))} + 1);
            if (batchTotal != 0)
                total.setPosition(std::int64_t{mulDiv(low32(batchDone), 10000, low32(batchTotal))} + 1);
            return WindowAction::None;
        case ProgressKind::EndOfBatch:
            item.setPosition(1);
            item.fileName.clear();
            // A negative size takes the total gauge's text back to the bare percentage.
            total.totalKb = -1;
            total.setPosition(1);
            return WindowAction::Close;
    }
    return WindowAction::None;
}

}  // namespace zord
