/*
 * The default binding is the base class, whose invalidations do nothing.
 */
#include "core/auth/session_state.h"

const Provider<MeRecordTargets> meRecordTargetsProvider([](Ref&) {
  return std::make_shared<MeRecordTargets>();
});
