#pragma once

#include <QString>
#include <optional>

// Where a saved secret is kept: with Brivo, or with 1Password. (Not the device's keychain, which
// is the platform's SecretStore and holds only our own refresh token.)
enum class SecretStoreKind { local, onePassword };

namespace secret_store {
// "local" or "1password".
QString wireName(SecretStoreKind store);
// The store whose wire name is exactly the text; local for anything else and for none.
SecretStoreKind fromWire(const std::optional<QString>& text);
}  // namespace secret_store
