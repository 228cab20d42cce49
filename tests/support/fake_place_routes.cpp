/*
 * Answers the location, saved-place, address-search and day-map routes from an in-memory store and
 * a constant table of streets. installPlaceRoutes binds the paths to FakePlaces methods, which
 * FakeService runs on its server threads while a test may call the setters, so the changing state
 * sits behind mutex_. That mutex is not recursive: a method that calls another locking one, as
 * seedDemo and seedDays do, must not hold it. addPlace and POST draw on one running serial for
 * ids.
 */
#include "fake_place_routes.h"

#include <QByteArray>
#include <QDate>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "fake_routes.h"

using Json = FakePlaces::Json;
using Request = FakeService::Request;
using Response = FakeService::Response;
using fake_routes::bodyOf;
using fake_routes::error;
using fake_routes::lower;
using fake_routes::ok;

namespace {

constexpr auto kPlaces = "/v1/places";
// The limit itself still counts as near: location withholds the name only beyond 2 km.
constexpr double kNamedWithinKm = 2;

// For " ba " the first kept character is at 1 and the last at 2, so the length is 2 - 1 + 1 = 2. A
// text of blanks alone returns early, because substr would throw on npos.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\n") - first + 1);
}

// The one encoded segment after a collection's path, decoded: an id holding "/" arrives as one
// segment ("a%2Fb").
std::string idAfter(const Request& request, const std::string& collection) {
  // The raw target is read because httplib hands over its path already decoded, where an id's
  // "%2F" would look like a separator.
  const std::string path = request.target.substr(0, request.target.find('?'));
  // rfind from position 0 tests for a leading match only. A target outside the collection gives an
  // empty id, which details answers with 404.
  if (path.rfind(collection + "/", 0) != 0) return {};
  const std::string piece = path.substr(collection.size() + 1);
  return QByteArray::fromPercentEncoding(QByteArray::fromStdString(piece)).toStdString();
}

// Great-circle distance by the haversine formula, from degrees to kilometres; 12742 is the Earth's
// mean diameter. A hundredth of a degree of latitude comes to about 1.11 km.
double kmBetween(double lat1, double lng1, double lat2, double lng2) {
  constexpr double rad = 3.141592653589793 / 180;
  const double h =
      std::pow(std::sin((lat2 - lat1) * rad / 2), 2) +
      std::cos(lat1 * rad) * std::cos(lat2 * rad) * std::pow(std::sin((lng2 - lng1) * rad / 2), 2);
  // Rounding can lift h slightly above 1 for opposite points, where asin would give NaN.
  return 12742 * std::asin(std::sqrt(std::min(h, 1.0)));
}

// One suggestion and its resolved form: search sends the id and the two texts, and details adds
// the address, area and coordinates for the same id.
struct Street {
  const char* placeId;
  const char* mainText;
  const char* secondaryText;
  const char* address;
  const char* area;
  double lat;
  double lng;
};

// What the search knows: streets and places in Bengaluru whose names begin "Ba".
constexpr Street kStreets[] = {
    {"place-baker", "Baker Street Cafe", "100 Feet Road, Indiranagar",
     "Baker Street Cafe, 100 Feet Road", "Indiranagar", 12.9784, 77.6408},
    {"place-bank", "Bank of Baroda", "MG Road, Shanthala Nagar", "Bank of Baroda, 26 MG Road",
     "Shanthala Nagar", 12.9756, 77.6050},
    {"place-blank", "Bamboo Grove", "Koramangala 5th Block", "", "Koramangala", 12.9352, 77.6245},
    {"place-text-lat", "Banashankari Temple", "Banashankari", "Kanakapura Road", "Banashankari",
     12.9155, 77.5736},
    {"place-basavanagudi", "Basavanagudi Market", "Gandhi Bazaar", "Gandhi Bazaar Main Road",
     "Basavanagudi", 12.9422, 77.5738},
    {"place-bayleaf", "Bay Leaf Apartments", "HSR Layout Sector 2", "14th Main Road, Sector 2",
     "HSR Layout", 12.9116, 77.6474},
    {"place-bagmane", "Bagmane Tech Park", "CV Raman Nagar", "CV Raman Nagar Main Road",
     "CV Raman Nagar", 12.9833, 77.6614},
    {"place-balaji", "Balaji Tower", "Whitefield", "ITPL Main Road", "Whitefield", 12.9698,
     77.7500},
};

