/*
 * Reads the parts of a card (icons, pictures, colours, actions, layout hints, row buttons and
 * mails) from service JSON. Fields pass through the shared reading helpers, then a check local to
 * each part decides between the value, a default and none. The wireName functions hold the
 * spelling of the action styles, sections and sizes in one place, and parsing compares against
 * them, so changing a string there also changes what is accepted. Larger parts reuse the smaller
 * ones: actions, layouts and row buttons all take their pictures from the icon parser.
 */
#include "features/for_you/domain/for_you_parts.h"

#include <QRegularExpression>
#include <array>

#include "features/for_you/domain/for_you_reading.h"

namespace {

constexpr int kMaxEmojiCodePoints = 8;
constexpr int kMaxRowLines = 3;

// Expects trimmed text, as both uses here give it: in this pattern "$" also matches just before a
// final line break.
bool isIconName(const QString& text) {
  static const QRegularExpression name(QStringLiteral("^[a-z0-9_]+$"));
  return name.match(text).hasMatch();
}

// The first value whose wire is exactly the text.
template <class E, std::size_t N>
std::optional<E> exactly(const std::array<E, N>& values, const std::optional<QString>& wire) {
  if (!wire) return std::nullopt;
  // The comparison is case-sensitive, so "Primary" does not match "primary".
  for (E value : values)
    if (wireName(value) == *wire) return value;
  return std::nullopt;
}

std::optional<ForYouSize> sizeOf(const Json& object, std::string_view key) {
  return exactly(std::array{ForYouSize::small, ForYouSize::medium, ForYouSize::large},
                 for_you_reading::stringOrNone(object, key));
}

// A string whose trimmed form is not empty, trimmed.
std::optional<QString> filledString(const Json& object, std::string_view key) {
  const std::optional<QString> text = for_you_reading::stringOrNone(object, key);
  return text ? for_you_reading::nonEmpty(text->trimmed()) : std::nullopt;
}

// Needs exactly six digits after the "#"; a short form such as "#FFF" gives none.
std::optional<quint32> hexColour(const Json& object, std::string_view key) {
  static const QRegularExpression colour(QStringLiteral("^#([0-9a-fA-F]{6})$"));
  const std::optional<QString> text = for_you_reading::stringOrNone(object, key);
  if (!text) return std::nullopt;
  const auto match = colour.match(text->trimmed());
  if (!match.hasMatch()) return std::nullopt;
  // The top byte is set to full opacity: "#1A73E8" becomes 0xFF1A73E8.
  return 0xFF000000u | match.captured(1).toUInt(nullptr, 16);
}

}  // namespace

bool isWebLink(const QString& link) {
  return link.startsWith(QLatin1String("http://")) || link.startsWith(QLatin1String("https://"));
}

QString wireName(ForYouActionStyle style) {
  switch (style) {
    case ForYouActionStyle::primary:
      return QStringLiteral("primary");
    case ForYouActionStyle::secondary:
      return QStringLiteral("secondary");
    case ForYouActionStyle::link:
      return QStringLiteral("link");
    case ForYouActionStyle::dismiss:
      return QStringLiteral("dismiss");
    case ForYouActionStyle::snooze:
      return QStringLiteral("snooze");
    case ForYouActionStyle::answer:
      return QStringLiteral("answer");
    case ForYouActionStyle::fill:
      return QStringLiteral("fill");
    case ForYouActionStyle::toggle:
      return QStringLiteral("toggle");
  }
  // Reached only for a number outside the listed styles; it agrees with the default used when
  // reading.
  return QStringLiteral("secondary");
}

// A new style has to be added to this array as well as to wireName, or its text will read as
// secondary.
ForYouActionStyle forYouActionStyleOf(const std::optional<QString>& wire) {
  using S = ForYouActionStyle;
  return exactly(std::array{S::primary, S::secondary, S::link, S::dismiss, S::snooze, S::answer,
                            S::fill, S::toggle},
                 wire)
      .value_or(S::secondary);
}

// ---- icons and pictures

ForYouIcon ForYouIcon::named(QString name) {
  ForYouIcon icon;
  icon.name = std::move(name);
  return icon;
}

