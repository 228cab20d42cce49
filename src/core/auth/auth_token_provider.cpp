#include "core/auth/auth_token_provider.h"

const Provider<AuthTokenProvider> authTokenProvider(Unbound{"authTokenProvider"});
