/*
 * Decrypts password-protected Office Open XML packages in two schemes. ParseEncryptionInfo picks
 * the scheme from the stream's version and fills EncryptionInfo, either from an XML description
 * (agile) or from a binary header (standard). DecryptPackage then derives keys from the password
 * with SpunHash, checks them against the stored verifier, and only after that decrypts the
 * package. Hashing and AES go through OpenSSL's EVP interface. WrongPassword comes only from a
 * verifier mismatch; every other failure is Damaged or Unsupported.
 */
#include "preview/decode/crypto/OoxmlEncryption.h"

#include "preview/decode/documents/SafeXml.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace plendor::decode::crypto {

namespace {

// Reads a little-endian 32-bit number; the caller must already know that four bytes exist at at.
std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at)
{
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

// Appends v as four little-endian bytes: 1 becomes 01 00 00 00.
void PutLe32(std::vector<std::uint8_t> &b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(std::uint8_t(v >> (8 * i)));
}

// Stores the message when a string is given and returns status, so each failure is a single return
// statement.
CryptoStatus Fail(std::string *error, CryptoStatus status, const char *what)
{
    if (error)
        *error = what;
    return status;
}

// Only these four names are known. Any other name yields nullptr, which ParseAgile reports as
// Unsupported.
const EVP_MD *Digest(const std::string &name)
{
    if (name == "SHA1")
        return EVP_sha1();
    if (name == "SHA256")
        return EVP_sha256();
    if (name == "SHA384")
        return EVP_sha384();
    if (name == "SHA512")
        return EVP_sha512();
    return nullptr;
}

// Frees the digest context when Hash returns, whatever path it takes.
struct MdCtx {
    EVP_MD_CTX *Ctx = EVP_MD_CTX_new();
    ~MdCtx() { EVP_MD_CTX_free(Ctx); }
};

// Digest of a followed by b, as if the two were concatenated; out is sized to the digest, 20 bytes
// for SHA-1.
std::vector<std::uint8_t> Hash(const EVP_MD *md, std::span<const std::uint8_t> a, std::span<const std::uint8_t> b = {})
{
    MdCtx c;
    std::vector<std::uint8_t> out(std::size_t(EVP_MD_get_size(md)));
    unsigned n = 0;
    EVP_DigestInit_ex(c.Ctx, md, nullptr);
    EVP_DigestUpdate(c.Ctx, a.data(), a.size());
    if (!b.empty())
        EVP_DigestUpdate(c.Ctx, b.data(), b.size());
    EVP_DigestFinal_ex(c.Ctx, out.data(), &n);
    return out;
}

// The password as UTF-16LE code units: "ab" becomes 61 00 62 00. A character outside the BMP stays
// as its two surrogate units.
std::vector<std::uint8_t> PasswordBytes(const QString &password)
{
    std::vector<std::uint8_t> out;
    for (QChar c : password) {
        out.push_back(std::uint8_t(c.unicode() & 0xFF));
        out.push_back(std::uint8_t(c.unicode() >> 8));
    }
    return out;
}

// H(salt + password), then spinCount rounds of H(iterator + previous).
std::vector<std::uint8_t> SpunHash(const EVP_MD *md, std::span<const std::uint8_t> salt, const QString &password,
                                   std::uint32_t spins)
{
    // With spins at 0, the result is just H(salt + password).
    std::vector<std::uint8_t> h = Hash(md, salt, PasswordBytes(password));
    // Each round hashes a 4-byte little-endian round number followed by the previous hash; round 0
    // starts with 00 00 00 00.
    std::vector<std::uint8_t> buffer(4 + h.size());
    for (std::uint32_t i = 0; i < spins; ++i) {
        buffer[0] = std::uint8_t(i);
        buffer[1] = std::uint8_t(i >> 8);
        buffer[2] = std::uint8_t(i >> 16);
        buffer[3] = std::uint8_t(i >> 24);
        std::memcpy(buffer.data() + 4, h.data(), h.size());
        h = Hash(md, buffer);
    }
    return h;
}

const EVP_CIPHER *Aes(std::size_t keyBytes, bool cbc)
{
    // The key length alone picks the AES variant; any other length gives nullptr.
    switch (keyBytes) {
    case 16: return cbc ? EVP_aes_128_cbc() : EVP_aes_128_ecb();
    case 24: return cbc ? EVP_aes_192_cbc() : EVP_aes_192_ecb();
    case 32: return cbc ? EVP_aes_256_cbc() : EVP_aes_256_ecb();
    default: return nullptr;
    }
}

// AES without padding over whole blocks; false on a key of no AES size.
bool Decrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv, bool cbc,
             std::span<const std::uint8_t> in, std::uint8_t *out)
{
    const EVP_CIPHER *cipher = Aes(key.size(), cbc);
    if (!cipher || in.size() % 16 != 0)
        return false;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // The IV is cut or zero-padded to 16 bytes; ECB passes no IV at all.
    std::uint8_t ivBlock[16] = {};
    std::memcpy(ivBlock, iv.data(), std::min<std::size_t>(iv.size(), 16));
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), cipher, nullptr, key.data(), cbc ? ivBlock : nullptr) != 1)
        return false;
    // With padding off, the output is exactly as long as the input, and the callers size out to
    // match.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    int n = 0, m = 0;
    if (EVP_DecryptUpdate(ctx.get(), out, &n, in.data(), int(in.size())) != 1)
        return false;
    return EVP_DecryptFinal_ex(ctx.get(), out + n, &m) == 1;
}

