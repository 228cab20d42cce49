#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

#include "core/utils/json_types.h"

// The parts a For You card is made of. Every parser here is lenient: an object without what
// makes the part gives none, any other field falls back, and nothing throws on JSON input.

// Whether a service link may be offered as a web link: it begins "http://" or "https://". The
// link itself is opened through openExternalUrl, which checks it again.
bool isWebLink(const QString& link);

// The look and effect of a card action. The deck drops a card at once for dismiss, snooze and
// answer; a toggle is on when its value is "on".
enum class ForYouActionStyle { primary, secondary, link, dismiss, snooze, answer, fill, toggle };
QString wireName(ForYouActionStyle style);
// The style whose wire is exactly the text; secondary for anything else.
ForYouActionStyle forYouActionStyleOf(const std::optional<QString>& wire);

// A small picture: a named icon (^[a-z0-9_]+$), a served picture path, or a short text drawn as
// is (an emoji). Exactly one of name, url and emoji is set.
struct ForYouIcon {
  std::optional<QString> name;
  std::optional<QString> url;
  std::optional<QString> emoji;
  bool tint = false;  // a served picture drawn in the text colour

  static ForYouIcon named(QString name);
  // A string (a name, else up to 8 code points of emoji), or an object holding a served picture
  // ("url", "tint"), an "emoji" or a "name"; none otherwise.
  static std::optional<ForYouIcon> parse(const Json& value);
  bool operator==(const ForYouIcon&) const = default;
};

// A picture the service serves under "/v1/pill-art/": the path names a file (ASCII letters,
// digits, ".", "_" and "-", never "..") behind the service's own address, so no other host or
// folder can be named.
struct HomePillImage {
  static constexpr auto kPrefix = "/v1/pill-art/";

  QString url;  // the path as sent, trimmed
  bool tint = false;

  static std::optional<HomePillImage> tryParse(const Json& value);
  // Whether the path is "/v1/pill-art/" and an allowed file name.
  static bool isServedPath(const QString& path);
  bool operator==(const HomePillImage&) const = default;
};

// A colour chosen by the service, for the light and the dark theme (0xFFRRGGBB).
struct ForYouColorPair {
  quint32 light = 0;
  quint32 dark = 0;

  // Both "light" and "dark" as "#" and six hexadecimal digits; none otherwise.
  static std::optional<ForYouColorPair> tryParse(const Json& value);
  bool operator==(const ForYouColorPair&) const = default;
};

// One action of a card.
struct ForYouAction {
  QString id;  // as sent; its presence is tested trimmed
  QString label;
  ForYouActionStyle style = ForYouActionStyle::secondary;
  std::optional<QString> url;
  std::optional<QString> value;
  std::optional<double> snoozeHours;  // only a JSON number
  std::optional<QString> about;
  bool disabled = false;
  std::optional<QString> compose;  // prefills the composer instead of running on the service
  std::optional<ForYouIcon> art;

  // An object with a non-blank id and a readable label; none otherwise.
  static std::optional<ForYouAction> tryParse(const Json& value);
  // The fields as they read, without the presence test.
  static ForYouAction fromJson(const Json& object);
  bool isOn() const;
  bool operator==(const ForYouAction&) const = default;
};
size_t qHash(const ForYouAction& action, size_t seed = 0);

// The blocks of a card view, in the order the service gives them.
enum class ForYouSection { example, points, body, actions, about };
enum class ForYouSize { small, medium, large };
// The card's look: "connect" (also "example_box"), "card" (also "list") or "call".
enum class ForYouStyle { connect, card, call };
QString wireName(ForYouSection section);
QString wireName(ForYouSize size);
QString wireName(ForYouStyle style);
std::optional<ForYouStyle> forYouStyleOf(const Json& value);

// The service's hints on how to lay a card out.
struct ForYouLayout {
  ForYouSize title = ForYouSize::large;
  ForYouSize body = ForYouSize::medium;
  ForYouSize caption = ForYouSize::medium;
  bool compact = false;     // "density": "compact"
  bool fullButton = false;  // "button": "full"
  std::optional<QList<ForYouSection>> sections;
  std::optional<int> maxRows;  // a whole number of at least 1
  bool inlinePoints = false;
  std::optional<ForYouStyle> style;
  std::optional<ForYouIcon> icon;
  std::optional<ForYouIcon> pointIcon;
  std::optional<QString> chip;  // ahead of the card's own chip label
  std::optional<QString> status;
  std::optional<int> rowLines;  // 1 to 3
  std::optional<QString> tap;   // the action a tap on the home card runs

  // The default layout for anything that is not an object.
  static ForYouLayout parse(const Json& value);
  bool operator==(const ForYouLayout&) const = default;
};

// The button of a card row.
struct ForYouRowButton {
  QString id;
  QString label;
  QString kind = QStringLiteral("link");  // "card", "chat", "link" or "screen"
  std::optional<QString> about;
  std::optional<QString> tone;  // "ready" or "pending"
  std::optional<ForYouIcon> art;
  std::optional<ForYouColorPair> color;

  static std::optional<ForYouRowButton> tryParse(const Json& value);
  bool operator==(const ForYouRowButton&) const = default;
};

// One e-mail a row opens in the mail view.
struct ForYouRowMail {
  QString id;
  std::optional<QString> mailbox;

  static std::optional<ForYouRowMail> tryParse(const Json& value);
  bool operator==(const ForYouRowMail&) const = default;
};
