/*
 * Wraps QtKeychain's read, write and delete jobs under one service name. Each job is guarded by
 * enabled() and driven to completion synchronously by run(), which turns the job's error into a
 * false result and an optional message.
 */
#include "core/SecretStore.h"

#include "core/Settings.h"

#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace core::secrets {

namespace {

const QString Service = QStringLiteral("Clinora");

// Runs a keychain job to its end (the jobs answer through the event loop).
bool run(QKeychain::Job &job, QString *error)
{
    // The job lives on the caller's stack, so it must not delete itself when it finishes.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);   // never a plain-text file
    QEventLoop loop;
    // The connection is made before start(), so a job that finishes at once still ends the loop.
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    // Blocks until the job finishes. Other events are still processed meanwhile.
    loop.exec();
    if (job.error() != QKeychain::NoError) {
        if (error)
            *error = job.errorString();
        return false;
    }
    return true;
}

} // namespace

bool enabled()
{
    return !settings::isTestScope() && !qEnvironmentVariableIsSet("CLINORA_NO_KEYCHAIN");
}

std::optional<QString> read(const QString &key, QString *error)
{
    if (!enabled()) {
        if (error)
            *error = QStringLiteral("The desktop's secret store is not used here.");
        return std::nullopt;
    }
    QKeychain::ReadPasswordJob job(Service);
    job.setKey(key);
    if (!run(job, error))
        return std::nullopt;
    // The text is returned even when it is empty. Callers such as completeConnectionText treat
    // empty as "none kept".
    return job.textData();
}

bool write(const QString &key, const QString &secret, QString *error)
{
    if (!enabled()) {
        if (error)
            *error = QStringLiteral("The desktop's secret store is not used here.");
        return false;
    }
    QKeychain::WritePasswordJob job(Service);
    job.setKey(key);
    job.setTextData(secret);
    return run(job, error);
}

bool remove(const QString &key)
{
    if (!enabled())
        return false;
    QKeychain::DeletePasswordJob job(Service);
    job.setKey(key);
    // Errors are discarded: the caller only learns whether the entry was removed.
    return run(job, nullptr);
}

} // namespace core::secrets
