#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "features/apps/domain/connected_apps.h"
#include "features/inputs/domain/memory_import.h"

// The prompt the user runs in another assistant, kept for the whole run and fetched again for a
// new user or when invalidated (its "Try again").
class ImportPromptNotifier final : public AsyncNotifier<QString> {
  Q_OBJECT
 public:
  explicit ImportPromptNotifier(Ref& ref);

  // The prompt once the load under way has ended (a prompt held from before still serves after a
  // failed reload); the load's error when there is no prompt. The caller keeps the notifier alive
  // meanwhile.
  QCoro::Task<QString> prompt();
};

extern const NotifierProvider<ImportPromptNotifier> importPromptProvider;

// The chips of a mailbox: one per linked account's address, else its account, else its name.
QStringList chipLabels(const ConnectedApp& mailbox);

// The user's connected Gmail and Outlook apps (whatever the case of the slug), in the apps'
// order; empty while the apps load or when they failed.
class ConnectedMailboxesNotifier final : public Notifier<QList<ConnectedApp>> {
  Q_OBJECT
 public:
  explicit ConnectedMailboxesNotifier(Ref& ref);
};

extern const NotifierProvider<ConnectedMailboxesNotifier> connectedMailboxesProvider;

// The assistants the Inputs page offers to learn from: ChatGPT, Gemini and Claude.
QList<ImportAssistant> sourceAssistants();
