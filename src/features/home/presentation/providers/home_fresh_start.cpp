#include "features/home/presentation/providers/home_fresh_start.h"

#include "features/calls/presentation/providers/call_mode_provider.h"

void HomeFreshStart::start() {
  // Only live state is reset: reading the call mode here would create it.
  if (auto* callMode = ref_.container().existing(callModeProvider(std::nullopt))) callMode->end();
  setState(state() + 1);
}

const NotifierProvider<HomeFreshStart> homeFreshStartProvider([](Ref& ref) {
  return std::make_shared<HomeFreshStart>(ref);
});
