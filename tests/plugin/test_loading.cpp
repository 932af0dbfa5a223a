// Loading entries into engine memory and unloading them: the three walks, the list functions, buffer
// ownership and damaged or wrongly keyed entries.
#include "plugin_harness.h"

#include "package/conventions.h"
#include "package/zip_bytes.h"

namespace qxtest {
namespace {

namespace zip = qx::zip;

const std::string kLine = "\nQX Engine: ";

class Loading : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        start();
        package = writeGamePackage();
        ASSERT_EQ(open(package, "s3cret"), 0);
        p = S(package.string());
        // Drops the start-up and open output, so each test compares only the lines of its own
        // calls.
        take();
    }
    // The line a call prints first, before those of its entries. The function argument has to
    // bring its own trailing space, as in "QX_addall_ ".
    std::string head(const char* function) const { return kLine + function + package.string(); }
    fs::path package;
    A6String* p = nullptr;
};

TEST_F(Loading, AddAllLoadsEveryEntryUnderItsBaseName) {
    EXPECT_EQ(addall(package), 0);
    // Lines come in stored order and show the base name without its folder.
    EXPECT_EQ(take(), head("QX_addall_ ") + kLine + "+ readme.txt" + kLine + "+ ship.mdl" + kLine + "+ wall.png" +
                          kLine + "+ empty.dat");
    EXPECT_EQ(registered("readme.txt"), sampleData(500, 1));
    EXPECT_EQ(registered("ship.mdl"), sampleData(20000, 2));
    EXPECT_EQ(registered("wall.png"), sampleData(3000, 3));
    // A zero-length entry is still registered, as an empty file.
    EXPECT_EQ(registered("empty.dat"), "");
    EXPECT_EQ(engine->files().size(), 4u);
}

TEST_F(Loading, AddAllOfAPackageWithoutEntriesPrintsOnlyItsLine) {
    const fs::path none = dir / "none.gsr";
    writePackage(none, {}, "pw");
    ASSERT_EQ(open(none, "pw"), 0);
    take();
    EXPECT_EQ(addall(none), 0);
    EXPECT_EQ(take(), kLine + "QX_addall_ " + none.string());
    // Walking an empty package succeeds with 0, while asking it for a name is a not-found failure,
    // -100.
    EXPECT_EQ(addone(none, "x"), -100);
}

TEST_F(Loading, AddNthCountsInStoredOrderAndRefusesIndicesOutOfRangeSilently) {
    // Indices start at zero: readme.txt is 0, ship.mdl 1, wall.png 2 and empty.dat 3, which makes
    // 4 the first index out of range.
    EXPECT_EQ(code(QX_EXPORT(QX_addn_)(p, 2 << 10)), 0);
    EXPECT_EQ(take(), head("QX_addn_ ") + kLine + "+ wall.png");
    // The two large values are the extremes of a 32-bit var with ten fraction bits: 2097151 << 10
    // is 2147482624 and -2097152 << 10 is the lowest 32-bit integer.
    for (int index : {4, -1, 2097151, -2097152}) {
        // The shift is done on the unsigned value, which is well defined for negative indices too:
        // -1 becomes 0xFFFFFC00, which is -1024 as a var.
        EXPECT_EQ(code(QX_EXPORT(QX_addn_)(p, static_cast<var>(static_cast<std::uint32_t>(index) << 10))), -102)
            << index;
        EXPECT_EQ(take(), head("QX_addn_ ")) << index;
    }
    EXPECT_EQ(code(QX_EXPORT(QX_deln_)(p, 2 << 10)), 0);
    EXPECT_EQ(take(), head("QX_deln_ ") + kLine + "- wall.png");
    EXPECT_TRUE(engine->files().empty());
}

