/*
 * Starts the provider without an implementation; one must be bound before reading.
 */
#include "features/auth/domain/auth_service.h"

const Provider<AuthService> authServiceProvider(Unbound{"authServiceProvider"});
