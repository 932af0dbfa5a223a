// Going through a package one index at a time, in order: the entries decoded ahead of QX_addn_ calls must
// give exactly what calls without them give (lines, codes, bytes, buffers), and never outlive a change of the
// package file, its password or the package's loaded files; every mode reaches the right entry.
#include "plugin_harness.h"

#include "package/conventions.h"
#include "package/zip_bytes.h"

#include <chrono>
#include <thread>

namespace qxtest {
namespace {

const std::string kLine = "\nQX Engine: ";
constexpr int kEntries = 300;
constexpr int kDamaged = 150;
constexpr int kLeadingTwin = 200;  // "t/twin.bin", loaded again by the entry after it of the same base name
constexpr int kLargerTwin = 230;

// Mixed entries: stored and deflated, a few not encrypted, sizes from empty to a few hundred KiB, two
// entries of one base name and a damaged one (stored, so only its checksum tells).
std::vector<Entry> mixedEntries() {
    std::vector<Entry> entries;
    for (int i = 0; i < kEntries; ++i) {
        const auto size = static_cast<std::size_t>(i % 37 == 0 ? 200000 + i * 101 : (i * 7919) % 30000);
        entries.push_back({"d" + std::to_string(i % 4) + "/e" + std::to_string(i) + ".dat",
                           sampleData(size, static_cast<unsigned>(i)), i % 3 != 0, i % 13 != 7});
    }
    entries[kDamaged] = {"d/damaged.dat", "DAMAGED-" + sampleData(30000, 150), false};
    entries[kLeadingTwin] = {"t/twin.bin", sampleData(6000, 200)};
    entries[kLargerTwin] = {"u/TWIN.BIN", sampleData(9000, 230)};
    return entries;
}

std::string baseOf(const Entry& entry) {
    return entry.name.substr(entry.name.find_last_of('/') + 1);
}

// Packages written once and left alone for a few seconds: the plug-in decodes ahead only from a file whose
// times would show any later change.
class SettledPackages {
public:
    SettledPackages()
        : entries(mixedEntries()),
          mixed(folder / "mixed.gsr"),
          small(folder / "small.gsr"),
          damagedLater(folder / "damagedLater.gsr") {
        writePackage(mixed, entries, "pw");
        std::string bytes = readFile(mixed);
        const std::size_t local = bytes.find("d/damaged.dat");
        bytes[local + 13 + qx::zip::kCryptHeaderSize + 100] ^= 0x40;
        writeFile(mixed, bytes);
        // Stored entries: a package of other bytes of the same sizes has the same size.
        for (int i = 0; i < 40; ++i)
            smallEntries.push_back({"s" + std::to_string(i) + ".bin", sampleData(2000, 500u + i), false});
        writePackage(small, smallEntries, "pw");
        writePackage(damagedLater, smallEntries, "pw");
        std::this_thread::sleep_for(std::chrono::milliseconds(3200));
    }
    TempDir folder;
    std::vector<Entry> entries;
    std::vector<Entry> smallEntries;
    fs::path mixed;
    fs::path small;
    fs::path damagedLater;
};

class IndexedWalks : public PluginTest {
protected:
    static void SetUpTestSuite() { settled = new SettledPackages; }
    static void TearDownTestSuite() {
        delete settled;
        settled = nullptr;
    }
    void SetUp() override {
        PluginTest::SetUp();
        start();
    }

    int addn(const fs::path& package, int index) {
        return code(QX_EXPORT(QX_addn_)(S(package.string()), static_cast<var>(index) << 10));
    }