TEST_F(Loading, AddOneNeedsTheFullStoredName) {
    // The base name is what the engine registers, but it does not select an entry; the folder has
    // to be given, in any case of letters.
    EXPECT_EQ(addone(package, "ship.mdl"), -100);
    EXPECT_EQ(take(), head("QX_addone_ ") + kLine + "ship.mdl was not found in " + package.string() + "\n");
    EXPECT_EQ(addone(package, "Models/SHIP.mdl"), 0);
    EXPECT_EQ(take(), head("QX_addone_ ") + kLine + "+ ship.mdl");
    EXPECT_EQ(registered("ship.mdl"), sampleData(20000, 2));
}

TEST_F(Loading, LoadingTwiceKeepsOneBufferRegisteredTwice) {
    ASSERT_EQ(addone(package, "readme.txt"), 0);
    ASSERT_EQ(addone(package, "README.TXT"), 0);
    const auto& log = engine->addBufferLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].buffer, nullptr);
    // The second load fits the buffer the first one left, so the pointer stays the same, yet the
    // engine is told again, hence two log records.
    EXPECT_EQ(log[0].buffer, log[1].buffer);
    EXPECT_EQ(log[1].size, 500);
}

TEST_F(Loading, ALargerEntryOfALoadedBaseNameGetsABufferOfItsOwnSize) {
    const fs::path twins = dir / "twins.gsr";
    // The sizes are 5, 5000 and 2 bytes: the first buffer, one it cannot hold, and one that fits
    // the grown buffer.
    writePackage(twins, {{"low/x.bin", "small"}, {"high/x.bin", sampleData(5000, 9)}, {"tiny/x.bin", "ab"}}, "pw");
    ASSERT_EQ(open(twins, "pw"), 0);
    ASSERT_EQ(addone(twins, "low/x.bin"), 0);
    const void* first = engine->file("x.bin")->buffer;
    ASSERT_EQ(addone(twins, "high/x.bin"), 0);
    EXPECT_NE(engine->file("x.bin")->buffer, first) << "a new buffer of the right size";
    EXPECT_EQ(registered("x.bin"), sampleData(5000, 9));
    const void* grown = engine->file("x.bin")->buffer;
    ASSERT_EQ(addone(twins, "tiny/x.bin"), 0);
    EXPECT_EQ(engine->file("x.bin")->buffer, grown) << "a smaller entry is read into the buffer it fits";
    // The registered size follows the entry, not the buffer, so exactly two bytes are served from
    // a buffer made for 5000.
    EXPECT_EQ(registered("x.bin"), "ab");
}

TEST_F(Loading, ListsLoadInOrderAndStopAtTheFirstFailure) {
    // An absent list or a list without strings delegates to the all-entries function before its own line.
    for (A6Text* list : {static_cast<A6Text*>(nullptr), T({})}) {
        EXPECT_EQ(code(QX_EXPORT(QX_add_)(p, list)), 0);
        EXPECT_EQ(take(), head("QX_addall_ ") + kLine + "+ readme.txt" + kLine + "+ ship.mdl" + kLine + "+ wall.png" +
                              kLine + "+ empty.dat");
    }
    // An empty string and a null element are skipped one by one. The list does hold elements, so
    // it is not taken as a request for all entries: only its own line is printed and nothing is
    // unloaded.
    EXPECT_EQ(code(QX_EXPORT(QX_del_)(p, T({S(""), nullptr}))), 0);
    EXPECT_EQ(take(), head("QX_del_ "));
    // The failing name's code becomes the result of the whole list; what was unloaded before it
    // stays unloaded.
    EXPECT_EQ(code(QX_EXPORT(QX_del_)(p, T({S("readme.txt"), S("nothing.txt"), S("empty.dat")}))), -100);
    EXPECT_EQ(take(), head("QX_del_ ") + kLine + "- readme.txt" + kLine + "nothing.txt was not found in " +
                          package.string() + "\n");
    EXPECT_FALSE(engine->file("readme.txt"));
    EXPECT_TRUE(engine->file("empty.dat")) << "the list stopped before the third name";
}