// A hash cut or padded with 0x36 to the key's length.
std::vector<std::uint8_t> Fit(std::vector<std::uint8_t> h, std::size_t size, std::uint8_t pad)
{
    // Longer hashes are cut and shorter ones padded with pad: a 20-byte SHA-1 fitted to 32 bytes
    // gets twelve 0x36 bytes.
    h.resize(size, pad);
    return h;
}

std::vector<std::uint8_t> Base64(QStringView text)
{
    const QByteArray b = QByteArray::fromBase64(text.toLatin1());
    return {b.begin(), b.end()};
}

// Fills k from the element's attributes even when it then returns false. A missing number reads as
// 0 and is rejected later in ParseAgile.
bool ReadAgileKey(QXmlStreamReader &r, AgileKey &k)
{
    const QXmlStreamAttributes a = r.attributes();
    k.HashAlgorithm = a.value(QStringLiteral("hashAlgorithm")).toString().toStdString();
    k.HashSize = a.value(QStringLiteral("hashSize")).toUInt();
    k.KeyBits = a.value(QStringLiteral("keyBits")).toUInt();
    k.BlockSize = a.value(QStringLiteral("blockSize")).toUInt();
    k.Salt = Base64(a.value(QStringLiteral("saltValue")));
    const QStringView cipher = a.value(QStringLiteral("cipherAlgorithm"));
    const QStringView chaining = a.value(QStringLiteral("cipherChaining"));
    return cipher == u"AES" && chaining == u"ChainingModeCBC";
}

CryptoStatus ParseAgile(std::span<const std::uint8_t> xmlBytes, EncryptionInfo &info, std::string *error)
{
    // Some writers pad the stream with zeros after the XML.
    std::size_t end = xmlBytes.size();
    while (end > 0 && xmlBytes[end - 1] == 0)
        --end;
    const std::string xmlText(reinterpret_cast<const char *>(xmlBytes.data()), end);
    SafeXml xml(xmlText);
    // keyData and password let only the first matching element count; aes stays true only while
    // every key read says AES in CBC mode.
    bool keyData = false, password = false, aes = true;
    for (auto t = xml.Next(); t != QXmlStreamReader::NoToken; t = xml.Next()) {
        if (t != QXmlStreamReader::StartElement)
            continue;
        QXmlStreamReader &r = xml.Reader();
        if (r.name() == u"keyData" && !keyData) {
            keyData = true;
            // ReadAgileKey comes before && aes, so the key's fields are filled even after an
            // earlier key that was not AES.
            aes = ReadAgileKey(r, info.KeyData) && aes;
        } else if (r.name() == u"encryptedKey" && !password &&
                   r.namespaceUri() == u"http://schemas.microsoft.com/office/2006/keyEncryptor/password") {
            password = true;
            aes = ReadAgileKey(r, info.PasswordKey) && aes;
            const QXmlStreamAttributes a = r.attributes();
            info.SpinCount = a.value(QStringLiteral("spinCount")).toUInt();
            info.EncryptedVerifierHashInput = Base64(a.value(QStringLiteral("encryptedVerifierHashInput")));
            info.EncryptedVerifierHashValue = Base64(a.value(QStringLiteral("encryptedVerifierHashValue")));
            info.EncryptedKeyValue = Base64(a.value(QStringLiteral("encryptedKeyValue")));
        }
    }
    // Both elements must have appeared, and the XML must have parsed without error.
    if (!xml.Ok() || !keyData || !password)
        return Fail(error, CryptoStatus::Damaged, "the encryption description is incomplete");
    if (!aes)
        return Fail(error, CryptoStatus::Unsupported, "the package is not encrypted with AES in CBC mode");
    for (const AgileKey *k : {&info.KeyData, &info.PasswordKey}) {
        const EVP_MD *md = Digest(k->HashAlgorithm);
        if (!md)
            return Fail(error, CryptoStatus::Unsupported, "an unknown hash algorithm");
        // keyBits must be a whole number of bytes that is an AES key length (256 gives 32,
        // AES-256), the block must be 16 bytes, the salt 1 to 64 bytes, and hashSize exactly the
        // digest length, for example 64 for SHA512.
        if (!Aes(k->KeyBits / 8, true) || k->KeyBits % 8 || k->BlockSize != 16 || k->Salt.size() < 1 ||
            k->Salt.size() > 64 || k->HashSize != std::uint32_t(EVP_MD_get_size(md)))
            return Fail(error, CryptoStatus::Damaged, "the key parameters are not valid");
    }
    // MaxSpinCount bounds the SpunHash loop, which is the main cost of each password attempt.
    if (info.SpinCount > MaxSpinCount)
        return Fail(error, CryptoStatus::Damaged, "the spin count is out of range");
    // Each encrypted value must be whole AES blocks. The verifier hash value must reach HashSize
    // so the later memcmp stays inside it, and the key value must reach the key length so it can
    // be cut to it.
    if (info.EncryptedVerifierHashInput.size() % 16 || info.EncryptedVerifierHashValue.size() % 16 ||
        info.EncryptedKeyValue.size() % 16 || info.EncryptedVerifierHashInput.empty() ||
        info.EncryptedVerifierHashValue.size() < info.PasswordKey.HashSize ||
        info.EncryptedKeyValue.size() < info.KeyData.KeyBits / 8)
        return Fail(error, CryptoStatus::Damaged, "the password verifier is damaged");
    info.Agile = true;
    return CryptoStatus::Ok;
}