    static SettledPackages* settled;
};

SettledPackages* IndexedWalks::settled = nullptr;

TEST_F(IndexedWalks, EveryIndexInOrderGivesTheLinesCodesBytesAndBuffersOfSingleCalls) {
    const fs::path& package = settled->mixed;
    const auto& entries = settled->entries;
    ASSERT_EQ(open(package, "pw"), 0);
    take();
    for (int i = 0; i < kEntries; ++i) {
        const Entry& entry = entries[static_cast<std::size_t>(i)];
        const std::string head = kLine + "QX_addn_ " + package.string();
        if (i == kDamaged) {
            ASSERT_EQ(addn(package, i), -105);
            ASSERT_EQ(take(), head + kLine + "damaged.dat is corrupted in " + package.string() + "\n");
            continue;
        }
        ASSERT_EQ(addn(package, i), 0) << i;
        ASSERT_EQ(take(), head + kLine + "+ " + baseOf(entry)) << i;
        ASSERT_EQ(registered(baseOf(entry)), entry.data) << i;
    }
    ASSERT_FALSE(engine->file("damaged.dat"));
    // The larger entry of the twin name replaced the first one's buffer; the rest kept theirs.
    std::vector<const void*> twinBuffers;
    for (const auto& r : engine->addBufferLog())
        if (qx::asciiLower(r.name) == "twin.bin") twinBuffers.push_back(r.buffer);
    ASSERT_EQ(twinBuffers.size(), 2u);
    EXPECT_NE(twinBuffers[1], twinBuffers[0]);
    EXPECT_EQ(registered("twin.bin"), entries[kLargerTwin].data);
    EXPECT_EQ(engine->addBufferLog().size(), static_cast<std::size_t>(kEntries - 1));
}

TEST_F(IndexedWalks, ARunBrokenByOtherCallsOrOtherIndicesStaysExact) {
    const fs::path& package = settled->small;
    const auto& entries = settled->smallEntries;
    ASSERT_EQ(open(package, "pw"), 0);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(addn(package, i), 0);
    // Unloading a file the run has decoded ahead, then going on.
    ASSERT_EQ(code(QX_EXPORT(QX_delone_)(S(package.string()), S("s12.bin"))), 0);
    // An index out of order, then the run again from where it was.
    ASSERT_EQ(addn(package, 30), 0);
    for (int i = 10; i < 40; ++i) ASSERT_EQ(addn(package, i), 0) << i;
    for (int i = 0; i < 40; ++i) EXPECT_EQ(registered("s" + std::to_string(i) + ".bin"), entries[i].data) << i;
    // The same package opened again under a wrong password: nothing decoded under the right one serves.
    ASSERT_EQ(code(QX_EXPORT(QX_close_)(S(package.string()))), 0);
    ASSERT_EQ(open(package, "pw"), 0);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(addn(package, i), 0);
    ASSERT_EQ(code(QX_EXPORT(QX_close_)(S(package.string()))), 0);
    ASSERT_EQ(open(package, "wrong"), 0);
    take();
    EXPECT_NE(addn(package, 20), 0);
    EXPECT_NE(take().find("s20.bin is corrupted in"), std::string::npos);
}

TEST_F(IndexedWalks, APackageDamagedInPlaceBetweenCallsIsReadAnew) {
    // One data byte of a later entry flipped while a run is under way: its directory record is unchanged,
    // so only the file's new state tells that what was decoded ahead is stale.
    const fs::path& package = settled->damagedLater;
    const auto& entries = settled->smallEntries;
    ASSERT_EQ(open(package, "pw"), 0);
    for (int i = 0; i < 12; ++i) ASSERT_EQ(addn(package, i), 0);
    std::string bytes = readFile(package);
    const std::size_t local = bytes.find("s20.bin");
    ASSERT_NE(local, std::string::npos);
    bytes[local + 7 + qx::zip::kCryptHeaderSize + 100] ^= 0x40;
    writeFile(package, bytes);
    take();
    for (int i = 12; i < 40; ++i) {
        const std::string name = "s" + std::to_string(i) + ".bin";
        if (i == 20) {
            EXPECT_EQ(addn(package, i), -105);
            EXPECT_NE(take().find(name + " is corrupted in"), std::string::npos);
            EXPECT_FALSE(engine->file(name));
            continue;
        }
        ASSERT_EQ(addn(package, i), 0) << i;
        EXPECT_EQ(registered(name), entries[static_cast<std::size_t>(i)].data) << i;
    }
}

TEST_F(IndexedWalks, ADirectoryChangedInPlaceRightAfterACallIsReadAnew) {
    // Changed within the file system's time resolution, size kept, records moved: the file's times may not
    // tell, its bytes do. Neither a name nor an entry's place may come from the directory read before.
    const std::string x = sampleData(3000, 1), y = sampleData(3000, 2), z = sampleData(3000, 3);
    const fs::path package = dir / "renamed.gsr";
    const fs::path other = dir / "other.gsr";
    writePackage(package, {{"aa.bin", x}, {"c.bin", y}, {"d.bin", z}}, "pw");
    writePackage(other, {{"a.bin", x}, {"cc.bin", y}, {"d.bin", z}}, "pw");
    ASSERT_EQ(fs::file_size(package), fs::file_size(other));
    ASSERT_EQ(open(package, "pw"), 0);
    ASSERT_EQ(addn(package, 0), 0);
    ASSERT_EQ(addn(package, 1), 0);
    writeFile(package, readFile(other));
    EXPECT_EQ(addn(package, 2), 0);
    EXPECT_EQ(registered("d.bin"), z);
    EXPECT_EQ(addone(package, "cc.bin"), 0);
    EXPECT_EQ(registered("cc.bin"), y);
    EXPECT_EQ(addone(package, "c.bin"), -100);
}

TEST_F(IndexedWalks, UnloadingAndExtractingIndexByIndexReachEveryEntryInTurn) {
    const fs::path& package = settled->small;
    const auto& entries = settled->smallEntries;
    const fs::path out = dir / "out";
    fs::create_directory(out);
    ASSERT_EQ(open(package, "pw"), 0);
    for (int i = 0; i < 40; ++i) ASSERT_EQ(addn(package, i), 0);
    take();
    std::string unloaded;
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(code(QX_EXPORT(QX_deln_)(S(package.string()), static_cast<var>(i) << 10)), 0);
        unloaded += kLine + "QX_deln_ " + package.string() + kLine + "- s" + std::to_string(i) + ".bin";
    }
    EXPECT_EQ(take(), unloaded);
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(code(QX_EXPORT(QX_extractn_)(S(package.string()), S(out.string()), static_cast<var>(i) << 10)), 0);
        EXPECT_EQ(readFile(out / entries[static_cast<std::size_t>(i)].name), entries[static_cast<std::size_t>(i)].data);
    }
}

}  // namespace
}  // namespace qxtest
