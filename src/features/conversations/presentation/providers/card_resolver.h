#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include "core/di/provider_container.h"
#include "records/message.h"

// Answers a card that no open thread holds (a post-call question on a call's page or in For You)
// through the one card resolution of the conversations. Failures reach the caller.
class CardResolver {
 public:
  explicit CardResolver(Ref& ref) : ref_(ref) {}

  // The card's message in its new state.
  QCoro::Task<Message> answer(QString messageId, QString answer);

 private:
  Ref& ref_;
};

extern const Provider<CardResolver> cardResolverProvider;