CryptoStatus ParseStandard(std::span<const std::uint8_t> s, EncryptionInfo &info, std::string *error)
{
    if (s.size() < 12)
        return Fail(error, CryptoStatus::Damaged, "the encryption header is cut");
    // The header size is read at offset 8, and the header itself starts at offset 12; bytes 4 to 7
    // are not read.
    const std::uint32_t headerSize = Le32(s, 8);
    // The header must be at least 32 bytes, which covers AlgId at offset 8 and KeySize at offset
    // 16, and it must fit in the stream.
    if (headerSize < 32 || headerSize > s.size() - 12)
        return Fail(error, CryptoStatus::Damaged, "the encryption header's size is not valid");
    const std::span<const std::uint8_t> header = s.subspan(12, headerSize);
    info.AlgId = Le32(header, 8);
    info.KeySize = Le32(header, 16);
    if (info.AlgId != 0x660E && info.AlgId != 0x660F && info.AlgId != 0x6610)
        return Fail(error, CryptoStatus::Unsupported, "the package is not encrypted with AES");
    if (info.KeySize != 128 && info.KeySize != 192 && info.KeySize != 256)
        return Fail(error, CryptoStatus::Damaged, "the key size is not valid");
    // The verifier follows the header. With a 32-byte header it starts at 44, so the stream needs
    // at least 116 bytes.
    const std::span<const std::uint8_t> v = s.subspan(12 + headerSize);
    // saltSize, salt (16), encrypted verifier (16), verifier hash size, encrypted hash (32)
    if (v.size() < 4 + 16 + 16 + 4 + 32 || Le32(v, 0) != 16)
        return Fail(error, CryptoStatus::Damaged, "the password verifier is damaged");
    info.VerifierSalt.assign(v.begin() + 4, v.begin() + 20);
    info.EncryptedVerifier.assign(v.begin() + 20, v.begin() + 36);
    info.VerifierHashSize = Le32(v, 36);
    info.EncryptedVerifierHash.assign(v.begin() + 40, v.begin() + 72);
    // 20 is the SHA-1 length that DecryptStandard compares.
    if (info.VerifierHashSize != 20)
        return Fail(error, CryptoStatus::Damaged, "the verifier's hash size is not valid");
    info.Agile = false;
    return CryptoStatus::Ok;
}

