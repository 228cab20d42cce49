#pragma once

#include <QObject>
#include <memory>
#include <optional>

#include "core/di/provider_container.h"

class AppBadge;

// How many conversations wait for the user: 0 when nobody is signed in or the account is held
// back, −1 while the conversation list has no value yet. It publishes only when the number
// changes.
class WaitingCountNotifier final : public Notifier<int> {
  Q_OBJECT
 public:
  static constexpr int kUnknown = -1;

  explicit WaitingCountNotifier(Ref& ref);

 private:
  void update(int count) {
    if (count != state()) setState(count);
  }
};

extern const NotifierProvider<WaitingCountNotifier> waitingCountProvider;

// Keeps the application icon's badge equal to the waiting count. It hands on each new count once,
// never the unknown one (the badge keeps its number while the list loads), and sets it again
// after every return to the foreground.
class AppBadgeSync final : public QObject {
  Q_OBJECT
 public:
  explicit AppBadgeSync(Ref& ref);

  // The last count handed to the badge, or none.
  std::optional<int> lastCount() const { return last_; }

 private:
  void show(int count);

  Ref& ref_;
  std::shared_ptr<AppBadge> badge_;
  std::optional<int> last_;
};

extern const Provider<AppBadgeSync> appBadgeSyncProvider;
