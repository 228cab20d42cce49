/*
 * Keeps the connector catalogue and its display texts in code, and answers the lookups and
 * searches made over them. The tables are function-local statics, built on first use and then
 * shared by const reference for the rest of the run. Two kinds of key are in play: the catalogue,
 * its logos and the default order go by catalogue id, while the capability and tagline tables go
 * by toolkit slug. A row's toolkit links the two, as "x" does with "twitter". For a list or a
 * search, the catalogue is joined with the browser apps, section by section, through one shared
 * name filter.
 */
#include "features/apps/domain/connector_catalog.h"

#include <QHash>
#include <QRegularExpression>

namespace {

// A row in the form it is written below. It is needed only while the table is built, which turns
// its literals into QStrings.
struct CapabilityRow {
  // Must be lower case: AppCapabilities::of lower-cases the slug it is given before the lookup, so
  // a key with a capital would never be found.
  const char* toolkit;
  // Read as UTF-8, so it may hold characters outside ASCII; the toolkit above is read as Latin-1
  // and should stay plain ASCII.
  const char* summary;
  QStringList bullets;
};

// The lambda runs once, on the first call, and C++ makes that initialisation safe when several
// threads arrive together. Later calls only hand out the finished table.
const QHash<QString, AppCapabilities>& capabilityTable() {
  static const QHash<QString, AppCapabilities> table = [] {
    // Keyed by toolkit and not by catalogue id: Google Calendar is "googlecalendar" here but
    // "google_calendar" in the catalogue, and X is "twitter". A row under the catalogue id would
    // be missed and the general text shown in its place.
    const QList<CapabilityRow> rows{
        {"gmail",
         "Brivo reads your inbox to brief you, find what you need and draft replies. Nothing is "
         "sent until you approve it.",
         {"Search and read your email", "Summarise threads and unread mail",
          "Draft replies and new messages", "Send email, with your approval",
          "Find receipts, tickets and bookings"}},
        {"googlecalendar",
         "Brivo sees your schedule to plan around it, brief you on your day and suggest times.",
         {"Read your events and free time", "Brief you on the day ahead", "Find a time that works",
          "Create and change events, with your approval"}},
        {"granola_mcp",
         "Brivo reads your Granola meeting notes to recap meetings, answer what was said and "
         "prepare follow-ups. It never changes your notes.",
         {"Summarise a meeting and its action items", "Search past meetings for who said what",
          "Prepare for a meeting from earlier ones with the same people",
          "Draft follow-up emails in Gmail, with your approval",
          "Save notes to Notion or Google Docs, with your approval"}},
        {"googledrive",
         "Brivo finds and reads the files you keep in Drive.",
         {"Search your files and folders", "Read documents to answer questions",
          "Upload and organise files, with your approval"}},
        {"google_maps",
         "Brivo looks up places, routes and travel times on Google Maps.",
         {"Search for places near you", "Get directions and how long the trip takes",
          "Check opening hours and details of a place"}},
        {"googlesheets",
         "Brivo reads and updates spreadsheets for trackers and lists.",
         {"Read sheets and ranges", "Summarise what a sheet holds",
          "Add rows and update cells, with your approval"}},
        {"googledocs",
         "Brivo reads your documents and drafts new ones.",
         {"Read and summarise documents", "Draft new documents",
          "Edit a document, with your approval"}},
        {"slack",
         "Brivo catches you up on Slack and drafts messages for you.",
         {"Catch you up on mentions and what you missed", "Summarise a channel or a thread",
          "Search messages and files", "Post, reply and DM people, with your approval",
          "Schedule messages, set reminders and your status, with your approval"}},
        {"notion",
         "Brivo reads the Notion pages you share with it and keeps your notes, tasks and lists "
         "there.",
         {"Search your pages and answer from your notes",
          "Capture notes, ideas and to-dos, with your approval",
          "Update tasks and projects in your databases, with your approval",
          "Create pages from your templates, with your approval",
          "Keep lists like a reading list or journal, with your approval"}},
        {"github",
         "Brivo keeps track of your repositories, issues and pull requests.",
         {"Read repositories, issues and pull requests",
          "Summarise activity and reviews waiting on you",
          "Open issues and comment, with your approval"}},
        {"outlook",
         "Brivo reads your Outlook mail and calendar to brief you and draft replies. Nothing is "
         "sent until you approve it.",
         {"Search and read your email", "Read your calendar", "Draft replies and new messages",
          "Send email and create events, with your approval"}},
        {"linkedin",
         "Brivo uses your LinkedIn profile to help with your career.",
         {"Read your profile", "Draft posts and messages",
          "Post on your behalf, with your approval"}},
        {"spotify",
         "Brivo plays, pauses and finds music for you on Spotify, and knows what you like to "
         "listen to. Playing music needs Spotify Premium.",
         {"Play, pause and skip songs on your devices",
          "See what's playing and what you played recently",
          "Search songs, albums, artists and podcasts",
          "Read your playlists, liked songs and top artists",
          "Create playlists and add songs to them"}},
        {"twitter",
         "Brivo reads X for you, finds what people are saying and posts for you. Nothing is "
         "posted, sent or saved until you approve it.",
         {"Summarise a thread or post from a link", "See what people are saying about a topic",
          "Post, with images, after your OK",
          "Check how your posts did and read or reply to DMs, with your OK to send",
          "See your bookmarks, bookmark posts and make lists, with your OK",
          "Like posts and follow people, with your OK"}},
        {"youtube",
         "Brivo finds videos and songs, sums up videos and keeps your playlists on YouTube and "
         "YouTube Music. Playing something opens it in YouTube or YouTube Music on your phone.",
         {"Summarise a video from a link", "See what's trending and find videos and songs",
          "Read your subscriptions, liked videos and playlists",
          "Check your channel's videos and comments",
          "Reply to comments, like songs and subscribe, with your approval",
          "Save songs to playlists and make new ones, with your approval"}},
        {"whatsapp",
         "Brivo fetches only the names of your chats. It monitors only those chats you give it "
         "access to, to catch to-dos and answer what someone said. Change them any time.",
         {"Turns your chats into to-dos", "Answers what someone said",
          "Sends messages after you approve"}},
    };
    // Row order is lost in the hash, which is fine because the table is only read by key. If two
    // rows shared a toolkit, the later one would replace the earlier.
    QHash<QString, AppCapabilities> byToolkit;
    for (const CapabilityRow& row : rows)
      byToolkit.insert(QString::fromLatin1(row.toolkit),
                       {QString::fromUtf8(row.summary), row.bullets});
    return byToolkit;
  }();
  return table;
}

// Uses the same lower-case toolkit keys as the capability table, but the two are filled
// separately, so a new toolkit needs an entry in both. "instagram" has a tagline only, so its
// capabilities come from the general text.
const QHash<QString, QString>& taglineTable() {
  static const QHash<QString, QString> table{
      {"gmail", "Read, sort and draft your email"},
      {"googlecalendar", "See your day and plan around it"},
      {"granola_mcp", "Recaps and follow-ups from your meetings"},
      {"googledrive", "Find and read your files"},
      {"google_maps", "Places, routes and travel times"},
      {"googlesheets", "Read and update your sheets"},
      {"googledocs", "Read and draft documents"},
      {"slack", "Catch up and draft messages"},
      {"notion", "Search and keep notes"},
      {"github", "Issues, pull requests and reviews"},
      {"outlook", "Mail and calendar from Microsoft"},
      {"linkedin", "Your profile, posts and messages"},
      {"spotify", "Play and find your music"},
      {"twitter", "Read, post and track X"},
      {"youtube", "Videos, songs and your playlists"},
      {"whatsapp", "To-dos from the chats you pick"},
      {"instagram", "Messages and the places you save"},
  };
  return table;
}

}  // namespace

