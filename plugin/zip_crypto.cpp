/*
 * Runs the ZIP cipher's three 32-bit keys over a byte stream. The constructor feeds the password
 * through update, and each later call continues from the keys the previous one left, so a stream
 * must be decrypted in order, its header first. The loops work on a local Keys copy and store it
 * back at the end.
 */
#include "zip_crypto.h"

#include <zlib.h>

namespace qxpack {

ZipDecryptor::ZipDecryptor(const char* password)
    : keys_{0x12345678u, 0x23456789u, 0x34567890u}, crcTable_(reinterpret_cast<const std::uint32_t*>(get_crc_table())) {
    for (const char* p = password; p != nullptr && *p != '\0'; ++p) update(static_cast<unsigned char>(*p));
}

inline void ZipDecryptor::update(unsigned char plain) {
    keys_[0] = crcTable_[(keys_[0] ^ plain) & 0xFFu] ^ (keys_[0] >> 8);
    keys_[1] = (keys_[1] + (keys_[0] & 0xFFu)) * 134775813u + 1u;
    keys_[2] = crcTable_[(keys_[2] ^ (keys_[1] >> 24)) & 0xFFu] ^ (keys_[2] >> 8);
}

namespace {

struct Keys {
    std::uint32_t k0, k1, k2;

    inline unsigned char step(const std::uint32_t* table, unsigned char cipher) {
        // The key-stream byte comes from k2 before this byte changes the keys. They then advance
        // on the plain byte, each from the new value of the one before it, so the order of these
        // lines is fixed.
        const std::uint32_t t = (k2 & 0xFFFFu) | 2u;
        const unsigned char plain = static_cast<unsigned char>(cipher ^ ((t * (t ^ 1u)) >> 8));
        k0 = table[(k0 ^ plain) & 0xFFu] ^ (k0 >> 8);
        k1 = (k1 + (k0 & 0xFFu)) * 134775813u + 1u;
        k2 = table[(k2 ^ (k1 >> 24)) & 0xFFu] ^ (k2 >> 8);
        return plain;
    }
};

}  // namespace

void ZipDecryptor::decryptTo(const unsigned char* source, unsigned char* target, std::size_t size) {
    Keys keys{keys_[0], keys_[1], keys_[2]};
    for (std::size_t i = 0; i < size; ++i) target[i] = keys.step(crcTable_, source[i]);
    keys_[0] = keys.k0;
    keys_[1] = keys.k1;
    keys_[2] = keys.k2;
}

void ZipDecryptor::decryptTogether(ZipDecryptor& a, unsigned char* dataA, std::size_t sizeA, ZipDecryptor& b,
                                   unsigned char* dataB, std::size_t sizeB) {
    Keys ka{a.keys_[0], a.keys_[1], a.keys_[2]};
    Keys kb{b.keys_[0], b.keys_[1], b.keys_[2]};
    const std::uint32_t* table = a.crcTable_;
    const std::size_t both = sizeA < sizeB ? sizeA : sizeB;
    for (std::size_t i = 0; i < both; ++i) {
        dataA[i] = ka.step(table, dataA[i]);
        dataB[i] = kb.step(table, dataB[i]);
    }
    // Both key sets must be stored before the tails: with sizes 10 and 14 the loop does 10 bytes
    // of each stream and b.decrypt the last 4.
    a.keys_[0] = ka.k0;
    a.keys_[1] = ka.k1;
    a.keys_[2] = ka.k2;
    b.keys_[0] = kb.k0;
    b.keys_[1] = kb.k1;
    b.keys_[2] = kb.k2;
    a.decrypt(dataA + both, sizeA - both);
    b.decrypt(dataB + both, sizeB - both);
}

}  // namespace qxpack