CryptoStatus DecryptAgile(const EncryptionInfo &info, std::span<const std::uint8_t> package, const QString &password,
                          std::vector<std::uint8_t> &out, std::string *error)
{
    static const std::uint8_t kVerifierInput[8] = {0xFE, 0xA7, 0xD2, 0x76, 0x3B, 0x4B, 0x9E, 0x79};
    static const std::uint8_t kVerifierValue[8] = {0xD7, 0xAA, 0x0F, 0x6D, 0x30, 0x61, 0x34, 0x4E};
    static const std::uint8_t kKeyValue[8] = {0x14, 0x6E, 0x0B, 0xE7, 0xAB, 0xAC, 0xD0, 0xD6};
    const AgileKey &pk = info.PasswordKey;
    const EVP_MD *md = Digest(pk.HashAlgorithm);
    // Three keys come from the same spun hash, each hashed with its own fixed 8-byte block and
    // fitted to the key length.
    const std::vector<std::uint8_t> spun = SpunHash(md, pk.Salt, password, info.SpinCount);
    auto keyFor = [&](const std::uint8_t *block) {
        return Fit(Hash(md, spun, std::span<const std::uint8_t>(block, 8)), pk.KeyBits / 8, 0x36);
    };
    std::vector<std::uint8_t> input(info.EncryptedVerifierHashInput.size());
    std::vector<std::uint8_t> value(info.EncryptedVerifierHashValue.size());
    std::vector<std::uint8_t> secret(info.EncryptedKeyValue.size());
    if (!Decrypt(keyFor(kVerifierInput), pk.Salt, true, info.EncryptedVerifierHashInput, input.data()) ||
        !Decrypt(keyFor(kVerifierValue), pk.Salt, true, info.EncryptedVerifierHashValue, value.data()) ||
        !Decrypt(keyFor(kKeyValue), pk.Salt, true, info.EncryptedKeyValue, secret.data()))
        return Fail(error, CryptoStatus::Damaged, "the password verifier cannot be decrypted");
    // The decrypted input is cut to the salt length, and its hash must equal the first HashSize
    // bytes of the decrypted value; a mismatch here is the only WrongPassword result.
    input.resize(std::min<std::size_t>(input.size(), pk.Salt.size()));
    const std::vector<std::uint8_t> expected = Hash(md, input);
    if (std::memcmp(expected.data(), value.data(), pk.HashSize) != 0)
        return Fail(error, CryptoStatus::WrongPassword, "the password does not open the file");
    // The decrypted key value may carry block padding; only its first KeyBits/8 bytes are the
    // package key.
    secret.resize(info.KeyData.KeyBits / 8);

    // The package starts with its plain size as a little-endian 64-bit number, and the ciphertext
    // follows it.
    const std::uint64_t size = std::uint64_t(Le32(package, 0)) | std::uint64_t(Le32(package, 4)) << 32;
    const std::span<const std::uint8_t> data = package.subspan(8);
    if (size > MaxPackageBytes || size > data.size())
        return Fail(error, CryptoStatus::Damaged, "the encrypted package is shorter than it says");
    const EVP_MD *dataMd = Digest(info.KeyData.HashAlgorithm);
    // Trailing bytes that do not fill a 16-byte block are not decrypted.
    out.assign(data.size() - data.size() % 16, 0);
    constexpr std::size_t kSegment = 4096;
    std::vector<std::uint8_t> ivInput;
    // The package is decrypted in 4096-byte segments, each with its own IV: the data salt plus the
    // segment number as 32-bit little-endian, hashed and fitted to 16 bytes. 10000 bytes decrypt
    // as 4096, 4096 and 1808, with numbers 0, 1 and 2.
    for (std::size_t at = 0, segment = 0; at < out.size(); at += kSegment, ++segment) {
        ivInput.assign(info.KeyData.Salt.begin(), info.KeyData.Salt.end());
        PutLe32(ivInput, std::uint32_t(segment));
        const std::vector<std::uint8_t> iv = Fit(Hash(dataMd, ivInput), info.KeyData.BlockSize, 0x36);
        const std::size_t n = std::min(kSegment, out.size() - at);
        if (!Decrypt(secret, iv, true, data.subspan(at, n), out.data() + at))
            return Fail(error, CryptoStatus::Damaged, "the package cannot be decrypted");
    }
    // Rounding down can leave fewer bytes than the stated size: size 10 with 10 data bytes passes
    // the first check but decrypts nothing.
    if (size > out.size())
        return Fail(error, CryptoStatus::Damaged, "the encrypted package is cut");
    out.resize(std::size_t(size));
    return CryptoStatus::Ok;
}

