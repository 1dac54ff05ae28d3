#include "core/uSecretStore.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>
#include <QHash>
#include <QPointer>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace {

// Service name under which the secrets are filed in the store.
const QString kService = QStringLiteral("Plendor");

// An unlock prompt of the keyring may keep the store busy; beyond this the program goes on
// without it rather than hang at start-up or at close.
constexpr int kJobTimeoutMs = 15000;

QHash<QString, QString> &MemorySecrets()
{
    static QHash<QString, QString> secrets;
    return secrets;
}

bool gMemoryOnly = false;

bool ServicePresent()
{
    if (!QCoreApplication::instance())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    static const char *const names[] = {"org.freedesktop.secrets", "org.kde.kwalletd6", "org.kde.kwalletd5",
                                        "org.kde.kwalletd"};
    for (const char *n : names)
        if (bus.interface()->isServiceRegistered(QString::fromLatin1(n)).value())
            return true;
    const QStringList activatable = bus.interface()->activatableServiceNames().value();
    for (const char *n : names)
        if (activatable.contains(QString::fromLatin1(n)))
            return true;
    return false;
}

// Runs a job to its end or the time limit. A job that outlives the limit deletes itself when it
// finishes; false is returned for it.
bool RunJob(QKeychain::Job *job)
{
    job->setAutoDelete(false);
    QPointer<QKeychain::Job> guard(job);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(kJobTimeoutMs, &loop, &QEventLoop::quit);
    job->start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished) {
        if (guard) {
            QObject::disconnect(job, nullptr, &loop, nullptr);
            job->setAutoDelete(true);
        }
        return false;
    }
    return job->error() == QKeychain::NoError;
}

}  // namespace

void SetSecretStoreMemoryOnly(bool memoryOnly) { gMemoryOnly = memoryOnly; }

bool SecretStoreAvailable()
{
    if (gMemoryOnly)
        return false;
    static const bool present = ServicePresent();
    return present;
}

std::optional<QString> ReadSecret(const QString &key)
{
    const auto &mem = MemorySecrets();
    if (auto it = mem.find(key); it != mem.end())
        return *it;
    if (!SecretStoreAvailable())
        return std::nullopt;
    auto *job = new QKeychain::ReadPasswordJob(kService);
    job->setKey(key);
    std::optional<QString> result;
    if (RunJob(job)) {
        result = job->textData();
        MemorySecrets().insert(key, *result);
    }
    if (job->autoDelete() == false)
        delete job;
    return result;
}

bool WriteSecret(const QString &key, const QString &value)
{
    MemorySecrets().insert(key, value);
    if (!SecretStoreAvailable())
        return false;
    auto *job = new QKeychain::WritePasswordJob(kService);
    job->setKey(key);
    job->setTextData(value);
    const bool ok = RunJob(job);
    if (job->autoDelete() == false)
        delete job;
    return ok;
}

void DeleteSecret(const QString &key)
{
    MemorySecrets().remove(key);
    if (!SecretStoreAvailable())
        return;
    auto *job = new QKeychain::DeletePasswordJob(kService);
    job->setKey(key);
    RunJob(job);
    if (job->autoDelete() == false)
        delete job;
}
