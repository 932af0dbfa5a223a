// The ZIP container's bytes: little-endian fields, fixed headers, end records, CRC-32 and the traditional
// cipher, checked against values from outside this code (the CRC check value of the standard, an entry
// written by Info-ZIP zip).
#include "package/zip_bytes.h"

#include <libdeflate.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

namespace zip = qx::zip;

using Bytes = std::vector<std::uint8_t>;

// The pointer refers to the string's own storage: it is good only while the string lives and is
// not appended to or cleared.
const std::uint8_t* bytesOf(const std::string& s) {
    return reinterpret_cast<const std::uint8_t*>(s.data());
}

// Repeatable pseudo-random bytes: the same size and seed give the same data, which lets a test
// rebuild its plain text without keeping a copy. The arithmetic wraps at 32 bits by design, and
// bits 16 to 23 are taken because the lowest bits of such a generator repeat after short periods.
Bytes sample(std::size_t size, unsigned seed) {
    Bytes b(size);
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& v : b) {
        x = x * 1103515245u + 12345u;
        v = static_cast<std::uint8_t>(x >> 16);
    }
    return b;
}

TEST(ZipBytesFields, LittleEndianRoundTripAtTheBoundaries) {
    for (const std::uint64_t v : {0ull, 1ull, 0x7Full, 0x80ull, 0xFFull, 0x100ull, 0x7FFFull, 0x8000ull, 0xFFFFull,
                                  0x10000ull, 0x7FFFFFFFull, 0x80000000ull, 0xFFFFFFFFull, 0x100000000ull,
                                  0x7FFFFFFFFFFFFFFFull, 0x8000000000000000ull, 0xFFFFFFFFFFFFFFFFull}) {
        std::string out;
        // The narrower fields take the low bits of the value: 0x10000 is written as 0 in 16 bits
        // but in full in the other two.
        zip::put16(out, static_cast<std::uint16_t>(v));
        zip::put32(out, static_cast<std::uint32_t>(v));
        zip::put64(out, v);
        // 2 + 4 + 8 bytes without padding, which puts the fields at offsets 0, 2 and 6.
        ASSERT_EQ(out.size(), 14u);
        EXPECT_EQ(zip::get16(bytesOf(out)), static_cast<std::uint16_t>(v)) << v;
        EXPECT_EQ(zip::get32(bytesOf(out) + 2), static_cast<std::uint32_t>(v)) << v;
        EXPECT_EQ(zip::get64(bytesOf(out) + 6), v) << v;
    }
    // Lowest byte first.
    std::string out;
    zip::put32(out, 0x04030201u);
    EXPECT_EQ(out, std::string("\x01\x02\x03\x04", 4));
}

TEST(ZipBytesRecords, HeadersAreWrittenAtTheirOffsetsAndReadBack) {
    // The numeric fields get mostly different values, many with the top bit set, so that swapped
    // fields or a sign extension show up in the bytes.
    zip::CentralHeader c;
    c.versionMadeBy = 0x031E;
    c.versionNeeded = 20;
    c.flags = zip::kFlagEncrypted | zip::kFlagDescriptor;
    c.method = zip::kMethodDeflated;
    c.time = 0x645C;
    c.date = 0x5042;
    c.crc = 0xEF294B1Au;
    c.compressedSize = 0x80000001u;
    c.uncompressedSize = 0xFFFFFFFEu;
    c.nameLength = 7;
    c.extraLength = 0x1234;
    c.commentLength = 0xFFFF;
    c.diskStart = 2;
    c.internalAttributes = 1;
    c.externalAttributes = 0x81A40000u;
    c.localHeaderOffset = 0xDEADBEEFu;
    std::string out;
    c.appendTo(out);
    ASSERT_EQ(out.size(), zip::kCentralHeaderSize);
    EXPECT_EQ(zip::get32(bytesOf(out)), zip::kCentralSig);
    EXPECT_EQ(zip::get32(bytesOf(out) + 16), c.crc) << "the CRC sits at offset 16 of a central header";
    // Offset 42 plus 4 bytes is 46, the length of the fixed central header. Checking positions
    // directly matters because a writer and a reader sharing the same wrong order would still
    // agree with each other.
    EXPECT_EQ(zip::get32(bytesOf(out) + 42), c.localHeaderOffset) << "the local header offset is the last field";
    const zip::CentralHeader back = zip::CentralHeader::read(bytesOf(out));
    std::string again;
    back.appendTo(again);
    // Comparing the rewritten bytes covers all fields at once: one that read() dropped would come
    // back as its default and differ.
    EXPECT_EQ(again, out);

    zip::LocalHeader l;
    l.flags = zip::kFlagEncrypted;
    l.crc = 0x01020304u;
    l.compressedSize = 31;
    l.uncompressedSize = 19;
    l.nameLength = 7;
    l.extraLength = 9;
    // The buffer is reused, so it must be emptied or the local header would land behind the
    // central one.
    out.clear();
    l.appendTo(out);
    ASSERT_EQ(out.size(), zip::kLocalHeaderSize);
    EXPECT_EQ(zip::get32(bytesOf(out)), zip::kLocalSig);
    EXPECT_EQ(zip::get32(bytesOf(out) + 14), l.crc) << "the CRC sits at offset 14 of a local header";
    // The last field: 28 plus 2 bytes completes the 30 bytes of a fixed local header.
    EXPECT_EQ(zip::get16(bytesOf(out) + 28), l.extraLength);
    const zip::LocalHeader local = zip::LocalHeader::read(bytesOf(out));
    EXPECT_EQ(local.flags, l.flags);
    EXPECT_EQ(local.compressedSize, l.compressedSize);
    EXPECT_EQ(local.uncompressedSize, l.uncompressedSize);
    EXPECT_EQ(local.nameLength, l.nameLength);
}

