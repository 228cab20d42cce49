/*
 * Reads the cards of a thread from JSON, writes them back, and compares and hashes them. Reading
 * accepts older or odd shapes and settles them into one set of fields, and writing uses just one
 * form for each, so the JSON that comes out can differ from what came in. Rows stay raw JSON,
 * which is why equality and hashing have their own JSON functions. Those two must agree: whatever
 * sameJson calls equal has to get the same value from qHashJson.
 */
#include "records/message_card.h"

#include <QHashFunctions>
#include <array>

#include "core/utils/json.h"
#include "records/conversation.h"

namespace {

// Serves both directions, through nameIn and valueIn. A kind without a row here would be written
// as an empty text and read back as a question.
constexpr std::array kKinds{
    std::pair{CardKind::approval, "approval"},      std::pair{CardKind::question, "question"},
    std::pair{CardKind::connect, "connect"},        std::pair{CardKind::payment, "payment"},
    std::pair{CardKind::humanCheck, "human_check"}, std::pair{CardKind::takeover, "takeover"},
    std::pair{CardKind::countdown, "countdown"}};
constexpr std::array kCardStatuses{
    std::pair{CardStatus::pending, "pending"}, std::pair{CardStatus::approved, "approved"},
    std::pair{CardStatus::denied, "denied"},   std::pair{CardStatus::answered, "answered"},
    std::pair{CardStatus::expired, "expired"}, std::pair{CardStatus::cancelled, "cancelled"},
    std::pair{CardStatus::changed, "changed"}};

// A value without a row gives an empty text, so the tables have to list every enumerator that can
// be written.
template <class E, size_t N>
QString nameIn(const std::array<std::pair<E, const char*>, N>& table, E value) {
  for (const auto& [v, name] : table)
    if (v == value) return QString::fromLatin1(name);
  return QString();
}

// Matches the whole name, case included, and gives the fallback when no row fits.
template <class E, size_t N>
E valueIn(const std::array<std::pair<E, const char*>, N>& table, const QString& wire, E fallback) {
  for (const auto& [v, name] : table)
    if (wire == QLatin1String(name)) return v;
  return fallback;
}

// The objects of `rows`. Anything but a list reads as no rows: a card the service wrote oddly
// still shows, and the page that carries it still loads.
std::vector<Json> rowsOf(const Json& card) {
  std::vector<Json> rows;
  const auto it = card.find("rows");
  if (it == card.end() || !it->is_array()) return rows;
  for (const Json& row : *it)
    if (row.is_object()) rows.push_back(row);
  return rows;
}

// keepOffer is asked first, but a missing or blank site there does not end the search: with
// {"keepOffer": {"site": " "}, "saveOffer": {"site": "a"}} the result is "a".
std::optional<QString> siteOf(const Json& card) {
  for (const char* offer : {"keepOffer", "saveOffer"}) {
    const auto it = card.find(offer);
    if (it == card.end() || !it->is_object()) continue;
    if (auto site = readNonBlank(*it, "site")) return site;
  }
  return std::nullopt;
}

bool isTrue(const Json& card, const char* key) { return readBool(card, key); }

QList<CardButton> buttonsOf(const Json& card) {
  QList<CardButton> out;
  const auto it = card.find("actions");
  if (it == card.end() || !it->is_array()) return out;
  for (const Json& item : *it) {
    if (!item.is_object()) continue;
    const auto label = item.find("label");
    const auto style = item.find("style");
    // The end checks come before the type checks because an end iterator must not be dereferenced.
    // A button lacking either text is skipped, while empty texts are let through.
    if (label == item.end() || !label->is_string() || style == item.end() || !style->is_string())
      continue;
    // get_ref reads the string in place and throws on any other type, so it depends on the
    // is_string checks above.
    out.append({toQString(label->get_ref<const std::string&>()),
                toQString(style->get_ref<const std::string&>())});
  }
  return out;
}

// None leaves the key out, while a text that is present but empty is still written.
void putText(Json& out, const char* key, const std::optional<QString>& text) {
  if (text) out[key] = toStd(*text);
}

// Takes numbers only. Going through double gives 1 and 1.0 one hash, as sameJson calls them equal.
// Large integers can lose digits, so 2^53 and 2^53 + 1 share a hash, which costs no more than a
// collision.
double numberOf(const Json& value) {
  const double d = value.get<double>();
  return d == 0 ? 0.0 : d;  // -0.0 and 0.0 are the same value
}

}  // namespace

QString wireName(CardKind kind) { return nameIn(kKinds, kind); }
QString wireName(CardStatus status) { return nameIn(kCardStatuses, status); }

QString wireName(CardChoice choice) {
  switch (choice) {
    case CardChoice::approve:
      return QStringLiteral("approve");
    case CardChoice::deny:
      return QStringLiteral("deny");
    case CardChoice::always:
      return QStringLiteral("always");
    case CardChoice::answer:
      break;
  }
  return QStringLiteral("answer");
}

