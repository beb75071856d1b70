/*
 * Gives service tests a throwaway system root and an RSA key pair for the receiving end. The root
 * is found through a process-wide environment variable, so it has to outlive the code that reads
 * it. The key pair hands out its public half in the form a recipe carries, and later undoes the
 * encryption of a result so that a test can look at the update inside.
 */
#pragma once

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "statistics/tallyrunner/Platform/Spreadtally/Spreadtally.h"
#include "statistics/tallyrunner/tests/TestSupport.h"

namespace tallyrunner::testing {

// A system root for the service: LUMARO_ROOT points at it, the
// federated-learning framework is installed from the build and its privacy
// configuration names both identifiers.
class ServiceRoot {
 public:
  // Sigma goes to both identifiers, epsilon only to the first; the clipping test relies on its
  // absence from the second. Because the variable belongs to the process, two roots cannot be used
  // at once: the later one takes over, and the first to go unsets it.
  explicit ServiceRoot(double sigma = 0.01) {
    setenv("LUMARO_ROOT", fRoot.path().c_str(), 1);
    auto framework = fRoot.path() / "usr/lib/lumaro/private/Sharedlore.fwk";
    std::filesystem::create_directories(framework);
    std::filesystem::create_symlink(TALLYRUNNER_SHAREDLORE_LIBRARY, framework / "Sharedlore");
    Value config = {{"identifiers",
                     {{"com.orvane.obrin.vocal", {{"sigma", sigma}, {"epsilon", 4.0}}},
                      {"com.orvane.obrin.vocal_GBDT", {{"sigma", sigma}}}}}};
    fRoot.write("etc/lumaro/sharedlore/privacy.json", config.dump());
  }
  // The body runs before fRoot is destroyed, so the variable is gone before the directory it
  // names.
  ~ServiceRoot() { unsetenv("LUMARO_ROOT"); }
  const TempDir& dir() const { return fRoot; }

 private:
  TempDir fRoot;
};

// An RSA key pair made in the test.
class KeyPair {
 public:
  explicit KeyPair(unsigned bits = 2048, unsigned exponent = 65537) {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    // The exponent is copied into the context by the set1 call, so e is still owned and freed
    // here. The size and exponent can only be set after the keygen init.
    BIGNUM* e = BN_new();
    BN_set_word(e, exponent);
    EVP_PKEY_keygen_init(ctx);
    EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, static_cast<int>(bits));
    EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx, e);
    EVP_PKEY_keygen(ctx, &fKey);
    BN_free(e);
    EVP_PKEY_CTX_free(ctx);
  }
  ~KeyPair() { EVP_PKEY_free(fKey); }
  // A copy would hold the same raw key pointer and free it a second time.
  KeyPair(const KeyPair&) = delete;
  KeyPair& operator=(const KeyPair&) = delete;

  // Base64 of the PKCS#1 public key, as the recipe carries it.
  std::string publicKeyBase64() const {
    // A null pointer makes i2d_PublicKey allocate the buffer, which must then be released with
    // OPENSSL_free.
    unsigned char* der = nullptr;
    int length = i2d_PublicKey(fKey, &der);
    // Base64 takes 4 characters per started group of 3 bytes, plus one for the NUL that
    // EVP_EncodeBlock appends. A 270-byte key needs 360 + 1; the returned length leaves out the
    // NUL, and the resize drops it.
    std::string out(4 * ((length + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), der, length);
    OPENSSL_free(der);
    out.resize(n);
    return out;
  }

  // Unwraps the AES key and decrypts the update of a serialized KWXEncryptedData.
  std::optional<spreadtally::KWXZMTNoisable> decrypt(const Data& result) const {
    spreadtally::KWXEncryptedData message;
    if (!message.ParseFromArray(result.data(), static_cast<int>(result.size()))) return std::nullopt;
    if (message.version() != 1 || message.algorithm() != "AES/CBC/PKCS5Padding") return std::nullopt;
    std::vector<unsigned char> block(EVP_PKEY_get_size(fKey));
    size_t blockLength = block.size();
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(fKey, nullptr);
    // Without padding the result is as long as the modulus: for 2048 bits, 240 leading zero bytes
    // and then the 16 of the key.
    bool ok = EVP_PKEY_decrypt_init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_NO_PADDING) == 1 &&
              EVP_PKEY_decrypt(ctx, block.data(), &blockLength,
                               reinterpret_cast<const unsigned char*>(message.encryptedkey().data()),
                               message.encryptedkey().size()) == 1;
    EVP_PKEY_CTX_free(ctx);
    if (!ok || blockLength < 16) return std::nullopt;
    for (size_t i = 0; i + 16 < blockLength; ++i) {
      if (block[i] != 0) return std::nullopt;  // the key is the integer's low 16 bytes
    }
    const unsigned char* key = block.data() + blockLength - 16;
    static const unsigned char iv[16] = {};
    // EVP_DecryptUpdate may write up to a block more than it is given, hence the 16 spare bytes.
    // The final call continues at offset n and strips the padding, so the plain text is n + tail
    // bytes long.
    std::vector<unsigned char> plain(message.data().size() + 16);
    int n = 0, tail = 0;
    EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
    ok = EVP_DecryptInit_ex(c, EVP_aes_128_cbc(), nullptr, key, iv) == 1 &&
         EVP_DecryptUpdate(c, plain.data(), &n, reinterpret_cast<const unsigned char*>(message.data().data()),
                           static_cast<int>(message.data().size())) == 1 &&
         EVP_DecryptFinal_ex(c, plain.data() + n, &tail) == 1;
    EVP_CIPHER_CTX_free(c);
    if (!ok) return std::nullopt;
    spreadtally::KWXZMTNoisable noisable;
    if (!noisable.ParseFromArray(plain.data(), n + tail)) return std::nullopt;
    return noisable;
  }

 private:
  EVP_PKEY* fKey = nullptr;
};

}  // namespace tallyrunner::testing
