/*
 * Provides an AccountCleanup that starts with no steps registered.
 */
#include "core/auth/account_cleanup.h"

const Provider<AccountCleanup> accountCleanupProvider([](Ref&) { return AccountCleanup{}; });