TEST_F(Loading, UnloadTellsTheEngineEvenForFilesNeverLoaded) {
    EXPECT_EQ(delone(package, "readme.txt"), 0);
    EXPECT_EQ(take(), head("QX_delone_ ") + kLine + "- readme.txt");
    ASSERT_EQ(engine->addBufferLog().size(), 1u);
    // Unloading reaches the engine as a registration with a null buffer and the entry's size, here
    // the 500 bytes of readme.txt, whether or not the file was loaded.
    EXPECT_EQ(engine->addBufferLog()[0].buffer, nullptr);
    EXPECT_EQ(engine->addBufferLog()[0].size, 500);
}

TEST_F(Loading, DelAllUnloadsOnlyTheEntriesNowInThePackageFile) {
    ASSERT_EQ(addall(package), 0);
    // The file is replaced while its package is open. The unload walk goes by the directory now on
    // disk, which holds readme.txt alone, so the other three files stay registered.
    writePackage(package, {{"readme.txt", "newer"}}, "s3cret");
    take();
    EXPECT_EQ(code(QX_EXPORT(QX_delall_)(p)), 0);
    EXPECT_EQ(take(), head("QX_delall_ ") + kLine + "- readme.txt");
    EXPECT_FALSE(engine->file("readme.txt"));
    EXPECT_EQ(registered("ship.mdl"), sampleData(20000, 2)) << "still loaded, its buffer still valid";
    // Closing must not free buffers that the engine still has registered; wall.png is read back
    // from its buffer afterwards.
    EXPECT_EQ(code(QX_EXPORT(QX_close_)(p)), 0);
    EXPECT_EQ(registered("wall.png"), sampleData(3000, 3)) << "buffers the engine still serves outlive the record";
}

TEST_F(Loading, AWrongPasswordFailsACompressedEntryWithTheDecompressorsCode) {
    const fs::path other = dir / "other.gsr";
    writePackage(other, {{"a.txt", sampleData(4000, 4)}, {"b.txt", "b"}}, "right");
    // The password is not tested at open; a wrong one first shows when an entry is read.
    ASSERT_EQ(open(other, "wrong"), 0);
    take();
    const int result = addall(other);
    // The code is the decompressor's own, so only its sign is checked.
    EXPECT_LT(result, 0);
    EXPECT_EQ(take(),
              kLine + "QX_addall_ " + other.string() + kLine + "a.txt is corrupted in " + other.string() + "\n");
    EXPECT_FALSE(engine->file("a.txt"));
    EXPECT_FALSE(engine->file("b.txt")) << "the walk stopped at the failing entry";
}

TEST_F(Loading, AWrongPasswordFailsAStoredEntryOnItsChecksum) {
    // A stored entry decrypts under any password; only its checksum tells the garbage apart.
    const fs::path stored = dir / "stored.gsr";
    // The third field, false, stores the data uncompressed, so no decompressor can object to the
    // garbage.
    writePackage(stored, {{"a.png", sampleData(3000, 6), false}, {"b.png", "b", false}}, "right");
    ASSERT_EQ(open(stored, "wrong"), 0);
    take();
    // -105 is the code for data that was read in full but does not match its checksum.
    EXPECT_EQ(addall(stored), -105);
    EXPECT_EQ(take(),
              kLine + "QX_addall_ " + stored.string() + kLine + "a.png is corrupted in " + stored.string() + "\n");
    EXPECT_FALSE(engine->file("a.png"));
    EXPECT_FALSE(engine->file("b.png"));
}

TEST_F(Loading, DamagedEntryDataIsReportedNotLoaded) {
    const fs::path damaged = dir / "damaged.gsr";
    const std::string big = sampleData(60000, 5);
    writePackage(damaged, {{"ok.txt", "fine"}, {"big.txt", big}}, "pw");
    std::string bytes = readFile(damaged);
    // Overwrite the middle of big.txt's compressed data: the local header is intact, the stream is not.
    const std::size_t at = bytes.find("big.txt") + 7 + 200;
    for (std::size_t i = 0; i < 400; ++i) bytes[at + i] = static_cast<char>(i * 37);
    writeFile(damaged, bytes);
    ASSERT_EQ(open(damaged, "pw"), 0);
    take();
    const int result = addall(damaged);
    // Any code but zero will do, since a failed read can also return a positive count, as the
    // recorded-size cases below show.
    EXPECT_NE(result, 0);
    EXPECT_EQ(take(), kLine + "QX_addall_ " + damaged.string() + kLine + "+ ok.txt" + kLine +
                          "big.txt is corrupted in " + damaged.string() + "\n");
    EXPECT_FALSE(engine->file("big.txt"));
}