// The largest value of a field is reserved as the mark for "see the ZIP64 record". A count of
// 0xFFFE therefore still fits, while 0xFFFF already needs ZIP64, and the same holds for 32-bit
// sizes and offsets.
TEST(ZipBytesRecords, EndRecordsTurnToZip64WhenACountSizeOrOffsetDoesNotFit) {
    struct Case {
        std::uint64_t count, offset, size;
        bool zip64;
    };
    for (const Case c :
         {Case{3, 1000, 200, false}, Case{0xFFFE, 0xFFFFFFFEull, 0xFFFFFFFEull, false}, Case{0xFFFF, 1000, 200, true},
          Case{3, 0xFFFFFFFFull, 200, true}, Case{3, 1000, 0x100000000ull, true}}) {
        std::string out;
        // The position right behind the central directory, where the end records begin: 1000 + 200
        // = 1200 in the first row.
        const std::uint64_t endOffset = c.offset + c.size;
        zip::appendEnd(out, c.count, c.offset, c.size, endOffset, "note");
        // The ZIP64 record and its locator come before the ordinary end record, so all offsets
        // into the latter shift by their combined size.
        const std::size_t zip64Part = c.zip64 ? zip::kEnd64Size + zip::kEnd64LocatorSize : 0;
        ASSERT_EQ(out.size(), zip64Part + zip::kEndSize + 4) << c.count;
        const std::uint8_t* end = bytesOf(out) + zip64Part;
        EXPECT_EQ(zip::get32(end), zip::kEndSig);
        // Only a value that does not fit is replaced by its maximum. In the last row the size
        // forces ZIP64, yet the ordinary record still shows the count 3 and the offset 1000.
        EXPECT_EQ(zip::get16(end + zip::end_field::kCount), std::min<std::uint64_t>(c.count, 0xFFFF));
        EXPECT_EQ(zip::get32(end + zip::end_field::kCentralOffset), std::min<std::uint64_t>(c.offset, 0xFFFFFFFF));
        EXPECT_EQ(zip::get16(end + zip::end_field::kCommentLength), 4);
        EXPECT_EQ(out.substr(out.size() - 4), "note");
        if (!c.zip64) continue;
        const std::uint8_t* rec = bytesOf(out);
        EXPECT_EQ(zip::get32(rec), zip::kEnd64Sig);
        EXPECT_EQ(zip::get64(rec + zip::end64_field::kCount), c.count);
        EXPECT_EQ(zip::get64(rec + zip::end64_field::kCentralSize), c.size);
        EXPECT_EQ(zip::get64(rec + zip::end64_field::kCentralOffset), c.offset);
        const std::uint8_t* locator = rec + zip::kEnd64Size;
        EXPECT_EQ(zip::get32(locator), zip::kEnd64LocatorSig);
        // A reader finds the ZIP64 record through this offset, so it must name the record's place
        // in the archive and not in the buffer, which holds the end records alone.
        EXPECT_EQ(zip::get64(locator + zip::end64_locator_field::kEnd64Offset), endOffset);
    }
}

