#pragma once

#include <optional>
#include <vector>

#include "core/di/provider_container.h"
#include "core/utils/clock.h"
#include "features/apps/domain/home_shortcuts.h"

// The two connect shortcuts of the home bar for the signed-in user. While any of its inputs
// loads it shows the stored pair as it is, and computes, writes, reports and schedules nothing;
// once they have settled it rotates the pair, stores it when it changed, reports it as shown and
// computes again at the period's end and on every return to the foreground. A shown browser app
// whose sign-in ends done has the saved sign-ins fetched again, which moves the pair on.
class HomeShortcutsNotifier final : public Notifier<HomeShortcuts> {
  Q_OBJECT
 public:
  explicit HomeShortcutsNotifier(Ref& ref);

 private:
  void compute();

  Ref& ref_;
  TimerHandle periodEnd_;
  std::vector<Subscription> signIns_;
};

extern const NotifierProvider<HomeShortcutsNotifier> homeShortcutsProvider;

// What a tap on a shortcut opens; the home bar reports the tap and asks this.
enum class ShortcutTarget { trustedPeople, callSettings, browserSignIn, appPage, nothing };
ShortcutTarget shortcutTargetOf(const ShortcutApp& app);
