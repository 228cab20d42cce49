/*
 * Parses the Discover feed and derives from it what the screen shows: tabs, saved ideas, search
 * results and cards. The feed is a plain value holding the ideas once, while its trending and
 * saved lists refer to them by id. discoverCards is where these meet: it picks one source of
 * ideas, then marks each idea as saved or picked. The functions change no shared state; a changed
 * saved list comes back as a new feed.
 */
#include "features/discover/domain/discover_feed.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <utility>

#include "core/text/text_patterns.h"
#include "core/utils/json.h"
#include "features/apps/domain/connected_apps.h"
#include "features/apps/domain/connector_catalog.h"

namespace {

// A list that cannot be read counts as empty.
QStringList textList(const Json& object, std::string_view key) {
  return readStringListOrNull(object, key).value_or(QStringList{});
}

// Unknown names give nullopt and are dropped by fromJson, so an idea with an unfamiliar execution
// still loads with the others.
std::optional<DiscoverExecution> executionOf(const QString& wire) {
  if (wire == QLatin1String("once")) return DiscoverExecution::once;
  if (wire == QLatin1String("routine")) return DiscoverExecution::routine;
  if (wire == QLatin1String("intent")) return DiscoverExecution::intent;
  return std::nullopt;
}

// The ideas of the ids, in the ids' order; an id that names no idea is skipped. The ideas are
// looked up in a table made once, as a feed may hold tens of thousands of ideas and ids.
QList<DiscoverIdea> ideasOf(const DiscoverFeed& feed, const QStringList& ids) {
  QHash<QString, qsizetype> byId;
  byId.reserve(feed.ideas.size());
  // The first idea of an id is the one it names.
  for (qsizetype i = feed.ideas.size() - 1; i >= 0; --i) byId.insert(feed.ideas[i].id, i);
  QList<DiscoverIdea> ideas;
  // An id listed twice gives its idea twice.
  for (const QString& id : ids)
    if (const auto found = byId.constFind(id); found != byId.cend())
      ideas.append(feed.ideas[*found]);
  return ideas;
}

// The words of a text, split on any white space.
QStringList wordsOf(const QString& text) {
  QStringList words;
  QString word;
  for (const QChar c : text) {
    if (humanizer::isBlank(c)) {
      // std::exchange hands over the word and leaves an empty one behind; the check for empty
      // makes a run of blanks act as one separator.
      if (!word.isEmpty()) words << std::exchange(word, QString());
    } else {
      word += c;
    }
  }
  // The last word has no blank after it to push it out.
  if (!word.isEmpty()) words << word;
  return words;
}

}  // namespace

DiscoverIdea DiscoverIdea::fromJson(const Json& object) {
  DiscoverIdea idea;
  idea.id = readString(object, "id");
  idea.headline = readString(object, "headline");
  idea.description = readString(object, "description");
  idea.example = readString(object, "example");
  idea.category = readString(object, "category");
  idea.instruction = readString(object, "instruction");
  idea.keywords = textList(object, "keywords");
  idea.connectors = textList(object, "connectors");
  for (const QString& wire : textList(object, "executions"))
    if (const auto execution = executionOf(wire)) idea.executions.append(*execution);
  idea.shareUrl = readString(object, "shareUrl");
  return idea;
}

DiscoverFeed DiscoverFeed::fromJson(const Json& object) {
  DiscoverFeed feed;
  feed.categories = textList(object, "categories");
  for (const Json& item : asJsonList(readMember(object, "ideas"))) {
    DiscoverIdea idea = DiscoverIdea::fromJson(item);
    // The id as text, not trimmed: one blank is an id.
    if (!idea.id.isEmpty()) feed.ideas.append(std::move(idea));
  }
  // Stays optional, so that isPickedForYou can tell a feed with no pick from one that names an
  // idea.
  feed.picked = readStringOrNull(object, "picked");
  feed.trending = textList(object, "trending");
  feed.saved = textList(object, "saved");
  return feed;
}

// The pointer leads into this feed's own list and is valid only while that list is neither changed
// nor destroyed. Null when no idea has the id.
const DiscoverIdea* DiscoverFeed::byId(const QString& ideaId) const {
  for (const DiscoverIdea& idea : ideas)
    if (idea.id == ideaId) return &idea;
  return nullptr;
}

// A saved idea moves to the front and the rest keep their order: with [a, b], saving b gives [b,
// a] and unsaving a gives [b]. Dropping the id while copying keeps it from being listed twice.
DiscoverFeed DiscoverFeed::withSaved(const QString& ideaId, bool isSaved) const {
  DiscoverFeed next = *this;
  next.saved.clear();
  if (isSaved) next.saved << ideaId;
  for (const QString& id : saved)
    if (id != ideaId) next.saved << id;
  return next;
}

QString wireName(DiscoverEventKind kind) {
  switch (kind) {
    case DiscoverEventKind::open:
      return QStringLiteral("open");
    case DiscoverEventKind::search:
      return QStringLiteral("search");
    case DiscoverEventKind::category:
      return QStringLiteral("category");
    case DiscoverEventKind::tryIt:
      // The enumerator differs from the wire name because try is a C++ keyword.
      return QStringLiteral("try");
    case DiscoverEventKind::once:
      return QStringLiteral("once");
    case DiscoverEventKind::routine:
      return QStringLiteral("routine");
    case DiscoverEventKind::intent:
      return QStringLiteral("intent");
    case DiscoverEventKind::save:
      return QStringLiteral("save");
    case DiscoverEventKind::unsave:
      return QStringLiteral("unsave");
    case DiscoverEventKind::share:
      return QStringLiteral("share");
  }
  // Reached only by a value outside the enumerators; leaving out a default case lets the compiler
  // warn when a new kind is not handled.
  return QStringLiteral("open");
}