TEST(ZipBytesLayout, TheEndRecordIsFoundBehindCommentsOfEveryLength) {
    for (const std::size_t commentLength :
         {std::size_t{0}, std::size_t{65513}, std::size_t{65514}, std::size_t{65535}}) {
        std::string file(300, 'd');
        zip::appendEnd(file, 0, 0, 0, 0, std::string(commentLength, 'c'));
        // Only the tail is handed over, as a reader of a large archive would do. With the longest
        // comment the record starts 22 + 65535 = 65557 bytes before the end of the file, so the
        // search size has to reach that far.
        const std::size_t tailSize = std::min(file.size(), zip::kEndSearchSize);
        const std::size_t tailStart = file.size() - tailSize;
        // The result counts from the start of the tail, hence the subtraction. The 300 bytes of
        // filler put the record at a known place.
        EXPECT_EQ(zip::findEndRecord(bytesOf(file) + tailStart, tailSize), 300 - tailStart) << commentLength;
    }
    // A signature inside the comment whose own comment would run past the end is no end record.
    std::string file;
    std::string comment = "PK\x05\x06";
    // Filled up to the size of an end record, the fake one has a comment length of 0xFFFF, far
    // more than the file holds. A search from the back meets it first, at offset 22, and must go
    // on to the real record at 0.
    comment.resize(zip::kEndSize, '\xff');
    zip::appendEnd(file, 0, 0, 0, 0, comment);
    EXPECT_EQ(zip::findEndRecord(bytesOf(file), file.size()), 0u);
    // One byte less than a record cannot hold one. "Not found" is reported as the size passed in,
    // which is no valid start of a record.
    EXPECT_EQ(zip::findEndRecord(bytesOf(file), zip::kEndSize - 1), zip::kEndSize - 1) << "too short: none";
}

TEST(ZipBytesLayout, Zip64FieldReplacesOnlyTheFieldsAtTheirMaximum) {
    std::string extra;
    // An unrelated field with one byte of data: the search must step over it by its own length to
    // reach the ZIP64 field.
    zip::put16(extra, 0x5455);  // another field first
    zip::put16(extra, 1);
    extra += 'x';
    zip::put16(extra, zip::kZip64ExtraId);
    zip::put16(extra, 16);
    zip::put64(extra, 5000000000ull);
    zip::put64(extra, 7000000000ull);
    // Two fields at their maximum match the two stored values. The compressed size between them is
    // not at its maximum, so it must not use one up, or the offset would be left without a value.
    std::uint64_t uncompressed = zip::kMax32, compressed = 100, offset = zip::kMax32;
    zip::applyZip64Extra(extra, uncompressed, compressed, offset);
    EXPECT_EQ(uncompressed, 5000000000ull);
    EXPECT_EQ(compressed, 100u) << "not at its maximum: kept";
    EXPECT_EQ(offset, 7000000000ull) << "the next value goes to the next field at its maximum";
    std::uint64_t cut = zip::kMax32, other = zip::kMax32, third = 9;
    // The block is 5 + 4 + 16 = 25 bytes long; cut to 16, it keeps the ZIP64 field's header and 7
    // of its 16 declared bytes. Not even one complete value remains, and the field is ignored.
    zip::applyZip64Extra(extra.substr(0, extra.size() - 9), cut, other, third);
    EXPECT_EQ(cut, zip::kMax32) << "a field that runs past the extra block gives nothing";
}

