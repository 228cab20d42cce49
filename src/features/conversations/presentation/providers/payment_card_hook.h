#pragma once

#include <QString>
#include <functional>

#include "core/di/provider.h"
#include "records/message.h"

class QWidget;

// Draws a payment card in a thread: the message, whether its answer is on its way, the answer
// (the choice "answer" with a text) and the parent. Filled by the payments at start-up; while it
// is empty, or answers null, a payment card is drawn as the generic card.
struct PaymentCardHook {
  std::function<QWidget*(const Message& message, bool busy,
                         std::function<void(const QString&)> answer, QWidget* parent)>
      paint;
};

extern const Provider<PaymentCardHook> paymentCardHookProvider;
