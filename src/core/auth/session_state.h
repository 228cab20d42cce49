#pragma once

#include <memory>

#include "core/di/provider_container.h"

// How the connection supervisor has the signed-in user's record (meProvider) fetched again. The
// account settings bind this when they land; until then there is no record and nothing to do.
class MeRecordTargets {
 public:
  virtual ~MeRecordTargets() = default;
  // Drops the record so that it is fetched again.
  virtual void invalidate(ProviderContainer&) const {}
  // The same, only when the record exists and its value is an error.
  virtual void invalidateIfFailed(ProviderContainer&) const {}
};

extern const Provider<MeRecordTargets> meRecordTargetsProvider;
