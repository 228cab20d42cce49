// What each service key is called, which keys are hidden, and toolkit names.

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <vector>

#include "core/text/humanizer_internal.h"
#include "core/text/readable_text.h"

namespace {

// Decides from a key's name alone what label it gets, whether it is hidden and whether its value
// is a reference. Keys first pass through snakeKey, so the label table and the key patterns hold
// lower-case words joined by underscores; an entry in another form would not be found. humanizeKey
// tries the label table and otherwise builds a label from the words, while isPlumbingKey asks
// isReferenceKey before applying its own rules. Toolkit names take a separate route that only
// trims and lower-cases before the lookup. The tables and patterns are built on first use and only
// read afterwards.
const QHash<QString, QString>& labelTable() {
  static const QHash<QString, QString> table = [] {
    const std::pair<const char*, std::vector<const char*>> groups[] = {
        {"To",
         {"to", "recipient", "recipients", "recipient_email", "recipient_emails", "to_email",
          "to_emails", "to_recipients", "email_to"}},
        {"Cc", {"cc", "cc_emails", "cc_recipients", "extra_recipients"}},
        {"Bcc", {"bcc", "bcc_emails", "bcc_recipients"}},
        {"From", {"from", "from_email", "sender"}},
        {"Subject", {"subject", "email_subject"}},
        {"Message", {"body", "message_body", "email_body", "html_body", "message", "text"}},
        {"When",
         {"start", "start_time", "start_datetime", "start_date_time", "start_date", "event_start",
          "when"}},
        {"Until", {"end", "end_time", "end_datetime", "end_date_time", "end_date", "event_end"}},
        {"Title", {"summary", "title"}},
        {"Guests", {"attendees", "guests", "participants"}},
        {"Where", {"location", "place"}},
        {"Search", {"query", "q", "search_query"}},
        {"Time zone", {"timezone", "time_zone"}},
        {"Link", {"url", "link"}},
        {"File", {"file_name", "filename"}},
        {"Channel", {"channel", "channel_name"}},
        {"Payment ID", {"payment_id"}},
        {"Order ID", {"order_id"}},
        {"Booking ID", {"booking_id"}},
        {"Transaction ID", {"transaction_id", "txn_id"}},
        {"PNR", {"pnr", "pnr_number", "pnr_no"}},
        {"UTR", {"utr", "utr_number", "utr_no"}},
        {"Ref",
         {"reference", "reference_id", "reference_number", "reference_no", "ref", "ref_id",
          "ref_no"}},
        {"Invoice ID", {"invoice_id"}},
        {"Ticket ID", {"ticket_id"}},
        {"Tracking ID", {"tracking_id"}},
        {"Confirmation", {"confirmation_id", "confirmation_number", "confirmation_code"}},
    };
    QHash<QString, QString> t;
    for (const auto& [label, keys] : groups)
      for (const char* key : keys) t.insert(QString::fromLatin1(key), QString::fromUtf8(label));
    return t;
  }();
  return table;
}

// Looked up with the trimmed, lower-cased slug but with its separators still in place, which is
// why both "googlemaps" and "google_maps" are listed. Without an entry "github" would come out as
// "Github".
const QHash<QString, QString>& toolkitTable() {
  static const QHash<QString, QString> table{
      {"gmail", "Gmail"},
      {"googlecalendar", "Google Calendar"},
      {"google_calendar", "Google Calendar"},
      {"googledrive", "Google Drive"},
      {"googledocs", "Google Docs"},
      {"googlesheets", "Google Sheets"},
      {"googleslides", "Google Slides"},
      {"googletasks", "Google Tasks"},
      {"googlemeet", "Google Meet"},
      {"googlemaps", "Google Maps"},
      {"google_maps", "Google Maps"},
      {"linkedin", "LinkedIn"},
      {"github", "GitHub"},
      {"youtube", "YouTube"},
      {"hubspot", "HubSpot"},
      {"clickup", "ClickUp"},
      {"whatsapp", "WhatsApp"},
      {"onedrive", "OneDrive"},
      {"twitter", "X"},
  };
  return table;
}

QString upperFirst(QString s) {
  if (!s.isEmpty()) s[0] = s[0].toUpper();
  return s;
}

}  // namespace

namespace humanizer {

// The capital that marks a word start must be found before lower-casing: "userID" becomes
// "user_ID", then "user_id". A run of capitals has no such step inside, so "HTMLBody" becomes
// "htmlbody".
QString snakeKey(const QString& key) {
  static const QRegularExpression camel = jsRegex(u"([a-z0-9])([A-Z])");
  static const QRegularExpression separators = jsRegex(uR"re([\s\-]+)re");
  QString k = trimmed(key);
  k.replace(camel, QStringLiteral("\\1_\\2"));
  k = k.toLower();
  k.replace(separators, QStringLiteral("_"));
  return k;
}

}  // namespace humanizer

// "orderStatus" has no table entry, so it is split into "order" and "status" and reads "Order
// status". A key with nothing but separators gives an empty label.
QString humanizeKey(const QString& key) {
  const QString k = humanizer::snakeKey(key);
  if (auto it = labelTable().constFind(k); it != labelTable().constEnd()) return *it;
  QStringList parts = k.split(u'_', Qt::SkipEmptyParts);
  for (QString& part : parts)
    if (part == u"id" || part == u"pnr" || part == u"utr" || part == u"upi") part = part.toUpper();
  return upperFirst(parts.join(u' '));
}

// The reference word must start a word and end the key, with at most one suffix after it:
// "orderId" and "shop_order_no" match, "order_status" and "preorder_id" do not.
bool isReferenceKey(const QString& key) {
  static const QRegularExpression referenceKey = humanizer::jsRegex(
      u"(?:^|_)(?:payment|order|booking|transaction|txn|reference|ref|pnr|utr|invoice|ticket|"
      u"confirmation|tracking|receipt|awb)(?:_(?:id|ids|no|number|num|code|ref))?$");
  return referenceKey.match(humanizer::snakeKey(key)).hasMatch();
}

bool isPlumbingKey(const QString& key) {
  static const QSet<QString> plumbing{
      "user_id",     "thread_id",     "message_id",      "connected_account_id",
      "is_html",     "page_token",    "next_page_token", "cursor",
      "max_results", "page_size",     "verbose",         "etag",
      "mime_type",   "tool_slug",     "toolkit_slug",    "slug",
      "entity_id",   "auth_config_id"};
  // Must come first: "payment_id" also ends in "_id" and would be hidden by the suffix test below.
  if (isReferenceKey(key)) return false;
  const QString k = humanizer::snakeKey(key);
  if (k == u"id" || k == u"ids") return true;
  if (k.endsWith(u"_id") || k.endsWith(u"_ids") || k.endsWith(u"_token") ||
      k.endsWith(u"_cursor") || k.startsWith(u"include_"))
    return true;
  return plumbing.contains(k);
}

// Unlisted slugs get blanks for separators and one capital: "my_tool" reads "My tool". The second
// trim drops blanks made from separators at the ends, which would otherwise keep upperFirst from
// reaching a letter.
QString toolkitName(const QString& toolkit) {
  static const QRegularExpression separators = humanizer::jsRegex(uR"re([_\-]+)re");
  const QString k = humanizer::trimmed(toolkit).toLower();
  if (auto it = toolkitTable().constFind(k); it != toolkitTable().constEnd()) return *it;
  QString name = k;
  name.replace(separators, QStringLiteral(" "));
  return upperFirst(humanizer::trimmed(name));
}