TEST_F(Loading, RecordedSizesDecideHowManyBytesAreRead) {
    // An entry's recorded size may disagree with its data: a larger size leaves a short read whose count is
    // the code (a read that yields nothing is a data error, never a success); a smaller one reads that many
    // bytes, compressed or not, which then fail the entry's checksum.
    struct Case {
        bool deflate;
        std::uint32_t recorded;
        int code;
        std::string loaded;
        // Used when a case names no data; the last two cases pass an empty string instead.
        std::string data = "0123456789";
    };
    // All cases but the last two hold ten bytes. Recorded as 16, or as nearly 2 GB, the read ends
    // early and returns 10; recorded as 4, it yields "0123", whose checksum is not that of the
    // ten, so -105. Empty data recorded as 10 yields nothing and returns -3.
    for (const Case& c :
         {Case{false, 16, 10, ""}, Case{true, 16, 10, ""}, Case{false, 4, -105, ""}, Case{true, 4, -105, ""},
          Case{true, 0x7FFFFF00u, 10, ""}, Case{true, 10, -3, "", ""}, Case{false, 10, -3, "", ""}}) {
        SCOPED_TRACE(std::to_string(c.deflate) + " " + std::to_string(c.recorded));
        const fs::path liar = dir / ("liar" + std::to_string(c.deflate) + std::to_string(c.recorded) + c.data + ".gsr");
        writePackage(liar, {{"a.bin", c.data, c.deflate}}, "pw");
        std::string bytes = readFile(liar);
        // The uncompressed size sits at offset 22 of the local header and 24 of the central header.
        for (int i = 0; i < 4; ++i) {
            // The size is written low byte first, so 16 becomes 10 00 00 00 in hex. Both headers
            // get the same value, so they agree with each other and only the data contradicts
            // them.
            bytes[bytes.find("PK\x03\x04") + 22 + i] = static_cast<char>(c.recorded >> (8 * i));
            bytes[bytes.find("PK\x01\x02") + 24 + i] = static_cast<char>(c.recorded >> (8 * i));
        }
        writeFile(liar, bytes);
        ASSERT_EQ(open(liar, "pw"), 0);
        take();
        EXPECT_EQ(addall(liar), c.code);
        if (c.code == 0) {
            EXPECT_EQ(registered("a.bin"), c.loaded);
        } else {
            EXPECT_EQ(take(),
                      kLine + "QX_addall_ " + liar.string() + kLine + "a.bin is corrupted in " + liar.string() + "\n");
        }
    }
}

TEST_F(Loading, ManyEntriesOfMixedKindsLoadAndExtractExactly) {
    // Sizes from empty to larger than the reader's chunks, stored and deflated, a few not encrypted at all.
    std::vector<Entry> entries;
    std::string expectedLines;
    for (int i = 0; i < 60; ++i) {
        // 7919 is not a multiple of 5, so each fifth entry takes the first branch: i = 5 gives
        // 523645 % 400000 = 123645 bytes. The others stay below 9000, with i = 1 giving 7919, and
        // i = 0 is empty.
        const std::size_t size =
            static_cast<std::size_t>((i * 7919) % 5 == 0 ? (i * 104729) % 400000 : (i * 7919) % 9000);
        // The two flags run on different cycles so that they combine: i = 1 is stored and
        // encrypted, i = 5 stored and not encrypted, i = 16 compressed and not encrypted.
        entries.push_back({"dir" + std::to_string(i % 3) + "/f" + std::to_string(i) + ".bin",
                           sampleData(size, static_cast<unsigned>(i)), i % 4 != 1, i % 11 != 5});
        expectedLines += kLine + "+ f" + std::to_string(i) + ".bin";
    }
    const fs::path many = dir / "many.gsr";
    writePackage(many, entries, "pw");
    ASSERT_EQ(open(many, "pw"), 0);
    take();
    EXPECT_EQ(addall(many), 0);
    EXPECT_EQ(take(), kLine + "QX_addall_ " + many.string() + expectedLines);
    const fs::path out_dir = dir / "out";
    fs::create_directory(out_dir);
    // Extraction drops the folders as loading does, so dir0/f0.bin lands in out_dir as f0.bin. The
    // number in each name keeps the three folders from colliding there.
    EXPECT_EQ(code(QX_EXPORT(QX_extractall_)(S(many.string()), S(out_dir.string()))), 0);
    for (int i = 0; i < 60; ++i) {
        const std::string name = "f" + std::to_string(i) + ".bin";
        EXPECT_EQ(registered(name), entries[static_cast<std::size_t>(i)].data) << name;
        EXPECT_EQ(readFile(out_dir / name), entries[static_cast<std::size_t>(i)].data) << name;
    }
}