// Builds the path from the key alone and does not look whether the picture exists, so a row with a
// logoKey needs a matching file among the application's resources.
std::optional<QString> CatalogApp::logoAsset() const {
  // No key means that the caller has to fall back to the glyph. In the catalogue this is the case
  // for "brivo_browser".
  if (!logoKey) return std::nullopt;
  return connectorLogoAsset(*logoKey);
}

// The key is put in unchanged, so its case must match the file's name: "google_maps" gives
// "assets/connectors/google_maps.png".
QString connectorLogoAsset(const QString& key) {
  return QStringLiteral("assets/connectors/") + key + QStringLiteral(".png");
}

// ":/" is the prefix by which Qt finds files compiled into the application. Pass the plain asset
// path, since a path that already has the prefix would get it twice.
QString connectorLogoResource(const QString& asset) { return QStringLiteral(":/") + asset; }

// Callers may keep references to the list or its rows, as it is never changed or freed while the
// program runs normally.
const QList<CatalogApp>& connectorCatalog() {
  using K = CatalogKind;
  using S = ConnectorSection;
  static const QList<CatalogApp> catalog = [] {
    // The columns as literals, in an order of their own: kind and section follow the blurb, and
    // there is no logo column because the logo key is derived from the id.
    struct Row {
      // Also names the logo file and is the id that the default order and the home shortcuts use,
      // so renaming one means changing those places too.
      const char* id;
      // The text that the connector search looks at; the id and the blurb are not searched.
      const char* name;
      const char* glyph;
      const char* blurb;
      K kind;
      S section;
      const char* toolkit;  // null: the service cannot connect it
    };
    // A row's place counts only against rows of the same section, because connectorGroups picks
    // the sections out one by one. Rows that the service cannot connect carry a null toolkit,
    // which keeps them out of catalogToolkits and toolkit lookups.
    const QList<Row> rows{
        {"gmail", "Gmail", "\u2709\ufe0f",
         "Flights, bills, deliveries and important conversations.", K::composio, S::communication,
         "gmail"},
        {"whatsapp", "WhatsApp", "\U0001F4AC",
         "Plans, requests and commitments in your conversations.", K::selfLinked, S::communication,
         "whatsapp"},
        {"google_calendar", "Google Calendar", "\U0001F4C5",
         "Your schedule, availability and what's coming next.", K::composio, S::communication,
         "googlecalendar"},
        {"slack", "Slack", "#", "Mentions, threads and messages from work.", K::composio,
         S::communication, "slack"},
        {"granola", "Granola", "\U0001F5D2", "Your meeting notes, decisions and follow-ups.",
         K::composio, S::productivity, "granola_mcp"},
        {"google_drive", "Google Drive", "\U0001F4C1",
         "Find, read and share the files you keep in Drive.", K::composio, S::productivity,
         "googledrive"},
        {"notion", "Notion", "\u25E7", "Notes, docs and the lists you keep.", K::composio,
         S::productivity, "notion"},
        {"google_maps", "Google Maps", "\U0001F4CD",
         "Travel times, routes and useful places nearby.", K::composio, S::utilities,
         "google_maps"},
        {"brivo_browser", "Brivo Browser", "\U0001F310",
         "Browse, compare, book and buy across the web for you.", K::builtIn, S::utilities,
         nullptr},
        {"google_photos", "Google Photos", "\u2726",
         "Turn screenshots, receipts and tickets into actions.", K::comingSoon, S::utilities,
         nullptr},
        {"apple_photos", "Apple Photos", "\u273F",
         "Turn screenshots, receipts and tickets into actions.", K::comingSoon, S::utilities,
         nullptr},
        {"instagram", "Instagram", "\u25CE", "Restaurants, products and places you save.",
         K::comingSoon, S::social, nullptr},
        {"linkedin", "LinkedIn", "in", "Professional updates, messages and networking commitments.",
         K::composio, S::social, "linkedin"},
        {"x", "X", "\U0001D54F", "Topics, news and people you follow.", K::composio, S::social,
         "twitter"},
        {"spotify", "Spotify", "\u25CF", "Your music, playlists and listening habits.", K::composio,
         S::music, "spotify"},
        {"youtube_music", "YouTube & YouTube Music", "\u25B6",
         "Your subscriptions, liked videos and music playlists.", K::composio, S::music, "youtube"},
        {"apple_music", "Apple Music", "\u266B", "Your library, playlists and listening habits.",
         K::comingSoon, S::music, nullptr},
        {"whoop", "WHOOP", "W", "Recovery, sleep and strain context.", K::comingSoon, S::health,
         nullptr},
        {"fitbit", "Fitbit", "\u25C6", "Sleep, activity and workout context.", K::comingSoon,
         S::health, nullptr},
        {"garmin", "Garmin", "\u25B3", "Activity, workouts and recovery context.", K::comingSoon,
         S::health, nullptr},
        {"calm", "Calm", "\u263E", "Meditation, sleep music and wind-down routines.", K::comingSoon,
         S::health, nullptr},
    };
    // The rows become CatalogApp values here once, so that later readers share finished QStrings.
    QList<CatalogApp> apps;
    for (const Row& row : rows) {
      // Kept in a variable because it serves twice, as the id and as the logo key.
      const QString id = QString::fromUtf8(row.id);
      // The values must follow the field order of CatalogApp. Several neighbours are strings, so
      // two swapped values would still compile and show up only on screen. A null toolkit has to
      // become nullopt, not an empty string, since other code tests whether a toolkit is present.
      apps.append({id, QString::fromUtf8(row.name), QString::fromUtf8(row.glyph),
                   id == QLatin1String("brivo_browser") ? std::nullopt : std::optional(id),
                   QString::fromUtf8(row.blurb), row.kind, row.section,
                   row.toolkit ? std::optional(QString::fromUtf8(row.toolkit)) : std::nullopt});
    }
    return apps;
  }();
  return catalog;
}

