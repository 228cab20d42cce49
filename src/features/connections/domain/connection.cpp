/*
 * Converts connections, their activity and their editable drafts between the service's JSON and
 * typed values. The tryParse functions build on each other: a detail is read as a connection
 * first, and a connection holds its editable fields as a draft. They give nothing when a required
 * field is missing and fall back to a default for the rest. In the other direction,
 * ConnectionDraft::toJson writes a draft for sending, while fromParsed and mergedWith bring the
 * service's reading of a sentence into a new or half-filled draft.
 */
#include "features/connections/domain/connection.h"

#include "core/utils/json.h"

namespace {

// An empty optional means "leave as it is", while one that holds an empty string does clear the
// field.
template <class T>
void take(T& field, const std::optional<T>& change) {
  if (change) field = *change;
}

}  // namespace

// The match is exact, so a missing, unknown or differently cased word gives a person.
ConnectionKind parseConnectionKind(const std::optional<QString>& wire) {
  return wire == QLatin1String("business") ? ConnectionKind::business : ConnectionKind::person;
}

QString wireOf(ConnectionKind kind) {
  return kind == ConnectionKind::business ? QStringLiteral("business") : QStringLiteral("person");
}

// Falls back to WhatsApp for a missing or unknown word, so a connection with a new kind of channel
// can still be read.
ConnectionChannel parseConnectionChannel(const std::optional<QString>& wire) {
  if (wire == QLatin1String("call")) return ConnectionChannel::call;
  if (wire == QLatin1String("sms")) return ConnectionChannel::sms;
  return ConnectionChannel::whatsapp;
}

// Has no default case, so a compiler can warn when a channel is added but not handled here. The
// words must stay the ones parseConnectionChannel knows, or a channel would not survive being
// written and read back.
QString wireOf(ConnectionChannel channel) {
  switch (channel) {
    case ConnectionChannel::call:
      return QStringLiteral("call");
    case ConnectionChannel::sms:
      return QStringLiteral("sms");
    case ConnectionChannel::whatsapp:
      break;
  }
  return QStringLiteral("whatsapp");
}

QString labelOf(ConnectionChannel channel) {
  switch (channel) {
    case ConnectionChannel::call:
      return QStringLiteral("Call");
    case ConnectionChannel::sms:
      return QStringLiteral("SMS");
    case ConnectionChannel::whatsapp:
      break;
  }
  return QStringLiteral("WhatsApp");
}

QString labelOf(ConnectionSort sort) {
  return sort == ConnectionSort::frequent ? QStringLiteral("Frequently used")
                                          : QStringLiteral("Recently contacted");
}

// ---- draft ----

Json ConnectionDraft::toJson() const {
  // Address, contact person and hours go out blank for a person. A draft switched from business to
  // person keeps the typed values in memory, so switching back before saving loses nothing.
  const bool business = kind == ConnectionKind::business;
  const auto trim = [](const QString& text) { return toStd(text.trimmed()); };
  const auto ofBusiness = [&](const QString& text) {
    return business ? trim(text) : std::string();
  };
  // Every key is written, even when its text is empty, so a cleared field reaches the service as
  // "" instead of being left out. The quiet times are the only texts sent untrimmed.
  return Json{{"kind", toStd(wireOf(kind))},
              {"name", trim(name)},
              {"phone", trim(phone)},
              {"whatsapp", trim(whatsapp)},
              {"category", trim(category)},
              {"role", trim(role)},
              {"services", trim(services)},
              {"instructions", trim(instructions)},
              {"language", trim(language)},
              {"address", ofBusiness(address)},
              {"location", trim(location)},
              {"contactPerson", ofBusiness(contactPerson)},
              {"hours", ofBusiness(hours)},
              {"contactTimes", trim(contactTimes)},
              {"channel", toStd(wireOf(channel))},
              {"quietStart", toStd(quietStart)},
              {"quietEnd", toStd(quietEnd)},
              {"optedOut", optedOut}};
}