TEST(ZipBytesLayout, DeclaredSizesAreBoundedByWhatTheDataCanYield) {
    EXPECT_EQ(zip::maxUncompressedSize(zip::kMethodStored, 122), 122u);
    // Deflate can copy at most 258 bytes with two bits of input, which makes 1032 bytes out of
    // one.
    EXPECT_EQ(zip::maxUncompressedSize(zip::kMethodDeflated, 122), 122u * 1032u);
    EXPECT_EQ(zip::maxUncompressedSize(zip::kMethodDeflated, 0), 0u);
    // The product would exceed 64 bits, so it has to stop at the largest value. A wrapped product
    // would be a small bound that rejects honest sizes.
    EXPECT_EQ(zip::maxUncompressedSize(zip::kMethodDeflated, ~0ull / 1000), ~0ull) << "no overflow";
    EXPECT_EQ(zip::maxUncompressedSize(12, 10), ~0ull) << "no bound known for another method";
    // The densest deflate stream there is: a run of one byte value.
    const std::string run(10u << 20, 'a');
    // As large as the input, which is ample for a run of one byte. The compressor returns 0 when
    // the output does not fit, and the check for an empty result below catches that.
    std::string deflated(run.size(), '\0');
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(12);
    deflated.resize(libdeflate_deflate_compress(compressor, run.data(), run.size(), deflated.data(), deflated.size()));
    libdeflate_free_compressor(compressor);
    ASSERT_FALSE(deflated.empty());
    EXPECT_LE(run.size(), zip::maxUncompressedSize(zip::kMethodDeflated, deflated.size()));
}

TEST(ZipBytesLayout, EntriesThatShareBytesOverlap) {
    struct Case {
        const char* what;
        std::vector<zip::EntrySpan> spans;
        bool overlap;
    };
    // 30 bytes of fixed header, 5 from the second argument and 100 of data: 135, one past the last
    // byte. The rows below build on that figure.
    const zip::EntrySpan first = zip::entrySpan(0, 5, 100);  // [0, 135)
    ASSERT_EQ(first.end, 135u);
    const Case cases[] = {
        {"none", {}, false},
        {"one", {first}, false},
        {"back to back, any order", {zip::entrySpan(135, 1, 10), first, zip::entrySpan(176, 0, 0)}, false},
        {"two records, one entry", {first, first}, true},
        {"a header inside another's data", {first, zip::entrySpan(134, 1, 10)}, true},
        {"inside, listed first", {zip::entrySpan(40, 1, 10), first}, true},
        {"overlap after a gap", {zip::entrySpan(500, 1, 10), first, zip::entrySpan(200, 5, 300)}, true},
        {"sizes that wrap around", {zip::entrySpan(~0ull - 10, 5, ~0ull), first}, false},
    };
    // The lists are not sorted by position. In "overlap after a gap" the second and third rows
    // have to be brought together: [200, 535) runs into [500, 541), though they are not listed in
    // that order. In the wrapping row plain 64-bit arithmetic would give an end of 23, so the end
    // has to be limited instead.
    for (const Case& c : cases) EXPECT_EQ(zip::entriesOverlap(c.spans), c.overlap) << c.what;
}

TEST(ZipBytesCrc, StandardCheckValueAndContinuation) {
    const std::string check = "123456789";
    // Zero is the starting value for a new CRC, and an empty input returns it unchanged.
    EXPECT_EQ(zip::crc32(0, check.data(), check.size()), 0xCBF43926u);
    EXPECT_EQ(zip::crc32(0, "", 0), 0u);
    // A CRC continued over pieces equals the CRC of the whole.
    const Bytes data = sample(100000, 7);
    std::uint32_t crc = 0;
    // Pieces of 777 bytes do not divide 100000: 128 full pieces leave a last one of 544, so a
    // short tail is covered too.
    for (std::size_t at = 0; at < data.size(); at += 777)
        crc = zip::crc32(crc, data.data() + at, std::min<std::size_t>(777, data.size() - at));
    EXPECT_EQ(crc, zip::crc32(0, data.data(), data.size()));
}

// An entry written by Info-ZIP zip 3.0 ("zip -0 -P 'pass word'" of a 19-byte text file): its data as stored,
// the 12-byte encryption header and the encrypted text. zip wrote it with a data descriptor, so the check
// byte is the high byte of its time stamp 0x645C.
const Bytes kInfoZipEntry = {0xca, 0x81, 0x25, 0x3b, 0x67, 0xf9, 0x97, 0x08, 0x7a, 0xa4, 0xc8,
                             0x01, 0x22, 0xc0, 0x43, 0xfa, 0x30, 0xe9, 0xde, 0xd9, 0xa7, 0x2d,
                             0xdd, 0xfb, 0x62, 0xca, 0xd0, 0x75, 0x60, 0x02, 0xd8};
