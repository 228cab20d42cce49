#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include "core/di/provider_container.h"

// Starts a conversation away from home (the day map's sheet): the text goes as its first message
// and the conversation joins the list. Answers its id; failures reach the caller.
class ChatStarter {
 public:
  explicit ChatStarter(Ref& ref) : ref_(ref) {}

  QCoro::Task<QString> start(QString text);

 private:
  Ref& ref_;
};

extern const Provider<ChatStarter> chatStarterProvider;
