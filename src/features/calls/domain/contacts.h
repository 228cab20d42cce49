#pragma once

#include <QString>

// How a picked or told contact travels in a message: the name, ": " and the number, unchanged.
QString contactLine(const QString& name, const QString& number);

// Whether a text asks for a person's phone number: it names a number, mobile or phone, not the
// number of a thing (a card, an order, a booking…), and is a question or speaks of contacts.
bool asksForPhoneNumber(const QString& text);
