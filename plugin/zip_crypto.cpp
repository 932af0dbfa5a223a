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

void ZipDecryptor::decrypt(unsigned char* data, std::size_t size) {
    std::uint32_t k0 = keys_[0], k1 = keys_[1], k2 = keys_[2];
    const std::uint32_t* table = crcTable_;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint32_t t = (k2 & 0xFFFFu) | 2u;
        const unsigned char plain = static_cast<unsigned char>(data[i] ^ ((t * (t ^ 1u)) >> 8));
        data[i] = plain;
        k0 = table[(k0 ^ plain) & 0xFFu] ^ (k0 >> 8);
        k1 = (k1 + (k0 & 0xFFu)) * 134775813u + 1u;
        k2 = table[(k2 ^ (k1 >> 24)) & 0xFFu] ^ (k2 >> 8);
    }
    keys_[0] = k0;
    keys_[1] = k1;
    keys_[2] = k2;
}

}  // namespace qxpack