// An empty end, location or source drops its key, while title and start are written even when
// empty: a free stretch carries title "" but no location. The ordered JSON keeps keys as inserted,
// so certainty comes last.
Json item(const std::string& kind, const std::string& title, const std::string& start,
          const std::string& end, const std::string& location, const std::string& source,
          const std::string& certainty) {
  Json out{{"kind", kind}, {"title", title}, {"start", start}};
  if (!end.empty()) out["end"] = end;
  if (!location.empty()) out["location"] = location;
  if (!source.empty()) out["source"] = source;
  out["certainty"] = certainty;
  return out;
}

}  // namespace

FakePlaces::FakePlaces() = default;

// Calling this again adds the three places a second time under new ids, while the seeded days are
// replaced.
void FakePlaces::seedDemo() {
  addPlace("Home", "🏠", "Flat 4B, Lakeview Apartments, 12th Main", "Indiranagar", "Bengaluru", true,
           "Ring twice; the bell is slow.", std::make_pair(kHereLat + 0.001, kHereLng));
  addPlace("Office", "🏢", "WeWork Galaxy, 43 Residency Road", "Shanthala Nagar", "Bengaluru", false,
           "Use Gate 2 and call security.", std::make_pair(12.9667, 77.6081));
  addPlace("Gym", "🏋️", "Cult Fit, 80 Feet Road", "Koramangala", "Bengaluru");
  const QDate today = QDate::currentDate();
  seedDays(today.year(), today.month(), today.day());
  stagger_ = true;
}

// Unlike a POST, this leaves other defaults alone, so the caller has to keep to one default.
// Without a pin, lat and lng are present as null.
Json FakePlaces::addPlace(const std::string& label, const std::string& emoji,
                          const std::string& address, const std::string& area,
                          const std::string& city, bool isDefault, const std::string& note,
                          std::optional<std::pair<double, double>> pin) {
  std::lock_guard lock(mutex_);
  // The serial is raised before use, so the first id is "pl1".
  Json place{{"id", "pl" + std::to_string(++serial_)},
             {"label", label},
             {"emoji", emoji},
             {"address", address},
             {"area", area},
             {"city", city},
             {"note", note},
             {"isDefault", isDefault},
             {"createdAt", "2026-02-01T10:00:00Z"},
             {"lat", pin ? Json(pin->first) : Json()},
             {"lng", pin ? Json(pin->second) : Json()},
             {"placeId", nullptr}};
  places_.push_back(place);
  return place;
}

// Returns a copy made under the lock, so a test can inspect it while requests go on changing the
// store.
Json FakePlaces::places() const {
  std::lock_guard lock(mutex_);
  return places_;
}

void FakePlaces::setHereName(const std::string& label, const std::string& city) {
  std::lock_guard lock(mutex_);
  hereLabel_ = label;
  hereCity_ = city;
}

void FakePlaces::setSearchEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  searchEnabled_ = enabled;
}

void FakePlaces::holdSearch(const std::string& text) {
  std::lock_guard lock(mutex_);
  held_.insert(text);
}

void FakePlaces::setStagger(bool stagger) {
  std::lock_guard lock(mutex_);
  stagger_ = stagger;
}

void FakePlaces::setDay(const std::string& date, Json reply) {
  std::lock_guard lock(mutex_);
  days_[date] = std::move(reply);
}

