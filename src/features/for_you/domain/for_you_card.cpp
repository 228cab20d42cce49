/*
 * Builds For You cards from JSON and answers what a view needs to know about one at a given
 * moment. Parsing runs through ForYouCard::tryParse, which reads the fields with the helpers above
 * it and then calls itself on merged JSON for the expanded card. The enum functions translate
 * between wire text, values and labels, with wireName as the one table for both directions.
 * Questions about time rest on phaseAt: statusAt, actionsAt and forYouTimeShape derive their
 * answers from it for the instant the caller passes, so no clock is read here.
 */
#include "features/for_you/domain/for_you_card.h"

#include <array>

#include "core/text/readable_text.h"
#include "features/for_you/domain/for_you_reading.h"

namespace {

// Both words are compared exactly, case included, with text from the card: this one with a fact's
// label, the next with an invite's label.
constexpr auto kAgenda = "Agenda";
constexpr auto kDeclined = "Declined";
// Below this many seconds a meeting is about to start rather than some minutes away.
constexpr qint64 kStartingNowSeconds = 29;

// The values forYouTierOf tries. A tier missing from this list would still have a wire name and a
// label but could not be read back from JSON.
constexpr std::array kTiers{ForYouTier::needsOk, ForYouTier::ask, ForYouTier::suggest,
                            ForYouTier::doing, ForYouTier::done};

// The text form of a list element, as readString gives it for a field.
QString textForm(const Json& value) { return value.is_null() ? QString() : jsonText(value); }

// A card without a kind matches no text here, because an empty optional never equals a value.
bool kindIs(const ForYouCard& card, const char* kind) { return card.kind == QLatin1String(kind); }

// A fact without a readable value is dropped, while one without a label is kept with an empty
// label.
QList<ForYouFact> factsOf(const Json& value) {
  QList<ForYouFact> facts;
  for (const Json& item : asJsonList(for_you_reading::valueAt(value, "facts"))) {
    QString factValue = for_you_reading::readable(item, "value");
    if (factValue.isEmpty()) continue;
    facts.append({for_you_reading::title(item, "label"), std::move(factValue)});
  }
  return facts;
}

QList<ForYouSource> sourcesOf(const Json& value) {
  QList<ForYouSource> sources;
  for (const Json& item : asJsonList(for_you_reading::valueAt(value, "sources"))) {
    ForYouSource source;
    source.publisher = for_you_reading::trimmed(item, "publisher");
    source.url = for_you_reading::trimmed(item, "url");
    // A source needs both a publisher and a web link. The check comes before the other fields are
    // read, so a missing title or date does not drop the source.
    if (source.publisher.isEmpty() || !isWebLink(source.url)) continue;
    source.title = for_you_reading::trimmed(item, "title");
    source.date = readStringOrNull(item, "date");
    source.credibility = readInt(item, "credibility", ForYouSource::kDefaultCredibility);
    sources.append(std::move(source));
  }
  return sources;
}

// Each element's text form, trimmed (through readableText when asked); empty ones dropped.
QStringList textsOf(const Json& value, std::string_view key, bool readable) {
  QStringList texts;
  const Json* list = for_you_reading::listAt(value, key);
  if (!list) return texts;
  for (const Json& item : *list) {
    const QString text = (readable ? readableText(textForm(item)) : textForm(item)).trimmed();
    if (!text.isEmpty()) texts.append(text);
  }
  return texts;
}

// The "tier" field wins when it names a known tier; otherwise the first tag that names one
// decides. For tier "waiting_on_bank" with tags "bank", "ask", the result is ask.
std::optional<ForYouTier> tierOf(const Json& value) {
  if (auto tier = forYouTierOf(readStringOrNull(value, "tier"))) return tier;
  if (const Json* tags = for_you_reading::listAt(value, "tags"))
    for (const Json& tag : *tags)
      if (auto tier = forYouTierOf(textForm(tag))) return tier;
  return std::nullopt;
}

// The doing tier outranks whatever status was sent. A missing status is inferred from the tier,
// but an unrecognised one is not: tier ask without a status gives needsYou, while tier ask with
// status "paused" gives watching.
ForYouStatus statusOf(const std::optional<ForYouTier>& tier, const std::optional<QString>& status) {
  if (tier == ForYouTier::doing) return ForYouStatus::handling;
  if (status == QLatin1String("needs_you")) return ForYouStatus::needsYou;
  if (status == QLatin1String("handling")) return ForYouStatus::handling;
  if (!status && (tier == ForYouTier::needsOk || tier == ForYouTier::ask))
    return ForYouStatus::needsYou;
  return ForYouStatus::watching;
}

}  // namespace

