/*
 * Plays the service side of linking a WhatsApp account: a stage, chat lists and a selection in
 * memory, with HTTP handlers that read and change them. A POST of a phone number starts pairing,
 * step() moves the stage on, and linkLocked() turns the state into the JSON that the link's GET
 * and step() answer. Methods ending in Locked expect the caller to hold mutex, while the other
 * methods here that touch the state take it themselves. Selections sent by a client pass through
 * keepWithinCapsLocked, which drops what is unknown, repeated or over the limits.
 */
#include "fake_whatsapp_routes.h"

#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>

#include "fake_routes.h"

namespace {

using Json = FakeWhatsApp::Json;
using Response = FakeService::Response;
using fake_routes::bodyOf;
using fake_routes::error;
using fake_routes::fromLoopback;
using fake_routes::lower;
using fake_routes::segmentsOf;
using fake_routes::textOf;

constexpr auto kLink = "/v1/me/whatsapp/link";

std::string path(const std::string& tail = "") { return std::string(kLink) + tail; }

// Handlers that offer this switch test it before anything else, so the request's content doesn't
// matter while it is on.
Response notOffered() { return error(404, "not_found", "WhatsApp isn't offered here."); }

// A chat without a "kind" counts as a contact.
bool isGroup(const Json& chat) { return chat.value("kind", "") == "group"; }

const char* const kFirstNames[] = {"Asha",  "Ravi",   "Meera", "Karan",  "Divya", "Arjun",
                                   "Nisha", "Vikram", "Priya", "Sameer", "Leela", "Farah"};
const char* const kLastNames[] = {"Rao", "Shah", "Iyer", "Kapoor", "Menon", "Das", "Bose", "Nair"};
const char* const kGroups[] = {"Family",       "Flat 4B",   "Cycling club", "School friends",
                               "Office lunch", "Book club", "Cousins",      "Trip to Goa"};

}  // namespace

std::string fakeAvatarPng() {
  // Someone's photo, as far as a list row shows one: a head and shoulders on a soft backdrop.
  QImage image(96, 96, QImage::Format_ARGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient backdrop(0, 0, 0, 96);
  backdrop.setColorAt(0, QColor(0x9c, 0xc5, 0xd8));
  backdrop.setColorAt(1, QColor(0x5f, 0x8f, 0xa8));
  // Covers the whole image, whose pixels are uninitialised until they are painted.
  p.fillRect(image.rect(), backdrop);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x3a, 0x4a, 0x6b));
  // Reaches down to y = 122 in a picture 96 high, so only the upper part shows, as shoulders.
  p.drawEllipse(QRectF(14, 62, 68, 60));
  p.setBrush(QColor(0xd9, 0xa4, 0x7e));
  p.drawEllipse(QRectF(31, 22, 34, 40));
  p.setBrush(QColor(0x2e, 0x22, 0x1c));
  // Qt counts angles in sixteenths of a degree, so this is the upper half of the ellipse.
  p.drawChord(QRectF(29, 18, 38, 30), 0, 180 * 16);
  // The painter must be done with the image before it is encoded.
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// Jumps straight to any stage, without the order that step() follows. The phone is replaced as
// well, and is kept without its "+", which linkLocked adds.
void FakeWhatsApp::setStage(Stage stage, std::string phone) {
  std::lock_guard lock(mutex);
  phone_ = std::move(phone);
  setStageLocked(stage);
}

FakeWhatsApp::Stage FakeWhatsApp::stage() const {
  std::lock_guard lock(mutex);
  return stage_;
}

void FakeWhatsApp::setStageLocked(Stage stage) {
  // settingUp and connected both count as linked, so going from one to the other doesn't call
  // linked; pairing to settingUp calls it with true, and connected to banned with false.
  const bool was = stage_ == Stage::connected || stage_ == Stage::settingUp;
  stage_ = stage;
  if (stage == Stage::settingUp || stage == Stage::connected) everLinked_ = true;
  const bool is = stage_ == Stage::connected || stage_ == Stage::settingUp;
  // The callback runs while mutex is held.
  if (was != is && linked) linked(is);
}

