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
