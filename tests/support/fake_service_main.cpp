// The fake service as a program of its own, for a development build with BRIVO_ENV=local: it
// serves Google's authorisation page (an immediate redirect back to the loopback page with a
// code), Google's token endpoint, Firebase Authentication, /v1/me and the user's settings (a few
// memories, rules, routines, passwords and saved sign-ins) on 127.0.0.1:8787, so the whole
// sign-in, the settings screens and what Brivo knows run on one machine; then conversations with an
// assistant that answers over the live event stream, a For You deck with its home pills, the
// user's apps with a consent page that connects one, saved places, address search and the day
// map, a few trusted people and places, phone calls that play live, a WhatsApp link that pairs
// one step at a time, and Discover's ideas.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "fake_apps_routes.h"
#include "fake_call_routes.h"
#include "fake_connection_routes.h"
#include "fake_conversation_routes.h"
#include "fake_discover_routes.h"
#include "fake_home_routes.h"
#include "fake_identity_routes.h"
#include "fake_invite_routes.h"
#include "fake_know_you_routes.h"
#include "fake_mail_routes.h"
#include "fake_media_routes.h"
#include "fake_place_routes.h"
#include "fake_service.h"
#include "fake_settings_routes.h"
#include "fake_task_routes.h"
#include "fake_whatsapp_routes.h"

namespace {

std::atomic<bool> stopRequested{false};

void stop(int) { stopRequested = true; }

// Well inside the client's 45 s limit for a silent stream.
constexpr auto kKeepAlive = std::chrono::seconds(15);

}  // namespace