// Returns a copy of the row, or nothing for a toolkit outside the catalogue. "twitter" gives the
// row "x", while "Twitter" gives nothing.
std::optional<CatalogApp> catalogEntryForToolkit(const QString& toolkit) {
  // Comparing an optional with a string is false when the optional is empty, so rows without a
  // toolkit are never matched, even by an empty argument.
  for (const CatalogApp& app : connectorCatalog())
    if (app.toolkit == toolkit) return app;
  return std::nullopt;
}

// Derived from the catalogue, so a toolkit added to a row appears here without further work. It
// includes "whatsapp", which has a toolkit although it is linked by its own flow.
const QSet<QString>& catalogToolkits() {
  static const QSet<QString> toolkits = [] {
    QSet<QString> all;
    // The test must come before the dereference, as coming-soon and built-in rows have no toolkit
    // to read.
    for (const CatalogApp& app : connectorCatalog())
      if (app.toolkit) all.insert(*app.toolkit);
    return all;
  }();
  return toolkits;
}

// Tests for a beginning and not for a part anywhere: "cal" finds "Google Calendar", but "lendar"
// does not.
bool matchesConnectorSearch(const QString& name, const QString& query) {
  // Compiled once, as the search runs this for name after name. The Unicode option lets \s match
  // blanks such as the no-break space too, and the "+" takes " & " as a single separator.
  static const QRegularExpression separators(QStringLiteral("[\\s&]+"),
                                             QRegularExpression::UseUnicodePropertiesOption);
  const QString q = query.trimmed().toLower();
  // Also reached by a query of blanks only, so typing a space does not empty the list.
  if (q.isEmpty()) return true;
  const QString n = name.toLower();
  // Tested on the whole name first because a query of several words can match only here: "google
  // m" begins "Google Maps", but none of its single words.
  if (n.startsWith(q)) return true;
  // "youtube & youtube music" splits into "youtube", "youtube" and "music", so "mus" finds it.
  // Empty parts, as from a leading separator, are dropped.
  const QStringList words = n.split(separators, Qt::SkipEmptyParts);
  return std::any_of(words.begin(), words.end(),
                     [&q](const QString& w) { return w.startsWith(q); });
}

