/*
 * Supplies the address book of a platform without one: requests for access or contacts end in an
 * AppException, and opening settings reports false.
 */
#include "features/calls/data/phone_contacts.h"

#include "core/errors/app_exception.h"
#include "core/utils/log.h"

namespace {
constexpr auto kNoAddressBook = "This device has no address book.";
}

const Provider<PhoneContacts> phoneContactsProvider([](Ref&) -> std::shared_ptr<PhoneContacts> {
  return std::make_shared<DevicePhoneContacts>();
});

QCoro::Task<ContactsAccess> DevicePhoneContacts::request() {
  throw AppException(QString::fromUtf8(kNoAddressBook));
  // Never reached, but a co_return makes this function a coroutine: the exception is then kept in
  // the task and thrown where it is awaited, not at the call.
  co_return ContactsAccess::denied;
}

QCoro::Task<QList<PhoneContact>> DevicePhoneContacts::all() {
  throw AppException(QString::fromUtf8(kNoAddressBook));
  co_return QList<PhoneContact>{};
}

QCoro::Task<bool> DevicePhoneContacts::openSettings() {
  logLine(QStringLiteral("contacts: this desktop has no permissions page to open"));
  co_return false;
}
