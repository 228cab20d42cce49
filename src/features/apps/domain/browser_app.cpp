/*
 * Holds the fixed table of sites the assistant can sign in to, matches links and saved sign-ins to
 * them, and words the sign-in itself. Links and saved sessions are first reduced to a host and
 * then decided by isOn, so one rule settles which app a site belongs to. For a sign-in, signInWait
 * picks the state to show, signInGoal writes the task's instructions and signInFailure turns a bad
 * ending into a sentence. The table is built on first use and only read afterwards; the other
 * functions work from their arguments and that table.
 */
#include "features/apps/domain/browser_app.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <algorithm>

#include "features/apps/domain/connector_catalog.h"

namespace {

// Suffixes under which anyone may register a name. A host that is one of them (or has a single
// label) lies above every site of the table, so it would match them all.
bool isPublicSuffix(const QString& host) {
  // Two-label suffixes are enough here, because the dot test below already rejects single labels
  // such as "com". Entries are lower case, so the host must be lowered before the call, as isOn
  // does.
  static const QSet<QString> suffixes{
      "co.in",  "net.in", "org.in", "firm.in", "gen.in", "ind.in", "ac.in",  "edu.in", "res.in",
      "gov.in", "nic.in", "co.uk",  "org.uk",  "me.uk",  "ltd.uk", "plc.uk", "ac.uk",  "gov.uk",
      "com.au", "net.au", "org.au", "co.nz",   "co.jp",  "co.kr",  "com.br", "com.cn", "com.sg",
      "com.my", "co.za",  "com.mx", "com.tr",  "com.sa", "co.id",  "com.hk", "com.tw", "com.pk",
  };
  return !host.contains(u'.') || suffixes.contains(host);
}

QString sectionBlurb(ConnectorSection section) {
  switch (section) {
    case ConnectorSection::rides:
      return QStringLiteral("Rides, pickup locations and trip details.");
    case ConnectorSection::food:
      return QStringLiteral("Food, groceries and order details.");
    case ConnectorSection::shopping:
      return QStringLiteral("Products, purchases and delivery details.");
    case ConnectorSection::travel:
      return QStringLiteral("Flights, stays and booking details.");
    case ConnectorSection::entertainment:
      return QStringLiteral("Movies, events and ticket details.");
    // Sections without a line of their own, such as utilities or music, share this general one.
    default:
      return QStringLiteral("Bookings and orders, signed in once.");
  }
}

// The middle of the sentence signInGoal builds: it starts with "with" and has no closing full
// stop, because the goal's next piece begins with one. A new method needs a case here, or the goal
// would not say how to log in.
QString methodClause(SignInMethod method) {
  switch (method) {
    case SignInMethod::phone:
      return QStringLiteral(
          "with the mobile number in the details, and ask me for the one-time code the site "
          "sends");
    case SignInMethod::email:
      return QStringLiteral(
          "with the email address in the details, and ask me for the password and for any code "
          "or confirmation it needs");
    case SignInMethod::google:
      return QStringLiteral(
          "with its \"Continue with Google\" option, choosing the Google account already signed "
          "in if one is offered, and ask me for anything Google needs");
    case SignInMethod::apple:
      return QStringLiteral(
          "with its \"Continue with Apple\" option, and ask me for anything Apple needs");
    case SignInMethod::password:
      return QStringLiteral(
          "with the account and password Brivo was given for it (a password sign-in, not a "
          "one-time code), and ask me for any code or confirmation it needs after that");
  }
  return {};
}

// Whether a task's error reads as a sentence meant for people: one short line that starts with
// a capital and holds no exception, stack position or markup.
bool readableError(const QString& trimmed) {
  // Looks for a source position such as "at main.js:42": "at", a space, text without spaces, a
  // colon and digits. It is static so that the pattern is compiled once.
  static const QRegularExpression stackPosition(QStringLiteral("at \\S+:\\d+"));
  if (trimmed.isEmpty() || trimmed.size() > 240) return false;
  if (trimmed.contains(u'\n') || trimmed.contains(u'\r')) return false;
  const QChar first = trimmed.front();
  // Only the plain letters A to Z count, so a message starting with a digit, a quote or an
  // accented capital is turned down and the general sentence is shown instead.
  if (first < u'A' || first > u'Z') return false;
  if (trimmed.contains(QLatin1String("Error:")) || trimmed.contains(QLatin1String("Exception")))
    return false;
  for (const QChar c : {u'{', u'}', u'<', u'>'})
    if (trimmed.contains(c)) return false;
  return !stackPosition.match(trimmed).hasMatch();
}

}  // namespace