// Filters afresh on each call and returns copies, so the caller may change the result without
// touching the catalogue. With "goo" the catalogue gives Google Calendar, then Google Drive, then
// Google Maps and Google Photos, under three sections.
QList<ConnectorGroup> connectorGroups(const QString& query) {
  using S = ConnectorSection;
  QList<ConnectorGroup> groups;
  // This list, not the enum, decides which sections appear and in what order. A section added to
  // the enum must be added here as well, or its rows are never shown.
  for (S section : {S::communication, S::productivity, S::utilities, S::rides, S::food, S::shopping,
                    S::travel, S::entertainment, S::social, S::music, S::health}) {
    ConnectorGroup group{section, {}, {}};
    // Scanning the whole catalogue for each section keeps the rows in catalogue order. Rides,
    // food, shopping, travel and entertainment have no rows there, so those groups can be filled
    // only by browser apps.
    for (const CatalogApp& app : connectorCatalog())
      if (app.section == section && matchesConnectorSearch(app.name, query)) group.apps.append(app);
    for (const BrowserApp& app : browserAppTable())
      if (app.section == section && matchesConnectorSearch(app.name, query))
        group.browserApps.append(app);
    // One hit of either kind is enough to keep the section. Moving the group is fine, as the next
    // round starts with a new one.
    if (!group.apps.isEmpty() || !group.browserApps.isEmpty()) groups.append(std::move(group));
  }
  return groups;
}