// 19 bytes; with the 12 bytes of encryption header they make up the 31 bytes of the entry above.
const std::string kInfoZipText = "zord cipher vector\n";
// The descriptor flag decides where the check byte comes from: here the time stamp, giving 0x64,
// and not the CRC, which would give 0xEF.
constexpr std::uint16_t kInfoZipFlags = zip::kFlagEncrypted | zip::kFlagDescriptor;
constexpr std::uint16_t kInfoZipTime = 0x645C;
constexpr std::uint32_t kInfoZipCrc = 0xEF294B1Au;

TEST(ZipBytesCipher, DecryptsAndReproducesAnEntryOfInfoZip) {
    Bytes data = kInfoZipEntry;
    zip::ZipCrypto cipher("pass word");
    // Header and text are deciphered in one pass, since the header's bytes bring the keys into the
    // state that the text needs.
    cipher.decrypt(data.data(), data.size());
    EXPECT_EQ(data[zip::kCryptHeaderSize - 1], zip::cryptCheckByte(kInfoZipFlags, kInfoZipCrc, kInfoZipTime));
    const std::string text(data.begin() + zip::kCryptHeaderSize, data.end());
    EXPECT_EQ(text, kInfoZipText);
    EXPECT_EQ(zip::crc32(0, text.data(), text.size()), kInfoZipCrc);

    // Encrypting the same header and text gives zip's bytes back.
    zip::ZipCrypto encryptor("pass word");
    // Needs a new cipher object, because the first one's keys have moved on through all 31 bytes.
    // The data still holds the deciphered header, so the result can match byte for byte.
    encryptor.encrypt(data.data(), data.size());
    EXPECT_EQ(data, kInfoZipEntry);

    // The key ends at the first zero byte; a wrong password yields other bytes.
    Bytes cut(zip::kCryptHeaderSize + kInfoZipText.size());
    // 9 characters, a zero byte and 4 more make 14. The view passes all of them, so the cipher
    // itself must stop at the zero. decryptInto() reads from the constant entry and writes
    // elsewhere.
    zip::ZipCrypto(std::string_view("pass word\0tail", 14)).decryptInto(kInfoZipEntry.data(), cut.data(), cut.size());
    EXPECT_EQ(std::string(cut.begin() + zip::kCryptHeaderSize, cut.end()), kInfoZipText);
    Bytes wrong = kInfoZipEntry;
    // A wrong password is not reported by the cipher; it simply yields other bytes, so detecting
    // it is left to the check byte and the CRC.
    zip::ZipCrypto("pass Word").decrypt(wrong.data(), wrong.size());
    EXPECT_NE(std::string(wrong.begin() + zip::kCryptHeaderSize, wrong.end()), kInfoZipText);
}

TEST(ZipBytesCipher, HeaderCarriesTheCheckByteAndTheStreamContinuesAfterIt) {
    // The check byte: the CRC's high byte, or the time's high byte when a data descriptor follows the data.
    EXPECT_EQ(zip::cryptCheckByte(zip::kFlagEncrypted, 0xA1B2C3D4u, 0x1234), 0xA1);
    EXPECT_EQ(zip::cryptCheckByte(zip::kFlagEncrypted | zip::kFlagDescriptor, 0xA1B2C3D4u, 0x1234), 0x12);

    const Bytes plain = sample(1000, 3);
    std::array<std::uint8_t, zip::kCryptHeaderSize> first{}, second{};
    // Two ciphers with the same key and the same check byte: any difference between their headers
    // can come only from the random bytes.
    zip::ZipCrypto a("key"), b("key");
    zip::makeCryptHeader(a, 0x5A, first.data());
    zip::makeCryptHeader(b, 0x5A, second.data());
    EXPECT_NE(first, second) << "eleven random bytes lead every header";
    Bytes entry(first.begin(), first.end());
    entry.insert(entry.end(), plain.begin(), plain.end());
    // Must be the cipher that made the header. Its keys depend on the plain bytes already
    // processed, so a fresh cipher would produce data that no reader could continue into.
    a.encrypt(entry.data() + zip::kCryptHeaderSize, plain.size());

    zip::ZipCrypto reader("key");
    // Reading in two calls, header first, mirrors how a reader tests the password before it
    // touches the data; the keys carry over between the calls.
    reader.decrypt(entry.data(), zip::kCryptHeaderSize);
    EXPECT_EQ(entry[zip::kCryptHeaderSize - 1], 0x5A);
    reader.decrypt(entry.data() + zip::kCryptHeaderSize, plain.size());
    EXPECT_EQ(Bytes(entry.begin() + zip::kCryptHeaderSize, entry.end()), plain);
}