QStringList BrowserApp::sites() const { return QStringList{host} + extraSites; }

QString BrowserApp::logoAsset() const { return connectorLogoAsset(id); }

QString BrowserApp::blurb() const { return ownBlurb.value_or(sectionBlurb(section)); }

bool BrowserApp::takesEmail() const { return methods.contains(SignInMethod::email); }

bool BrowserApp::phoneOnly() const {
  // The emptiness test is needed because all_of is true for an empty list, and an empty list here
  // means that any method will do.
  return !methods.isEmpty() && std::all_of(methods.cbegin(), methods.cend(),
                                           [](SignInMethod m) { return m == SignInMethod::phone; });
}

QList<SignInMethod> BrowserApp::otherMethods() const {
  // An empty list stands for every method, so both are offered; the loop below would find none.
  if (methods.isEmpty()) return {SignInMethod::google, SignInMethod::apple};
  QList<SignInMethod> out;
  for (SignInMethod m : methods)
    if (m == SignInMethod::google || m == SignInMethod::apple) out.append(m);
  return out;
}

bool BrowserApp::isOn(const QString& host) const {
  const QString h = host.toLower();
  // Without this test the host "com" would pass the last comparison below for every site that ends
  // in ".com".
  if (h.isEmpty() || isPublicSuffix(h)) return false;
  for (const QString& site : sites()) {
    const QString s = site.toLower();
    // The added dot keeps matches on label boundaries: for the site "example.com", "m.example.com"
    // matches but "notexample.com" does not. The last comparison goes the other way, so a site
    // "shop.example.com" also matches the host "example.com".
    if (h == s || h.endsWith(QLatin1Char('.') + s) || s.endsWith(QLatin1Char('.') + h)) return true;
  }
  return false;
}