// The package rewritten as ZIP64 writers may write any entry: every central record leaves both sizes and
// the local header's offset at 0xFFFFFFFF and gives all three in a ZIP64 extra field. offsetOf gives the
// offset written for the nth record from the true one (a damaged package when it lies).
std::string deferredToZip64(const std::string& bytes,
                            const std::function<std::uint64_t(std::size_t, std::uint64_t)>& offsetOf) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::size_t end = zip::findEndRecord(data, bytes.size());
    const std::size_t count = zip::get16(data + end + zip::end_field::kCount);
    const std::size_t centralOffset = zip::get32(data + end + zip::end_field::kCentralOffset);
    // The local entries are copied unchanged, so the true offsets stay valid and only the central
    // directory is rebuilt behind them.
    std::string out = bytes.substr(0, centralOffset);
    std::size_t at = centralOffset;
    for (std::size_t n = 0; n < count; ++n) {
        zip::CentralHeader header = zip::CentralHeader::read(data + at);
        const std::string name = bytes.substr(at + zip::kCentralHeaderSize, header.nameLength);
        std::string extra;
        zip::put16(extra, zip::kZip64ExtraId);
        // The length of the field's data: three values of eight bytes. ZIP64 fixes their order as
        // uncompressed size, compressed size, offset.
        zip::put16(extra, 24);
        zip::put64(extra, header.uncompressedSize);
        zip::put64(extra, header.compressedSize);
        zip::put64(extra, offsetOf(n, header.localHeaderOffset));
        // The step to the next record needs the old extra and comment lengths, so it has to come
        // before they are overwritten below.
        at += zip::kCentralHeaderSize + header.nameLength + header.extraLength + header.commentLength;
        // The value 0xFFFFFFFF sends a reader to the extra field. The true values must already be
        // in extra at this point, because this destroys them in the header.
        header.uncompressedSize = header.compressedSize = header.localHeaderOffset = zip::kMax32;
        // ZIP marks entries that need ZIP64 with version 4.5, written as 45.
        header.versionNeeded = 45;
        header.extraLength = static_cast<std::uint16_t>(extra.size());
        header.commentLength = 0;
        header.appendTo(out);
        // The record's former extra field and comment are left out, matching the lengths set
        // above.
        out += name + extra;
    }
    // Only now is the directory complete, so its size is what has been added since centralOffset.
    zip::appendEnd(out, count, centralOffset, out.size() - centralOffset, out.size(), "");
    return out;
}

