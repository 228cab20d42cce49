/*
 * Supplies the payment card hook, created with an empty paint function.
 */
#include "features/conversations/presentation/providers/payment_card_hook.h"

const Provider<PaymentCardHook> paymentCardHookProvider([](Ref&) {
  return std::make_shared<PaymentCardHook>();
});
