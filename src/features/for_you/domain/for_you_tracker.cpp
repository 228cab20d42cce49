/*
 * Reads the tracker JSON of a card or row into values, working from the outside in: a row's track
 * needs a tracker, and a tracker needs at least one step or a progress. Each tryParse returns none
 * when its own required fields are missing, and the caller then drops just that part, so one bad
 * step or reference does not cost the rest. Enum texts go through named(), which compares them
 * with wireName(), so for most enums the same spelling serves both directions. Numbers are clamped
 * in a wide type before they become int.
 */
#include "features/for_you/domain/for_you_tracker.h"

#include <array>
#include <cmath>

#include "features/for_you/domain/for_you_reading.h"

namespace {

constexpr int kMinLines = 1;
constexpr int kMaxLines = 8;

// Finds the candidate whose wireName equals the text exactly, case included. Only the values
// handed in can match, so an enumerator missing from the caller's array is read as unknown even
// though it has a wire name.
template <class E, std::size_t N>
std::optional<E> named(const std::array<E, N>& values, const Json& value) {
  if (!value.is_string()) return std::nullopt;
  const QString text = toQString(value.get<std::string>());
  for (E candidate : values)
    if (wireName(candidate) == text) return candidate;
  return std::nullopt;
}

// A number rounded half away from zero and kept within 1 to 8; none for anything else.
std::optional<int> lineCount(const Json& value) {
  if (!value.is_number()) return std::nullopt;
  const double rounded = std::round(value.get<double>());
  // NaN has to be caught here: it would pass through the clamp unchanged, and turning it into an
  // int is undefined. Infinity is fine, since it clamps to a bound. Examples: 2.5 gives 3, 0.2
  // rounds to 0 and gives 1, 40 gives 8.
  if (std::isnan(rounded)) return std::nullopt;
  return int(std::clamp(rounded, double(kMinLines), double(kMaxLines)));
}

// Clamps while the value is still 64 bits wide, so a huge number lands on the bound instead of
// wrapping when narrowed. low must not exceed high, as std::clamp requires.
int clampedInt(qint64 value, qint64 low, qint64 high) { return int(std::clamp(value, low, high)); }

}  // namespace

QString wireName(ForYouTone tone) {
  switch (tone) {
    case ForYouTone::good:
      return QStringLiteral("good");
    case ForYouTone::attention:
      return QStringLiteral("attention");
    case ForYouTone::bad:
      return QStringLiteral("bad");
    case ForYouTone::muted:
      return QStringLiteral("muted");
    case ForYouTone::neutral:
      return QStringLiteral("neutral");
  }
  // Reached only by a value outside the enumerators; the text matches the fallback of
  // forYouToneOf.
  return QStringLiteral("neutral");
}

QString wireName(ForYouStepGlyph glyph) {
  switch (glyph) {
    case ForYouStepGlyph::check:
      return QStringLiteral("check");
    case ForYouStepGlyph::alert:
      return QStringLiteral("alert");
    case ForYouStepGlyph::cross:
      return QStringLiteral("cross");
    case ForYouStepGlyph::clock:
      return QStringLiteral("clock");
    case ForYouStepGlyph::dot:
      return QStringLiteral("dot");
    case ForYouStepGlyph::spinner:
      return QStringLiteral("spinner");
  }
  return QStringLiteral("dot");
}

// ForYouStepRef::tryParse compares with its own literals instead of these, so a changed spelling
// has to be changed there too.
QString wireName(ForYouRefOpen open) {
  switch (open) {
    case ForYouRefOpen::mail:
      return QStringLiteral("mail");
    case ForYouRefOpen::link:
      return QStringLiteral("link");
    case ForYouRefOpen::action:
      return QStringLiteral("action");
  }
  return QStringLiteral("link");
}

// ForYouTrackerLayout::parse matches the entries of "sections" against these texts.
QString wireName(ForYouTrackerPart part) {
  switch (part) {
    case ForYouTrackerPart::bar:
      return QStringLiteral("bar");
    case ForYouTrackerPart::now:
      return QStringLiteral("now");
    case ForYouTrackerPart::steps:
      return QStringLiteral("steps");
  }
  return QStringLiteral("steps");
}

QString wireName(ForYouBarStyle bar) {
  switch (bar) {
    case ForYouBarStyle::segments:
      return QStringLiteral("segments");
    case ForYouBarStyle::line:
      return QStringLiteral("line");
    case ForYouBarStyle::none:
      return QStringLiteral("none");
  }
  return QStringLiteral("segments");
}

// The array has to list every tone: one left out would silently read as neutral.
ForYouTone forYouToneOf(const Json& value) {
  using T = ForYouTone;
  return named(std::array{T::good, T::attention, T::bad, T::muted, T::neutral}, value)
      .value_or(T::neutral);
}

