/*
 * Opens the compound file, reads its EncryptionInfo stream (capped at 1 MiB) and its
 * EncryptedPackage stream, parses the first and decrypts the second with the password. A missing
 * or oversized stream is reported as Damaged; the statuses from parsing and decrypting are passed
 * on as they are.
 */
#include "preview/decode/crypto/EncryptedPackage.h"

#include "preview/decode/cfb/CompoundFile.h"

namespace plendor::decode::crypto {

CryptoStatus OpenEncryptedPackage(std::span<const std::uint8_t> compoundFile, const QString &password,
                                  std::vector<std::uint8_t> &package, std::string *error)
{
    const std::unique_ptr<CompoundFile> cf = CompoundFile::Open(compoundFile, error);
    if (!cf)
        return CryptoStatus::Damaged;
    std::vector<std::uint8_t> infoStream, encrypted;
    if (!cf->ReadStream("EncryptionInfo", infoStream, 1u << 20) ||
        !cf->ReadStream("EncryptedPackage", encrypted, MaxPackageBytes + 4096)) {
        if (error)
            *error = "the encryption streams cannot be read";
        return CryptoStatus::Damaged;
    }
    EncryptionInfo info;
    const CryptoStatus parsed = ParseEncryptionInfo(infoStream, info, error);
    if (parsed != CryptoStatus::Ok)
        return parsed;
    return DecryptPackage(info, encrypted, password, package, error);
}

}  // namespace plendor::decode::crypto