// The three named stages can be reached from anywhere. Any other value, the empty one included,
// means one step forward: unlinked, logged out or banned to pairing, then settingUp, then
// connected, where it stays. Three steps link a fresh account.
Json FakeWhatsApp::step(const std::string& to) {
  std::lock_guard lock(mutex);
  if (to == "logged_out")
    setStageLocked(Stage::loggedOut);
  else if (to == "banned")
    setStageLocked(Stage::banned);
  else if (to == "unlinked")
    setStageLocked(Stage::unlinked);
  else if (stage_ == Stage::unlinked || stage_ == Stage::loggedOut || stage_ == Stage::banned)
    setStageLocked(Stage::pairing);
  else if (stage_ == Stage::pairing)
    setStageLocked(Stage::settingUp);
  else if (stage_ == Stage::settingUp)
    setStageLocked(Stage::connected);
  return linkLocked();
}

Json FakeWhatsApp::link() const {
  std::lock_guard lock(mutex);
  return linkLocked();
}

// settingUp is reported with the status "connected"; the separate "settingUp" flag tells the two
// apart.
Json FakeWhatsApp::linkLocked() const {
  Json out = Json::object();
  switch (stage_) {
    case Stage::unlinked:
      out["status"] = "unlinked";
      break;
    case Stage::pairing:
      out["status"] = "pairing";
      break;
    case Stage::settingUp:
    case Stage::connected:
      out["status"] = "connected";
      break;
    case Stage::loggedOut:
      out["status"] = "logged_out";
      break;
    case Stage::banned:
      out["status"] = "banned";
      break;
  }
  // phone_ may outlast an unlink, so the stage is tested too.
  if (stage_ != Stage::unlinked && !phone_.empty()) out["phone"] = "+" + phone_;
  if (!reason.empty()) out["reason"] = reason;
  // A logged-out or banned account keeps its link time if it was ever linked; unlinking through
  // DELETE clears that mark.
  if (stage_ != Stage::unlinked && stage_ != Stage::pairing && everLinked_)
    out["linkedAt"] = "2026-03-01T10:00:00Z";
  // The counts read 0 until the stage is connected, even when chats and a selection are already in
  // memory.
  const bool linkedNow = stage_ == Stage::connected;
  out["selectedChats"] = linkedNow ? selected_.size() : 0;
  out["maxContacts"] = maxContacts;
  out["maxGroups"] = maxGroups;
  out["unread"] = linkedNow ? unread : 0;
  out["newChats"] = linkedNow ? newChats_.size() : 0;
  out["newUnread"] = linkedNow ? newUnread : 0;
  if (linkedNow && listsPicked) {
    Json picked = Json::array();
    // A selected key that matches no chat is passed over, so "picked" can be shorter than
    // "selectedChats" says.
    for (const std::string& key : selected_)
      if (const Json* chat = findLocked(key)) picked.push_back(chatLocked(*chat));
    out["picked"] = std::move(picked);
  }
  out["settingUp"] = stage_ == Stage::settingUp;
  out["linkedBefore"] = linkedBefore_;
  return out;
}

// The pointer leads into one of the three lists, so it is good only under the lock and until that
// list changes. Null means no chat has the key.
const Json* FakeWhatsApp::findLocked(const std::string& key) const {
  for (const auto* list : {&contacts_, &groups_, &newChats_})
    for (const Json& chat : *list)
      if (chat.value("chatKey", "") == key) return &chat;
  return nullptr;
}

Json FakeWhatsApp::chatLocked(const Json& chat) const {
  Json out = chat;
  const std::string key = chat.value("chatKey", "");
  // Worked out on each read from selected_, so the stored chats never need updating when the
  // selection changes.
  out["selected"] = std::find(selected_.begin(), selected_.end(), key) != selected_.end();
  return out;
}

// Keeps the request's order and drops bad keys without an error. With maxContacts at 2, the known
// contacts c001, c001, c002, c003 come out as c001, c002.
std::vector<Json> FakeWhatsApp::keepWithinCapsLocked(const Json& keys) const {
  std::vector<Json> kept;
  int contacts = 0;
  int groups = 0;
  // A missing "chatKeys" arrives as null and gives an empty result, which the handlers store as an
  // empty selection.
  if (!keys.is_array()) return kept;
  for (const Json& key : keys) {
    if (!key.is_string()) continue;
    const Json* chat = findLocked(key.get<std::string>());
    if (!chat) continue;
    // Tested before the count, so a repeated key doesn't use up a place.
    if (std::any_of(kept.begin(), kept.end(),
                    [&](const Json& k) { return k["chatKey"] == (*chat)["chatKey"]; }))
      continue;
    // A reference, so the increment below lands in the right one of the two counters.
    int& count = isGroup(*chat) ? groups : contacts;
    if (count >= (isGroup(*chat) ? maxGroups : maxContacts)) continue;
    ++count;
    Json taken = *chat;
    taken["selected"] = true;
    kept.push_back(std::move(taken));
  }
  return kept;
}

