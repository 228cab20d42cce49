#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "core/di/provider_container.h"
#include "features/events/data/events_connection.h"
#include "features/events/presentation/notice_provider.h"

// The live stream's status; written only by the stream.
class EventsStatusNotifier : public Notifier<EventsStatus> {
 public:
  EventsStatusNotifier() : Notifier(EventsStatus::stopped) {}
  void set(EventsStatus status) { setState(status); }
};

extern const NotifierProvider<EventsStatusNotifier> eventsStatusProvider;

// Whether the signed-in account is held back (waitlisted or disabled). Only a known access
// counts, also one kept from before a failed refresh; it publishes only when the answer changes,
// so the stream is not rebuilt by every reload of the access.
class AccountHeldBackNotifier : public Notifier<bool> {
 public:
  explicit AccountHeldBackNotifier(bool heldBack = false) : Notifier(heldBack) {}
  void set(bool heldBack) {
    if (heldBack != state()) setState(heldBack);
  }
};

extern const NotifierProvider<AccountHeldBackNotifier> accountHeldBackProvider;

// The live event stream while a user is signed in and allowed in, else none. Signing out,
// switching user, being held back or a new service client stop the stream; a new one starts
// without a sequence number.
extern const Provider<EventsConnection> eventsConnectionProvider;
