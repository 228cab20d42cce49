#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "fake_service.h"

// The WhatsApp link at /v1/me/whatsapp/link over in-memory state. The link moves not linked →
// pairing → setting up → linked, one step per POST /_fake/wa-step (only from this machine; a body
// {"to": "logged_out"} or "banned" ends it so instead); POST asks for a pairing code that expires
// `codeSeconds` after it was issued (or at `codeExpiresAt` when set, or has no expiry at all when
// that is "none"), DELETE unlinks. `notOffered` answers 404 on every link endpoint.
//
// The chats: GET …/chats pages a tab (`tab`, `q` matching a name or number, `cursor` an offset),
// `pageSize` at a time; while `collecting` it answers 503, and while `syncing` every page says so.
// With `endlessPages` the pages never end: past the chats come made-up ones, none followed.
// PUT …/chats keeps the keys it knows within the caps and answers what it kept. The new chats at
// …/new (POST adds them and answers `addedConversation`; …/new/dismiss forgets them), the catch-up
// at …/catchup (`catchUp`, empty while nothing is unread), and a chat's picture at
// …/chats/<key>/avatar: a PNG for the keys in `pictures`, garbage bytes for those in `garbled`,
// else 404. The link lists `picked` only while `listsPicked` is set.
class FakeWhatsApp {
 public:
  using Json = nlohmann::ordered_json;
  enum class Stage { unlinked, pairing, settingUp, connected, loggedOut, banned };

  // Called (on the service's thread) when the link becomes connected or stops being so.
  std::function<void(bool linked)> linked;

  void setStage(Stage stage, std::string phone = "919876543210");
  Stage stage() const;
  // Moves the link one step on (or to the stage given); answers the link.
  Json step(const std::string& to = "");
  Json link() const;

  // Chats of a tab, in order: objects with at least chatKey, name and kind.
  void setChats(std::vector<Json> contacts, std::vector<Json> groups);
  // `count` contacts ("c001"…) and groups ("g001"…) with names, numbers and sizes.
  void seedChats(int contacts, int groups);
  // The followed chats, in this order.
  void select(std::vector<std::string> chatKeys);
  std::vector<std::string> selected() const;
  void setNewChats(std::vector<Json> chats);

  // Several hundred chats, none followed yet (a first link opens the chat picker), two new ones,
  // pictures for some, a catch-up.
  void seedForLocalRuns();

  mutable std::mutex mutex;
  bool notOffered = false;
  bool listsPicked = true;
  bool collecting = false;
  bool syncing = false;
  bool endlessPages = false;
  int pageSize = 20;
  int maxContacts = 10;
  int maxGroups = 5;
  int unread = 0;
  int newUnread = 0;
  int codeSeconds = 120;
  std::string codeExpiresAt;
  std::string code = "K7QF-M2XD";
  std::string reason;
  std::string catchUp;
  std::string addedConversation = "wa-catchup";
  std::set<std::string> pictures;
  std::set<std::string> garbled;

 private:
  friend void installWhatsAppRoutes(FakeService& service, FakeWhatsApp& whatsApp);
  Json linkLocked() const;
  Json chatLocked(const Json& chat) const;
  const Json* findLocked(const std::string& key) const;
  void setStageLocked(Stage stage);
  std::vector<Json> keepWithinCapsLocked(const Json& keys) const;

  Stage stage_ = Stage::unlinked;
  std::string phone_;
  bool linkedBefore_ = false;
  bool everLinked_ = false;
  std::vector<Json> contacts_;
  std::vector<Json> groups_;
  std::vector<std::string> selected_;  // in the order chosen
  std::vector<Json> newChats_;
};

// The state must outlive the service's use of it.
void installWhatsAppRoutes(FakeService& service, FakeWhatsApp& whatsApp);
// A small PNG picture of a person, for avatar replies.
std::string fakeAvatarPng();