// The date must be valid: an invalid one formats as an empty text, and both replies would land
// under the same key.
void FakePlaces::seedDays(int year, int month, int day) {
  const QDate today(year, month, day);
  // Builds a local time without an offset, such as "2026-03-05T19:30:00".
  const auto at = [](const QDate& date, const char* time) {
    return date.toString(Qt::ISODate).toStdString() + "T" + time;
  };
  // addDays carries over month and year ends: 31 December gives 1 January.
  const QDate tomorrow = today.addDays(1);
  // The items stand out of time order, the 19:30 dinner before the 07:00 run, and day sends them
  // that way, so a client showing a timeline has to sort them.
  setDay(today.toString(Qt::ISODate).toStdString(),
         Json{{"date", today.toString(Qt::ISODate).toStdString()},
              {"summary",
               "A busy morning, a gap after lunch, and dinner with Korin at 7:30. Leave by 7 to "
               "make it across town."},
              {"items",
               Json::array({
                   item("event", "Dinner with Korin", at(today, "19:30:00"), at(today, "21:00:00"),
                        "Fatty Bao, Indiranagar", "Gmail", "flexible"),
                   item("routine", "Morning run", at(today, "07:00:00"), at(today, "07:45:00"),
                        "Cubbon Park", "Routine", "flexible"),
                   item("event", "Design review", at(today, "09:30:00"), at(today, "10:30:00"),
                        "Zoom", "Google Calendar", "fixed"),
                   item("free", "", at(today, "10:30:00"), at(today, "12:30:00"), "", "", "fixed"),
                   item("event", "Lunch with Priya", at(today, "12:30:00"), at(today, "13:30:00"),
                        "Toit, 100 Feet Road", "WhatsApp", "tentative"),
                   item("event", "Call the plumber back", at(today, "14:00:00"), "", "", "Brivo",
                        "fixed"),
                   item("free", "", at(today, "15:00:00"), at(today, "18:00:00"), "", "", "fixed"),
               })},
              {"calendarConnected", true}});
  setDay(tomorrow.toString(Qt::ISODate).toStdString(),
         Json{{"date", tomorrow.toString(Qt::ISODate).toStdString()},
              {"summary", ""},
              {"items", Json::array({item("free", "", at(tomorrow, "09:00:00"),
                                          at(tomorrow, "18:00:00"), "", "", "fixed")})},
              {"calendarConnected", false}});
}

Response FakePlaces::location(const Request& request) const {
  const Json body = bodyOf(request);
  // Malformed JSON reaches this as an empty object and gets the same 400. The contains checks must
  // come first, since [] with a missing key is undefined on a const object.
  if (!body.contains("lat") || !body.contains("lng") || !body["lat"].is_number() ||
      !body["lng"].is_number())
    return error(400, "bad_request", "Send lat and lng.");
  std::lock_guard lock(mutex_);
  if (kmBetween(body["lat"].get<double>(), body["lng"].get<double>(), kHereLat, kHereLng) >
      kNamedWithinKm)
    return ok(Json{{"hasLocation", false}});
  return ok(
      Json{{"hasLocation", true}, {"label", hereLabel_}, {"city", hereCity_}, {"stale", false}});
}

Response FakePlaces::search(const Request& request) const {
  const std::string text = request.queryValue("q");
  const std::string wanted = lower(trimmed(text));
  bool enabled = false;
  bool hold = false;
  // With stagger on, "ba" waits (8 - 2) * 120 = 720 ms, "baker" 360 ms, and eight or more
  // characters 0. The size is cast to int because 8 minus a larger unsigned size would wrap.
  int delayMs = 0;
  {
    std::lock_guard lock(mutex_);
    enabled = searchEnabled_;
    // Holding goes by the text exactly as sent, while matching and the delay use the trimmed
    // lower-case form: holding "Bak" leaves "bak" alone.
    hold = held_.count(text) > 0;
    // Shorter texts answer later, so answers overtake one another while the user types.
    if (stagger_) delayMs = std::max(0, 8 - static_cast<int>(wanted.size())) * 120;
  }
  Json suggestions = Json::array();
  // Without this test an empty text or "b" would be a prefix of every name and bring all eight.
  // "ban" gives two, Bank of Baroda and Banashankari Temple.
  if (wanted.rfind("ba", 0) == 0)
    for (const Street& street : kStreets)
      if (lower(street.mainText).rfind(wanted, 0) == 0)
        suggestions.push_back({{"placeId", street.placeId},
                               {"description", std::string(street.mainText) + ", " +
                                                   street.secondaryText + ", Bengaluru"},
                               {"mainText", street.mainText},
                               {"secondaryText", street.secondaryText}});
  // Sleeps after the mutex is released, so other requests can overtake this one.
  if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
  Response response = enabled ? ok(Json{{"enabled", true}, {"suggestions", suggestions}})
                              : ok(Json{{"enabled", false}, {"suggestions", suggestions}});
  // Only marks the answer; FakeService does the waiting after this returns, so the suggestions are
  // fixed before the release.
  response.hold = hold;
  return response;
}

