#pragma once
// The zip package inside a password-protected Office Open XML file (a compound file holding
// EncryptionInfo and EncryptedPackage), decrypted with a password.
#include "preview/decode/crypto/OoxmlEncryption.h"

namespace plendor::decode::crypto {

CryptoStatus OpenEncryptedPackage(std::span<const std::uint8_t> compoundFile, const QString &password,
                                  std::vector<std::uint8_t> &package, std::string *error);

}  // namespace plendor::decode::crypto
