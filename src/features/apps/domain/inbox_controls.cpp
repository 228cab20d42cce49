/*
 * Maps each kind of mail to its wire key, its texts and its switch. The text functions and isOn
 * are plain switches over InboxClass, and the return after each one answers for a value outside
 * the enum. fromJson builds the switches from the service's object, isOn reads one of them, and
 * withClass gives a changed copy, so the controls it is called on stay as they were.
 */
#include "features/apps/domain/inbox_controls.h"

#include "core/utils/json.h"

QString wireName(InboxClass kind) {
  switch (kind) {
    case InboxClass::transactional:
      return QStringLiteral("transactional");
    case InboxClass::threads:
      return QStringLiteral("threads");
    case InboxClass::money:
      return QStringLiteral("money");
    case InboxClass::health:
      return QStringLiteral("health");
  }
  // Reached only by a value outside the enum: it gets a real key here, whereas the texts below
  // fall back to an empty string.
  return QStringLiteral("transactional");
}

QString titleOf(InboxClass kind) {
  switch (kind) {
    case InboxClass::transactional:
      return QStringLiteral("Read receipts and bills");
    case InboxClass::threads:
      return QStringLiteral("Read my conversations");
    case InboxClass::money:
      return QStringLiteral("Read bank alerts and statements");
    case InboxClass::health:
      return QStringLiteral("Read health mail");
  }
  return {};
}

QString descriptionOf(InboxClass kind) {
  switch (kind) {
    case InboxClass::transactional:
      return QStringLiteral("Orders, bills, subscriptions, bookings and account alerts.");
    case InboxClass::threads:
      return QStringLiteral("Who is waiting on you, what you promised, questions you missed.");
    case InboxClass::money:
      return QStringLiteral("Card and UPI alerts, statements, pay slips.");
    case InboxClass::health:
      return QStringLiteral("Pharmacy orders, reports, appointments.");
  }
  return {};
}

QString nounOf(InboxClass kind) {
  switch (kind) {
    case InboxClass::transactional:
      return QStringLiteral("receipts and bills");
    case InboxClass::threads:
      return QStringLiteral("your conversations");
    case InboxClass::money:
      return QStringLiteral("bank alerts and statements");
    case InboxClass::health:
      return QStringLiteral("health mail");
  }
  return {};
}

InboxControls InboxControls::fromJson(const Json& object) {
  InboxControls controls;
  // Falls back to true, unlike the three below, which matches the member defaults: an empty object
  // gives on, off, off, off.
  controls.transactional = readBool(object, "transactional", true);
  controls.threads = readBool(object, "threads");
  controls.money = readBool(object, "money");
  controls.health = readBool(object, "health");
  return controls;
}

bool InboxControls::isOn(InboxClass kind) const {
  switch (kind) {
    case InboxClass::transactional:
      return transactional;
    case InboxClass::threads:
      return threads;
    case InboxClass::money:
      return money;
    case InboxClass::health:
      return health;
  }
  return false;
}

// Sets one switch in a copy: from the defaults, withClass(money, true) returns transactional and
// money on, while the original keeps money off.
InboxControls InboxControls::withClass(InboxClass kind, bool on) const {
  InboxControls next = *this;
  switch (kind) {
    case InboxClass::transactional:
      next.transactional = on;
      break;
    case InboxClass::threads:
      next.threads = on;
      break;
    case InboxClass::money:
      next.money = on;
      break;
    case InboxClass::health:
      next.health = on;
      break;
  }
  return next;
}