Response FakePlaces::details(const Request& request) const {
  const std::string id = idAfter(request, "/v1/maps/place");
  for (const Street& street : kStreets) {
    if (id != street.placeId) continue;
    Json out{{"placeId", street.placeId}, {"name", street.mainText}, {"address", street.address},
             {"lat", street.lat},         {"lng", street.lng},       {"area", street.area},
             {"city", "Bengaluru"}};
    // to_string writes six decimals, so lat becomes the text "12.915500".
    if (id == "place-text-lat") out["lat"] = std::to_string(street.lat);
    return ok(out);
  }
  return error(404, "not_found", "No such place.");
}

// The exact collection path lists or adds; any other path is taken as one id. The lock is held
// throughout, so other requests see the change of default as one step.
Response FakePlaces::placesRoute(const Request& request) {
  std::lock_guard lock(mutex_);
  if (request.path == kPlaces) {
    if (request.method == "GET") return ok(Json{{"items", places_}});
    if (request.method != "POST") return error(405, "method", "Not here.");
    Json body = bodyOf(request);
    if (trimmed(body.value("label", std::string())).empty())
      return error(422, "invalid", "A place needs a label.");
    Json stored{{"id", "pl" + std::to_string(++serial_)}};
    for (auto& [key, value] : body.items()) stored[key] = value;
    // Written after the body's fields, so a createdAt sent by the client does not survive.
    stored["createdAt"] = "2026-03-05T09:00:00Z";
    // Runs before the new place is appended, so its own flag is not cleared.
    if (stored.value("isDefault", false))
      for (Json& other : places_) other["isDefault"] = false;
    places_.push_back(stored);
    return ok(stored);
  }
  const std::string id = idAfter(request, kPlaces);
  // The iterator stays valid through the loop that clears defaults, because that changes values
  // without adding or removing places.
  const auto found = std::find_if(places_.begin(), places_.end(),
                                  [&](const Json& p) { return p.value("id", "") == id; });
  if (found == places_.end()) return error(404, "not_found", "That place is gone.");
  if (request.method == "DELETE") {
    places_.erase(found);
    return Response::empty(204);
  }
  if (request.method != "PATCH") return error(405, "method", "Not here.");
  const Json body = bodyOf(request);
  // Clears the whole list, this place included; the merge below sets its flag again, so the order
  // matters. A false or missing isDefault leaves the other places as they are.
  if (body.value("isDefault", false))
    for (Json& other : places_) other["isDefault"] = false;
  // Keys missing from the body keep their stored values. The id is skipped, so the place stays
  // reachable under its path.
  for (auto& [key, value] : body.items())
    if (key != "id") (*found)[key] = value;
  return ok(*found);
}

Response FakePlaces::day(const Request& request) const {
  const std::string date = request.queryValue("date");
  std::lock_guard lock(mutex_);
  const auto seeded = days_.find(date);
  if (seeded != days_.end()) return ok(seeded->second);
  return ok(Json{
      {"date", date}, {"summary", ""}, {"items", Json::array()}, {"calendarConnected", false}});
}

// Single places are registered with a closing slash, so the bare collection path never matches the
// prefix. FakeService matches the decoded path, where "%2F" is already "/", and idAfter goes back
// to the raw target for the id.
void installPlaceRoutes(FakeService& service, FakePlaces& store) {
  service.on("POST", "/v1/location", [&store](const Request& r) { return store.location(r); });
  service.on("GET", "/v1/maps/search", [&store](const Request& r) { return store.search(r); });
  service.onPrefix("GET", "/v1/maps/place/",
                   [&store](const Request& r) { return store.details(r); });
  const auto places = [&store](const Request& r) { return store.placesRoute(r); };
  service.on("GET", kPlaces, places);
  service.on("POST", kPlaces, places);
  for (const char* method : {"PATCH", "DELETE"}) service.onPrefix(method, "/v1/places/", places);
  service.on("GET", "/v1/daymap", [&store](const Request& r) { return store.day(r); });
}
