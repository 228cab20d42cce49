#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <optional>

#include "core/di/provider.h"

// One number of a device contact, as the address book writes it.
struct ContactNumber {
  QString number;
  std::optional<QString> label;
  bool operator==(const ContactNumber&) const = default;
};

struct PhoneContact {
  QString name;
  QList<ContactNumber> numbers;
  bool operator==(const PhoneContact&) const = default;
};

enum class ContactsAccess { granted, denied };

// The device's address book. This desktop serves none: asking for access or for the contacts
// fails, and the picker offers typing the number instead.
class PhoneContacts {
 public:
  virtual ~PhoneContacts() = default;
  virtual QCoro::Task<ContactsAccess> request();
  virtual QCoro::Task<QList<PhoneContact>> all();
};

extern const Provider<PhoneContacts> phoneContactsProvider;
