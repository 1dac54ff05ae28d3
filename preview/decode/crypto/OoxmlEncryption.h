#pragma once
// Password-protected Office Open XML files (ECMA-376 document encryption): the compound file's
// EncryptionInfo stream says how the key is made from the password, and EncryptedPackage holds
// the zip package encrypted with it. Both schemes Office writes are read:
// - agile (version 4.4): an XML description; the key is hashed spinCount times from a salt
//   and the password, decrypts the package's key, and the package is decrypted in 4,096-byte
//   segments with AES-CBC, each with its own IV;
// - standard (versions 2.2, 3.2, 4.2): a binary header; SHA-1 hashed 50,000 times, and the
//   package decrypted with AES-ECB.
// The password is checked with the file's verifier before anything is decrypted.
#include <QString>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace plendor::decode::crypto {

struct AgileKey {
    std::string HashAlgorithm;  // SHA1, SHA256, SHA384, SHA512
    std::uint32_t HashSize = 0;
    std::uint32_t KeyBits = 0;
    std::uint32_t BlockSize = 0;
    std::vector<std::uint8_t> Salt;
};

struct EncryptionInfo {
    bool Agile = false;
    // agile
    AgileKey KeyData;       // the package's own key parameters
    AgileKey PasswordKey;   // the password key encryptor's
    std::uint32_t SpinCount = 0;
    std::vector<std::uint8_t> EncryptedVerifierHashInput;
    std::vector<std::uint8_t> EncryptedVerifierHashValue;
    std::vector<std::uint8_t> EncryptedKeyValue;
    // standard
    std::uint32_t AlgId = 0;
    std::uint32_t KeySize = 0;  // bits
    std::vector<std::uint8_t> VerifierSalt;
    std::vector<std::uint8_t> EncryptedVerifier;
    std::uint32_t VerifierHashSize = 0;
    std::vector<std::uint8_t> EncryptedVerifierHash;
};

enum class CryptoStatus { Ok, WrongPassword, Unsupported, Damaged };

// Parses the EncryptionInfo stream; Unsupported for schemes other than agile and standard AES
// (RC4 CryptoAPI, extensible), Damaged for a stream that does not hold what it says.
CryptoStatus ParseEncryptionInfo(std::span<const std::uint8_t> stream, EncryptionInfo &info, std::string *error);

// The package decrypted with the password, cut to its stated size.
CryptoStatus DecryptPackage(const EncryptionInfo &info, std::span<const std::uint8_t> encryptedPackage,
                            const QString &password, std::vector<std::uint8_t> &out, std::string *error);

// The largest package decrypted.
constexpr std::uint64_t MaxPackageBytes = 512ull << 20;
// A spin count above this is refused: Office writes 100,000, and each spin is one hash.
constexpr std::uint32_t MaxSpinCount = 10000000;

}  // namespace plendor::decode::crypto
