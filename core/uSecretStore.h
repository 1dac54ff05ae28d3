#pragma once
// Passwords that the program remembers (FTP and proxy) are kept in the desktop's secret store
// (Secret Service or KWallet, through QtKeychain), never in a file of ours. When no secret service
// runs, or none answers in time, they are kept in memory only, for the life of the process.
//
// The calls wait for the store (a local event loop, bounded in time); they run on the
// user-interface thread at start-up and at close.
#include <QString>
#include <optional>

// True when a secret service is present on the session bus (running or startable on demand).
bool SecretStoreAvailable();

// The secret stored under key, or nothing when there is none (or the store did not answer).
std::optional<QString> ReadSecret(const QString &key);

// Stores the secret; true when the secret store took it (false: kept in memory only).
bool WriteSecret(const QString &key, const QString &value);

// Forgets the secret, in memory and in the store.
void DeleteSecret(const QString &key);

// With true the secret service is never contacted (memory only); tests use it.
void SetSecretStoreMemoryOnly(bool memoryOnly);