// Replaces both lists but leaves the selection and the new chats alone.
void FakeWhatsApp::setChats(std::vector<Json> contacts, std::vector<Json> groups) {
  std::lock_guard lock(mutex);
  contacts_ = std::move(contacts);
  groups_ = std::move(groups);
}

// Everything follows from the index, so the same counts give the same lists each time. For
// example, contact 0 is "Asha Rao", 12 is "Asha Das" and 96 is "Asha Rao 2".
void FakeWhatsApp::seedChats(int contacts, int groups) {
  std::vector<Json> people;
  for (int i = 0; i < contacts; ++i) {
    char key[16];
    // Numbered from 1 and padded to three digits: c001, c002 and so on.
    std::snprintf(key, sizeof key, "c%03d", i + 1);
    // Each of the first 96 a name of its own, the family names mixed as in a real address book
    // (five steps round eight names meets each once per first name).
    const std::string name = std::string(kFirstNames[i % 12]) + " " +
                             kLastNames[(i % 12 + 5 * (i / 12)) % 8] +
                             (i >= 96 ? " " + std::to_string(i / 96 + 1) : "");
    // A mobile number of its own for each: a step coprime to 10^9 visits no number twice.
    const long long rest = (123456789LL + 104729LL * 7919LL * i) % 1000000000LL;
    char number[16];
    // 91, then 9, 8 or 7 in turn, then nine padded digits: 12 characters, which fit the buffer.
    // The first contact gets 919123456789.
    std::snprintf(number, sizeof number, "91%c%09lld", "987"[i % 3], rest);
    Json chat{{"chatKey", key}, {"name", name}, {"kind", "contact"}, {"number", number}};
    if (i % 17 == 3) chat["label"] = "business";
    // Wins over "business" when both apply, which first happens at index 258, beyond the 240
    // contacts of a local run.
    if (i % 23 == 5) chat["label"] = "muted";
    people.push_back(std::move(chat));
  }
  std::vector<Json> circles;
  for (int i = 0; i < groups; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "g%03d", i + 1);
    // The ninth group starts the names over as "Family 2".
    const std::string name =
        std::string(kGroups[i % 8]) + (i >= 8 ? " " + std::to_string(i / 8 + 1) : "");
    // Member counts run from 3 to 42.
    circles.push_back(
        {{"chatKey", key}, {"name", name}, {"kind", "group"}, {"memberCount", 3 + (i * 7) % 40}});
  }
  // setChats takes the mutex, so the lists are built first without it.
  setChats(std::move(people), std::move(circles));
}

// Stores the keys as given, with no test against the limits or the known chats.
void FakeWhatsApp::select(std::vector<std::string> chatKeys) {
  std::lock_guard lock(mutex);
  selected_ = std::move(chatKeys);
}

std::vector<std::string> FakeWhatsApp::selected() const {
  std::lock_guard lock(mutex);
  return selected_;
}

void FakeWhatsApp::setNewChats(std::vector<Json> chats) {
  std::lock_guard lock(mutex);
  newChats_ = std::move(chats);
}

void FakeWhatsApp::seedForLocalRuns() {
  seedChats(240, 60);
  setNewChats({{{"chatKey", "n001"},
                {"name", "Dr. Rao's clinic"},
                {"kind", "contact"},
                {"number", "919812345678"},
                {"unread", 3}},
               {{"chatKey", "n002"},
                {"name", "Plumber Ravi"},
                {"kind", "contact"},
                {"number", "919811122233"},
                {"unread", 1}}});
  // Taken only now, because seedChats and setNewChats each lock the same mutex.
  std::lock_guard lock(mutex);
  unread = 7;
  // The sum of the two new chats' unread counts, 3 and 1. Change them together.
  newUnread = 4;
  catchUp = addedConversation;
  // Covers the three avatar answers: these keys get a picture, c002 gets bytes that don't decode,
  // and the rest get a 404.
  pictures = {"c001", "c003", "g001", "n001"};
  garbled = {"c002"};
}