// ---- enums

QString wireName(ForYouCategory category) {
  // The switch has no default, so a compiler can warn when a new category is not handled. The
  // return after it serves a value outside the enumerators.
  switch (category) {
    case ForYouCategory::calendar:
      return QStringLiteral("calendar");
    case ForYouCategory::mail:
      return QStringLiteral("mail");
    case ForYouCategory::travel:
      return QStringLiteral("travel");
    case ForYouCategory::career:
      return QStringLiteral("career");
    case ForYouCategory::goals:
      return QStringLiteral("goals");
    case ForYouCategory::inbox:
      return QStringLiteral("inbox");
    case ForYouCategory::other:
      return QString();
  }
  return QString();
}

QString labelOf(ForYouCategory category) {
  switch (category) {
    case ForYouCategory::calendar:
      return QStringLiteral("Calendar");
    case ForYouCategory::mail:
      return QStringLiteral("Mail");
    case ForYouCategory::travel:
      return QStringLiteral("Travel");
    case ForYouCategory::career:
      return QStringLiteral("Career");
    case ForYouCategory::goals:
      return QStringLiteral("Goals");
    case ForYouCategory::inbox:
      return QStringLiteral("Inbox");
    case ForYouCategory::other:
      return QStringLiteral("For you");
  }
  return QStringLiteral("For you");
}

QString wireName(ForYouStatus status) {
  switch (status) {
    case ForYouStatus::needsYou:
      return QStringLiteral("needs_you");
    case ForYouStatus::handling:
      return QStringLiteral("handling");
    case ForYouStatus::watching:
      return QStringLiteral("watching");
  }
  return QStringLiteral("watching");
}

QString labelOf(ForYouStatus status) {
  switch (status) {
    case ForYouStatus::needsYou:
      return QStringLiteral("Needs you");
    case ForYouStatus::handling:
      return QStringLiteral("Handling");
    case ForYouStatus::watching:
      return QStringLiteral("Watching");
  }
  return QStringLiteral("Watching");
}

QString wireName(ForYouTier tier) {
  switch (tier) {
    case ForYouTier::needsOk:
      return QStringLiteral("needs_ok");
    case ForYouTier::ask:
      return QStringLiteral("ask");
    case ForYouTier::suggest:
      return QStringLiteral("suggest");
    case ForYouTier::doing:
      return QStringLiteral("doing");
    case ForYouTier::done:
      return QStringLiteral("done");
  }
  return QString();
}

QString labelOf(ForYouTier tier) {
  switch (tier) {
    case ForYouTier::needsOk:
      return QStringLiteral("Needs your OK");
    case ForYouTier::ask:
      return QStringLiteral("Question");
    case ForYouTier::suggest:
      return QStringLiteral("Suggestion");
    case ForYouTier::doing:
      return QStringLiteral("Doing");
    case ForYouTier::done:
      return QStringLiteral("Done");
  }
  return QString();
}

// The text is compared untrimmed, unlike in forYouTierOf: " mail" gives other, whereas " ask "
// still gives the ask tier. A new category has to be added to the loop's list as well as to
// wireName.
ForYouCategory forYouCategoryOf(const std::optional<QString>& wire) {
  using C = ForYouCategory;
  if (!wire || wire->isEmpty()) return C::other;
  for (C category : {C::calendar, C::mail, C::travel, C::career, C::goals, C::inbox})
    if (wireName(category) == *wire) return category;
  return C::other;
}

std::optional<ForYouTier> forYouTierOf(const std::optional<QString>& wire) {
  if (!wire) return std::nullopt;
  const QString text = wire->trimmed();
  for (ForYouTier tier : kTiers)
    if (wireName(tier) == text) return tier;
  return std::nullopt;
}

std::optional<QString> forYouTierLabel(const std::optional<ForYouTier>& tier,
                                       const std::optional<QString>& text) {
  if (tier) return labelOf(*tier);
  if (!text) return std::nullopt;
  QString label = text->trimmed().replace(u'_', u' ');
  // This check has to come before the next line, which indexes the first character and needs the
  // text to have one.
  if (label.isEmpty()) return std::nullopt;
  label[0] = label[0].toUpper();
  return label;
}