TEST(ZipBytesCipher, StreamsTogetherEqualEachAlone) {
    // Sizes of the streams deciphered in one call: empty streams, lanes finishing at once and in turn,
    // more streams than lanes, three busy lanes; around the count from which vector lanes take over (five),
    // streams ending inside a round of 32 bytes and on its edges, more streams than the 32 vector lanes,
    // and a long stream whose end the interleaved chains finish after the short ones are done.
    std::vector<std::vector<std::size_t>> cases = {
        {},
        {0, 0},
        {0, 5},
        {1, 4096},
        {4096, 1},
        {777, 778},
        {65536, 65536},
        {10, 20, 30},
        {5, 5, 5, 5},
        {1, 0, 300, 7, 4096, 2, 2, 999, 13},
        {4000, 1, 1, 1, 1, 1, 1, 1, 1, 3000},
        {100, 100, 100, 100},
        {33, 33, 33, 33, 33},
        {31, 32, 33, 63, 64, 65, 0, 1, 96},
        {20000, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50},
        {9000, 8000, 7000, 6000, 5000, 40, 40, 40, 40, 40, 40},
    };
    std::vector<std::size_t> many;
    // 75 streams, more than twice the 32 lanes, with uneven lengths: stream 1 has 37 bytes, stream
    // 9 has 333 modulo 301 = 32, and every seventh gets 2000 more, so stream 7 has 2259. Lanes
    // therefore run dry at different times and have to be refilled.
    for (std::size_t i = 0; i < 75; ++i) many.push_back(i * 37 % 301 + (i % 7 == 0 ? 2000 : 0));
    cases.push_back(many);
    for (const auto& sizes : cases) {
        std::vector<Bytes> data, alone;
        // Each stream gets two ciphers with the same password, one for the joint call and one as
        // the reference, because deciphering changes a cipher's state.
        std::vector<zip::ZipCrypto> together, single;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            // A password of its own for each stream makes a mix-up of keys between lanes visible.
            const std::string password = "key" + std::to_string(i);
            Bytes plain = sample(sizes[i], static_cast<unsigned>(11 + i));
            zip::ZipCrypto(std::string_view(password)).encrypt(plain.data(), plain.size());
            data.push_back(plain);
            alone.push_back(plain);
            together.emplace_back(password);
            single.emplace_back(password);
        }
        std::vector<zip::ZipCrypto::Stream> streams;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            single[i].decrypt(alone[i].data(), alone[i].size());
            // Confirms the reference first: the single pass must restore the plain text, rebuilt
            // here from the same size and seed, or the comparison below would prove nothing.
            ASSERT_EQ(alone[i], sample(sizes[i], static_cast<unsigned>(11 + i)));
            // Stores pointers into the two vectors, which are complete by now. Adding to
            // "together" after this point could move the ciphers and leave the pointers dangling.
            streams.push_back({&together[i], data[i].data(), data[i].size()});
        }
        // Deciphers in place and advances the ciphers. For the first case the count is zero, and
        // the call must cope with that.
        zip::ZipCrypto::decryptStreams(streams.data(), streams.size());
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            EXPECT_EQ(data[i], alone[i]) << "stream " << i << " of " << sizes.size();
            // Every cipher ends in the state a single pass leaves: the streams continue alike.
            std::array<std::uint8_t, 3> next1{1, 2, 3}, next2{1, 2, 3};
            // The keys are not visible, so their equality is tested through their effect: three
            // more bytes have to come out the same from both ciphers. This also covers empty
            // streams, whose ciphers must still be in their starting state.
            together[i].decrypt(next1.data(), 3);
            single[i].decrypt(next2.data(), 3);
            EXPECT_EQ(next1, next2) << "stream " << i << " of " << sizes.size();
        }
    }
}

}  // namespace