const QList<BrowserApp>& browserAppTable() {
  using M = SignInMethod;
  using S = ConnectorSection;
  // The lambda runs once, on the first call, and callers then share the same constant list, so the
  // returned reference stays valid while the program runs.
  static const QList<BrowserApp> table = [] {
    const QString ride = QStringLiteral("So Brivo can book your ride without stopping to ask.");
    const QString order = QStringLiteral("So Brivo can place your order without stopping to ask.");
    const QString groceries =
        QStringLiteral("So Brivo can order your groceries without stopping to ask.");
    const QString shop = QStringLiteral("So Brivo can shop for you without stopping to ask.");
    const QString tickets =
        QStringLiteral("So Brivo can book your tickets without stopping to ask.");
    const QString trips = QStringLiteral("So Brivo can book your trips without stopping to ask.");
    const auto app = [](QString id, QString name, QString initial, S section, QString host,
                        QString startUrl, QList<M> methods, bool connectFirst, QString reason) {
      return BrowserApp{.id = std::move(id),
                        .name = std::move(name),
                        .initial = std::move(initial),
                        .section = section,
                        .host = std::move(host),
                        .startUrl = std::move(startUrl),
                        .reason = std::move(reason),
                        .methods = std::move(methods),
                        .connectFirst = connectFirst};
    };
    // Order counts: browserAppAt returns the first app that matches, and the two lines after this
    // list address entries by position.
    QList<BrowserApp> apps{
        app("google", "Google", "G", S::utilities, "google.com", "https://accounts.google.com/",
            {M::email}, false, "So Brivo can continue with Google on your apps without asking."),
        app("uber", "Uber", "U", S::rides, "uber.com", "https://m.uber.com/",
            {M::phone, M::google, M::apple}, true, ride),
        app("ola", "Ola", "O", S::rides, "olacabs.com", "https://book.olacabs.com/", {}, true,
            ride),
        app("swiggy", "Swiggy", "S", S::food, "swiggy.com", "https://www.swiggy.com/", {M::phone},
            true, order),
        app("zomato", "Zomato", "Z", S::food, "zomato.com", "https://www.zomato.com/", {}, true,
            order),
        app("blinkit", "Blinkit", "B", S::food, "blinkit.com", "https://blinkit.com/", {M::phone},
            true, groceries),
        app("zepto", "Zepto", "Z", S::food, "zeptonow.com", "https://www.zeptonow.com/", {M::phone},
            true, groceries),
        app("amazon", "Amazon", "a", S::shopping, "amazon.in", "https://www.amazon.in/", {M::phone},
            true, shop),
        app("flipkart", "Flipkart", "F", S::shopping, "flipkart.com", "https://www.flipkart.com/",
            {M::phone}, true, shop),
        app("myntra", "Myntra", "M", S::shopping, "myntra.com", "https://www.myntra.com/",
            {M::phone}, true, shop),
        app("district", "District", "D", S::entertainment, "district.in",
            "https://www.district.in/", {}, true, tickets),
        app("bookmyshow", "BookMyShow", "B", S::entertainment, "bookmyshow.com",
            "https://in.bookmyshow.com/", {M::phone, M::google, M::apple}, false, tickets),
        app("air_india", "Air India", "AI", S::travel, "airindia.com", "https://www.airindia.com/",
            {}, false, "So Brivo can book and check you in without stopping to ask."),
        app("makemytrip", "MakeMyTrip", "M", S::travel, "makemytrip.com",
            "https://www.makemytrip.com/", {}, false, trips),
        app("cleartrip", "Cleartrip", "C", S::travel, "cleartrip.com", "https://www.cleartrip.com/",
            {}, false, trips),
    };
    // These indexes count from zero in the list above: 0 is the first entry and 6 the seventh.
    // Adding, removing or moving an entry before either one means changing the index too, or the
    // blurb or extra site lands on another app.
    apps[0].ownBlurb = QStringLiteral("Continue with Google on Zomato, Swiggy and other apps.");
    apps[6].extraSites = {QStringLiteral("zepto.com")};
    return apps;
  }();
  return table;
}

// Ids are compared exactly, case included. The result is a copy, so changing it leaves the table
// alone.
std::optional<BrowserApp> browserAppById(const QString& id) {
  for (const BrowserApp& app : browserAppTable())
    if (app.id == id) return app;
  return std::nullopt;
}

std::optional<BrowserApp> browserAppAt(const QList<BrowserApp>& apps,
                                       const std::optional<QString>& link) {
  if (!link || link->isEmpty()) return std::nullopt;
  const QString host = QUrl(*link).host().toLower();
  if (host.isEmpty()) return std::nullopt;
  for (const BrowserApp& app : apps)
    if (app.isOn(host)) return app;
  return std::nullopt;
}

std::optional<BrowserApp> browserAppAt(const std::optional<QString>& link) {
  return browserAppAt(browserAppTable(), link);
}

std::optional<SavedSignIn> sessionIn(const BrowserApp& app, const QList<SavedSignIn>& saved) {
  for (const SavedSignIn& s : saved) {
    const QString host = QUrl::fromUserInput(s.site).host().toLower();
    if (app.isOn(host.isEmpty() ? s.site.toLower() : host)) return s;
  }
  return std::nullopt;
}

std::optional<QString> emailAddress(const QString& text) {
  static const QRegularExpression address(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"),
                                          QRegularExpression::UseUnicodePropertiesOption);
  const QString trimmed = text.trimmed();
  if (!address.match(trimmed).hasMatch()) return std::nullopt;
  return trimmed;
}

// The goal names both the way in and the sign of success, so a task is told not to stop at a form
// still on screen or to create a second account.
QString signInGoal(const BrowserApp& app, SignInMethod method) {
  return QStringLiteral("Log in to ") + app.name + u' ' + methodClause(method) +
         QStringLiteral(
             ". Choose log in, not sign up: the account already exists. You are done only when "
             "the page shows the account is signed in (its name, profile or account menu); a "
             "sign-up or log-in form still on screen means you are not done.");
}