// The app's name is used only when the table has no entry; a known toolkit keeps its fixed text
// whatever name is passed.
AppCapabilities AppCapabilities::of(const QString& toolkit, const QString& appName) {
  const auto& table = capabilityTable();
  // Lower-casing makes "GMAIL" find "gmail", unlike catalogEntryForToolkit, which compares
  // exactly.
  if (const auto found = table.constFind(toolkit.toLower()); found != table.cend()) return *found;
  // Stays general, since nothing is known of the app but its name: "Calm" gives "Connect Calm and
  // Brivo can use it for you…". The bullets keep the promise of asking first, in line with the
  // summary.
  return {
      QStringLiteral("Connect ") + appName +
          QStringLiteral(" and Brivo can use it for you, the way you would. It asks before it "
                         "sends, posts or changes anything."),
      {QStringLiteral("Read what you have in ") + appName + QStringLiteral(" when a task needs it"),
       QStringLiteral("Draft and prepare changes for you to approve"),
       QStringLiteral("Act on your behalf only after you say yes")}};
}

// Looks up like AppCapabilities::of but in its own table, so an app can have a written tagline and
// general capabilities. Without an entry, "Calm" gives "Let Brivo use Calm for you".
QString appTagline(const QString& toolkit, const QString& appName) {
  const auto& table = taglineTable();
  if (const auto found = table.constFind(toolkit.toLower()); found != table.cend()) return *found;
  return QStringLiteral("Let Brivo use ") + appName + QStringLiteral(" for you");
}

// Holds catalogue ids such as "google_calendar" and "x", not toolkits, because the shortcut code
// compares with CatalogApp::id. Coming-soon rows and the built-in browser are not in it.
const QStringList& defaultConnectorOrder() {
  static const QStringList order{"gmail",          "whatsapp",       "google_calendar",
                                 "trusted_people", "call_assistant", "google",
                                 "swiggy",         "uber",           "x",
                                 "zepto",          "amazon",         "zomato",
                                 "slack",          "google_maps",    "makemytrip",
                                 "myntra",         "flipkart",       "ola",
                                 "blinkit",        "cleartrip",      "district",
                                 "bookmyshow",     "linkedin",       "youtube_music",
                                 "google_drive",   "notion",         "air_india",
                                 "granola"};
  return order;
}