ForYouStepGlyph forYouStepGlyphOf(const Json& value) {
  using G = ForYouStepGlyph;
  return named(std::array{G::check, G::alert, G::cross, G::clock, G::dot, G::spinner}, value)
      .value_or(G::dot);
}

ForYouBarStyle forYouBarStyleOf(const Json& value) {
  using B = ForYouBarStyle;
  return named(std::array{B::segments, B::line, B::none}, value).value_or(B::segments);
}

std::optional<ForYouProgress> ForYouProgress::tryParse(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const qint64 total = readInt(value, "total");
  // Refusing a total of 0 or less here means that the range 0 to total used for done below is
  // valid.
  if (total <= 0) return std::nullopt;
  ForYouProgress progress;
  progress.total = clampedInt(total, 1, std::numeric_limits<int>::max());
  // Depends on total being set first. With a total of 5, a done of 9 becomes 5 and a done of -2
  // becomes 0.
  progress.done = clampedInt(readInt(value, "done"), 0, progress.total);
  progress.label = for_you_reading::readableOrNone(value, "label");
  return progress;
}

std::optional<ForYouNow> ForYouNow::tryParse(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto text = for_you_reading::readableOrNone(value, "text");
  // The text is the one required part; an unknown tone becomes neutral and an unreadable color is
  // left out.
  if (!text) return std::nullopt;
  return ForYouNow{*text, forYouToneOf(for_you_reading::valueAt(value, "tone")),
                   ForYouColorPair::tryParse(for_you_reading::valueAt(value, "color"))};
}

std::optional<ForYouStepRef> ForYouStepRef::tryParse(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  ForYouStepRef ref;
  ref.label = for_you_reading::title(value, "label");
  // A readable action wins over "open" and returns at once, leaving open unset. An action that
  // does not parse is no failure in itself: the reference may still qualify through "open" below.
  if (auto action = ForYouAction::tryParse(for_you_reading::valueAt(value, "action"))) {
    if (ref.label.isEmpty()) ref.label = action->label;
    ref.action = std::move(action);
    return ref;
  }
  // Without an action there is nothing to borrow a label from, so an empty one ends the reading.
  if (ref.label.isEmpty()) return std::nullopt;
  const QString open = for_you_reading::trimmed(value, "open");
  if (open == QLatin1String("mail")) {
    ref.mail = ForYouRowMail::tryParse(for_you_reading::valueAt(value, "mail"));
    // Each kind of opening needs its own target: a readable mail, a web link or an action id. A
    // reference lacking it is dropped, so one that is kept has the field its open value points to.
    if (!ref.mail) return std::nullopt;
    ref.open = ForYouRefOpen::mail;
  } else if (open == QLatin1String("link")) {
    const QString url = for_you_reading::trimmed(value, "url");
    if (!isWebLink(url)) return std::nullopt;
    ref.open = ForYouRefOpen::link;
    ref.url = url;
  } else if (open == QLatin1String("action")) {
    ref.actionId = for_you_reading::trimmedOrNone(value, "actionId");
    if (!ref.actionId) return std::nullopt;
    ref.open = ForYouRefOpen::action;
  } else {
    return std::nullopt;
  }
  return ref;
}

std::optional<ForYouStep> ForYouStep::tryParse(const Json& value) {
  using for_you_reading::listAt;
  using for_you_reading::readableOrNone;
  using for_you_reading::trimmed;
  using for_you_reading::valueAt;
  if (!value.is_object()) return std::nullopt;
  ForYouStep step;
  step.id = trimmed(value, "id");
  step.title = for_you_reading::title(value, "title");
  // The id and the title are both required; everything read after this is optional or has a
  // default.
  if (step.id.isEmpty() || step.title.isEmpty()) return std::nullopt;
  step.glyph = forYouStepGlyphOf(valueAt(value, "glyph"));
  step.tone = forYouToneOf(valueAt(value, "tone"));
  step.when = readableOrNone(value, "when");
  step.line = readableOrNone(value, "line");
  step.tag = readableOrNone(value, "tag");
  if (const Json* refs = listAt(value, "refs")) {
    for (const Json& item : *refs) {
      // Counts the references kept, not those looked at, so unreadable ones take no place: of six
      // with two unreadable, the other four are all kept.
      if (step.refs.size() == kMaxRefs) break;
      if (auto ref = ForYouStepRef::tryParse(item)) step.refs.append(std::move(*ref));
    }
  }
  step.art = ForYouIcon::parse(valueAt(value, "art"));
  step.color = ForYouColorPair::tryParse(valueAt(value, "color"));
  return step;
}

