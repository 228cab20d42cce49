/*
 * Reads the service's JSON into link, chat and pairing values, writes chats back to JSON, and
 * builds the text shown for a chat. Unknown statuses, labels and kinds, and unusable counts, fall
 * back to a default instead of failing, so one odd field does not lose the rest of the answer.
 * WaChat::toJson and fromJson must agree on names and spellings, since the chat cache stores what
 * one writes and reads it with the other.
 */
#include "features/whatsapp_link/domain/whatsapp_link.h"

#include "core/utils/json.h"

namespace {

// A count of the link: what readInt makes of the value, the fallback for a negative one or one
// that does not fit.
qint64 countOf(const Json& object, std::string_view key, qint64 fallback) {
  // The -1 stands for "unusable", so it joins real negatives in taking the fallback, while 0 is
  // kept. For a fallback of 10, -3 gives 10 and 0 gives 0.
  const qint64 count = readInt(object, key, -1);
  return count >= 0 ? count : fallback;
}

// A chat's count only when the value is a number (a real one truncated) from 0 up that fits;
// text, a negative and anything else give none.
std::optional<qint64> countOrNull(const Json& object, std::string_view key) {
  if (!readMember(object, key).is_number()) return std::nullopt;
  const qint64 count = readInt(object, key, -1);
  if (count < 0) return std::nullopt;
  return count;
}

// Only these four lower-case words are recognised. A label the service adds later is treated as
// none until it is listed here.
std::optional<QString> labelOf(const Json& object) {
  const Json& value = readMember(object, "label");
  if (!value.is_string()) return std::nullopt;
  const std::string& text = value.get_ref<const std::string&>();
  if (text == "business") return QStringLiteral("Business");
  if (text == "archived") return QStringLiteral("Archived");
  if (text == "muted") return QStringLiteral("Muted");
  if (text == "you") return QStringLiteral("You");
  return std::nullopt;
}

}  // namespace

// A missing value, one that is not text and an unknown word all read as unlinked.
WaLinkStatus waLinkStatusFromJson(const Json& value) {
  if (!value.is_string()) return WaLinkStatus::unlinked;
  const std::string& text = value.get_ref<const std::string&>();
  if (text == "pairing") return WaLinkStatus::pairing;
  if (text == "connected") return WaLinkStatus::connected;
  if (text == "logged_out") return WaLinkStatus::loggedOut;
  if (text == "banned") return WaLinkStatus::banned;
  return WaLinkStatus::unlinked;
}

QString wireName(WaTab tab) {
  return tab == WaTab::groups ? QStringLiteral("groups") : QStringLiteral("contacts");
}

// Expects the number without its plus sign. Twelve characters starting with 91 are grouped, so
// "911234567890" becomes "+91 12345 67890"; any other number just gains the plus. The characters
// are not checked to be digits.
QString formatWaNumber(const QString& number) {
  if (number.size() == 12 && number.startsWith(QLatin1String("91")))
    return QStringLiteral("+91 ") + number.mid(2, 5) + QLatin1Char(' ') + number.mid(7, 5);
  return QLatin1Char('+') + number;
}

QString WaChat::detail() const {
  if (kind == WaChatKind::group) {
    // An unknown count shows the bare word, whereas a known count of 0 shows "0 members".
    if (!memberCount) return QStringLiteral("Group");
    return QString::number(*memberCount) +
           (*memberCount == 1 ? QStringLiteral(" member") : QStringLiteral(" members"));
  }
  return number ? formatWaNumber(*number) : QString();
}

WaChat WaChat::withSelected(bool value) const {
  if (value == selected) return *this;
  return WaChat{.chatKey = chatKey,
                .name = name,
                .kind = kind,
                .number = number,
                .memberCount = memberCount,
                .selected = value,
                .label = label,
                .cook = cook};
}

// `unread` and `cook` are not written, so a chat read back from this JSON has an unread count of
// 0.
Json WaChat::toJson() const {
  Json out = Json::object();
  out["chatKey"] = toStd(chatKey);
  out["name"] = toStd(name);
  out["kind"] = kind == WaChatKind::group ? "group" : "contact";
  out["number"] = textOrNull(number);
  out["memberCount"] = memberCount ? Json(*memberCount) : Json(nullptr);
  out["selected"] = selected;
  // Lower-cased because labelOf matches only lower-case words: "Muted" is written as "muted" and
  // read back as "Muted". Written as shown, it would be lost on reading.
  if (label) out["label"] = toStd(label->toLower());
  return out;
}

WaChat WaChat::fromJson(const Json& value) {
  const Json& o = asJson(value);
  WaChat chat;
  chat.chatKey = readString(o, "chatKey");
  chat.name = readString(o, "name");
  // Anything but exactly "group" becomes a contact, including a missing kind.
  chat.kind =
      readString(o, "kind") == QLatin1String("group") ? WaChatKind::group : WaChatKind::contact;
  chat.number = readStringOrNull(o, "number");
  chat.memberCount = countOrNull(o, "memberCount");
  chat.selected = readBool(o, "selected");
  chat.label = labelOf(o);
  chat.unread = countOrNull(o, "unread").value_or(0);
  chat.cook = readBool(o, "cook");
  return chat;
}

WhatsAppLink WhatsAppLink::fromJson(const Json& value) {
  const Json& o = asJson(value);
  WhatsAppLink link;
  link.status = waLinkStatusFromJson(readMember(o, "status"));
  link.phone = readStringOrNull(o, "phone");
  link.reason = readStringOrNull(o, "reason");
  link.linkedAt = readDateOrNull(o, "linkedAt");
  link.selectedChats = countOf(o, "selectedChats", 0);
  // These fallbacks equal the defaults in WaNewChatsInputs. A negative cap cannot get through
  // countOf, which suits makeRoom, whose arithmetic relies on caps of 0 or more.
  link.maxContacts = countOf(o, "maxContacts", 10);
  link.maxGroups = countOf(o, "maxGroups", 5);
  link.unread = countOf(o, "unread", 0);
  link.newChats = countOf(o, "newChats", 0);
  link.newUnread = countOf(o, "newUnread", 0);
  // An array sets `picked` even when it is empty. Anything else leaves the member at its default.
  if (const Json& picked = readMember(o, "picked"); picked.is_array()) {
    QList<WaChat> chats;
    for (const Json& chat : asJsonList(picked)) chats << WaChat::fromJson(chat);
    link.picked = std::move(chats);
  }
  link.settingUp = readBool(o, "settingUp");
  link.linkedBefore = readBool(o, "linkedBefore");
  return link;
}

WaPairCode WaPairCode::fromJson(const Json& value) {
  const Json& o = asJson(value);
  // The conversion changes only the time zone the expiry is expressed in, not the moment it names.
  return WaPairCode{.code = readString(o, "code"),
                    .expiresAt = readDate(o, "expiresAt").toLocalTime(),
                    .phone = readStringOrNull(o, "phone")};
}
