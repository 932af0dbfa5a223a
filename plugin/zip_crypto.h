// Decryption of the traditional PKWARE ZIP cipher (12-byte encryption header before the entry's data).
#pragma once

#include <cstddef>
#include <cstdint>

namespace qxpack {

class ZipDecryptor {
public:
    static constexpr std::size_t kHeaderSize = 12;

    // Keys set up from the password, a C string (the bytes before its first zero byte).
    explicit ZipDecryptor(const char* password);

    // Decrypts in place; the encryption header is the first 12 bytes decrypted.
    void decrypt(unsigned char* data, std::size_t size) { decryptTo(data, data, size); }
    // Decrypts size bytes from source into target (which may be the same memory).
    void decryptTo(const unsigned char* source, unsigned char* target, std::size_t size);

    // Decrypts two independent streams in place in one pass. Each byte of a stream depends on the one
    // before it, so one stream alone leaves the processor idle most of the time; two interleave.
    static void decryptTogether(ZipDecryptor& a, unsigned char* dataA, std::size_t sizeA, ZipDecryptor& b,
                                unsigned char* dataB, std::size_t sizeB);


private:
    void update(unsigned char plain);
    std::uint32_t keys_[3];
    const std::uint32_t* crcTable_;
};

}  // namespace qxpack