// A kind the table does not know, such as "poll", reads as a question.
CardKind cardKindNamed(const QString& wire) { return valueIn(kKinds, wire, CardKind::question); }

// An unknown or missing status reads as expired and not as pending, so such a card does not count
// as still open.
CardStatus cardStatusNamed(const QString& wire) {
  return valueIn(kCardStatuses, wire, CardStatus::expired);
}

// Anything but an object gives the default card. Texts read with readNonBlank lose their outer
// blanks and become none when blank; those read with readString or readStringOrNull are not
// trimmed here.
MessageCard MessageCard::fromJson(const Json& json) {
  MessageCard c;
  if (!json.is_object()) return c;
  c.kind = cardKindNamed(readString(json, "kind"));
  c.status = cardStatusNamed(readString(json, "status"));
  c.title = readString(json, "title");
  c.detail = readStringOrNull(json, "detail");
  c.options = readStringListOrNull(json, "options");
  c.answer = readStringOrNull(json, "answer");
  c.toolkit = readStringOrNull(json, "toolkit");
  c.url = readStringOrNull(json, "url");
  c.taskId = readStringOrNull(json, "taskId");
  c.secret = isTrue(json, "secret");
  c.site = siteOf(json);
  // Either key sets the one field, and toJson writes it as askUsername, whichever key it came
  // from.
  c.askUsername = isTrue(json, "askAccount") || isTrue(json, "askUsername");
  if (const auto action = json.find("action"); action != json.end() && action->is_object())
    c.action = CardAction::fromJson(*action);
  c.alwaysAllows = readNonBlank(json, "alwaysAllows");
  c.email = isTrue(json, "email");
  c.look = readNonBlank(json, "look");
  c.done = readNonBlank(json, "done");
  c.hint = readNonBlank(json, "hint");
  c.signature = readStringOrNull(json, "signature");
  c.signatureImage = isTrue(json, "signatureImage");
  // Unlike the action, payment and send are handed over whatever their type, null included, so
  // their parse functions decide what counts.
  if (const auto payment = json.find("payment"); payment != json.end())
    c.payment = PaymentRequest::parse(*payment);
  if (const auto media = json.find("media"); media != json.end())
    c.media = MediaRef::listOf(*media);
  if (const auto choices = json.find("choices"); choices != json.end())
    c.choices = optionPhotosOf(*choices);
  if (const auto send = json.find("send"); send != json.end()) c.send = PendingSend::parse(*send);
  c.actions = buttonsOf(json);
  c.accounts = ConnectAccounts::parse(json);
  // Each row is kept whole, so keys this code knows nothing about survive a read and a write.
  c.rows = rowsOf(json);
  c.step = readNonBlank(json, "step");
  return c;
}

// Kind, status and title are written in any case; the rest appears only when it is set. Flags are
// written as true or left out, so a missing flag has to read as false.
Json MessageCard::toJson() const {
  Json out = Json::object();
  out["kind"] = toStd(wireName(kind));
  out["status"] = toStd(wireName(status));
  out["title"] = toStd(title);
  putText(out, "detail", detail);
  // A list that is present but empty is written as [], and none leaves the key out. Media, choices
  // and actions make no such difference: when empty, they are left out.
  if (options) {
    Json list = Json::array();
    for (const QString& option : *options) list.push_back(toStd(option));
    out["options"] = std::move(list);
  }
  putText(out, "answer", answer);
  putText(out, "toolkit", toolkit);
  putText(out, "url", url);
  putText(out, "taskId", taskId);
  if (secret) out["secret"] = true;
  // The site goes out under saveOffer even if it was read from keepOffer; siteOf accepts both, so
  // it is found again.
  if (site) out["saveOffer"] = Json{{"site", toStd(*site)}};
  if (askUsername) out["askUsername"] = true;
  if (action) out["action"] = action->toJson();
  putText(out, "alwaysAllows", alwaysAllows);
  if (email) out["email"] = true;
  putText(out, "look", look);
  putText(out, "done", done);
  if (!rows.empty()) out["rows"] = Json(rows);
  putText(out, "step", step);
  putText(out, "hint", hint);
  putText(out, "signature", signature);
  if (signatureImage) out["signatureImage"] = true;
  if (payment) out["payment"] = payment->toJson();
  if (!media.isEmpty()) {
    Json list = Json::array();
    for (const MediaRef& m : media) list.push_back(m.toJson());
    out["media"] = std::move(list);
  }
  if (!choices.isEmpty()) {
    Json list = Json::array();
    for (const OptionPhoto& choice : choices) list.push_back(choice.toJson());
    out["choices"] = std::move(list);
  }
  if (send) out["send"] = send->toJson();
  if (!actions.isEmpty()) {
    Json list = Json::array();
    for (const CardButton& b : actions)
      list.push_back(Json{{"label", toStd(b.label)}, {"style", toStd(b.style)}});
    out["actions"] = std::move(list);
  }
  if (accounts) {
    // The object needs a name because items() only refers to it; called on a temporary, the loop
    // would run over a destroyed value. Its keys go straight into the card, where
    // ConnectAccounts::parse looks for them.
    const Json offered = accounts->toJson();
    for (const auto& [key, value] : offered.items()) out[key] = value;
  }
  return out;
}

