#include "editor/archive/progress_model.h"

#include <gtest/gtest.h>

namespace {

using namespace zord;
using Kind = ProgressKind;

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
    EXPECT_EQ(m.apply(Kind::TotalFiles, "", 3, " of "), ProgressModel::WindowAction::None);
    EXPECT_EQ(m.apply(Kind::TotalSize, "", 4000, " of "), ProgressModel::WindowAction::Show);
    EXPECT_EQ(m.total.position, 1);
    EXPECT_EQ(m.item.maximum, 10001);
    EXPECT_EQ(m.total.maximum, 10001);

    m.apply(Kind::NewFile, "C:/data/a.txt", 1000, " of ");
    EXPECT_EQ(m.item.position, 1);
    EXPECT_EQ(m.item.text(), "0% of C:/data/a.txt");
    m.apply(Kind::Update, "", 500, " of ");
    EXPECT_EQ(m.item.position, 5001);
    EXPECT_EQ(m.total.position, 1251);
    m.apply(Kind::Update, "", 500, " of ");
    EXPECT_EQ(m.item.position, 10001);
    EXPECT_EQ(m.item.text(), "100% of C:/data/a.txt");

    m.apply(Kind::NewFile, "b.txt", 0, " of ");
    m.apply(Kind::Update, "", 0, " of ");
    EXPECT_EQ(m.item.position, 10001);  // an empty file is done at once
    EXPECT_EQ(m.total.position, 2501);

    m.apply(Kind::NewFile, "c.txt", 3000, " of ");
    m.apply(Kind::Update, "", 3000, " of ");
    EXPECT_EQ(m.item.position, 10001);
    EXPECT_EQ(m.total.position, 10001);
    EXPECT_EQ(m.total.text(), "100%, total size: 3 Kb");

    EXPECT_EQ(m.apply(Kind::EndOfBatch, "", 0, " of "), ProgressModel::WindowAction::Close);
    EXPECT_EQ(m.item.position, 1);
    EXPECT_EQ(m.total.position, 1);
    EXPECT_EQ(m.item.suffix, "%");
    EXPECT_EQ(m.total.suffix, "%");
}

TEST(ProgressModel, TotalSizeSuffixIsInWholeKilobytes) {
    ProgressModel m;
    m.apply(Kind::TotalSize, "", 5120000, " of ");
    EXPECT_EQ(m.total.suffix, "%, total size: 5000 Kb");
    m.apply(Kind::TotalSize, "", 2047, " of ");
    EXPECT_EQ(m.total.suffix, "%, total size: 1 Kb");
}

TEST(ProgressModel, LongStepOnAFileShowsItsNameAndPosition) {
    ProgressModel m;
    EXPECT_EQ(m.apply(Kind::TotalSize, "/games/packs/big.gsr", 800, " von "), ProgressModel::WindowAction::Show);
    EXPECT_EQ(m.item.suffix, "% von big.gsr");
    EXPECT_EQ(m.item.maximum, 800);
    m.apply(Kind::Update, "/games/packs/big.gsr", 399, " von ");
    EXPECT_EQ(m.item.position, 400);
    EXPECT_EQ(m.item.percent(), 50);
    m.apply(Kind::Update, "/games/packs/big.gsr", 5000, " von ");
    EXPECT_EQ(m.item.position, 800);  // clamped to the maximum
}

TEST(ProgressModel, GaugesClampAndUseTheLow32BitsOfHugeSizes) {
    ProgressModel m;
    m.apply(Kind::TotalSize, "", 1000, " of ");
    m.apply(Kind::NewFile, "a", 100, " of ");
    m.apply(Kind::Update, "", 5000, " of ");  // more than announced
    EXPECT_EQ(m.item.position, 10001);
    EXPECT_EQ(m.total.position, 10001);

    // Sizes past 32 bits: the arithmetic sees their low 32 bits only (here 2^32 + 100 reads as 100).
    ProgressModel h;
    h.apply(Kind::TotalSize, "", (std::int64_t{1} << 32) + 1000, " of ");
    h.apply(Kind::NewFile, "huge", (std::int64_t{1} << 32) + 100, " of ");
    h.apply(Kind::Update, "", 50, " of ");
    EXPECT_EQ(h.item.position, 5001);
    EXPECT_EQ(h.total.position, 501);
}

}  // namespace
