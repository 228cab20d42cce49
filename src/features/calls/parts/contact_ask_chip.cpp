/*
 * The whole effect lies in the constructor: it reads the contacts provider when there is a
 * container, the conversation id is not empty and the text asks for a number.
 */
#include "features/calls/parts/contact_ask_chip.h"

#include "core/di/provider_container.h"
#include "features/calls/data/phone_contacts.h"
#include "features/calls/domain/contacts.h"

ContactAskChip::ContactAskChip(const QString& conversationId, const QString& text,
                               ProviderContainer* container, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("contact-ask-chip"));
  setFixedSize(0, 0);
  if (container && !conversationId.isEmpty() && asksForPhoneNumber(text))
    (void)container->read(phoneContactsProvider);
}