// Returns a changed copy and leaves this draft alone; a new draft field needs its own line here,
// or changes to it are silently dropped.
ConnectionDraft ConnectionDraft::copyWith(const ConnectionDraftChange& change) const {
  ConnectionDraft next = *this;
  take(next.kind, change.kind);
  take(next.name, change.name);
  take(next.phone, change.phone);
  take(next.whatsapp, change.whatsapp);
  take(next.category, change.category);
  take(next.role, change.role);
  take(next.services, change.services);
  take(next.instructions, change.instructions);
  take(next.language, change.language);
  take(next.address, change.address);
  take(next.location, change.location);
  take(next.contactPerson, change.contactPerson);
  take(next.hours, change.hours);
  take(next.contactTimes, change.contactTimes);
  take(next.channel, change.channel);
  take(next.quietStart, change.quietStart);
  take(next.quietEnd, change.quietEnd);
  take(next.optedOut, change.optedOut);
  return next;
}

// The given category applies when the reply names none. Location, contact person, quiet times and
// the opt-out are not read, so they keep the draft's defaults.
ConnectionDraft ConnectionDraft::fromParsed(const Json& reply, const QString& category) {
  const QString channel = readString(reply, "channel");
  return ConnectionDraft{
      .kind = parseConnectionKind(readStringOrNull(reply, "kind")),
      .name = readString(reply, "name"),
      .phone = readString(reply, "phone"),
      .whatsapp = readString(reply, "whatsapp"),
      .category = readString(reply, "category", category),
      .role = readString(reply, "role"),
      .services = readString(reply, "services"),
      .instructions = readString(reply, "instructions"),
      .language = readString(reply, "language"),
      .address = readString(reply, "address"),
      .hours = readString(reply, "hours"),
      .contactTimes = readString(reply, "contactTimes"),
      .channel = channel.isEmpty() ? ConnectionChannel::whatsapp : parseConnectionChannel(channel),
  };
}

// Combines what the user has already entered with the service's reading. Kind, category and
// channel can be replaced by the reply, the texts below are only filled in where blank, and fields
// that fromParsed does not read stay as they are.
ConnectionDraft ConnectionDraft::mergedWith(const Json& reply) const {
  const ConnectionDraft parsed = fromParsed(reply, category);
  ConnectionDraft merged = *this;
  // Moves only towards business: fromParsed also gives person when the reply says nothing, so a
  // person there is no reason to undo the user's choice.
  if (readString(reply, "kind") == QLatin1String("business"))
    merged.kind = ConnectionKind::business;
  // The catch-all category says nothing new about the connection, so it does not replace the one
  // already chosen.
  const auto said = reply.find("category");
  if (said != reply.end() && said->is_string() &&
      readString(reply, "category") != QLatin1String(kOtherCategory))
    merged.category = parsed.category;
  // The reply itself is checked because parsed.channel is WhatsApp when none was named; taking
  // that would turn a chosen SMS back into WhatsApp.
  const auto channel = reply.find("channel");
  if (channel != reply.end() && channel->is_string() && !readString(reply, "channel").isEmpty())
    merged.channel = parsed.channel;
  // With the name "Ann" and a role of only blanks, a reply of "Anna" and "plumber" gives "Ann" and
  // "plumber".
  const auto keep = [](QString& mine, const QString& theirs) {
    if (mine.trimmed().isEmpty()) mine = theirs;
  };
  keep(merged.name, parsed.name);
  keep(merged.phone, parsed.phone);
  keep(merged.whatsapp, parsed.whatsapp);
  keep(merged.role, parsed.role);
  keep(merged.language, parsed.language);
  keep(merged.services, parsed.services);
  keep(merged.address, parsed.address);
  keep(merged.hours, parsed.hours);
  keep(merged.contactTimes, parsed.contactTimes);
  keep(merged.instructions, parsed.instructions);
  return merged;
}

