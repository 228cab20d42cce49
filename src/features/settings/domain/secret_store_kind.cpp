/*
 * Maps the two secret stores to their wire names and back.
 */
#include "features/settings/domain/secret_store_kind.h"

namespace secret_store {

QString wireName(SecretStoreKind store) {
  return store == SecretStoreKind::onePassword ? QStringLiteral("1password")
                                               : QStringLiteral("local");
}

// An empty optional equals no string, so it falls to local without its own check, as "1Password"
// does.
SecretStoreKind fromWire(const std::optional<QString>& text) {
  return text == QStringLiteral("1password") ? SecretStoreKind::onePassword
                                             : SecretStoreKind::local;
}

}  // namespace secret_store
