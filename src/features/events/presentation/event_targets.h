#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/di/provider.h"
#include "core/utils/json_types.h"
#include "features/events/domain/app_event.h"

class ProviderContainer;

// What live events and the stream's resync ask of each feature's state. The features' notifiers
// implement these; each feature registers, at start-up, how to find its live state (see
// EventTargets), so this feature needs to know none of them.

// A conversation's thread (ThreadNotifier of threadProvider).
class ThreadEventTarget {
 public:
  virtual ~ThreadEventTarget() = default;
  virtual void applyEvent(const AppEvent& event) = 0;
  // Starts a reload and returns; the thread handles its own failures.
  virtual void refresh() = 0;
};

// The conversation list (ConversationsNotifier of conversationsProvider).
class ConversationListEventTarget {
 public:
  virtual ~ConversationListEventTarget() = default;
  // Reads the record (Conversation::fromJson) and puts it into the list; throws when unreadable.
  virtual void upsert(const Json& conversation) = 0;
  virtual void remove(const QString& conversationId) = 0;
  virtual void refresh() = 0;
};

// A conversation's browser task state (BrowserTaskNotifier of browserTaskProvider).
class BrowserTaskEventTarget {
 public:
  virtual ~BrowserTaskEventTarget() = default;
  virtual void applyUpdated(const Json& data) = 0;
  virtual void applyStep(const Json& data) = 0;
  virtual void refreshSoon(bool now) = 0;
  // Whether a task is held (the state's value is not none).
  virtual bool hasTask() const = 0;
};

// A conversation's workspace task state (WorkspaceTaskNotifier of workspaceTaskProvider).
class WorkspaceEventTarget {
 public:
  virtual ~WorkspaceEventTarget() = default;
  virtual void applyUpdated(const Json& data) = 0;
  virtual void applyStep(const Json& data) = 0;
  // Starts a load and returns.
  virtual void load() = 0;
};

// The For You deck (ForYouNotifier of forYouProvider).
class ForYouEventTarget {
 public:
  virtual ~ForYouEventTarget() = default;
  // Starts a reload and returns.
  virtual void refresh() = 0;
  // Whether a deck is held and it carries a pills list.
  virtual bool deckHasPills() const = 0;
};

// The connected apps (AppsNotifier of appsProvider).
class AppsEventTarget {
 public:
  virtual ~AppsEventTarget() = default;
  // Reads the record (ConnectedApp::fromJson) and puts it into the list.
  virtual void upsert(const Json& app) = 0;
  virtual void refresh() = 0;
};

// The linked accounts (AccountsNotifier of accountsProvider).
class AccountsEventTarget {
 public:
  virtual ~AccountsEventTarget() = default;
  // Reads each record (Account::fromJson) and publishes the list.
  virtual void replaceAll(const std::vector<Json>& accounts) = 0;
  virtual void refresh() = 0;
};

// The call list (CallsNotifier of callsProvider).
class CallsEventTarget {
 public:
  virtual ~CallsEventTarget() = default;
  virtual void upsert(const Json& call) = 0;
  virtual void refresh() = 0;
};

// One call on screen (CallNotifier of callProvider).
class CallEventTarget {
 public:
  virtual ~CallEventTarget() = default;
  virtual void apply(const Json& call) = 0;
};

// How the dispatcher finds each feature's live state. Every lookup answers null when the state
// does not exist now and never creates it, except `workspace`, which the events create. A feature
// fills its own entries at start-up; an entry left empty means the feature is not built in, and
// events for it change nothing.
struct EventTargets {
  std::function<ConversationListEventTarget*(ProviderContainer&)> conversationList;
  std::function<ThreadEventTarget*(ProviderContainer&, const QString& conversationId)> thread;
  // The conversation on screen (openConversationIdProvider).
  std::function<std::optional<QString>(ProviderContainer&)> openConversationId;
  // Reads a conversation record whole (Conversation::fromJson) and answers its id; throws when
  // it cannot be read.
  std::function<QString(const Json& conversation)> conversationIdOf;

  std::function<BrowserTaskEventTarget*(ProviderContainer&, const QString& conversationId)>
      browserTask;
  // Writes a conversation's newest remote-browser frame (the data of a "browser.frame" event)
  // into its frame state, creating that state when needed.
  std::function<void(ProviderContainer&, const QString& conversationId, const Json& frame)>
      browserFrame;
  std::function<WorkspaceEventTarget*(ProviderContainer&, const QString& conversationId)> workspace;

  std::function<ForYouEventTarget*(ProviderContainer&)> forYou;
  // Invalidates meetingInvitesProvider when it exists.
  std::function<void(ProviderContainer&)> invalidateMeetingInvites;

  std::function<AppsEventTarget*(ProviderContainer&)> apps;
  std::function<AccountsEventTarget*(ProviderContainer&)> accounts;

  std::function<CallsEventTarget*(ProviderContainer&)> calls;
  std::function<CallEventTarget*(ProviderContainer&, const QString& callId)> call;
  // Reads a phone call record whole (PhoneCall::fromJson) and answers its call id; throws when
  // it cannot be read.
  std::function<QString(const Json& call)> callIdOf;
};

// Filled by the features at start-up, read by every stream's dispatcher.
extern const Provider<EventTargets> eventTargetsProvider;
