// The encryption headers of protected Office Open XML files: what is refused before any key is
// made. The whole road (agile and standard, right and wrong passwords) runs over the fixture
// files in DocumentsFixtureTest.
#include "preview/decode/crypto/OoxmlEncryption.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace plendor::decode::crypto;

namespace {

// Wraps an agile descriptor in an EncryptionInfo stream. The stream opens with an 8-byte prefix:
// two 16-bit version numbers (4 and 4) and 32-bit flags. The XML follows, with the given keyData
// and a single keyEncryptor. An empty encryptedKey leaves that keyEncryptor without a password key
// element.
std::vector<std::uint8_t> Agile(const std::string &keyData, const std::string &encryptedKey)
{
    const std::string key = encryptedKey.empty() ? "" : "<p:encryptedKey " + encryptedKey + "/>";
    const std::string xml = "<encryption xmlns:p=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\">" +
                            keyData + "<keyEncryptors><keyEncryptor>" + key + "</keyEncryptor></keyEncryptors></encryption>";
    std::vector<std::uint8_t> s{4, 0, 4, 0, 0x40, 0, 0, 0};
    s.insert(s.end(), xml.begin(), xml.end());
    return s;
}

// A hashSize of 64 is the SHA-512 digest length, and the salt's 24 base64 characters decode to 16
// bytes.
const std::string kKey = R"(<keyData blockSize="16" keyBits="256" hashSize="64" cipherAlgorithm="AES" )"
                         R"(cipherChaining="ChainingModeCBC" hashAlgorithm="SHA512" saltValue="AAAAAAAAAAAAAAAAAAAAAA=="/>)";
const std::string kSixteen = "AAAAAAAAAAAAAAAAAAAAAA==";
// 86 base64 characters and two pads decode to 64 bytes, a SHA-512 sized verifier hash.
const std::string kSixtyFour = std::string(86, 'A') + "==";

// Attributes of the password key encryptor; only spin count, hash name and hash size vary between
// cases. The key value's 43 characters and one pad decode to 32 bytes, the 256 bits that keyBits
// names.
std::string Encrypted(const std::string &spin, const std::string &hash = "SHA512", const std::string &hashSize = "64")
{
    return "spinCount=\"" + spin + "\" blockSize=\"16\" keyBits=\"256\" hashSize=\"" + hashSize +
           "\" cipherAlgorithm=\"AES\" cipherChaining=\"ChainingModeCBC\" hashAlgorithm=\"" + hash + "\" saltValue=\"" +
           kSixteen + "\" encryptedVerifierHashInput=\"" + kSixteen + "\" encryptedVerifierHashValue=\"" + kSixtyFour +
           "\" encryptedKeyValue=\"" + std::string(43, 'A') + "=\"";
}

// Lays out a standard stream (version 3.2) of 116 bytes. A 12-byte prefix holds the header size 32
// at offset 8. The header holds the algorithm id 8 bytes in and the key size 16 bytes in. The
// verifier starts at offset 44: salt size, 16 salt bytes, 16 encrypted verifier bytes, the hash
// size 20 at offset 80, then 32 bytes of encrypted hash.
std::vector<std::uint8_t> Standard(std::uint32_t algId, std::uint32_t keySize, std::uint32_t saltSize = 16)
{
    std::vector<std::uint8_t> s(12 + 32 + 4 + 16 + 16 + 4 + 32, 0);
    auto put = [&](std::size_t at, std::uint32_t v) { std::memcpy(s.data() + at, &v, 4); };
    s[0] = 3;
    s[2] = 2;
    put(8, 32);
    put(12 + 8, algId);
    put(12 + 16, keySize);
    put(44, saltSize);
    put(44 + 36, 20);
    return s;
}

// Each case changes one thing from a valid stream and names the status ParseEncryptionInfo must
// give. A hash size that disagrees with SHA-512, a spin count past the bound, a missing password
// key, a DTD, a bad key or salt size and a two-byte stream read as damaged. MD5, RC4 and version
// 4.3 read as unsupported. Trailing zero bytes after the XML are still accepted.
TEST(OoxmlEncryption, HeadersAreCheckedBeforeAnyKeyIsMade)
{
    struct Case {
        const char *What;
        std::vector<std::uint8_t> Stream;
        CryptoStatus Status;
    } cases[] = {
        {"agile", Agile(kKey, Encrypted("100000")), CryptoStatus::Ok},
        {"agile padded with zeros", [] { auto s = Agile(kKey, Encrypted("1")); s.resize(s.size() + 300); return s; }(),
         CryptoStatus::Ok},
        {"spin count past the bound", Agile(kKey, Encrypted("4000000000")), CryptoStatus::Damaged},
        {"hash size not the hash's", Agile(kKey, Encrypted("1", "SHA512", "20")), CryptoStatus::Damaged},
        {"unknown hash", Agile(kKey, Encrypted("1", "MD5", "16")), CryptoStatus::Unsupported},
        {"no password key", Agile(kKey, ""), CryptoStatus::Damaged},
        {"a DTD", [] {
             const std::string x = "<!DOCTYPE e [<!ENTITY a 'a'>]><encryption/>";
             std::vector<std::uint8_t> s{4, 0, 4, 0, 0x40, 0, 0, 0};
             s.insert(s.end(), x.begin(), x.end());
             return s;
         }(), CryptoStatus::Damaged},
        {"standard AES-128", Standard(0x660E, 128), CryptoStatus::Ok},
        {"standard RC4", Standard(0x6801, 128), CryptoStatus::Unsupported},
        {"standard key size", Standard(0x660E, 100), CryptoStatus::Damaged},
        {"standard salt size", Standard(0x660E, 128, 32), CryptoStatus::Damaged},
        {"extensible", {4, 0, 3, 0, 0, 0, 0, 0}, CryptoStatus::Unsupported},
        {"cut", {4, 0}, CryptoStatus::Damaged},
    };
    for (const Case &c : cases) {
        EncryptionInfo info;
        std::string error;
        // Statuses are compared as ints so a failure prints readable numbers, followed by the case
        // name and the parser's error text.
        EXPECT_EQ(int(ParseEncryptionInfo(c.Stream, info, &error)), int(c.Status)) << c.What << ": " << error;
    }
}

// A spin count of 10 keeps key derivation short. The package is an 8-byte length field reading 20,
// followed by 32 zero bytes. A 4-byte package is too short even for that length field, so it must
// read as damage rather than as a wrong password.
TEST(OoxmlEncryption, WrongPasswordIsToldApartFromDamage)
{
    EncryptionInfo info;
    ASSERT_EQ(int(ParseEncryptionInfo(Agile(kKey, Encrypted("10")), info, nullptr)), int(CryptoStatus::Ok));
    std::vector<std::uint8_t> package(8 + 32, 0);
    package[0] = 20;
    std::vector<std::uint8_t> out;
    // All-zero verifiers decrypt to something whose hash does not match.
    EXPECT_EQ(int(DecryptPackage(info, package, QStringLiteral("x"), out, nullptr)), int(CryptoStatus::WrongPassword));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(int(DecryptPackage(info, std::vector<std::uint8_t>(4), QStringLiteral("x"), out, nullptr)),
              int(CryptoStatus::Damaged));
}

}  // namespace
