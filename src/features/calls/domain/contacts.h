#pragma once

#include <QList>
#include <QString>
#include <optional>

// One number of a device contact, as the address book writes it.
struct ContactNumber {
  QString number;
  std::optional<QString> label;

  // The number without anything but its digits.
  QString digits() const;
  bool operator==(const ContactNumber&) const = default;
};

// One person of the device's address book; the name is never empty.
struct PhoneContact {
  QString name;
  QList<ContactNumber> numbers;
  bool operator==(const PhoneContact&) const = default;
};

// The kind of label an address book gives a phone number.
enum class PhoneLabelKind { mobile, home, work, main, fax, pager, other, custom };

// One phone entry of a contact as the address book holds it.
struct AddressBookPhone {
  QString number;
  QString customLabel;
  PhoneLabelKind kind = PhoneLabelKind::mobile;
};

// One contact as the address book holds it: its display name (none when it has none) and its
// phone entries in order.
struct AddressBookEntry {
  std::optional<QString> displayName;
  QList<AddressBookPhone> phones;
};

// The contacts of an address book as the picker offers them, in the address book's order: the
// name trimmed, a contact without one dropped; each number trimmed, one with fewer than 7 digits
// or with a star or a hash (a service code) dropped, so that a contact may be left with none;
// a number's label its custom label trimmed, else none for the custom and other kinds, else the
// kind's name ("mobile", "home", "work", "main", "fax", "pager"). This desktop serves no address
// book; whatever reads one on a platform that has it reads it through this.
QList<PhoneContact> readAddressBook(const QList<AddressBookEntry>& entries);

// The contacts with a number that match a search, in the order they are shown. Every word of the
// query must begin a word of the name; failing that, 3 digits or more of the query must appear in
// one of the numbers. Names that begin with the whole query come first, then by name. An empty
// query gives every contact with a number, by name.
QList<PhoneContact> searchContacts(const QList<PhoneContact>& contacts, const QString& query);

// How a picked or told contact travels in a message: the name, ": " and the number, unchanged.
QString contactLine(const QString& name, const QString& number);

// Whether a text asks for a person's phone number: it names a number, mobile or phone, not the
// number of a thing (a card, an order, a booking…), and is a question or speaks of contacts.
bool asksForPhoneNumber(const QString& text);