// The name test comes first for a string, and what fails it is kept as text if short enough. So
// "mail" is a name, "Mail" is drawn as text because of its capital, and "Calendars" with nine code
// points gives none.
std::optional<ForYouIcon> ForYouIcon::parse(const Json& value) {
  if (value.is_string()) {
    const QString text = toQString(value.get<std::string>()).trimmed();
    if (text.isEmpty()) return std::nullopt;
    if (isIconName(text)) return named(text);
    // Counts code points, not UTF-16 units: a family emoji of three people and two joiners is 5
    // code points but 8 units.
    if (text.toUcs4().size() > kMaxEmojiCodePoints) return std::nullopt;
    ForYouIcon icon;
    icon.emoji = text;
    return icon;
  }
  if (!value.is_object()) return std::nullopt;
  // In an object the picture is tried first, then the emoji, then the name; a refused "url" does
  // not fail the icon but lets the next field decide.
  if (const auto picture = HomePillImage::tryParse(value)) {
    ForYouIcon icon;
    icon.url = picture->url;
    icon.tint = picture->tint;
    return icon;
  }
  if (const auto emoji = filledString(value, "emoji")) {
    ForYouIcon icon;
    icon.emoji = *emoji;
    return icon;
  }
  if (const auto name = filledString(value, "name"); name && isIconName(*name)) return named(*name);
  return std::nullopt;
}

// The pattern has no slash, so "/v1/pill-art/sun.png" passes and "/v1/pill-art/a/sun.png" does
// not. Dots are allowed singly, hence the separate test for "..", which also refuses a name like
// "a..png".
bool HomePillImage::isServedPath(const QString& path) {
  static const QRegularExpression fileName(QStringLiteral("^[A-Za-z0-9._-]+$"));
  if (!path.startsWith(QLatin1String(kPrefix))) return false;
  const QString name = path.mid(qsizetype(qstrlen(kPrefix)));
  return fileName.match(name).hasMatch() && !name.contains(QLatin1String(".."));
}

std::optional<HomePillImage> HomePillImage::tryParse(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const QString url = for_you_reading::trimmed(value, "url");
  if (!isServedPath(url)) return std::nullopt;
  const Json& tint = for_you_reading::valueAt(value, "tint");
  return HomePillImage{url, tint.is_boolean() && tint.get<bool>()};
}

// The pair stands or falls together, so a card never gets a colour for one theme without the
// other.
std::optional<ForYouColorPair> ForYouColorPair::tryParse(const Json& value) {
  const auto light = hexColour(value, "light");
  const auto dark = hexColour(value, "dark");
  if (!light || !dark) return std::nullopt;
  return ForYouColorPair{*light, *dark};
}

// ---- actions

ForYouAction ForYouAction::fromJson(const Json& object) {
  ForYouAction action;
  action.id = readString(object, "id");
  action.label = for_you_reading::title(object, "label");
  action.style = forYouActionStyleOf(readStringOrNull(object, "style"));
  action.url = readStringOrNull(object, "url");
  // Trimmed because isOn compares the whole text: " on " has to count as "on".
  if (const auto value = readStringOrNull(object, "value")) action.value = value->trimmed();
  // The text form is not accepted here, so "4" leaves the hours unset while 4 and 4.5 are both
  // read.
  if (const Json& hours = for_you_reading::valueAt(object, "snoozeHours"); hours.is_number())
    action.snoozeHours = hours.get<double>();
  action.about = for_you_reading::readableOrNone(object, "about");
  action.disabled = readBool(object, "disabled");
  action.compose = readStringOrNull(object, "compose");
  action.art = ForYouIcon::parse(for_you_reading::valueAt(object, "art"));
  return action;
}

// The label is tested in its readable form, the one fromJson stores, so an action cannot pass here
// and end up with an empty label.
std::optional<ForYouAction> ForYouAction::tryParse(const Json& value) {
  if (!value.is_object() || for_you_reading::trimmed(value, "id").isEmpty() ||
      for_you_reading::title(value, "label").isEmpty())
    return std::nullopt;
  return fromJson(value);
}

// An "on" value of any other style does not count, and a toggle without a value is off.
bool ForYouAction::isOn() const {
  return style == ForYouActionStyle::toggle && value == QLatin1String("on");
}

// Hashes a subset of the fields that equality compares: equal actions get equal hashes, and
// actions that differ only in, say, their url collide and are told apart by ==.
size_t qHash(const ForYouAction& action, size_t seed) {
  return qHashMulti(seed, action.id, action.label, int(action.style));
}

// ---- layout

QString wireName(ForYouSection section) {
  switch (section) {
    case ForYouSection::example:
      return QStringLiteral("example");
    case ForYouSection::points:
      return QStringLiteral("points");
    case ForYouSection::body:
      return QStringLiteral("body");
    case ForYouSection::actions:
      return QStringLiteral("actions");
    case ForYouSection::about:
      return QStringLiteral("about");
  }
  return QStringLiteral("body");
}

QString wireName(ForYouSize size) {
  switch (size) {
    case ForYouSize::small:
      return QStringLiteral("small");
    case ForYouSize::medium:
      return QStringLiteral("medium");
    case ForYouSize::large:
      return QStringLiteral("large");
  }
  return QStringLiteral("medium");
}

QString wireName(ForYouStyle style) {
  switch (style) {
    case ForYouStyle::connect:
      return QStringLiteral("connect");
    case ForYouStyle::card:
      return QStringLiteral("card");
    case ForYouStyle::call:
      return QStringLiteral("call");
  }
  return QStringLiteral("card");
}

