/*
 * Feeds a progress model the events of an archive batch and checks the two gauges it keeps, one
 * for the current file and one for the whole batch. Totals come first, then a new-file event and
 * its updates, then the end of the batch. The value returned by apply tells a window when to show
 * or close, so no window is needed here. Gauge positions run from 1 to 10001, except in a long
 * step on one file.
 */
#include "editor/archive/progress_model.h"

#include <gtest/gtest.h>

namespace {

using namespace zord;
using Kind = ProgressKind;

// The quotient is rounded to the nearest integer, with halves going away from zero: 1*1/2 gives 1
// and -1*1/2 gives -1. A zero divisor or a result beyond 32 bits, as in 2000000000*10000, also
// gives -1, so that value alone does not prove a failure.
TEST(ProgressModel, MulDivRoundsAndRejectsWhatDoesNotFit) {
    struct Case {
        std::int32_t a, b, c, result;
    };
    const Case cases[] = {
        {1000, 10000, 1000, 10000},
        {1, 10000, 3, 3333},
        {2, 10000, 3, 6667},
        {1, 1, 2, 1},
        {-1, 1, 2, -1},
        {-5, 10000, 3, -16667},
        {7, 10000, 0, -1},
        {2000000000, 10000, 1, -1},
        {0, 10000, 5, 0},
        {5, 10000, -3, -16667},
    };
    for (const auto& c : cases) EXPECT_EQ(mulDiv(c.a, c.b, c.c), c.result) << c.a << "*" << c.b << "/" << c.c;
}

TEST(ProgressModel, ThreeFilesOneEmptyReachTheEnd) {
    ProgressModel m;
    EXPECT_EQ(m.apply(Kind::TotalFiles, "", 3), ProgressModel::WindowAction::None);
    EXPECT_EQ(m.apply(Kind::TotalSize, "", 4000), ProgressModel::WindowAction::Show);
    EXPECT_EQ(m.total.position, 1);
    EXPECT_EQ(m.item.maximum, 10001);
    EXPECT_EQ(m.total.maximum, 10001);

    m.apply(Kind::NewFile, "C:/data/a.txt", 1000);
    EXPECT_EQ(m.item.position, 1);
    EXPECT_EQ(m.item.percent(), 0);
    EXPECT_EQ(m.item.fileName, "C:/data/a.txt");
    m.apply(Kind::Update, "", 500);
    // 500 of 1000 bytes is 5000 of 10000 steps, plus the starting 1; for the batch, 500 of 4000
    // gives 1250 + 1.
    EXPECT_EQ(m.item.position, 5001);
    EXPECT_EQ(m.total.position, 1251);
    m.apply(Kind::Update, "", 500);
    EXPECT_EQ(m.item.position, 10001);
    EXPECT_EQ(m.item.percent(), 100);

    m.apply(Kind::NewFile, "b.txt", 0);
    m.apply(Kind::Update, "", 0);
    EXPECT_EQ(m.item.position, 10001);  // an empty file is done at once
    EXPECT_EQ(m.total.position, 2501);

    m.apply(Kind::NewFile, "c.txt", 3000);
    m.apply(Kind::Update, "", 3000);
    EXPECT_EQ(m.item.position, 10001);
    EXPECT_EQ(m.total.position, 10001);
    EXPECT_EQ(m.total.percent(), 100);
    EXPECT_EQ(m.total.totalKb, 3);

    EXPECT_EQ(m.apply(Kind::EndOfBatch, "", 0), ProgressModel::WindowAction::Close);
    EXPECT_EQ(m.item.position, 1);
    EXPECT_EQ(m.total.position, 1);
    EXPECT_EQ(m.item.fileName, "");
    EXPECT_LT(m.total.totalKb, 0);
}

TEST(ProgressModel, TotalSizeIsInWholeKilobytes) {
    ProgressModel m;
    m.apply(Kind::TotalSize, "", 5120000);
    EXPECT_EQ(m.total.totalKb, 5000);
    m.apply(Kind::TotalSize, "", 2047);
    EXPECT_EQ(m.total.totalKb, 1);
}

TEST(ProgressModel, LongStepOnAFileShowsItsNameAndPosition) {
    ProgressModel m;
    // A total size that carries a name opens a single-file step: the name loses its folder and the
    // maximum is the size itself, so 399 gives position 400.
    EXPECT_EQ(m.apply(Kind::TotalSize, "/games/packs/big.gsr", 800), ProgressModel::WindowAction::Show);
    EXPECT_EQ(m.item.fileName, "big.gsr");
    EXPECT_EQ(m.item.maximum, 800);
    m.apply(Kind::Update, "/games/packs/big.gsr", 399);
    EXPECT_EQ(m.item.position, 400);
    EXPECT_EQ(m.item.percent(), 50);
    m.apply(Kind::Update, "/games/packs/big.gsr", 5000);
    EXPECT_EQ(m.item.position, 800);  // clamped to the maximum
}

TEST(ProgressModel, GaugesClampAndUseTheLow32BitsOfHugeSizes) {
    ProgressModel m;
    m.apply(Kind::TotalSize, "", 1000);
    m.apply(Kind::NewFile, "a", 100);
    m.apply(Kind::Update, "", 5000);  // more than announced
    EXPECT_EQ(m.item.position, 10001);
    EXPECT_EQ(m.total.position, 10001);

    // Sizes past 32 bits: the arithmetic sees their low 32 bits only (here 2^32 + 100 reads as 100).
    ProgressModel h;
    h.apply(Kind::TotalSize, "", (std::int64_t{1} << 32) + 1000);
    h.apply(Kind::NewFile, "huge", (std::int64_t{1} << 32) + 100);
    h.apply(Kind::Update, "", 50);
    EXPECT_EQ(h.item.position, 5001);
    EXPECT_EQ(h.total.position, 501);
}

}  // namespace