// ---- the card

std::optional<ForYouCard> ForYouCard::tryParse(const Json& value) {
  using for_you_reading::listAt;
  using for_you_reading::nonEmpty;
  using for_you_reading::objectAt;
  using for_you_reading::readable;
  using for_you_reading::readableOrNone;
  using for_you_reading::stringOrNone;
  using for_you_reading::titleOrNone;
  using for_you_reading::trimmed;
  using for_you_reading::trimmedOrNone;
  using for_you_reading::valueAt;
  if (!value.is_object()) return std::nullopt;
  ForYouCard card;
  card.id = trimmed(value, "id");
  card.title = for_you_reading::title(value, "title");
  // These two fields are the only ones that can reject an object. Everything read further down
  // falls back to none, an empty list or a default.
  if (card.id.isEmpty() || card.title.isEmpty()) return std::nullopt;

  card.tier = tierOf(value);
  // The raw text is kept only if neither the field nor the tags gave a tier, so tierText and tier
  // are not both set by parsing. tierLabel relies on this text for tiers the app does not know.
  if (const auto tierText = stringOrNone(value, "tier"); tierText && !card.tier)
    card.tierText = nonEmpty(tierText->trimmed());
  // Has to follow the tier, since statusOf may override or infer the status from it.
  card.status = statusOf(card.tier, readStringOrNull(value, "status"));

  card.category = forYouCategoryOf(readStringOrNull(value, "category"));
  card.subtitle = readableOrNone(value, "subtitle");
  // The number is clamped while still 64 bits wide and narrowed afterwards, so a huge value cannot
  // wrap into the range. 0 becomes 2, 3 stays 3 and 9 becomes 4.
  card.homeRows =
      int(std::clamp<qint64>(readInt(value, "homeRows", kMinHomeRows), kMinHomeRows, kMaxHomeRows));
  card.body = readable(value, "body");
  card.facts = factsOf(value);
  card.actionsLabel = titleOrNone(value, "actionsLabel");
  // An action that does not parse is skipped without affecting the card or the order of the
  // others; rows are treated the same way below.
  for (const Json& item : asJsonList(valueAt(value, "actions")))
    if (auto action = ForYouAction::tryParse(item)) card.actions.append(std::move(*action));
  card.sources = sourcesOf(value);
  card.createdAt = readDateOrNull(value, "createdAt");
  card.expiresAt = readDateOrNull(value, "expiresAt");
  card.startsAt = readDateOrNull(value, "startsAt");
  card.endsAt = readDateOrNull(value, "endsAt");
  card.kind = trimmedOrNone(value, "kind");
  card.label = readableOrNone(value, "label");
  if (const Json* rows = listAt(value, "rows"))
    for (const Json& item : *rows)
      if (auto row = ForYouRow::tryParse(item)) card.rows.append(std::move(*row));
  card.app = trimmedOrNone(value, "app");
  if (const auto signature = readStringOrNull(value, "signature"))
    card.signature = signature->trimmed();
  card.signatureImage = readBool(value, "signatureImage");
  card.hidesWhenRead = readBool(value, "hidesWhenRead");
  card.needs = textsOf(value, "needs", true);
  card.badge = trimmedOrNone(value, "badge");
  card.chips = textsOf(value, "chips", false);
  card.account = trimmedOrNone(value, "account");
  card.layout = ForYouLayout::parse(valueAt(value, "layout"));
  card.tracker = ForYouTracker::tryParse(valueAt(value, "tracker"));

  // The expanded card inherits what its own keys leave out; it has no expanded card itself.
  if (const Json* full = objectAt(value, "full")) {
    // Keys are replaced whole, not merged deeper: a "full" holding only a new body keeps the outer
    // id, title and facts, while one holding an empty "facts" list shows no facts. An explicit
    // null in "full" also replaces the outer value.
    Json merged = value;
    for (const auto& [key, field] : full->items()) merged[key] = field;
    // Ends the recursion. The copy still carries the outer "full" object, so without this line
    // each call would merge and parse it again without end.
    merged["full"] = nullptr;
    // If the merged object is rejected, for example because "full" blanks the title, the card
    // itself is still returned, just without an expanded version.
    if (auto expanded = tryParse(merged)) card.full = Boxed<ForYouCard>(std::move(*expanded));
  }
  return card;
}

