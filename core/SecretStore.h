#pragma once

// The desktop's secret store (the platform's keyring through QtKeychain) for the station's
// secrets: the ODBC password. Never a plain file: when no keyring answers, nothing is kept and
// callers fall back (the environment, or asking the user).

#include <QString>

#include <optional>

namespace core::secrets {

// False in tests (CLINORA_SETTINGS_SCOPE=test) and with CLINORA_NO_KEYCHAIN set: the store is
// then never asked.
bool enabled();

// The secret kept under `key` for the application "Clinora"; nullopt when there is none or no
// keyring answers (`error` says why).
std::optional<QString> read(const QString &key, QString *error = nullptr);
// Keeps `secret` under `key`; false (and `error`) when no keyring took it.
bool write(const QString &key, const QString &secret, QString *error = nullptr);
bool remove(const QString &key);

} // namespace core::secrets