TEST_F(Loading, OffsetsAndSizesInZip64ExtraFieldsAreReadEverywhere) {
    std::vector<Entry> entries;
    std::string expectedLines;
    for (int i = 0; i < 5; ++i) {
        const std::string name = "f" + std::to_string(i) + ".bin";
        // Entry 0 is empty and entry 2 is stored; the rest are compressed and grow by 3000 bytes
        // each.
        entries.push_back(
            {"d/" + name, sampleData(3000u * static_cast<unsigned>(i), static_cast<unsigned>(i)), i != 2});
        expectedLines += kLine + "+ " + name;
    }
    const fs::path plain = dir / "plain.gsr";
    writePackage(plain, entries, "pw");
    const fs::path wide = dir / "wide.gsr";
    writeFile(wide, deferredToZip64(readFile(plain), [](std::size_t, std::uint64_t offset) { return offset; }));
    // An independent reader first confirms that the rewritten package is valid, so a later failure
    // points at the plug-in. It is given cipherKeyOf("pw") because the package password itself is
    // not the key of the ZIP encryption. This needs unzip at that path.
    const ProcessResult tested =
        runProcess({"/usr/bin/unzip", "-tqq", "-P", cipherKeyOf("pw"), wide.string()}, dir.path());
    ASSERT_EQ(tested.exitCode, 0) << "the reference reads the package: " << tested.out << tested.err;

    ASSERT_EQ(open(wide, "pw"), 0);
    take();
    EXPECT_EQ(addall(wide), 0);
    EXPECT_EQ(take(), kLine + "QX_addall_ " + wide.string() + expectedLines);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(registered("f" + std::to_string(i) + ".bin"), entries[static_cast<std::size_t>(i)].data) << i;
    EXPECT_EQ(code(QX_EXPORT(QX_addn_)(S(wide.string()), 3 << 10)), 0);
    EXPECT_EQ(take(), kLine + "QX_addn_ " + wide.string() + kLine + "+ f3.bin");

    // Offsets that lie in the extra field damage the package as they would in the classic field: two records
    // pointing at one entry's bytes are refused at open, a local header past the end fails its entry.
    const fs::path shared = dir / "shared.gsr";
    std::uint64_t first = 0;
    // This relies on the records being visited in order: the offset is remembered at record 0 and
    // given out again at record 3, so two records claim the same bytes.
    writeFile(shared, deferredToZip64(readFile(plain), [&first](std::size_t n, std::uint64_t offset) {
                  if (n == 0) first = offset;
                  return n == 3 ? first : offset;
              }));
    EXPECT_EQ(open(shared, "pw"), -103);
    EXPECT_EQ(take(), kLine + "QX_open_ " + shared.string() + kLine + "QX_open_ bad file or file does not exists\n");
    const fs::path beyond = dir / "beyond.gsr";
    // Adding 2^32 leaves the low 32 bits correct. A reader that cut the offset to 32 bits would
    // find the real header and load f4.bin, so the failure expected below shows that all 64 bits
    // are used.
    writeFile(beyond, deferredToZip64(readFile(plain), [](std::size_t n, std::uint64_t offset) {
                  return n == 4 ? offset + (std::uint64_t{1} << 32) : offset;
              }));
    ASSERT_EQ(open(beyond, "pw"), 0);
    take();
    EXPECT_LT(addall(beyond), 0);
    EXPECT_EQ(take(), kLine + "QX_addall_ " + beyond.string() + kLine + "+ f0.bin" + kLine + "+ f1.bin" + kLine +
                          "+ f2.bin" + kLine + "+ f3.bin" + kLine + "f4.bin is corrupted in " + beyond.string() + "\n");
}