// True for a path such as "/pay/7". A URL starting with "//" names another host rather than a
// path, so it is refused, as are full URLs and a missing one.
bool MessageCard::opensInApp() const {
  return url && url->startsWith(u'/') && !url->startsWith(QStringLiteral("//"));
}

// A new field has to be added here and in qHash below; left out here, cards that differ only in it
// would count as unchanged. Rows are compared in order, and the form of std::equal with both ends
// also tells apart lists of different length.
bool MessageCard::operator==(const MessageCard& o) const {
  return kind == o.kind && status == o.status && title == o.title && detail == o.detail &&
         options == o.options && answer == o.answer && toolkit == o.toolkit && url == o.url &&
         taskId == o.taskId && secret == o.secret && site == o.site &&
         askUsername == o.askUsername && action == o.action && alwaysAllows == o.alwaysAllows &&
         email == o.email && look == o.look && done == o.done && hint == o.hint &&
         signature == o.signature && signatureImage == o.signatureImage && payment == o.payment &&
         media == o.media && choices == o.choices && send == o.send && actions == o.actions &&
         accounts == o.accounts && step == o.step &&
         std::equal(rows.begin(), rows.end(), o.rows.begin(), o.rows.end(), sameJson);
}

// Compares by meaning: 1 equals 1.0 but not "1", arrays must agree in order, and objects may hold
// their keys in any order.
bool sameJson(const Json& a, const Json& b) {
  if (a.is_number() && b.is_number()) return a == b;
  if (a.type() != b.type()) return false;
  if (a.is_array())
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Json& x, const Json& y) { return sameJson(x, y); });
  if (a.is_object()) {
    // With equal sizes, looking up the keys of one side is enough. Without this check {"a": 1}
    // would equal {"a": 1, "b": 2}.
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a.items()) {
      const auto other = b.find(key);
      if (other == b.end() || !sameJson(value, *other)) return false;
    }
    return true;
  }
  return a == b;
}

// Follows sameJson case by case, so a change to what counts as equal there needs the matching
// change here.
size_t qHashJson(const Json& value, size_t seed) {
  switch (value.type()) {
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      // The three number types share one branch because sameJson compares numbers across types.
      return qHash(numberOf(value), seed);
    case Json::value_t::string:
      return qHash(QByteArrayView(value.get_ref<const std::string&>()), seed);
    case Json::value_t::boolean:
      return qHash(value.get<bool>(), seed);
    case Json::value_t::array: {
      size_t h = qHash(value.size(), seed);
      // Each item's hash seeds the next, so [1, 2] and [2, 1] are hashed differently, in line with
      // the ordered comparison.
      for (const Json& item : value) h = qHashJson(item, h);
      return h;
    }
    case Json::value_t::object: {
      // Summed, so that the key order plays no part.
      size_t h = 0;
      for (const auto& [key, item] : value.items())
        h += qHashMulti(0, QByteArrayView(key), qHashJson(item));
      // The seed enters only here, after the sum, so it is not added once for each key.
      return qHashMulti(seed, value.size(), h);
    }
    default:
      // Null has no content to add, so its type is all that is hashed.
      return qHash(int(value.type()), seed);
  }
}

size_t qHash(const CardButton& b, size_t seed) { return qHashMulti(seed, b.label, b.style); }

// Takes in the same fields as the equality above. A field hashed here but not compared there would
// let equal cards get different hashes and be missed in a QHash or QSet.
size_t qHash(const MessageCard& c, size_t seed) {
  seed = qHashMulti(seed, int(c.kind), int(c.status), c.title);
  seed = hashOptional(c.detail, seed);
  // The flag keeps a card without options apart from one with an empty list, which equality also
  // treats as different.
  seed = c.options ? qHashRange(c.options->begin(), c.options->end(), qHash(true, seed))
                   : qHash(false, seed);
  for (const auto* text : {&c.answer, &c.toolkit, &c.url, &c.taskId})
    seed = hashOptional(*text, seed);
  seed = qHashMulti(seed, c.secret, c.askUsername, c.email, c.signatureImage);
  seed = hashOptional(c.site, seed);
  seed = hashOptional(c.action, seed);
  for (const auto* text : {&c.alwaysAllows, &c.look, &c.done, &c.hint, &c.signature, &c.step})
    seed = hashOptional(*text, seed);
  seed = hashOptional(c.payment, seed);
  seed = qHashRange(c.media.begin(), c.media.end(), seed);
  seed = qHashRange(c.choices.begin(), c.choices.end(), seed);
  seed = hashOptional(c.send, seed);
  seed = qHashRange(c.actions.begin(), c.actions.end(), seed);
  seed = hashOptional(c.accounts, seed);
  // Rows go through qHashJson so that 1 and 1.0, or another key order, do not give equal cards
  // different hashes.
  for (const Json& row : c.rows) seed = qHashJson(row, seed);
  return seed;
}
