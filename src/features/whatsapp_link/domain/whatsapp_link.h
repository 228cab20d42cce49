#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "core/utils/json_types.h"

// The state of the link to the user's WhatsApp account.
enum class WaLinkStatus { unlinked, pairing, connected, loggedOut, banned };

// The status a "status" text names (exactly, letter case included); unlinked for anything else.
WaLinkStatus waLinkStatusFromJson(const Json& value);

enum class WaChatKind { contact, group };

// The two lists of the chat picker, in their order.
enum class WaTab { contacts, groups };
inline constexpr WaTab kWaTabs[] = {WaTab::contacts, WaTab::groups};
// "contacts" or "groups".
QString wireName(WaTab tab);

// An international number without "+" as the rows show it: an Indian number of twelve
// characters in two groups of five, anything else behind a "+".
QString formatWaNumber(const QString& number);

// One WhatsApp chat.
struct WaChat {
  QString chatKey;  // the service's opaque key; never parsed
  QString name;     // may be empty
  WaChatKind kind = WaChatKind::contact;
  std::optional<QString> number;      // a contact's international digits without "+"
  std::optional<qint64> memberCount;  // never negative
  bool selected = false;
  std::optional<QString> label;  // "Business", "Archived", "Muted" or "You"
  qint64 unread = 0;             // never negative
  bool cook = false;

  bool operator==(const WaChat&) const = default;

  WaTab tab() const { return kind == WaChatKind::group ? WaTab::groups : WaTab::contacts; }
  // The line under the name: a group's size (or "Group"), a contact's number, else empty.
  QString detail() const;
  WaChat withSelected(bool value) const;
  // Leaves out `unread` and `cook`.
  Json toJson() const;
  static WaChat fromJson(const Json& value);
};

// The link as the service reports it. Its counts are never negative.
struct WhatsAppLink {
  WaLinkStatus status = WaLinkStatus::unlinked;
  std::optional<QString> phone;
  std::optional<QString> reason;
  std::optional<QDateTime> linkedAt;
  qint64 selectedChats = 0;
  qint64 maxContacts = 10;
  qint64 maxGroups = 5;
  qint64 unread = 0;
  qint64 newChats = 0;
  qint64 newUnread = 0;
  // The followed chats when the service listed them; none (it did not say) differs from empty.
  std::optional<QList<WaChat>> picked;
  bool settingUp = false;
  bool linkedBefore = false;

  bool operator==(const WhatsAppLink&) const = default;

  static WhatsAppLink fromJson(const Json& value);
};

// The answer to a pairing request.
struct WaPairCode {
  QString code;         // shown exactly as received
  QDateTime expiresAt;  // the epoch when the service gave none: expired at once
  std::optional<QString> phone;

  bool operator==(const WaPairCode&) const = default;

  static WaPairCode fromJson(const Json& value);
};

// One page of a chat list.
struct WaChatPage {
  QList<WaChat> items;
  std::optional<QString> next;  // none on the last page
  bool syncing = false;         // the service is still collecting chats

  bool operator==(const WaChatPage&) const = default;
};
