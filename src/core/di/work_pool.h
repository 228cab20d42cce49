#pragma once

#include <QThreadPool>

#include "core/di/provider_container.h"

// Qt's pool, for pure work that takes more than a few milliseconds (decoding a large picture) and
// hands back a value (`onPool`, core/utils/pool_work.h). Tests bind a pool of their own to hold
// that work back or to wait for it.
extern const Provider<QThreadPool> workPoolProvider;