// The expanded card in full is shared with the original and keeps its own actions; only the list
// on this level changes.
ForYouCard ForYouCard::copyWith(QList<ForYouAction> nextActions) const {
  ForYouCard copy = *this;
  copy.actions = std::move(nextActions);
  return copy;
}

bool ForYouCard::isReplyDraft() const { return kindIs(*this, "reply_drafts"); }
bool ForYouCard::isPendingReply() const { return isReplyDraft() && !needs.isEmpty(); }
bool ForYouCard::isWhatsAppSummary() const { return kindIs(*this, "wa_summary"); }
bool ForYouCard::isWhatsAppReply() const { return kindIs(*this, "wa_reply"); }
bool ForYouCard::isCab() const { return kindIs(*this, "meetings"); }
bool ForYouCard::isPrompts() const { return kindIs(*this, "spend_prompts"); }
bool ForYouCard::isInvite() const { return kindIs(*this, "meeting_invite"); }

// Reply drafts are excluded even when their body has several lines or they carry rows.
bool ForYouCard::isList() const {
  return (body.contains(u'\n') || !rows.isEmpty()) && !isReplyDraft();
}

// A listed kind still gives none when the card has no label, so a caller cannot conclude from the
// kind alone that a chip exists.
std::optional<QString> ForYouCard::chipLabel() const {
  static const QStringList kChipKinds = {"daily_digest", "wa_summary", "wa_reply", "reply_drafts",
                                         "caller_intro"};
  if (!kind || !kChipKinds.contains(*kind)) return std::nullopt;
  return label;
}

std::optional<QString> ForYouCard::tierLabel() const { return forYouTierLabel(tier, tierText); }

// Leaves out cards whose label already appears as a chip, so the same word is not shown twice. A
// done card of another kind labelled "sent" gives "DONE · SENT".
std::optional<QString> ForYouCard::doneLabel() const {
  if (tier != ForYouTier::done || !label || chipLabel()) return std::nullopt;
  return QStringLiteral("DONE · ") + label->toUpper();
}

std::optional<ForYouAction> ForYouCard::toggle() const {
  for (const ForYouAction& action : actions)
    if (action.style == ForYouActionStyle::toggle) return action;
  return std::nullopt;
}

// The expiry instant itself no longer counts as live.
bool ForYouCard::liveAt(const QDateTime& now) const { return !expiresAt || *expiresAt > now; }

// Limited to invites because other kinds use the label for other words. A card of kind "meetings"
// labelled "Declined" is therefore not ended by phaseAt.
std::optional<QString> ForYouCard::inviteAnswer() const {
  return isInvite() ? label : std::nullopt;
}

// Blank agenda facts are passed over in favour of a later one with text. The value is returned as
// stored, since the trimming is only for the test.
std::optional<QString> ForYouCard::inviteAgenda() const {
  for (const ForYouFact& fact : facts)
    if (fact.label == QLatin1String(kAgenda) && !fact.value.trimmed().isEmpty()) return fact.value;
  return std::nullopt;
}

// Removes every agenda fact, including blank ones and any after the one inviteAgenda returns, so
// the agenda does not turn up again as a row.
QList<ForYouFact> ForYouCard::inviteRows() const {
  QList<ForYouFact> rowsLeft;
  for (const ForYouFact& fact : facts)
    if (fact.label != QLatin1String(kAgenda)) rowsLeft.append(fact);
  return rowsLeft;
}

// The order of the tests matters. A declined invite is over at once, and a card without a start is
// later even when its end has passed. The end is tested before the start, so a past meeting is
// over rather than live.
MeetingPhase ForYouCard::phaseAt(const QDateTime& now) const {
  if (inviteAnswer() == QLatin1String(kDeclined)) return MeetingPhase::over;
  if (!startsAt) return MeetingPhase::later;
  // The expiry stands in for a missing end. With neither, a meeting that has started stays live.
  const std::optional<QDateTime> end = endsAt ? endsAt : expiresAt;
  if (end && now >= *end) return MeetingPhase::over;
  if (now >= *startsAt) return MeetingPhase::live;
  // Compared in milliseconds and inclusive: for a 10:00 start, 9:45:00 is exactly 900000 ms away
  // and soon, while one millisecond earlier is still later.
  return now.msecsTo(*startsAt) <= kSoonSeconds * 1000 ? MeetingPhase::soon : MeetingPhase::later;
}

