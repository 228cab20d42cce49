#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/utils/json_types.h"

struct ConnectedApp;

// The ways an idea may be run: now in a new chat, as a routine, as an intent.
enum class DiscoverExecution { once, routine, intent };

// One use-case idea the service curates.
struct DiscoverIdea {
  QString id;
  QString headline;
  QString description;
  QString example;  // shown only when not empty
  QString category;
  QString instruction;  // what the assistant is asked to do
  QStringList keywords;
  QStringList connectors;  // catalogue ids ("gmail", "google_calendar")
  QList<DiscoverExecution> executions;
  QString shareUrl;

  // Never fails: missing texts are empty, unknown executions are dropped.
  static DiscoverIdea fromJson(const Json& object);
  bool can(DiscoverExecution execution) const { return executions.contains(execution); }
  bool operator==(const DiscoverIdea&) const = default;
};

// The whole Discover feed as the service sends it.
struct DiscoverFeed {
  QStringList categories;
  QList<DiscoverIdea> ideas;  // none with an empty id
  std::optional<QString> picked;
  QStringList trending;  // idea ids, in trending order
  QStringList saved;     // idea ids the user saved, newest first

  // Never fails on an object: malformed parts drop out.
  static DiscoverFeed fromJson(const Json& object);
  bool isSaved(const QString& ideaId) const { return saved.contains(ideaId); }
  const DiscoverIdea* byId(const QString& ideaId) const;
  // The id first when saved, then the old list without it.
  DiscoverFeed withSaved(const QString& ideaId, bool isSaved) const;
  bool operator==(const DiscoverFeed&) const = default;
};

enum class DiscoverEventKind {
  open,
  search,
  category,
  tryIt,
  once,
  routine,
  intent,
  save,
  unsave,
  share
};
// The kind's wire text: its name, "try" for tryIt.
QString wireName(DiscoverEventKind kind);

// One Discover event for the service's statistics.
struct DiscoverEvent {
  DiscoverEventKind kind = DiscoverEventKind::open;
  std::optional<QString> idea;
  std::optional<QString> category;

  // "kind", then "idea" and "category" only when set.
  Json toJson() const;
  bool operator==(const DiscoverEvent&) const = default;
};

inline constexpr auto kDiscoverForYouTab = "For You";
inline constexpr auto kDiscoverTrendingTab = "Trending";

// "For You", "Trending", then the feed's categories as sent.
QStringList discoverTabs(const DiscoverFeed& feed);
// Every idea for "For You", the trending ids' ideas for "Trending", else the ideas of that exact
// category; always in the feed's (or trending) order.
QList<DiscoverIdea> ideasOnTab(const DiscoverFeed& feed, const QString& tab);
// The saved ids' ideas, newest first; ids without an idea are skipped.
QList<DiscoverIdea> savedIdeas(const DiscoverFeed& feed);
// The ideas whose headline, description, category or keywords hold any word of the query, in any
// case; a query without words finds nothing.
QList<DiscoverIdea> searchIdeas(const DiscoverFeed& feed, const QString& query);
// One card of the Discover list: its idea, whether the user saved it, whether it is marked as
// picked for the user.
struct DiscoverCard {
  DiscoverIdea idea;
  bool saved = false;
  bool picked = false;
  bool operator==(const DiscoverCard&) const = default;
};
// The cards the screen lists: the ideas a search finds (over all ideas) when the trimmed query is
// not empty, else the saved ideas in the saved view, else the tab's ideas.
QList<DiscoverCard> discoverCards(const DiscoverFeed& feed, const QString& tab, bool savedView,
                                  const QString& query);
// Only the first card of "For You", and only when the service put the picked idea first.
bool isPickedForYou(const DiscoverFeed& feed, const QString& tab, int index);
// The catalogue names of the idea's connectors whose app is listed but not connected; nothing
// while the apps are not loaded (null).
QStringList missingConnectorNames(const QStringList& connectorIds, const QList<ConnectedApp>* apps);
// The text a shared idea carries: a greeting, the headline and description, and its link.
QString discoverShareText(const DiscoverIdea& idea);