TEST_F(Loading, AWholePackageWalkStopsAtTheFirstDamagedEntryAndRegistersNothingAfterIt) {
    // Enough entries that many are decoded ahead of the damaged one; it is stored, so only its CRC tells.
    std::vector<Entry> entries;
    for (int i = 0; i < 300; ++i)
        entries.push_back({"d/e" + std::to_string(i) + ".dat",
                           sampleData(static_cast<std::size_t>(1000 + (i * 7919) % 40000), static_cast<unsigned>(i)),
                           i % 3 != 0});
    // Index 150 is a multiple of 3, so this entry is stored, and its data is larger than the 101
    // bytes the damage needs.
    entries[150].data = "DAMAGED-" + sampleData(30000, 150);
    const fs::path damaged = dir / "long.gsr";
    writePackage(damaged, entries, "pw");
    std::string bytes = readFile(damaged);
    const std::size_t local = bytes.find("d/e150.dat");
    ASSERT_NE(local, std::string::npos);
    // Skips the 10 characters of the name and the encryption header, then flips one bit 100 bytes
    // into the data.
    bytes[local + 10 + qx::zip::kCryptHeaderSize + 100] ^= 0x40;
    writeFile(damaged, bytes);
    ASSERT_EQ(open(damaged, "pw"), 0);
    take();
    EXPECT_EQ(addall(damaged), -105);
    std::string expected = kLine + "QX_addall_ " + damaged.string();
    for (int i = 0; i < 150; ++i) expected += kLine + "+ e" + std::to_string(i) + ".dat";
    EXPECT_EQ(take(), expected + kLine + "e150.dat is corrupted in " + damaged.string() + "\n");
    for (int i = 0; i < 150; ++i)
        ASSERT_EQ(registered("e" + std::to_string(i) + ".dat"), entries[static_cast<std::size_t>(i)].data) << i;
    // Entries after the damaged one may have been decoded already, but none of them may reach the
    // engine.
    for (int i = 150; i < 300; ++i) ASSERT_FALSE(engine->file("e" + std::to_string(i) + ".dat")) << i;
    // The log also shows registrations that were later withdrawn, so 150 rules out an entry that
    // was registered and then taken back.
    EXPECT_EQ(engine->addBufferLog().size(), 150u);
}

TEST_F(Loading, EntriesOfOneBaseNameInOneWalkShareTheItemsBuffer) {
    // Three folders hold x.bin among other files: each later one is read into the item's buffer when it fits
    // and gets a buffer of its own size when it does not; a second walk reuses what the first left.
    std::vector<Entry> entries;
    // The contents are seeded with 40 + i, which is why f39.bin is compared with seed 79 at the
    // end.
    for (int i = 0; i < 40; ++i) entries.push_back({"f" + std::to_string(i) + ".bin", sampleData(3000, 40u + i)});
    // The three x.bin entries go in from front to back, so no insertion shifts an earlier one, and
    // the walk meets them as 5000, 4000 and 9000 bytes.
    entries.insert(entries.begin() + 5, {"a/x.bin", sampleData(5000, 1)});
    entries.insert(entries.begin() + 20, {"b/X.BIN", sampleData(4000, 2), false});
    entries.insert(entries.begin() + 30, {"c/x.bin", sampleData(9000, 3)});
    const fs::path twins = dir / "spread.gsr";
    writePackage(twins, entries, "pw");
    ASSERT_EQ(open(twins, "pw"), 0);
    ASSERT_EQ(addall(twins), 0);
    std::vector<qxhost::Engine::Registration> x;
    for (const auto& r : engine->addBufferLog())
        if (qx::asciiLower(r.name) == "x.bin") x.push_back(r);
    ASSERT_EQ(x.size(), 3u);
    EXPECT_EQ(x[1].buffer, x[0].buffer) << "the smaller second one fits the first one's buffer";
    EXPECT_NE(x[2].buffer, x[0].buffer) << "the larger third one gets a buffer of its own size";
    EXPECT_EQ(registered("x.bin"), sampleData(9000, 3));
    const void* first = engine->file("f0.bin")->buffer;
    ASSERT_EQ(addall(twins), 0);
    EXPECT_EQ(engine->file("f0.bin")->buffer, first);
    // The 9000-byte buffer left by the first walk holds all three entries, so the second walk ends
    // on the same one.
    EXPECT_EQ(engine->file("x.bin")->buffer, x[2].buffer);
    EXPECT_EQ(registered("x.bin"), sampleData(9000, 3));
    EXPECT_EQ(registered("f39.bin"), sampleData(3000, 79));
}

