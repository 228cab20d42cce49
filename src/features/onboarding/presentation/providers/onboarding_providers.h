#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <functional>

#include "core/di/provider_container.h"

// Whether the signed-in user finished the introduction on this device. With nobody signed in,
// or without a preference store, there is nobody to onboard and the flag is true.
class OnboardedNotifier final : public Notifier<bool> {
  Q_OBJECT
 public:
  explicit OnboardedNotifier(Ref& ref);

  static QString keyFor(const QString& userId) {
    return QStringLiteral("brivo.onboarded.") + userId;
  }

  // Set in memory at once, so the guard sees it even while the write is slow or impossible.
  QCoro::Task<> complete();

 private:
  Ref& ref_;
  std::optional<QString> uid_;
};

extern const NotifierProvider<OnboardedNotifier> onboardedProvider;

// What a new user can ask for help with most, in the order shown and sent.
inline const QStringList kHelpAreas = {
    QStringLiteral("Food & groceries"), QStringLiteral("Family"), QStringLiteral("Work"),
    QStringLiteral("Travel"),           QStringLiteral("Health"), QStringLiteral("Errands"),
};

// The memory the assistant keeps of the chosen areas.
QString helpMemoryText(const QStringList& labels);

// Sends the chosen areas as one memory; nothing for an empty list. Service and network errors
// reach the caller unchanged.
using SaveHelpAreas = std::function<QCoro::Task<>(QStringList labels)>;
extern const Provider<SaveHelpAreas> saveHelpAreasProvider;

class AccountCleanup;

// Has the wipe of a deleted account forget its onboarding flag (a plain sign-out keeps it, so the
// same user skips the onboarding next time).
void registerOnboardingCleanup(AccountCleanup& cleanup);
