/*
 * Sends the user's sentence to the connections service and turns the JSON reply into a contact.
 * Failures become an empty result instead of an exception, so callers have one case to handle.
 */
#include "features/calls/presentation/providers/contact_reader.h"

#include "core/errors/settle.h"
#include "features/connections/data/connections_api.h"

namespace {

// A missing key or a non-string value, such as null or a number, gives an empty string;
// get<std::string>() would throw on those.
QString textOf(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                               : QString();
}

}  // namespace

QCoro::Task<std::optional<ReadContact>> ContactReader::read(QString told) {
  auto api = api_;
  const auto parse = [api, told] { return api->parse(told); };
  const auto [reply, failure] = co_await settle(parse);
  if (failure || !reply) co_return std::nullopt;
  ReadContact contact{.name = textOf(*reply, "name").trimmed(),
                      .phone = textOf(*reply, "phone").trimmed()};
  // Tested after trimming, so a phone of blanks counts as none. An empty name is accepted.
  if (contact.phone.isEmpty()) co_return std::nullopt;
  co_return contact;
}

const Provider<ContactReader> contactReaderProvider([](Ref& ref) {
  return std::make_shared<ContactReader>(ref.watch(connectionsApiProvider));
});