// Two looks have a second accepted spelling, which is lost on the way back: "list" reads as card,
// and wireName then gives "card".
std::optional<ForYouStyle> forYouStyleOf(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  const std::string& text = value.get_ref<const std::string&>();
  if (text == "connect" || text == "example_box") return ForYouStyle::connect;
  if (text == "card" || text == "list") return ForYouStyle::card;
  if (text == "call") return ForYouStyle::call;
  return std::nullopt;
}

// Each hint is read on its own, so one bad field falls back without touching the others.
ForYouLayout ForYouLayout::parse(const Json& value) {
  ForYouLayout layout;
  if (!value.is_object()) return layout;
  layout.title = sizeOf(value, "title").value_or(ForYouSize::large);
  layout.body = sizeOf(value, "body").value_or(ForYouSize::medium);
  layout.caption = sizeOf(value, "caption").value_or(ForYouSize::medium);
  // An absent string compares unequal to the text, so a missing hint gives false here and for the
  // button.
  layout.compact = for_you_reading::stringOrNone(value, "density") == QLatin1String("compact");
  layout.fullButton = for_you_reading::stringOrNone(value, "button") == QLatin1String("full");
  if (const Json* sections = for_you_reading::listAt(value, "sections")) {
    using S = ForYouSection;
    QList<ForYouSection> order;
    for (const Json& item : *sections) {
      const auto section = exactly(
          std::array{S::example, S::points, S::body, S::actions, S::about},
          item.is_string() ? std::optional(toQString(item.get<std::string>())) : std::nullopt);
      // Unknown names are dropped and a repeated one keeps its first place: "points", "body",
      // "points", "x" becomes points, body.
      if (section && !order.contains(*section)) order.append(*section);
    }
    // A list without one known name leaves the order unset, just as if no list had been sent,
    // instead of asking for a card with no sections.
    if (!order.isEmpty()) layout.sections = order;
  }
  // Capped while still 64 bits wide, before the narrowing to int: 3000000000 becomes 2147483647. A
  // fraction, 0 or a negative number leaves the limit unset.
  if (const Json& rows = for_you_reading::valueAt(value, "maxRows");
      rows.is_number_integer() && rows.get<qint64>() >= 1)
    layout.maxRows = int(qMin<qint64>(rows.get<qint64>(), std::numeric_limits<int>::max()));
  const Json& points = for_you_reading::valueAt(value, "inlinePoints");
  layout.inlinePoints = points.is_boolean() && points.get<bool>();
  layout.style = forYouStyleOf(for_you_reading::valueAt(value, "style"));
  layout.icon = ForYouIcon::parse(for_you_reading::valueAt(value, "icon"));
  layout.pointIcon = ForYouIcon::parse(for_you_reading::valueAt(value, "pointIcon"));
  layout.chip = filledString(value, "chip");
  layout.status = filledString(value, "status");
  // Too large a number is lowered, not refused: 5 gives 3, while 0 leaves it unset.
  if (const Json& lines = for_you_reading::valueAt(value, "rowLines");
      lines.is_number_integer() && lines.get<qint64>() >= 1)
    layout.rowLines = int(qMin<qint64>(lines.get<qint64>(), kMaxRowLines));
  layout.tap = filledString(value, "tap");
  return layout;
}

// ---- rows

std::optional<ForYouRowButton> ForYouRowButton::tryParse(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  ForYouRowButton button;
  button.id = for_you_reading::trimmed(value, "id");
  button.label = for_you_reading::title(value, "label");
  // Only the id and label can refuse the button; every field after this test falls back.
  if (button.id.isEmpty() || button.label.isEmpty()) return std::nullopt;
  static const QStringList kKinds = {"card", "chat", "link", "screen"};
  // An unknown kind keeps the default "link" from the declaration, and an unknown tone below stays
  // none.
  if (const QString kind = for_you_reading::trimmed(value, "kind"); kKinds.contains(kind))
    button.kind = kind;
  button.about = for_you_reading::readableOrNone(value, "about");
  if (const QString tone = for_you_reading::trimmed(value, "tone");
      tone == QLatin1String("ready") || tone == QLatin1String("pending"))
    button.tone = tone;
  button.art = ForYouIcon::parse(for_you_reading::valueAt(value, "art"));
  button.color = ForYouColorPair::tryParse(for_you_reading::valueAt(value, "color"));
  return button;
}

std::optional<ForYouRowMail> ForYouRowMail::tryParse(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const QString id = for_you_reading::trimmed(value, "id");
  // The id is required, but a blank mailbox just reads as none.
  if (id.isEmpty()) return std::nullopt;
  return ForYouRowMail{id, for_you_reading::trimmedOrNone(value, "mailbox")};
}
