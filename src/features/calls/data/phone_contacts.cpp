#include "features/calls/data/phone_contacts.h"

#include "core/errors/app_exception.h"

namespace {
constexpr auto kNoAddressBook = "This device has no address book.";
}

const Provider<PhoneContacts> phoneContactsProvider([](Ref&) {
  return std::make_shared<PhoneContacts>();
});

QCoro::Task<ContactsAccess> PhoneContacts::request() {
  throw AppException(QString::fromUtf8(kNoAddressBook));
  co_return ContactsAccess::denied;
}

QCoro::Task<QList<PhoneContact>> PhoneContacts::all() {
  throw AppException(QString::fromUtf8(kNoAddressBook));
  co_return QList<PhoneContact>{};
}