CryptoStatus DecryptStandard(const EncryptionInfo &info, std::span<const std::uint8_t> package,
                             const QString &password, std::vector<std::uint8_t> &out, std::string *error)
{
    const EVP_MD *sha1 = EVP_sha1();
    // The standard scheme always uses SHA-1 with 50000 rounds; its header carries no spin count.
    const std::vector<std::uint8_t> spun = SpunHash(sha1, info.VerifierSalt, password, 50000);
    std::vector<std::uint8_t> block0;
    PutLe32(block0, 0);
    // The spun hash is finished with block number 0 as four little-endian bytes.
    const std::vector<std::uint8_t> final = Hash(sha1, spun, block0);
    std::uint8_t b1[64], b2[64];
    std::memset(b1, 0x36, 64);
    std::memset(b2, 0x5C, 64);
    // The 20-byte hash is XORed into two 64-byte buffers of 0x36 and 0x5C. Their two SHA-1 hashes
    // give 40 bytes, which are cut to KeySize/8 (16, 24 or 32).
    for (std::size_t i = 0; i < final.size(); ++i) {
        b1[i] ^= final[i];
        b2[i] ^= final[i];
    }
    std::vector<std::uint8_t> key = Hash(sha1, std::span<const std::uint8_t>(b1, 64));
    const std::vector<std::uint8_t> x2 = Hash(sha1, std::span<const std::uint8_t>(b2, 64));
    key.insert(key.end(), x2.begin(), x2.end());
    key.resize(info.KeySize / 8);

    std::uint8_t verifier[16], hash[32];
    // The verifier and its hash are decrypted in ECB with the same key; the first 20 bytes of the
    // hash must equal the SHA-1 of the verifier.
    if (!Decrypt(key, {}, false, info.EncryptedVerifier, verifier) ||
        !Decrypt(key, {}, false, info.EncryptedVerifierHash, hash))
        return Fail(error, CryptoStatus::Damaged, "the password verifier cannot be decrypted");
    const std::vector<std::uint8_t> expected = Hash(sha1, std::span<const std::uint8_t>(verifier, 16));
    if (std::memcmp(expected.data(), hash, 20) != 0)
        return Fail(error, CryptoStatus::WrongPassword, "the password does not open the file");

    const std::uint64_t size = std::uint64_t(Le32(package, 0)) | std::uint64_t(Le32(package, 4)) << 32;
    const std::span<const std::uint8_t> data = package.subspan(8);
    // The stated size must fit in the whole blocks, which are then decrypted in one ECB call and
    // cut to that size.
    if (size > MaxPackageBytes || size > data.size() - data.size() % 16)
        return Fail(error, CryptoStatus::Damaged, "the encrypted package is shorter than it says");
    out.assign(data.size() - data.size() % 16, 0);
    if (!Decrypt(key, {}, false, data.first(out.size()), out.data()))
        return Fail(error, CryptoStatus::Damaged, "the package cannot be decrypted");
    out.resize(std::size_t(size));
    return CryptoStatus::Ok;
}

}  // namespace

CryptoStatus ParseEncryptionInfo(std::span<const std::uint8_t> stream, EncryptionInfo &info, std::string *error)
{
    // info is reset first, so no field from an earlier parse survives.
    info = EncryptionInfo{};
    if (stream.size() < 8)
        return Fail(error, CryptoStatus::Damaged, "the encryption information is cut");
    // The version is two little-endian 16-bit numbers. 4.4 is the XML (agile) form, whose XML
    // starts after 8 bytes; 2.2, 3.2 and 4.2 are the binary form, which reads its own header
    // offsets from the whole stream.
    const unsigned major = unsigned(stream[0] | stream[1] << 8), minor = unsigned(stream[2] | stream[3] << 8);
    if (major == 4 && minor == 4)
        return ParseAgile(stream.subspan(8), info, error);
    if ((major == 2 || major == 3 || major == 4) && minor == 2)
        return ParseStandard(stream, info, error);
    return Fail(error, CryptoStatus::Unsupported, "an encryption scheme that is not read");
}

CryptoStatus DecryptPackage(const EncryptionInfo &info, std::span<const std::uint8_t> encryptedPackage,
                            const QString &password, std::vector<std::uint8_t> &out, std::string *error)
{
    out.clear();
    // Both schemes read an 8-byte size prefix, so shorter input stops here.
    if (encryptedPackage.size() < 8)
        return Fail(error, CryptoStatus::Damaged, "the encrypted package is cut");
    // info.Agile, set by the parser, picks the scheme.
    return info.Agile ? DecryptAgile(info, encryptedPackage, password, out, error)
                      : DecryptStandard(info, encryptedPackage, password, out, error);
}

}  // namespace plendor::decode::crypto
