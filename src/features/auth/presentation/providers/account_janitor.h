#pragma once

#include "core/di/provider.h"

// Watches the signed-in user and wipes the previous user's data whenever it changes from one
// user to another (or to nobody). The application object keeps it alive.
struct AccountJanitor {};
extern const Provider<AccountJanitor> accountJanitorProvider;
