#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

#include "core/di/provider.h"
#include "features/calls/domain/contacts.h"

enum class ContactsAccess { granted, denied };

// The device's address book.
class PhoneContacts {
 public:
  virtual ~PhoneContacts() = default;
  // Asks for access, after any other system prompt has ended.
  virtual QCoro::Task<ContactsAccess> request() = 0;
  // Every contact with its numbers, in the address book's order.
  virtual QCoro::Task<QList<PhoneContact>> all() = 0;
  // Opens the system's page of this application's permissions; whether one opened.
  virtual QCoro::Task<bool> openSettings() = 0;
};

// The address book of this desktop, which serves none: asking for access or for the contacts
// fails, and the picker offers typing the number instead. There is no settings page to open.
class DevicePhoneContacts final : public PhoneContacts {
 public:
  QCoro::Task<ContactsAccess> request() override;
  QCoro::Task<QList<PhoneContact>> all() override;
  QCoro::Task<bool> openSettings() override;
};

// Always the one DevicePhoneContacts; tests bind a fake.
extern const Provider<PhoneContacts> phoneContactsProvider;