std::optional<QString> ForYouCard::statusAt(const QDateTime& now) const {
  switch (phaseAt(now)) {
    case MeetingPhase::soon: {
      // phaseAt returns soon only when startsAt is set, so there is a value to dereference. The
      // division drops the fraction, so 29.9 seconds counts as 29 and reads "Starting now".
      const qint64 seconds = now.msecsTo(*startsAt) / 1000;
      if (seconds <= kStartingNowSeconds) return QStringLiteral("Starting now");
      // Rounds up to whole minutes: 30 seconds gives 89 / 60 = 1, 61 gives 120 / 60 = 2, and the
      // longest soon wait, 900, gives 959 / 60 = 15.
      return QStringLiteral("Starts in %1 min").arg((seconds + 59) / 60);
    }
    case MeetingPhase::live:
      return QStringLiteral("In progress");
    case MeetingPhase::later:
    case MeetingPhase::over:
      break;
  }
  return std::nullopt;
}

// Only the live phase filters. Once the meeting is over, or the invite is declined, the full list
// is returned again.
QList<ForYouAction> ForYouCard::actionsAt(const QDateTime& now) const {
  if (phaseAt(now) != MeetingPhase::live) return actions;
  QList<ForYouAction> offered;
  for (const ForYouAction& action : actions)
    if (action.style == ForYouActionStyle::link || action.style == ForYouActionStyle::dismiss)
      offered.append(action);
  return offered;
}

// Equality compares every field but the hash takes just two. Equal cards still hash alike, and two
// versions of a card that differ elsewhere share a hash and are told apart by equality.
size_t qHash(const ForYouCard& card, size_t seed) { return qHashMulti(seed, card.id, card.title); }

// A layout style settles the question alone: a "gmail_connect" card with some other style is not a
// channel card. Without a style the kind decides, and the suffix test admits connect kinds that
// are not listed.
bool isForYouChannelCard(const ForYouCard& card) {
  if (card.layout.style)
    return *card.layout.style == ForYouStyle::connect || *card.layout.style == ForYouStyle::call;
  static const QStringList kChannelKinds = {"whatsapp_connect", "gmail_connect", "caller_intro",
                                            "call_summary", "apps_connect"};
  if (!card.kind) return false;
  return kChannelKinds.contains(*card.kind) || card.kind->endsWith(QLatin1String("_connect"));
}

// Cards showing more than the minimum of home rows get no subtitle when opened. A digest with rows
// shows its body instead, but only if it has a subtitle that differs from the body; with no
// subtitle at all the result is none.
std::optional<QString> openedSubtitle(const ForYouCard& card) {
  if (card.homeRows > ForYouCard::kMinHomeRows) return std::nullopt;
  if (card.subtitle && card.kind == QLatin1String("daily_digest") && !card.rows.isEmpty() &&
      !card.body.isEmpty() && card.body != *card.subtitle)
    return card.body;
  return card.subtitle;
}

// The category is present on every event, as an empty string for other. The kind and the action
// keys are left out when there is nothing to put in them.
Json forYouEventProperties(const ForYouCard& card, const std::optional<ForYouAction>& action) {
  Json properties = {{"card_id", toStd(card.id)},
                     {"card_category", toStd(wireName(card.category))}};
  if (card.kind) properties["card_kind"] = toStd(*card.kind);
  if (action) {
    properties["action_id"] = toStd(action->id);
    properties["action_style"] = toStd(wireName(action->style));
    properties["action_label"] = toStd(action->label);
  }
  return properties;
}

// Going from 10 to 9 minutes before the start leaves the shape equal, while reaching the start
// flips live. Actions are compared by id alone, so a changed label does not show up here.
ForYouTimeShape forYouTimeShape(const ForYouCard& card, const QDateTime& at) {
  ForYouTimeShape shape{card.statusAt(at).has_value(), card.phaseAt(at) == MeetingPhase::live, {}};
  for (const ForYouAction& a : card.actionsAt(at)) shape.actions << a.id;
  return shape;
}