ForYouStep ForYouStep::withoutMailRefs() const {
  ForYouStep copy = *this;
  // A reference parsed with an action has open unset, and an unset optional does not equal mail.
  // The explicit test for an action also keeps one that has both.
  copy.refs.removeIf(
      [](const ForYouStepRef& ref) { return !ref.action && ref.open == ForYouRefOpen::mail; });
  return copy;
}

ForYouTrackerLayout ForYouTrackerLayout::parse(const Json& value) {
  ForYouTrackerLayout layout;
  if (!value.is_object()) return layout;
  if (const Json* sections = for_you_reading::listAt(value, "sections")) {
    using P = ForYouTrackerPart;
    QList<ForYouTrackerPart> order;
    for (const Json& item : *sections) {
      const auto part = named(std::array{P::bar, P::now, P::steps}, item);
      // Unknown names and repeats are skipped and the first mention sets the place: now, other,
      // now, bar gives now, bar. Steps is then left out of the layout, not added at the end.
      if (part && !order.contains(*part)) order.append(*part);
    }
    // A list with no known name keeps the default three sections.
    if (!order.isEmpty()) layout.sections = order;
  }
  layout.bar = forYouBarStyleOf(for_you_reading::valueAt(value, "bar"));
  const Json& nowLines = for_you_reading::valueAt(value, "nowLines");
  if (nowLines.is_object()) {
    // Each of the two counts falls back by itself: an unreadable "home" keeps 2 while "full" can
    // still change.
    layout.homeNowLines =
        lineCount(for_you_reading::valueAt(nowLines, "home")).value_or(layout.homeNowLines);
    layout.fullNowLines =
        lineCount(for_you_reading::valueAt(nowLines, "full")).value_or(layout.fullNowLines);
  }
  layout.stepLines = lineCount(for_you_reading::valueAt(value, "stepLines"));
  return layout;
}

std::optional<ForYouTracker> ForYouTracker::tryParse(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  try {
    const Json& steps = for_you_reading::valueAt(value, "steps");
    // Null passes, so a tracker with only a progress can still be read; any other value that is
    // not a list rejects the whole tracker.
    if (!steps.is_null() && !steps.is_array()) return std::nullopt;
    ForYouTracker tracker;
    tracker.progress = ForYouProgress::tryParse(for_you_reading::valueAt(value, "progress"));
    tracker.now = ForYouNow::tryParse(for_you_reading::valueAt(value, "now"));
    // Bounded only by the constant, not by the number of steps read; homeList copes with the
    // difference.
    tracker.homeSteps = clampedInt(readInt(value, "homeSteps"), 0, kMaxHomeSteps);
    for (const Json& item : asJsonList(steps))
      if (auto step = ForYouStep::tryParse(item)) tracker.steps.append(std::move(*step));
    tracker.layout = ForYouTrackerLayout::parse(for_you_reading::valueAt(value, "layout"));
    // Tested after the unreadable steps are gone, so a list in which none could be read counts as
    // empty. A now line alone does not make a tracker.
    if (tracker.steps.isEmpty() && !tracker.progress) return std::nullopt;
    return tracker;
  } catch (const Json::exception&) {
    // A tracker that cannot be read is simply absent; the card keeps the rest.
    return std::nullopt;
  }
}

// mid stops at the end of the list: 3 steps with homeSteps 5 give all 3, and homeSteps 0 gives
// none.
QList<ForYouStep> ForYouTracker::homeList() const { return steps.mid(0, homeSteps); }

std::optional<ForYouRowStop> ForYouRowStop::tryParse(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  ForYouRowStop stop{for_you_reading::trimmed(value, "id"), for_you_reading::title(value, "label"),
                     for_you_reading::readableOrNone(value, "about")};
  // A stop without an id or a label is left out, while the track that holds it is kept.
  if (stop.id.isEmpty() || stop.label.isEmpty()) return std::nullopt;
  return stop;
}

std::optional<ForYouRowTrack> ForYouRowTrack::tryParse(const Json& value, const QString& rowTitle) {
  if (!value.is_object()) return std::nullopt;
  auto tracker = ForYouTracker::tryParse(for_you_reading::valueAt(value, "tracker"));
  // The tracker is the only part that can reject the track; an unreadable stop or action is just
  // absent.
  if (!tracker) return std::nullopt;
  ForYouRowTrack track;
  track.title = for_you_reading::readable(value, "title");
  if (track.title.isEmpty()) track.title = rowTitle;
  track.tracker = std::move(*tracker);
  track.stop = ForYouRowStop::tryParse(for_you_reading::valueAt(value, "stop"));
  if (const Json* actions = for_you_reading::listAt(value, "actions")) {
    for (const Json& item : *actions) {
      // As with the references of a step, only actions that parse count towards the limit.
      if (track.actions.size() == kMaxActions) break;
      if (auto action = ForYouAction::tryParse(item)) track.actions.append(std::move(*action));
    }
  }
  return track;
}
