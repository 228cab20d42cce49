#pragma once

#include <optional>

#include "features/events/domain/app_event.h"

// A kind of live event: its type on the stream and the one reading of its data that every
// handler of that type receives. The feature that owns an event declares its kind beside the
// records it reads, and its handlers register with LiveEvents:
//
//   // conversation_events.h
//   extern const LiveEvent<MessageDelta> messageDeltaEvent;
//   // conversation_events.cpp
//   const LiveEvent<MessageDelta> messageDeltaEvent{"message.delta", &readDelta};
template <class T>
struct LiveEvent {
  using Data = T;

  // The event's `type` on the stream.
  const char* type;
  // Reads the event once, for all of its handlers. None: the event names nothing a handler could
  // act on, and it reaches none. A failure to read is logged with the type; the event reaches no
  // handler either.
  std::optional<T> (*read)(const AppEvent& event);
  // Logged once per stream when `read` gives none; without it such an event goes quietly.
  const char* unroutable = nullptr;
};
