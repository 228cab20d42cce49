#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "features/calls/domain/contacts.h"

// The contacts the user let the application read. This desktop has no address book, so once the
// service is there the list is empty; the picker asks for it anew once access is granted.
class AllowedContactsNotifier final : public AsyncNotifier<QList<PhoneContact>> {
  Q_OBJECT
 public:
  explicit AllowedContactsNotifier(Ref& ref);
};

extern const NotifierProvider<AllowedContactsNotifier> allowedContactsProvider;