TEST_F(Loading, ADamagedDirectoryRecordEndsTheWalkAfterTheEntriesBeforeIt) {
    std::vector<Entry> entries;
    for (int i = 0; i < 12; ++i)
        entries.push_back({"e" + std::to_string(i) + ".dat", sampleData(20000 + 500 * i, static_cast<unsigned>(i))});
    const fs::path broken = dir / "broken.gsr";
    writePackage(broken, entries, "pw");
    std::string bytes = readFile(broken);
    std::size_t record = bytes.find("PK\x01\x02");
    // Seven further matches after the first lead to the eighth central record, that of e7.dat.
    for (int i = 0; i < 7; ++i) record = bytes.find("PK\x01\x02", record + 4);
    bytes[record + 2] = 9;  // the eighth central record no longer starts with its signature
    writeFile(broken, bytes);
    // Opening still succeeds; the broken record is met only when the walk moves on to it.
    ASSERT_EQ(open(broken, "pw"), 0);
    take();
    const int result = addall(broken);
    EXPECT_LT(result, 0);
    std::string expected = kLine + "QX_addall_ " + broken.string();
    // The seven entries before the broken record, e0 to e6, are loaded and stay registered.
    for (int i = 0; i < 7; ++i) expected += kLine + "+ e" + std::to_string(i) + ".dat";
    EXPECT_EQ(take(), expected) << "a failed move has no line of its own";
    EXPECT_EQ(registered("e6.dat"), entries[6].data);
    EXPECT_FALSE(engine->file("e7.dat"));
}

// Counts the lines of a call's output that begin with the given mark ("+ ", "x ").
std::size_t countLines(const std::string& output, const std::string& mark) {
    std::size_t count = 0;
    // The mark is searched together with kLine, so one inside a name or an error text is not
    // counted.
    for (std::size_t at = output.find(kLine + mark); at != std::string::npos; at = output.find(kLine + mark, at + 1))
        ++count;
    return count;
}

TEST_F(Loading, EveryDamagedByteGivesAnHonestCodeNeverACrash) {
    // Each byte of a small package damaged in turn: a call reports success only when it handled every entry.
    const fs::path good = dir / "small.gsr";
    writePackage(good, {{"d/one.txt", sampleData(300, 6)}, {"two.png", "stored bytes", false}}, "pw");
    const std::string original = readFile(good);
    const fs::path out_dir = dir / "out";
    fs::create_directory(out_dir);
    int opened = 0;
    for (std::size_t at = 0; at < original.size(); ++at) {
        SCOPED_TRACE(at);
        std::string damaged = original;
        // XOR with a value other than zero changes the byte whatever it was, so no round tests an
        // undamaged package.
        damaged[at] = static_cast<char>(damaged[at] ^ 0x55);
        const fs::path path = dir / ("damaged" + std::to_string(at) + ".gsr");
        writeFile(path, damaged);
        A6String* name = S(path.string());
        // Refusing the package at open is an honest answer too, so such rounds end here.
        if (open(path, "pw") != 0) continue;
        ++opened;
        // The result is not looked at; the call only has to survive a damaged directory. The list
        // has four slots for the two entries written.
        QX_EXPORT(QX_getflist_)(name, T({S(""), S(""), S(""), S("")}));
        take();
        const int loaded = addall(path);
        const std::string loadLines = take();
        // The check works both ways: two loaded lines demand the code 0, and the code 0 demands
        // two loaded lines, one for each entry.
        EXPECT_EQ(loaded == 0, countLines(loadLines, "+ ") == 2) << loadLines;
        if (loaded != 0 && loadLines.find(" is corrupted in ") == std::string::npos) {
            // Positive codes are byte counts of short reads, which come with a line naming the
            // entry; without such a line the code has to be negative.
            EXPECT_LT(loaded, 0) << "a failure without an entry line is the reader's code";
        }
        const int extracted = code(QX_EXPORT(QX_extractall_)(name, S(out_dir.string())));
        const std::string extractLines = take();
        // Extraction is held to the same rule with its own mark; it reads the package separately
        // from the load above.
        EXPECT_EQ(extracted == 0, countLines(extractLines, "x ") == 2) << extractLines;
        QX_EXPORT(QX_close_)(name);
        take();
    }
    // Were every damaged package refused at open, the loop would check nothing and still pass.
    EXPECT_GT(opened, 0);
}

}  // namespace
}  // namespace qxtest
