/*
 * Turns location calls into requests on the service client and their JSON replies into domain
 * values. Each call holds its own copy of the client pointer while it waits, then hands the reply
 * to the fromJson of the type it returns.
 */
#include "features/location/data/location_api.h"

#include "core/network/url_encoding.h"
#include "core/utils/json.h"

const Provider<LocationApi> locationApiProvider([](Ref& ref) {
  return std::make_shared<LocationApi>(ref.watch(apiClientProvider));
});

QCoro::Task<std::optional<LivePlace>> LocationApi::report(GeoPoint point) {
  // The coroutine's copy keeps the client alive through the request, even if this object goes away
  // first.
  auto client = client_;
  const Json reply = co_await client->postJson(QStringLiteral("/v1/location"), point.toJson());
  std::optional<LivePlace> place = LivePlace::fromJson(reply);
  co_return place;
}

QString LocationApi::searchPath(const QString& text, const std::optional<GeoPoint>& near,
                                const QString& session) {
  // Text and session are encoded so that their characters cannot split the query. The text "cafe"
  // with session "s1" and no point gives /v1/maps/search?q=cafe&session=s1.
  QString path = QStringLiteral("/v1/maps/search?q=") + encodeQueryValue(text) +
                 QStringLiteral("&session=") + encodeQueryValue(session);
  // Latitude and longitude go together or not at all; the accuracy of the fix is not sent.
  if (near)
    path += QStringLiteral("&lat=") + doubleText(near->lat) + QStringLiteral("&lng=") +
            doubleText(near->lng);
  return path;
}

QCoro::Task<std::optional<QList<PlaceSuggestion>>> LocationApi::search(QString text,
                                                                       std::optional<GeoPoint> near,
                                                                       QString session) {
  auto client = client_;
  const Json reply = co_await client->getJson(searchPath(text, near, session));
  const Json& object = asJson(reply);
  const auto enabled = object.find("enabled");
  // Only the boolean true counts as on. An enabled reply without suggestions gives an empty list,
  // so a caller can tell "nothing found" from "search is off".
  if (enabled == object.end() || !enabled->is_boolean() || !enabled->get<bool>())
    co_return std::nullopt;
  QList<PlaceSuggestion> suggestions;
  const auto list = object.find("suggestions");
  if (list != object.end())
    for (const Json& entry : asJsonList(*list))
      suggestions.append(PlaceSuggestion::fromJson(entry));
  co_return suggestions;
}

QCoro::Task<std::optional<PlaceDetails>> LocationApi::details(QString placeId, QString session) {
  auto client = client_;
  const Query query{{QStringLiteral("session"), session}};
  const Json reply = co_await client->getJson(
      QStringLiteral("/v1/maps/place/") + encodePathComponent(placeId), query);
  std::optional<PlaceDetails> details = PlaceDetails::fromJson(asJson(reply));
  co_return details;
}