void installWhatsAppRoutes(FakeService& service, FakeWhatsApp& wa) {
  // Drawn once here; the avatar handler keeps its own copy.
  const std::string png = fakeAvatarPng();
  service.on("GET", path(), [&wa](const auto&) {
    std::lock_guard lock(wa.mutex);
    if (wa.notOffered) return notOffered();
    return Response::json(200, wa.linkLocked().dump());
  });
  service.on("POST", path(), [&wa](const FakeService::Request& request) {
    std::lock_guard lock(wa.mutex);
    if (wa.notOffered) return notOffered();
    std::string phone = textOf(bodyOf(request), "phone");
    // Leaves digits only: "+91 98123 45678" becomes "919812345678". The unsigned char matters, as
    // isdigit is undefined for negative values.
    phone.erase(std::remove_if(phone.begin(), phone.end(),
                               [](unsigned char c) { return !std::isdigit(c); }),
                phone.end());
    // Refused before any state changes, so a mistyped number doesn't disturb an existing link.
    if (phone.size() < 10) return error(400, "bad_phone", "That number doesn't look right.");
    wa.phone_ = phone;
    wa.reason.clear();
    // Starts over from any stage; if the account was linked, this also reports it as no longer so.
    wa.setStageLocked(FakeWhatsApp::Stage::pairing);
    Json reply{{"code", wa.code}, {"phone", "+" + phone}};
    // codeExpiresAt picks one of three replies: empty gives now plus codeSeconds, "none" leaves
    // the key out, and anything else is sent as it stands.
    if (wa.codeExpiresAt.empty())
      reply["expiresAt"] = QDateTime::currentDateTimeUtc()
                               .addSecs(wa.codeSeconds)
                               .toString(Qt::ISODateWithMs)
                               .toStdString();
    else if (wa.codeExpiresAt != "none")
      reply["expiresAt"] = wa.codeExpiresAt;
    return Response::json(200, reply.dump());
  });
  service.on("DELETE", path(), [&wa](const auto&) {
    std::lock_guard lock(wa.mutex);
    if (wa.notOffered) return notOffered();
    wa.setStageLocked(FakeWhatsApp::Stage::unlinked);
    // linkedBefore_ remembers the earlier link, while clearing everLinked_ keeps a later pairing
    // that ends in a ban or logout from showing the old link time.
    wa.linkedBefore_ = true;
    wa.everLinked_ = false;
    wa.selected_.clear();
    return Response::empty(204);
  });
  service.on("POST", "/_fake/wa-step", [&wa](const FakeService::Request& request) {
    if (!fromLoopback(request)) return error(403, "forbidden", "Only from this machine.");
    // Doesn't lock here, because step() does.
    return Response::json(200, wa.step(textOf(bodyOf(request), "to")).dump());
  });
  service.on("GET", path("/chats"), [&wa](const FakeService::Request& request) {
    std::lock_guard lock(wa.mutex);
    if (wa.notOffered) return notOffered();
    if (wa.collecting) return error(503, "collecting", "Still collecting chats.");
    const std::string tab = request.queryValue("tab");
    if (tab != "contacts" && tab != "groups") return error(400, "bad_tab", "No such list.");
    const std::string query = lower(request.queryValue("q"));
    // Pointers into the store's lists, good because the lock is held until the reply is built.
    std::vector<const Json*> matching;
    for (const Json& chat : tab == "groups" ? wa.groups_ : wa.contacts_) {
      // Names match without regard to case, numbers by any run of digits within them; a chat is
      // left out only when both fail.
      if (!query.empty() && lower(chat.value("name", "")).find(query) == std::string::npos &&
          chat.value("number", "").find(query) == std::string::npos)
        continue;
      matching.push_back(&chat);
    }
    const std::string cursor = request.queryValue("cursor");
    // The cursor is the offset of the page's first chat, as the previous reply gave it in "next".
    const size_t from = cursor.empty() ? 0 : std::stoul(cursor);
    // At least one chat per page, so that following "next" always moves forward.
    const size_t end = from + size_t(std::max(1, wa.pageSize));
    // With 240 matches and a pageSize of 50, cursor "200" gives items 200 to 239 and a null
    // "next". With endlessPages the end isn't capped, and the pages never run out.
    const size_t to = wa.endlessPages ? end : std::min(matching.size(), end);
    Json items = Json::array();
    for (size_t i = from; i < to; ++i) {
      if (i < matching.size()) {
        items.push_back(wa.chatLocked(*matching[i]));
        continue;
      }
      // Made-up chats past the real ones, such as "cx240". They are in no list, so selecting one
      // has no effect.
      const std::string key = tab.substr(0, 1) + "x" + std::to_string(i);
      items.push_back(Json{{"chatKey", key},
                           {"name", "Chat " + std::to_string(i)},
                           {"kind", tab == "groups" ? "group" : "contact"}});
    }
    const bool more = wa.endlessPages || to < matching.size();
    Json reply{{"items", std::move(items)},
               {"next", more ? Json(std::to_string(to)) : Json(nullptr)},
               {"syncing", wa.syncing}};
    return Response::json(200, reply.dump());
  });
  service.on("PUT", path("/chats"), [&wa](const FakeService::Request& request) {
    std::lock_guard lock(wa.mutex);
    if (wa.notOffered) return notOffered();
    // Replaces the whole selection. The reply lists what was kept, which is how a client learns
    // that some keys were dropped.
    const std::vector<Json> kept = wa.keepWithinCapsLocked(bodyOf(request)["chatKeys"]);
    wa.selected_.clear();
    for (const Json& chat : kept) wa.selected_.push_back(chat["chatKey"].get<std::string>());
    return Response::json(200, Json{{"items", kept}}.dump());
  });
  service.on("GET", path("/new"), [&wa](const auto&) {
    std::lock_guard lock(wa.mutex);
    if (wa.notOffered) return notOffered();
    return Response::json(200, Json{{"items", wa.newChats_}}.dump());
  });
  service.on("POST", path("/new"), [&wa](const FakeService::Request& request) {
    std::lock_guard lock(wa.mutex);
    if (wa.notOffered) return notOffered();
    // Also replaces the selection, so the request must repeat earlier picks it wants to keep. The
    // new chats can be picked here because findLocked searches newChats_ too.
    const std::vector<Json> kept = wa.keepWithinCapsLocked(bodyOf(request)["chatKeys"]);
    wa.selected_.clear();
    for (const Json& chat : kept) wa.selected_.push_back(chat["chatKey"].get<std::string>());
    // The added chats join the lists they belong to.
    for (const Json& chat : wa.newChats_)
      (isGroup(chat) ? wa.groups_ : wa.contacts_).push_back(chat);
    // Emptied only after the copy above. New chats that weren't picked have moved as well, and can
    // be picked later from the ordinary lists.
    wa.newChats_.clear();
    wa.newUnread = 0;
    return Response::json(200, Json{{"conversationId", wa.addedConversation}}.dump());
  });
  service.on("POST", path("/new/dismiss"), [&wa](const auto&) {
    std::lock_guard lock(wa.mutex);
    if (wa.notOffered) return notOffered();
    // Dismissed chats are dropped without joining the other lists, and the selection stays as it
    // was.
    wa.newChats_.clear();
    wa.newUnread = 0;
    return Response::json(200, "{}");
  });
  service.on("POST", path("/catchup"), [&wa](const auto&) {
    std::lock_guard lock(wa.mutex);
    return Response::json(200, Json{{"conversationId", wa.catchUp}}.dump());
  });
  service.onPrefix("GET", path("/chats/"), [&wa, png](const FakeService::Request& request) {
    // /v1/me/whatsapp/link/chats/{key}/avatar, the key one segment whatever it holds.
    const std::vector<std::string> s = segmentsOf(request.target);
    // The segments are v1, me, whatsapp, link, chats, the key at index 5 and "avatar" at index 6.
    if (s.size() != 7 || s[6] != "avatar") return error(404, "not_found", "No such route.");
    std::lock_guard lock(wa.mutex);
    if (wa.pictures.count(s[5])) return Response{200, png, "image/png"};
    // Claims to be a PNG but isn't one, so that a client's handling of an undecodable picture can
    // be tried.
    if (wa.garbled.count(s[5])) return Response{200, "not a picture at all", "image/png"};
    return error(404, "not_found", "No picture.");
  });
}