// ---- connection ----

QString Connection::number() const { return draft.phone.isEmpty() ? draft.whatsapp : draft.phone; }

// Needs an object with an id and a name that are not blank, and gives nothing otherwise. Both are
// kept trimmed; the other texts stay as they were sent.
std::optional<Connection> Connection::tryParse(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const QString id = readString(value, "id").trimmed();
  const QString name = readString(value, "name").trimmed();
  if (id.isEmpty() || name.isEmpty()) return std::nullopt;
  // Stays unset when there is no last activity; an activity without a summary gives an empty text
  // instead, so the two can be told apart.
  std::optional<QString> lastActivity;
  if (const auto last = value.find("lastActivity"); last != value.end() && last->is_object())
    lastActivity = readString(*last, "summary");
  return Connection{
      .id = id,
      .draft =
          ConnectionDraft{
              .kind = parseConnectionKind(readStringOrNull(value, "kind")),
              .name = name,
              .phone = readString(value, "phone"),
              .whatsapp = readString(value, "whatsapp"),
              .category = readString(value, "category", QString::fromLatin1(kOtherCategory)),
              .role = readString(value, "role"),
              .services = readString(value, "services"),
              .instructions = readString(value, "instructions"),
              .language = readString(value, "language"),
              .address = readString(value, "address"),
              .location = readString(value, "location"),
              .contactPerson = readString(value, "contactPerson"),
              .hours = readString(value, "hours"),
              .contactTimes = readString(value, "contactTimes"),
              .channel = parseConnectionChannel(readStringOrNull(value, "channel")),
              .quietStart = readString(value, "quietStart"),
              .quietEnd = readString(value, "quietEnd"),
              .optedOut = readBool(value, "optedOut"),
          },
      .disconnected = readBool(value, "disconnected"),
      .suggestionDismissed = readBool(value, "suggestionDismissed"),
      .lastActivity = lastActivity,
      .lastContactedAt = readDateOrNull(value, "lastContactedAt"),
      .contactCount = readInt(value, "contactCount"),
      .activeRoutines = readInt(value, "activeRoutines"),
  };
}

// An entry needs an id and a readable creation time. A kind that is not known is kept as a note,
// so new kinds still show up in the history.
std::optional<ConnectionActivity> ConnectionActivity::tryParse(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const QString id = readString(value, "id");
  const std::optional<QDateTime> createdAt = readDateOrNull(value, "createdAt");
  if (id.isEmpty() || !createdAt) return std::nullopt;
  const QString kind = readString(value, "kind");
  return ConnectionActivity{
      .id = id,
      .kind = kind == QLatin1String("request")   ? ActivityKind::request
              : kind == QLatin1String("handoff") ? ActivityKind::handoff
                                                 : ActivityKind::note,
      .summary = readString(value, "summary"),
      .request = readString(value, "request"),
      .needsAttention = readBool(value, "needsAttention"),
      .dismissed = readBool(value, "dismissed"),
      .conversationId = readStringOrNull(value, "conversationId"),
      .createdAt = *createdAt,
  };
}

// The connection's fields lie at the top level of the reply, next to the two lists, so the same
// value is read again as a connection. That step also makes sure the value is an object before its
// lists are looked up.
std::optional<ConnectionDetail> ConnectionDetail::tryParse(const Json& value) {
  std::optional<Connection> connection = Connection::tryParse(value);
  if (!connection) return std::nullopt;
  ConnectionDetail detail{.connection = std::move(*connection)};
  // Unreadable entries are left out one by one, so a single bad entry does not cost the whole
  // detail; routines are added without such a check.
  for (const Json& entry : asJsonList(value.value("activity", Json())))
    if (auto activity = ConnectionActivity::tryParse(entry)) detail.activity.append(*activity);
  for (const Json& routine : asJsonList(value.value("routines", Json())))
    detail.routines.append(Routine::fromJson(routine));
  return detail;
}
