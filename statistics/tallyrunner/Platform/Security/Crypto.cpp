/*
 * Wraps OpenSSL for RSA public-key encryption, AES-128-CBC encryption, random bytes and random
 * UUIDs. A key is first parsed and checked for strength, then handed out as a shared reference
 * that the RSA encryption takes. RSA failures are reported through an optional error, AES failures
 * by an empty optional, and a failing random generator ends the process. OpenSSL contexts are
 * released before results are checked, so failure paths do not leak them.
 */
#include "statistics/tallyrunner/Platform/Security/Crypto.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstring>

namespace security {

using tallyrunner::Error;

// Sole owner of the OpenSSL key, which it frees on destruction. Copying is disabled because two
// owners would free the same key twice.
class PublicKey {
 public:
  explicit PublicKey(EVP_PKEY* key) : fKey(key) {}
  ~PublicKey() { EVP_PKEY_free(fKey); }
  PublicKey(const PublicKey&) = delete;
  PublicKey& operator=(const PublicKey&) = delete;
  EVP_PKEY* get() const { return fKey; }

 private:
  EVP_PKEY* fKey;
};

namespace {

Error securityError(int64_t code, const std::string& description) { return Error{kErrorDomain, code, description}; }

}  // namespace

PublicKeyRef PubKeyCreateWithData(const std::vector<uint8_t>& keyData, std::optional<Error>* error) {
  const unsigned char* p = keyData.data();
  EVP_PKEY* key = d2i_PublicKey(EVP_PKEY_RSA, nullptr, &p, static_cast<long>(keyData.size()));
  // The parser moves p past what it consumed, so p must land on the end of the data; trailing
  // bytes reject this bare RSA encoding. The second attempt reads the SubjectPublicKeyInfo form,
  // which can hold other key types and so also needs a type check.
  if (!key || p != keyData.data() + keyData.size()) {
    EVP_PKEY_free(key);
    p = keyData.data();
    key = d2i_PUBKEY(nullptr, &p, static_cast<long>(keyData.size()));
    if (key && (EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA || p != keyData.data() + keyData.size())) {
      EVP_PKEY_free(key);
      key = nullptr;
    }
  }
  if (!key) {
    tallyrunner::setError(error, securityError(-50, "The key data is not an RSA public key"));
    return nullptr;
  }
  // From here the reference owns the key, so the strength failure below frees it simply by
  // returning.
  auto ref = std::make_shared<const PublicKey>(key);
  BIGNUM* e = nullptr;
  // e must start as null so that OpenSSL allocates the number, which is then freed here. 65537
  // takes 17 bits, so an exponent with more bits passes without its value being read.
  bool strong = EVP_PKEY_get_bits(key) >= 2048 && EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_E, &e) == 1 &&
                (BN_num_bits(e) > 17 || BN_get_word(e) >= 65537);
  BN_free(e);
  if (!strong) {
    tallyrunner::setError(error, securityError(-67, "RSA public keys need at least 2048 bits and an exponent of at least 65537"));
    return nullptr;
  }
  return ref;
}

std::optional<std::vector<uint8_t>> PubKeyCreateEncryptedData(const PublicKeyRef& key,
                                                              const std::vector<uint8_t>& plaintext,
                                                              std::optional<Error>* error) {
  if (!key) {
    tallyrunner::setError(error, securityError(-50, "No key"));
    return std::nullopt;
  }
  size_t modulus = static_cast<size_t>(EVP_PKEY_get_size(key->get()));
  // Keeping the plaintext shorter than the modulus leaves at least one leading zero byte, so the
  // block's integer stays below the modulus as RSA requires. A 2048-bit key has 256 bytes and
  // takes at most 255.
  if (plaintext.size() >= modulus) {
    tallyrunner::setError(error, securityError(-50, "Plaintext too long for the key"));
    return std::nullopt;
  }
  // Raw RSA works on a block of the modulus's length: the plaintext is the
  // integer, zeros on the left.
  std::vector<uint8_t> block(modulus, 0);
  // With a 256-byte modulus, 16 bytes of plaintext land at offset 240.
  std::memcpy(block.data() + modulus - plaintext.size(), plaintext.data(), plaintext.size());
  std::vector<uint8_t> out(modulus);
  size_t outLength = out.size();
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key->get(), nullptr);
  bool ok = ctx && EVP_PKEY_encrypt_init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_NO_PADDING) == 1 &&
            EVP_PKEY_encrypt(ctx, out.data(), &outLength, block.data(), block.size()) == 1;
  EVP_PKEY_CTX_free(ctx);
  // The block holds a copy of the plaintext, so it is cleared before the result is tested, on
  // success and failure alike.
  wipe(block.data(), block.size());
  if (!ok) {
    tallyrunner::setError(error, securityError(-4, "RSA encryption failed"));
    return std::nullopt;
  }
  out.resize(outLength);
  return out;
}

std::vector<uint8_t> secureRandomBytes(size_t count) {
  std::vector<uint8_t> bytes(count);
  // Aborting means no caller ever receives a buffer that the generator failed to fill.
  if (count && RAND_bytes(bytes.data(), static_cast<int>(count)) != 1) std::abort();
  return bytes;
}

// Padding adds 1 to 16 bytes, a whole block when the input is already aligned: 15 bytes give 16,
// and 16 give 32.
size_t aes128CbcOutputSize(size_t inputSize) { return (inputSize / 16 + 1) * 16; }

std::optional<std::vector<uint8_t>> aes128CbcEncrypt(const uint8_t key[16], const std::vector<uint8_t>& input) {
  static const uint8_t kZeroIv[16] = {};
  std::vector<uint8_t> out(aes128CbcOutputSize(input.size()));
  int written = 0, tail = 0;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  bool ok = ctx && EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key, kZeroIv) == 1 &&
            EVP_EncryptUpdate(ctx, out.data(), &written, input.data(), static_cast<int>(input.size())) == 1 &&
            EVP_EncryptFinal_ex(ctx, out.data() + written, &tail) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return std::nullopt;
  out.resize(static_cast<size_t>(written + tail));
  return out;
}

// OPENSSL_cleanse is used because a plain memset on memory that is not read again may be optimised
// away.
void wipe(void* bytes, size_t size) { OPENSSL_cleanse(bytes, size); }

std::string randomUUIDString() {
  std::vector<uint8_t> b = secureRandomBytes(16);
  // Sets the version nibble to 4, so 0xAB becomes 0x4B; the next line sets the top two bits to the
  // variant 10, so 0xFF becomes 0xBF.
  b[6] = static_cast<uint8_t>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<uint8_t>((b[8] & 0x3f) | 0x80);
  // 32 hex digits, 4 hyphens and the terminating zero.
  char text[37];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return text;
}

}  // namespace security