int main(int argc, char** argv) {
  const int port = argc > 1 ? std::atoi(argv[1]) : 8787;
  // Browser and workspace tasks and frames, made before the service that serves them so they
  // outlive it.
  FakeTasks tasks;
  FakeMedia media;
  FakeHome home;
  FakeApps apps;
  FakeMail mail;
  FakePlaces places;
  FakeWhatsApp whatsApp;
  FakeDiscover discover;
  FakeService service(port);
  if (!service.listening()) {
    std::fprintf(stderr, "port %d is busy\n", port);
    return 1;
  }
  FakeIdentity identity;
  // Mail links open the in-app mail screen.
  identity.ui = R"({"mailView":true})";
  installIdentityRoutes(service, identity);
  installInviteRoutes(service);
  const auto settings = installSettingsRoutes(service, /*demo=*/true);
  // The profile, the world and the context import over the same memories.
  installKnowYouRoutes(service, settings);
  // Enough of the assistant service for the shell.
  service.on("POST", "/v1/presence", [](const auto&) { return FakeService::Response::empty(204); });
  FakeEventFeed events(service);
  FakeConversations conversations(events);
  conversations.assistant = true;
  conversations.connectUrl = service.baseUrl().toStdString() + "/_fake/consent?app=gmail";
  conversations.seedForLocalRuns();
  installConversationRoutes(service, conversations);
  // Trusted people and places: asking about one opens a conversation here.
  installConnectionRoutes(service, &conversations, settings)->seedForLocalRuns();
  // The scripted browser run plays over the same event stream, and its cards land in the thread.
  tasks.publish = [&events](FakeTasks::Json event) { events.push(std::move(event)); };
  tasks.postMessage = [&events, &conversations](FakeTasks::Json message) {
    const FakeTasks::Json stored = conversations.addMessage(std::move(message));
    events.push({{"type", "message.created"},
                 {"conversationId", stored.value("conversationId", "")},
                 {"data", stored}});
  };
  // Sign-ins play by themselves: the code they ask for is answered in the sheet, and once done
  // the site's saved sign-in is kept.
  tasks.playSignIns = true;
  tasks.signedIn = [&settings](const std::string& host) { settings->addSession(host); };
  tasks.cardAnswered = [&conversations](const std::string& cardId) {
    const FakeTasks::Json message = conversations.message(cardId);
    return message.is_object() && message["card"].is_object() &&
           message["card"].value("status", "") != "pending";
  };
  installTaskRoutes(service, tasks);
  // Attachments and dictation.
  installMediaRoutes(service, media);
  media.seedForLocalRuns();
  // The For You deck with its pills, and the home suggestions' conversations and pill taps.
  home.seedForLocalRuns();
  home.publish = [&events](FakeHome::Json event) { events.push(std::move(event)); };
  installHomeRoutes(service, home);
  // The user's apps; the consent page connects an app and announces it.
  apps.seedForLocalRuns();
  // The Link payment wallet, not linked yet: "/wallet" offers it.
  FakeApps::Json items = apps.apps();
  items.push_back({{"slug", "link"}, {"name", "Link"}, {"logo", ""}, {"connected", false}});
  apps.setApps(std::move(items));
  // The home shortcuts: a site to sign in to first, then apps to connect.
  apps.setPriority(FakeApps::Json::array({"swiggy", "gmail", "uber", "notion", "zomato"}));
  apps.publish = [&events](FakeApps::Json event) { events.push(std::move(event)); };
  installAppsRoutes(service, apps);
  // The WhatsApp link, its chats and the catch-up; a linked WhatsApp shows as a connected app.
  whatsApp.seedForLocalRuns();
  // WhatsApp is listed, so the apps screen offers to connect it; linking marks it connected and
  // unlinking marks it not connected again.
  items = apps.apps();
  items.push_back({{"slug", "whatsapp"}, {"name", "WhatsApp"}, {"logo", ""}, {"connected", false}});
  apps.setApps(std::move(items));
  whatsApp.linked = [&apps](bool linked) { apps.markConnected("whatsapp", linked); };
  installWhatsAppRoutes(service, whatsApp);
  // The conversation in which the assistant catches the user up on WhatsApp: what "Add" on the
  // new chats and the home's unread chip open.
  conversations.addConversation(
      {{"id", whatsApp.addedConversation}, {"title", "WhatsApp catch-up"}});
  conversations.addMessage(
      {{"conversationId", whatsApp.addedConversation},
       {"role", "assistant"},
       {"text",
        "Here is what you missed on WhatsApp: Dr. Rao's clinic moved your appointment to Friday "
        "at 11, and Plumber Ravi can come tomorrow morning."}});
  // One e-mail at a time, with its thread, its attachments and the service's refusals.
  mail.seedForLocalRuns();
  installMailRoutes(service, mail);
  // Where the user is, saved places, address search and the day map.
  places.seedDemo();
  installPlaceRoutes(service, places);
  // Ideas to try, save and share.
  discover.seedForLocalRuns();
  installDiscoverRoutes(service, discover);
  // The user's calls, a forwarding set-up to finish, and calls that play over the event stream.
  FakeCalls calls(conversations, events);
  calls.seedForLocalRuns();
  installCallRoutes(service, calls);

  std::signal(SIGINT, stop);
  std::signal(SIGTERM, stop);
  std::printf("fake service on http://127.0.0.1:%d (signs in as %s)\n", port,
              identity.email.c_str());
  std::printf(
      "push an event: curl -d '{\"type\":\"conversation.updated\",...}' "
      "http://127.0.0.1:%d/_fake/event\n",
      port);
  std::printf(
      "play a browser run: curl -d '{\"conversationId\":\"<id>\"}' "
      "http://127.0.0.1:%d/_fake/browse-run\n",
      port);
  std::printf(
      "move a sign-in on: curl -d '{\"stage\":\"code\"}' http://127.0.0.1:%d/_fake/sign-in\n",
      port);
  std::printf(
      "grant an app as its consent page would: curl http://127.0.0.1:%d/_fake/consent?app=gmail\n",
      port);
  std::printf(
      "move the WhatsApp link on (pairing, setting up, linked): curl -d '{}' "
      "http://127.0.0.1:%d/_fake/wa-step\n",
      port);
  std::printf(
      "change the For You deck: curl -d '{\"remove\":\"<card id>\"}' (or add, expire, pills) "
      "http://127.0.0.1:%d/_fake/deck\n",
      port);
  std::printf(
      "start a conversation of 10,000 messages: curl -d '{\"conversationId\":\"c-long\"}' "
      "http://127.0.0.1:%d/_fake/long-thread\n",
      port);
  std::printf(
      "play a placed call: curl -d '{\"callId\":\"<id>\"}' http://127.0.0.1:%d/_fake/call-run\n",
      port);
  std::fflush(stdout);
  auto lastBeat = std::chrono::steady_clock::now();
  while (!stopRequested) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (std::chrono::steady_clock::now() - lastBeat >= kKeepAlive) {
      events.keepAlive();
      lastBeat = std::chrono::steady_clock::now();
    }
  }
  // The run threads use the event feed: they end before it does.
  tasks.stopRuns();
  calls.stopRuns();
  return 0;
}
