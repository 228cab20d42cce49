/*
 * Tells raw activity lines and browser task steps as short sentences, together with the host of
 * the site concerned. Both routes isolate a detail or field, pick a sentence by label or action,
 * swap addresses for site names, cut at a word and let readableTitle have the last say. hostOf and
 * siteName serve both routes. Read hosts and told steps are kept in tables per thread, so those
 * results must depend on nothing but the arguments.
 */
#include "records/step_narration.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <array>
#include <utility>

#include "core/text/readable_text.h"
#include "core/text/text_patterns.h"

using humanizer::collapseBlanks;
using humanizer::isBlank;
using humanizer::isBlankText;
using humanizer::jsRegex;
using humanizer::trimmed;
using humanizer::trimmedRight;

namespace {

// Keys are in lower case because siteName lowers a name before the lookup. They match one whole
// label of the host, which is why "ola" and "olacabs" need an entry each. A name without an entry
// is merely capitalised.
constexpr std::array<std::pair<const char*, const char*>, 25> kSiteNames{{
    {"amazon", "Amazon"},     {"bookmyshow", "BookMyShow"}, {"district", "District"},
    {"flipkart", "Flipkart"}, {"goindigo", "IndiGo"},       {"google", "Google"},
    {"irctc", "IRCTC"},       {"makemytrip", "MakeMyTrip"}, {"myntra", "Myntra"},
    {"ola", "Ola"},           {"olacabs", "Ola"},           {"opentable", "OpenTable"},
    {"playo", "Playo"},       {"redbus", "redBus"},         {"swiggy", "Swiggy"},
    {"uber", "Uber"},         {"youtube", "YouTube"},       {"zomato", "Zomato"},
    {"zeptonow", "Zepto"},    {"bigbasket", "BigBasket"},   {"cleartrip", "Cleartrip"},
    {"airbnb", "Airbnb"},     {"booking", "Booking.com"},   {"linkedin", "LinkedIn"},
    {"github", "GitHub"},
}};

// Second-level labels under a country code: the name sits one part further left.
constexpr std::array<const char*, 7> kSecondLevel{"co", "com", "org", "net", "gov", "ac", "edu"};

// narrateActivity compares the lowered label with this list to set step. A label spelled with
// capitals here would not match.
constexpr std::array<const char*, 11> kBrowserStepLabels{
    "browsing",   "browser task",   "looking at the page", "looking at the screen",
    "clicking",   "typing",         "choosing an option",  "scrolling",
    "going back", "pressing a key", "signing in"};

// The comparison is exact, case included, so the text has to come in the lower case of the lists.
template <size_t N>
bool oneOf(const QString& text, const std::array<const char*, N>& list) {
  for (const char* item : list)
    if (text == QLatin1String(item)) return true;
  return false;
}

// Raises the first character and keeps the rest as it is: "myShop" becomes "MyShop".
QString capital(const QString& text) {
  if (text.isEmpty()) return text;
  return text.left(1).toUpper() + text.mid(1);
}

// Takes out the numbers that point at page elements, in the forms "[12]", "element 7" and "#3",
// then closes the gaps they leave: "Click [12] Buy" first becomes "Click", two spaces and "Buy",
// and the last replacement makes it "Click Buy". The result can be empty when the text held
// nothing else.
QString withoutRefs(const QString& text) {
  // The possessive quantifiers (++ and *+) give back nothing they have matched, which keeps the
  // work small on long texts that fail to match.
  static const QRegularExpression refs = jsRegex(uR"re(\[\s*+\d++\s*+\])re");
  static const QRegularExpression element =
      jsRegex(uR"re(\belement\s++\d++\b)re", QRegularExpression::CaseInsensitiveOption);
  // The mark must stand at the start or after a blank, so "C#5" keeps its number. That blank
  // belongs to the match, hence the replacement with a space instead of a removal.
  static const QRegularExpression hash = jsRegex(uR"re((^|\s)#\d++\b)re");
  static const QRegularExpression runs = jsRegex(uR"re(\s{2,})re");
  QString out = text;
  out.remove(refs);
  out.remove(element);
  out.replace(hash, QStringLiteral(" "));
  out.replace(runs, QStringLiteral(" "));
  return trimmed(out);
}

// Accepts a text without blanks that has an http or https scheme or is a dotted name with an
// optional path. The scheme is not required, so "amazon.in" counts, and so does any other dotted
// word such as "notes.txt".
bool looksLikeUrl(const QString& text) {
  static const QRegularExpression dotted =
      jsRegex(uR"re(^(www\.)?[\w-]++(\.[\w-]++)++(/\S*+)?$)re");
  const QString t = trimmed(text);
  for (QChar c : t)
    if (isBlank(c)) return false;
  if (t.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
      t.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
    return true;
  return dotted.match(t).hasMatch();
}

QString shortenUrls(const QString& text) {
  if (!text.contains(QLatin1String("://"))) return text;  // no address to shorten
  static const QRegularExpression link =
      jsRegex(uR"re(https?://[^\s,;)]++)re", QRegularExpression::CaseInsensitiveOption);
  QString out;
  qsizetype last = 0;
  auto it = link.globalMatch(text);
  while (it.hasNext()) {
    const auto m = it.next();
    out += QStringView(text).mid(last, m.capturedStart() - last);
    const QString found = m.captured();
    // siteName falls back to splitting the text itself at its dots, which would leave a fragment
    // of an address that has no readable host. Such an address stays as written.
    out += hostOf(found) ? siteName(found) : found;
    last = m.capturedEnd();
  }
  // A match is never empty, so last is still 0 exactly when nothing matched.
  if (last == 0) return text;
  out += QStringView(text).mid(last);
  return out;
}

bool isQuoteMark(QChar c) { return c == u'"' || c == u'\u201C' || c == u'\u201D'; }

// Addresses are shortened before the cut, so that a long link does not use up the 60 characters.
// Quote marks already at either end are dropped first, or the sentence would show them doubled.
QString quote(const QString& text) {
  QString t = trimmed(shortenUrls(text));
  qsizetype b = 0;
  qsizetype e = t.size();
  while (b < e && isQuoteMark(t[b])) ++b;
  while (e > b && isQuoteMark(t[e - 1])) --e;
  return u'\u201C' + trimAtWord(t.mid(b, e - b), 60) + u'\u201D';
}

// Gives the label and the detail of a line. A title that is not blank is the label and the whole
// line the detail, even an empty one. Otherwise the first " · " divides them: "Browsing ·
// amazon.in" gives "Browsing" and "amazon.in". Later separators stay in the detail.
std::pair<QString, std::optional<QString>> split(const QString& line,
                                                 const std::optional<QString>& title) {
  if (title && !isBlankText(*title)) return {trimmed(*title), trimmed(line)};
  const qsizetype dot = line.indexOf(QStringLiteral(" \u00B7 "));
  if (dot >= 0) return {trimmed(line.left(dot)), trimmed(line.mid(dot + 3))};
  return {trimmed(line), std::nullopt};
}

bool isBrowsing(const QString& lower) {
  return lower == QLatin1String("browsing") || lower == QLatin1String("browser task");
}

// The humaniser's last word on a sentence: a sentence it changes takes its form.
Narration humanised(Narration n) {
  // An empty result means nothing readable is left. An activity line must still give a sentence,
  // so it gets a neutral one.
  const QString readable = readableTitle(n.text);
  if (readable != n.text) n.text = readable.isEmpty() ? QStringLiteral("Working on it") : readable;
  return n;
}

// A field name without its state mark (" (filled)") or a trailing ellipsis and the blanks and
// commas before it.
std::optional<QString> bareLabel(const QString& text) {
  // The state mark goes before the ellipsis, because it stands after it: "City, ... (filled)"
  // becomes "City, ..." and then "City". In the opposite order the ellipsis would not be at the
  // end and would stay.
  QString t = trimmed(text);
  if (t.endsWith(u')')) {
    const qsizetype open = t.lastIndexOf(u'(');
    const QStringView word = QStringView(t).mid(open + 1, t.size() - open - 2);
    // The blank before the parenthesis and the fixed words protect parentheses that belong to the
    // name: "Name (first)" is kept whole.
    if (open > 0 && isBlank(t[open - 1]) &&
        (word == u"filled" || word == u"empty" || word == u"required" || word == u"selected")) {
      qsizetype end = open;
      while (end > 0 && isBlank(t[end - 1])) --end;
      t.truncate(end);
    }
  }
  qsizetype end = t.size();
  if (t.endsWith(QLatin1String("...")))
    end -= 3;
  else if (t.endsWith(u'\u2026'))
    end -= 1;
  // Runs just when an ellipsis was found, so a comma at the end of an uncut label stays.
  if (end < t.size()) {
    while (end > 0 && (isBlank(t[end - 1]) || t[end - 1] == u',')) --end;
    t.truncate(end);
  }
  t = trimmed(t);
  if (t.isEmpty()) return std::nullopt;
  return t;
}

// What the first pair of straight quotes holds, when it holds anything: of `a "" "b"`, "b".
std::optional<QStringView> firstQuoted(const QString& text) {
  qsizetype open = text.indexOf(u'"');
  while (open >= 0) {
    const qsizetype close = text.indexOf(u'"', open + 1);
    if (close < 0) return std::nullopt;
    // The result is a view into text, so the string passed in must outlive it.
    if (close > open + 1) return QStringView(text).mid(open + 1, close - open - 1);
    open = close;
  }
  return std::nullopt;
}

// The kind of an action on a page element: "click" of "click_e12"; the action itself otherwise.
QString actionKind(const QString& action) {
  // Walks back over the digits at the end. For "click_e12" digits stops at 7, kindEnd is 5, the
  // two characters there are "_e", and "click" is returned.
  qsizetype digits = action.size();
  while (digits > 0 && action[digits - 1].unicode() >= u'0' && action[digits - 1].unicode() <= u'9')
    --digits;
  const qsizetype kindEnd = digits - 2;
  if (digits == action.size() || kindEnd < 1 || QStringView(action).mid(kindEnd, 2) != u"_e")
    return action;
  // The part before "_e" must be lower-case letters and underscores. Anything else, such as
  // "Click_e3", is not taken as an element action and comes back whole.
  for (qsizetype i = 0; i < kindEnd; ++i) {
    const char16_t c = action[i].unicode();
    if (!((c >= u'a' && c <= u'z') || c == u'_')) return action;
  }
  return action.left(kindEnd);
}

// Runs are derived again on every change of a thread (the run's line, each row of a timeline),
// while a step, once told, never changes: told steps and read hosts are kept, a bounded number
// of them per thread, and long hostile texts are never kept.
constexpr qsizetype kRemembered = 2048;
// Counted in QChar units. For a step it limits the sum of its five parts.
constexpr qsizetype kLongestRemembered = 2048;

// A bounded table that empties itself completely when full instead of tracking which entries are
// in use. Losing entries costs a recomputation and nothing else. It has no lock, so its users hold
// one per thread.
template <class Key, class Value>
class Remembered {
 public:
  // A null pointer means the key is not held, while a pointer to an empty optional means it is
  // known to have no result. The pointer is good until the next keep, which may clear or move the
  // entries, so callers copy the value at once.
  const Value* find(const Key& key) const {
    const auto found = values_.constFind(key);
    return found == values_.cend() ? nullptr : &*found;
  }
  Value keep(const Key& key, Value value) {
    // Clearing comes before the insertion, so the table never holds more than kRemembered entries.
    if (values_.size() >= kRemembered) values_.clear();
    values_.insert(key, value);
    return value;
  }

 private:
  QHash<Key, Value> values_;
};

// The arguments of narrateTaskStep as one table key. Any further input to the sentence must be
// added here too, to the hash and to length, or two different steps would share one answer. An
// absent part and an empty part make different keys.
struct StepKey {
  StepKey(std::optional<QString> a, std::optional<QString> d, std::optional<QString> n,
          std::optional<QString> t, std::optional<QString> u)
      : action(std::move(a)),
        detail(std::move(d)),
        narration(std::move(n)),
        target(std::move(t)),
        url(std::move(u)) {
    // Worked out once: a key is looked up and then kept.
    for (const auto* part : {&action, &detail, &narration, &target, &url})
      hash = qHashMulti(hash, part->has_value(), part->value_or(QString()));
  }

  std::optional<QString> action, detail, narration, target, url;
  size_t hash = 0;

  // Decides whether a step is short enough to be kept.
  qsizetype length() const {
    qsizetype n = 0;
    for (const auto* part : {&action, &detail, &narration, &target, &url})
      n += part->has_value() ? (*part)->size() : 0;
    return n;
  }
  // Compares the texts as well as the stored hash, so keys whose hashes collide stay apart.
  bool operator==(const StepKey&) const = default;
};

// Mixes the table's seed into the stored hash, so that the five texts are not hashed again at each
// lookup.
size_t qHash(const StepKey& key, size_t seed = 0) { return key.hash ^ seed; }

}  // namespace

QString Narration::debugText() const {
  return QStringLiteral("Narration(") + text + (host ? QStringLiteral(" @ ") + *host : QString()) +
         u')';
}

// Collapses blanks, then cuts if the text is too long, if the caller asks for it, or if a long
// text already ends in an ellipsis. With max 15, "Looking for a quiet hotel" is first "Looking for
// a q", then goes back to the last space and becomes "Looking for a…". The ellipsis comes on top
// of max, so the result can be one character longer.
QString trimAtWord(const QString& text, qsizetype max, bool cut) {
  QString t = trimmed(collapseBlanks(text));
  // From 60 characters on, a final ellipsis is taken as the sign of an earlier cut: it is removed
  // and the last word, perhaps incomplete, goes with it. A shorter text keeps its ellipsis unless
  // it is cut for another reason.
  if (t.size() >= 60) {
    if (t.endsWith(u'\u2026')) {
      t = trimmedRight(t.chopped(1));
      cut = true;
    } else if (t.endsWith(QLatin1String("..."))) {
      t = trimmedRight(t.chopped(3));
      cut = true;
    }
  }
  if (t.size() > max) {
    t = t.left(max);
    cut = true;
  }
  if (!cut) return t;
  // Goes back to the last space even when the cut fell on the end of a word, so a complete word
  // can be lost. A text without a space is cut inside the word, since nothing would remain
  // otherwise.
  const qsizetype space = t.lastIndexOf(u' ');
  if (space > 0) t = t.left(space);
  // Separators left at the end are dropped, so that a sentence does not end in ",…" or "(…".
  static const QString trailing = QStringLiteral(",;:\u00B7-\u2013\u2014(");
  qsizetype e = t.size();
  while (e > 0 && (isBlank(t[e - 1]) || trailing.contains(t[e - 1]))) --e;
  return t.left(e) + u'\u2026';
}

static std::optional<QString> readHost(const QString& text) {
  static const QRegularExpression dotted = jsRegex(uR"re(^[\w-]++(\.[\w-]++)++(/.*+)?$)re");
  static const QRegularExpression prefix = jsRegex(uR"re(^(www\d?|m)\.)re");
  QString t = trimmed(text);
  if (t.isEmpty()) return std::nullopt;
  // Without a scheme the text must look like a dotted name, or ordinary words would pass for
  // hosts. The scheme is then added because QUrl would read the bare name as a path and report no
  // host.
  if (!t.contains(QLatin1String("://"))) {
    if (!dotted.match(t).hasMatch()) return std::nullopt;
    t.prepend(QLatin1String("https://"));
  }
  // Strict mode rejects a malformed address, where the tolerant mode would try to repair it.
  const QUrl url(t, QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  QString host = url.host();
  if (host.isEmpty()) return std::nullopt;
  host.remove(prefix);
  return host;
}

// Texts that have no host are kept as well, so they are not parsed again. A text above the length
// limit is read afresh at every call and takes no room in the table.
std::optional<QString> hostOf(const QString& text) {
  if (text.size() > kLongestRemembered) return readHost(text);
  thread_local Remembered<QString, std::optional<QString>> hosts;
  if (const auto* held = hosts.find(text)) return *held;
  return hosts.keep(text, readHost(text));
}

QString siteName(const QString& text) {
  // A text that is no address is used as the name itself, which lets callers pass a plain word.
  const QString base = hostOf(text).value_or(trimmed(text));
  const QStringList parts = base.split(u'.', Qt::SkipEmptyParts);
  if (parts.isEmpty()) return base;
  // A single word is capitalised without a look at the table: "swiggy" gives "Swiggy".
  if (parts.size() == 1) return capital(parts.front());
  // The name normally stands just before the last part. For "shop.amazon.co.uk" that is "co", a
  // second-level label, so the part before it is taken and "amazon" gives "Amazon". The size check
  // keeps a two-part host such as "co.uk" from reaching before the list.
  QString name = parts[parts.size() - 2];
  if (parts.size() >= 3 && oneOf(name, kSecondLevel)) name = parts[parts.size() - 3];
  name = name.toLower();
  for (const auto& [key, display] : kSiteNames)
    if (name == QLatin1String(key)) return QString::fromUtf8(display);
  return capital(name);
}

// Builds the sentence from the label, in lower case for the comparisons, and the detail without
// element numbers. The order of the branches matters: the first that fits wins, and the general
// forms at the end catch labels that have no sentence of their own.
Narration narrateActivity(const QString& line, const std::optional<QString>& title) {
  const auto [label, detail] = split(line, title);
  const QString l = label.toLower();
  const bool titled = title && !isBlankText(*title);
  std::optional<QString> clean;
  if (detail)
    if (QString c = trimmed(withoutRefs(*detail)); !c.isEmpty()) clean = c;
  // host is set just for a detail that is an address as a whole. An address inside a longer text
  // is shortened in the sentence but sets no host.
  const bool isLink = clean && looksLikeUrl(*clean);
  const std::optional<QString> host = isLink ? hostOf(*clean) : std::nullopt;

  Narration n;
  n.step = oneOf(l, kBrowserStepLabels);
  bool forceCut = false;
  // Under a title, a detail in words is already the sentence, so the title is dropped. The
  // branches for clicking, typing and the like therefore see a titled line just when its detail is
  // empty or a link. Browsing is left out here because its goal has its own branch.
  if (titled && clean && !isLink && !isBrowsing(l)) {
    n.text = shortenUrls(*clean);
  } else if (isBrowsing(l) && host) {
    n.text = QStringLiteral("Opening ") + siteName(*host);
    n.host = host;
  } else if (isBrowsing(l) && clean) {
    n.text = shortenUrls(*clean);
    // A long goal without a title was cut by the service; say so.
    forceCut = !titled && detail->size() >= 80;
    n.step = true;
  } else if (isBrowsing(l)) {
    n.text = QStringLiteral("Browsing");
  } else if (l == QLatin1String("reading a page")) {
    // This label is not in kBrowserStepLabels, so step stays false although a site may be named.
    if (host) {
      n.text = QStringLiteral("Reading ") + siteName(*host);
      n.host = host;
    } else {
      n.text = clean ? QStringLiteral("Reading ") + shortenUrls(*clean) : QStringLiteral("Reading");
    }
  } else if (l == QLatin1String("looking at the page") ||
             l == QLatin1String("looking at the screen")) {
    n.text = QStringLiteral("Looking at the page");
  } else if (l == QLatin1String("clicking")) {
    n.text = clean ? QStringLiteral("Clicking ") + quote(*clean)
                   : QStringLiteral("Clicking on the page");
  } else if (l == QLatin1String("typing")) {
    n.text = clean ? QStringLiteral("Typing ") + quote(*clean) : QStringLiteral("Typing");
  } else if (l == QLatin1String("choosing an option")) {
    n.text =
        clean ? QStringLiteral("Choosing ") + quote(*clean) : QStringLiteral("Choosing an option");
  } else if (l == QLatin1String("scrolling")) {
    n.text = QStringLiteral("Scrolling the page");
  } else if (l == QLatin1String("signing in")) {
    if (clean) {
      // hostOf is asked directly because the detail may be a plain name: "swiggy" has no host, and
      // siteName then makes "Signing in to Swiggy" from the word itself.
      n.host = hostOf(*clean);
      n.text = QStringLiteral("Signing in to ") + siteName(n.host.value_or(*clean));
    } else {
      n.text = QStringLiteral("Signing in");
    }
  } else if (l == QLatin1String("searching the web")) {
    n.text = clean ? QStringLiteral("Searching for ") + quote(*clean)
                   : QStringLiteral("Searching the web");
  } else if (host) {
    n.text = label + u' ' + siteName(*host);
    n.host = host;
  } else if (clean) {
    n.text = label + QStringLiteral(" \u00B7 ") + shortenUrls(*clean);
  } else {
    n.text = trimmed(shortenUrls(withoutRefs(label)));
  }
  // The cut comes after the sentence is complete, so that the limit covers the words put before
  // the detail. humanised must follow it, since it judges the text as it will be shown.
  n.text = trimAtWord(n.text, 110, forceCut);
  return humanised(std::move(n));
}

QString narrateStatus(const QString& line) { return narrateActivity(line).text; }

// Tells one step without using the table. The first quoted part of the target gives a field and
// perhaps a value, the action picks a template, and the narration replaces that template if it has
// words. For action "type_e4" and a target holding "City = Pune" in straight quotes, the field is
// City, the value Pune and the sentence Typing “Pune”.
static std::optional<Narration> tellTaskStep(const std::optional<QString>& action,
                                             const std::optional<QString>& detail,
                                             const std::optional<QString>& narration,
                                             const std::optional<QString>& target,
                                             const std::optional<QString>& url) {
  const std::optional<QString> host = url ? hostOf(*url) : std::nullopt;
  // Worked out only for the sentences that name the site.
  const auto site = [&host] { return host ? siteName(*host) : QStringLiteral("the page"); };

  std::optional<QString> field;
  std::optional<QString> value;
  const QString goal = target ? trimmed(*target) : QString();
  if (const auto inQuotes = firstQuoted(goal)) {
    const QString label = trimmed(inQuotes->toString());
    if (!label.isEmpty()) {
      // Split at the first " = ", blanks included, so an equals sign without blanks around it
      // stays part of the field name. Without the separator the whole label is the field and there
      // is no value.
      const qsizetype eq = label.indexOf(QLatin1String(" = "));
      if (eq >= 0) {
        field = bareLabel(label.left(eq));
        value = trimmed(label.mid(eq + 3));
      } else {
        field = bareLabel(label);
      }
    }
  }
  const std::optional<QString> quotedField = field ? std::optional(quote(*field)) : std::nullopt;
  const std::optional<QString> quotedValue =
      value && !value->isEmpty() ? std::optional(quote(*value)) : std::nullopt;
  // A submit action does not say how the form is sent, so this is read from the wording of the
  // target, with the case exactly as here.
  const bool pressEnter = target && target->contains(QLatin1String("press Enter"));
  const QString own = narration ? withoutRefs(*narration) : QString();

  const QString act = action ? trimmed(*action) : QString();
  QString sentence;
  if (act.isEmpty()) {
    // "approv" covers approve, approval and approved in one test.
    if (!detail || !detail->toLower().contains(QLatin1String("approv"))) return std::nullopt;
    sentence = QStringLiteral("Asking you before it goes ahead");
  } else {
    const QString kind = actionKind(act);
    // This return and the one for a missing action come before the narration is applied, so a
    // narration cannot bring back a finished step.
    if (kind == QLatin1String("done")) return std::nullopt;
    if (kind == QLatin1String("scroll_down")) {
      sentence = QStringLiteral("Scrolling down");
    } else if (kind == QLatin1String("scroll_up")) {
      sentence = QStringLiteral("Scrolling up");
    } else if (kind == QLatin1String("back")) {
      sentence = QStringLiteral("Going back");
    } else if (kind == QLatin1String("click")) {
      sentence = quotedField ? QStringLiteral("Clicking ") + *quotedField
                             : QStringLiteral("Clicking on ") + site();
    } else if (kind == QLatin1String("submit")) {
      // From the most telling to the least: a known value, then Enter in a search field, then
      // Enter elsewhere, then a plain submit. The search test must precede the general Enter test,
      // or "Searching the page" would read as pressing Enter in “Search”.
      if (quotedValue)
        sentence = QStringLiteral("Searching for ") + *quotedValue;
      else if (pressEnter && field && field->toLower().contains(QLatin1String("search")))
        sentence = QStringLiteral("Searching ") + site();
      else if (pressEnter)
        sentence = quotedField ? QStringLiteral("Pressing Enter in ") + *quotedField
                               : QStringLiteral("Pressing Enter");
      else
        sentence = quotedField ? QStringLiteral("Submitting ") + *quotedField
                               : QStringLiteral("Submitting the form");
    } else if (kind == QLatin1String("type")) {
      // Without a value the sentence names the field instead, and without either it stays general.
      if (quotedValue)
        sentence = QStringLiteral("Typing ") + *quotedValue;
      else
        sentence = quotedField ? QStringLiteral("Filling in ") + *quotedField
                               : QStringLiteral("Filling in a field");
    } else if (kind == QLatin1String("search")) {
      sentence = quotedValue ? QStringLiteral("Searching for ") + *quotedValue
                             : QStringLiteral("Searching ") + site();
    } else if (kind == QLatin1String("select")) {
      sentence = quotedField ? QStringLiteral("Choosing ") + *quotedField
                             : QStringLiteral("Choosing an option");
    } else if (kind == QLatin1String("fill_login")) {
      sentence = QStringLiteral("Signing in to ") + site();
    } else if (kind == QLatin1String("type_code")) {
      // The template is fixed and does not use the value, even when the target holds one.
      sentence = QStringLiteral("Entering the code you gave");
    } else if (kind == QLatin1String("ask_code")) {
      sentence = QStringLiteral("Asking you for the code");
    } else if (kind == QLatin1String("ask_password")) {
      sentence = QStringLiteral("Asking you for your password");
    } else if (kind == QLatin1String("ask_captcha")) {
      sentence = QStringLiteral("Asking you to read the captcha");
    } else {
      // A kind without a branch ends here, so a new action still gives a sentence, if a general
      // one.
      sentence = QStringLiteral("Working on ") + site();
    }
  }
  // The service's own words win over the template.
  if (!own.isEmpty()) sentence = shortenUrls(own);

  Narration n{trimAtWord(sentence), host, true};
  const QString readable = readableTitle(n.text);
  if (readable == n.text) return n;
  // Where an activity line would get a neutral sentence, a step with nothing readable left is not
  // told at all.
  if (readable.isEmpty()) return std::nullopt;
  n.text = readable;
  return n;
}

// The key is built first because its length decides whether the table is used. Steps that give no
// sentence are kept too, so a finished step is not worked out again. The table belongs to the
// thread and needs no lock.
std::optional<Narration> narrateTaskStep(const std::optional<QString>& action,
                                         const std::optional<QString>& detail,
                                         const std::optional<QString>& narration,
                                         const std::optional<QString>& target,
                                         const std::optional<QString>& url) {
  const StepKey key{action, detail, narration, target, url};
  if (key.length() > kLongestRemembered)
    return tellTaskStep(action, detail, narration, target, url);
  thread_local Remembered<StepKey, std::optional<Narration>> told;
  if (const auto* held = told.find(key)) return *held;
  return told.keep(key, tellTaskStep(action, detail, narration, target, url));
}

// Divides the line just as narrateActivity does, so both agree on what is label and what is goal.
// The goal comes back without shortened addresses or removed element numbers: "Browser task · Find
// a quiet hotel" gives "Find a quiet hotel", while "Browsing · amazon.in" gives none.
std::optional<QString> taskGoalOf(const QString& line, const std::optional<QString>& title) {
  const auto [label, detail] = split(line, title);
  if (!isBrowsing(label.toLower()) || !detail || detail->isEmpty() || looksLikeUrl(*detail))
    return std::nullopt;
  return detail;
}
