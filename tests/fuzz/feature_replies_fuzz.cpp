// Links: feature_daymap feature_discover feature_mail feature_inputs feature_whatsapp_link
// Options: -max_len=65536
//
// What the service sends the screens of the newer features, on arbitrary bytes: the Discover
// feed, apps, accounts and inbox controls, an e-mail, calls and the forwarding set-up, people and
// places, the context import's review, the profile and the world, the WhatsApp link and its chats,
// the location, saved places and the day map. Each reader gets the whole reply and each item of
// it, as the service lists them. Nothing may crash; a reader may refuse what it cannot read with
// an error, which its caller shows. The modules linked bring the calls, connections, profile,
// location and places with them.

#include <QString>
#include <QTimeZone>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>

#include "core/utils/json.h"
#include "features/apps/domain/connected_apps.h"
#include "features/apps/domain/home_shortcuts.h"
#include "features/apps/domain/inbox_controls.h"
#include "features/apps/domain/linked_accounts.h"
#include "features/calls/domain/forward_setup.h"
#include "features/calls/domain/phone_call.h"
#include "features/connections/domain/connection.h"
#include "features/daymap/domain/day_map.h"
#include "features/discover/domain/discover_feed.h"
#include "features/inputs/domain/import_review.h"
#include "features/location/domain/live_place.h"
#include "features/mail/domain/mail_view.h"
#include "features/places/domain/place.h"
#include "features/profile/domain/profile.h"
#include "features/whatsapp_link/domain/whatsapp_link.h"

namespace {

// A reader may throw what its callers catch (a format error of a reply that is not an object);
// anything else, a crash or a sanitizer's report, ends the run.
void tryReading(const std::function<void()>& read) {
  try {
    read();
  } catch (const std::exception&) {
  }
}

// Readers of a whole reply.
void readReply(const Json& reply) {
  tryReading([&] { (void)DiscoverFeed::fromJson(reply); });
  tryReading([&] { (void)InboxControls::fromJson(reply); });
  tryReading([&] { (void)ShortcutRotation::fromJson(reply); });
  tryReading([&] { (void)MailOpened::fromJson(reply); });
  tryReading([&] { (void)MailView::fromJson(reply); });
  tryReading([&] { (void)ForwardSetup::fromJson(reply); });
  tryReading([&] { (void)PhoneCall::fromJson(reply); });
  tryReading([&] { (void)ConnectionDetail::tryParse(reply); });
  tryReading([&] {
    const ConnectionDraft draft = ConnectionDraft::fromParsed(reply, QStringLiteral("Others"));
    (void)draft.mergedWith(reply).toJson();
  });
  tryReading([&] { (void)ImportReview::fromJson(reply); });
  tryReading([&] { (void)Profile::fromJson(reply); });
  tryReading([&] { (void)World::fromJson(reply); });
  tryReading([&] { (void)WhatsAppLink::fromJson(reply); });
  tryReading([&] { (void)WaPairCode::fromJson(reply); });
  tryReading([&] { (void)waLinkStatusFromJson(reply); });
  tryReading([&] { (void)LivePlace::fromJson(reply); });
  tryReading([&] { (void)PlaceDetails::fromJson(reply); });
  tryReading([&] { (void)DayMap::fromJson(reply, QTimeZone::utc()); });
  tryReading([&] { (void)DayMap::fromJson(reply, QTimeZone(3600 * 14)); });
}

// Readers of one item of a list.
void readItem(const Json& item) {
  tryReading([&] { (void)DiscoverIdea::fromJson(item); });
  tryReading([&] { (void)ConnectedApp::fromJson(item); });
  tryReading([&] { (void)Account::fromJson(item); });
  tryReading([&] { (void)MailFile::fromJson(item); });
  tryReading([&] { (void)PhoneCall::fromJson(item); });
  tryReading([&] { (void)CallTurn::fromJson(item); });
  tryReading([&] { (void)PostCallQuestion::fromJson(item); });
  tryReading([&] { (void)AnsweredCall::fromJson(item); });
  tryReading([&] { (void)Connection::tryParse(item); });
  tryReading([&] { (void)ConnectionActivity::tryParse(item); });
  tryReading([&] { (void)ReviewItem::fromJson(item); });
  tryReading([&] { (void)LearningUnit::fromJson(item); });
  tryReading([&] { (void)WorldArea::fromJson(item); });
  tryReading([&] { (void)WaChat::fromJson(item).toJson(); });
  tryReading([&] { (void)PlaceSuggestion::fromJson(item); });
  tryReading([&] { (void)Place::tryParse(item); });
  tryReading([&] { (void)DayItem::tryParse(item, QTimeZone::utc()); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const std::optional<Json> value = parseJsonOrNull(bytes);
  if (!value) return 0;
  readReply(*value);
  readItem(*value);
  // Lists come as the reply itself or under a member of it.
  for (const Json& item : itemsOf(*value)) readItem(item);
  if (value->is_object())
    for (const auto& [key, member] : value->items()) {
      (void)key;
      readReply(member);
      if (member.is_array())
        for (const Json& item : member) readItem(item);
    }
  return 0;
}