Json DiscoverEvent::toJson() const {
  Json json{{"kind", toStd(wireName(kind))}};
  // Absent values leave their key out instead of sending null.
  if (idea) json["idea"] = toStd(*idea);
  if (category) json["category"] = toStd(*category);
  return json;
}

QStringList discoverTabs(const DiscoverFeed& feed) {
  return QStringList{QString::fromLatin1(kDiscoverForYouTab),
                     QString::fromLatin1(kDiscoverTrendingTab)} +
         feed.categories;
}

// The two fixed tabs are tested first, so a category with the same name would not be reached.
// Categories must match exactly, and an unknown tab gives an empty list.
QList<DiscoverIdea> ideasOnTab(const DiscoverFeed& feed, const QString& tab) {
  if (tab == QLatin1String(kDiscoverForYouTab)) return feed.ideas;
  if (tab == QLatin1String(kDiscoverTrendingTab)) return ideasOf(feed, feed.trending);
  QList<DiscoverIdea> ideas;
  for (const DiscoverIdea& idea : feed.ideas)
    if (idea.category == tab) ideas.append(idea);
  return ideas;
}

QList<DiscoverIdea> savedIdeas(const DiscoverFeed& feed) { return ideasOf(feed, feed.saved); }

// An idea matches when any one word occurs anywhere in its text, ignoring case, so "art" also
// finds "start". Results keep the feed's order and are not ranked by the number of matches.
QList<DiscoverIdea> searchIdeas(const DiscoverFeed& feed, const QString& query) {
  const QStringList words = wordsOf(query.toLower());
  if (words.isEmpty()) return {};
  QList<DiscoverIdea> found;
  for (const DiscoverIdea& idea : feed.ideas) {
    // Joining with a blank keeps the fields apart, so a word cannot match across the end of one
    // and the start of the next.
    const QString haystack =
        (QStringList{idea.headline, idea.description, idea.category} + idea.keywords)
            .join(QLatin1Char(' '))
            .toLower();
    if (std::any_of(words.begin(), words.end(),
                    [&](const QString& word) { return haystack.contains(word); }))
      found.append(idea);
  }
  return found;
}

QList<DiscoverCard> discoverCards(const DiscoverFeed& feed, const QString& tab, bool savedView,
                                  const QString& query) {
  // A query takes precedence over the saved view, and the saved view over the tab.
  const bool searching = !query.isEmpty();
  const QList<DiscoverIdea> ideas = searching   ? searchIdeas(feed, query)
                                    : savedView ? savedIdeas(feed)
                                                : ideasOnTab(feed, tab);
  // A set, so that marking each card does not search the whole saved list again.
  const QSet<QString> saved(feed.saved.begin(), feed.saved.end());
  QList<DiscoverCard> cards;
  cards.reserve(ideas.size());
  for (qsizetype i = 0; i < ideas.size(); ++i) {
    // Only a plain tab can carry the mark; in search results or the saved view, index 0 is not the
    // feed's first idea by position.
    const bool picked = !searching && !savedView && isPickedForYou(feed, tab, int(i));
    cards.append(DiscoverCard{ideas[i], saved.contains(ideas[i].id), picked});
  }
  return cards;
}

// True only for the first card of the For You tab, and only when the feed's pick is its first
// idea: for ideas [a, b], a pick of a marks card 0. The checks before first() and the dereference
// guard an empty feed and an absent pick.
bool isPickedForYou(const DiscoverFeed& feed, const QString& tab, int index) {
  return tab == QLatin1String(kDiscoverForYouTab) && index == 0 && feed.picked &&
         !feed.ideas.isEmpty() && feed.ideas.first().id == *feed.picked;
}

// Names the catalog apps that are listed but not connected, in the order of the ids. A null list
// means the state is not known, so nothing is reported missing; ids without a catalog row or
// toolkit, and toolkits absent from the list, are skipped too.
QStringList missingConnectorNames(const QStringList& connectorIds,
                                  const QList<ConnectedApp>* apps) {
  if (!apps) return {};
  QHash<QString, const ConnectedApp*> bySlug;
  // The table points into the caller's list, which stays unchanged during this call.
  for (const ConnectedApp& app : *apps) bySlug.insert(app.slug, &app);
  const QList<CatalogApp>& catalog = connectorCatalog();
  QStringList names;
  for (const QString& id : connectorIds) {
    const auto row = std::find_if(catalog.begin(), catalog.end(),
                                  [&](const CatalogApp& app) { return app.id == id; });
    if (row == catalog.end() || !row->toolkit) continue;
    const ConnectedApp* app = bySlug.value(*row->toolkit);
    if (app && !app->connected) names << row->name;
  }
  return names;
}

QString discoverShareText(const DiscoverIdea& idea) {
  QStringList parts{QStringLiteral("Look what Brivo can do! ✨"),
                    idea.headline + QStringLiteral(" — ") + idea.description};
  // Added only when present, so the text does not end in blank lines.
  if (!idea.shareUrl.isEmpty()) parts << idea.shareUrl;
  return parts.join(QStringLiteral("\n\n"));
}