QString signInFailure(const BrowserApp& app, const std::optional<QString>& error,
                      const std::optional<QString>& outcome, const QString& status) {
  // The status is tested first, so a stopped or interrupted task gets its own sentence even when
  // it also carries an outcome or an error.
  if (status == QLatin1String("cancelled"))
    return QStringLiteral("Signing in to ") + app.name + QStringLiteral(" was stopped.");
  if (status == QLatin1String("interrupted"))
    return QStringLiteral("Brivo's browser restarted while signing in to ") + app.name +
           QStringLiteral(". Try again.");
  // A missing outcome becomes empty text, which equals none of the outcomes below, so control
  // falls through to the error.
  const QString why = outcome.value_or(QString());
  if (why == QLatin1String("no_answer"))
    return QStringLiteral("The code took too long. Try again.");
  if (why == QLatin1String("blocked"))
    return app.name + QStringLiteral(" stopped Brivo's browser at a security check.");
  if (why == QLatin1String("stuck") || why == QLatin1String("max_steps") ||
      why == QLatin1String("timeout"))
    return QStringLiteral("Brivo couldn't find its way through ") + app.name +
           QStringLiteral("'s sign-in.");
  // The task's own words are shown only when readableError accepts them. "Wrong password." is
  // passed on; "TypeError: x is undefined" holds "Error:" and gives way to the general sentence.
  const QString said = error.value_or(QString()).trimmed();
  if (readableError(said)) return said;
  return QStringLiteral("Brivo couldn't sign in to ") + app.name + QStringLiteral(". Try again.");
}

QString vaultSiteHost(const QString& site) {
  QString s = site.trimmed().toLower();
  for (const auto scheme : {QLatin1String("http://"), QLatin1String("https://")})
    if (s.startsWith(scheme)) {
      s = s.mid(scheme.size());
      break;
    }
  if (s.startsWith(QLatin1String("www."))) s = s.mid(4);
  // Starts at the full length, so a site with none of the stop characters is kept whole. The
  // earliest stop wins: "example.com:8080/login?x=1" has stops at 11, 16 and 22, and is cut at 11
  // to "example.com".
  qsizetype cut = s.size();
  for (const QChar stop : {u'/', u':', u'?', u'#'}) {
    const qsizetype at = s.indexOf(stop);
    if (at >= 0) cut = std::min(cut, at);
  }
  return s.left(cut).toLower();
}

QString maskedAccount(const QString& account) {
  const QString a = account.trimmed();
  static const QString dots = QStringLiteral("•••");
  // The search starts at index 1, so a leading "@" does not make the text an e-mail address and at
  // least one character stands before the sign. The whole domain stays visible.
  if (const qsizetype at = a.indexOf(u'@', 1); at > 0) return a.left(1) + dots + a.mid(at);
  QString digits;
  qsizetype withoutSpaces = 0;
  for (const QChar c : a) {
    if (c == u' ') continue;
    ++withoutSpaces;
    if (c >= u'0' && c <= u'9') digits += c;
  }
  // Holds only when everything but spaces is a digit and there are at least six: "98765 43210"
  // gives "•••• 3210". With a "+" in front the counts differ (12 digits against 13 characters for
  // "+91 98765 43210"), so the result is "+9•••".
  if (digits.size() > 5 && digits.size() == withoutSpaces)
    return QStringLiteral("•••• ") + digits.right(4);
  // Text of three characters or fewer shows nothing of itself, since two visible letters would
  // give most of it away.
  if (a.size() > 3) return a.left(2) + dots;
  return dots;
}

SignInWait signInWait(const BrowserApp& app, std::optional<SignInMethod> requested,
                      const std::optional<QString>& knownEnding, bool opening, bool codeAsked) {
  // The tests run from the most specific state to the least. A chosen method other than the phone
  // decides at once, even if a code was asked for or the page is still opening.
  if (requested && *requested != SignInMethod::phone) return SignInWait::method;
  if (requested == SignInMethod::phone || codeAsked) return SignInWait::code;
  if (opening) return SignInWait::opening;
  // A known number is offered only where the phone is the sole way in; an app that accepts several
  // methods, or any, asks first.
  if (knownEnding && app.phoneOnly()) return SignInWait::usingKnown;
  return SignInWait::ask;
}
