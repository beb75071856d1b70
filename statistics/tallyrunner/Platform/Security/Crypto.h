#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "statistics/tallyrunner/Platform/Error.h"

// The platform's public-key and symmetric cryptography, over OpenSSL.
// Errors are in the domain "com.orvane.security". Safe from any thread.
namespace security {

inline constexpr const char* kErrorDomain = "com.orvane.security";

class PublicKey;
using PublicKeyRef = std::shared_ptr<const PublicKey>;

// An RSA public key from its external representation (PKCS#1 RSAPublicKey
// DER, or SubjectPublicKeyInfo DER). Keys of fewer than 2048 bits or with a
// public exponent below 65537 are refused.
PublicKeyRef PubKeyCreateWithData(const std::vector<uint8_t>& keyData, std::optional<tallyrunner::Error>* error);

// Raw RSA (no padding scheme) of a plaintext shorter than the modulus, read
// as a big-endian integer; the result has the modulus's length.
std::optional<std::vector<uint8_t>> PubKeyCreateEncryptedData(const PublicKeyRef& key,
                                                              const std::vector<uint8_t>& plaintext,
                                                              std::optional<tallyrunner::Error>* error);

// Bytes of the system's cryptographic generator.
std::vector<uint8_t> secureRandomBytes(size_t count);

// AES-128 in CBC mode with an all-zero IV and PKCS#7 padding. The output is
// the input's length rounded up to the next multiple of 16 (a full block
// more for a multiple of 16).
size_t aes128CbcOutputSize(size_t inputSize);
std::optional<std::vector<uint8_t>> aes128CbcEncrypt(const uint8_t key[16], const std::vector<uint8_t>& input);

// Overwrites memory so that a key does not outlive its use.
void wipe(void* bytes, size_t size);

// A new random (version 4) UUID string, upper case.
std::string randomUUIDString();

}  // namespace security
