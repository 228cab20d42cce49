/*
 * Checks which suggestion chips home offers, in what order, and where they lead, by calling the
 * suggestion functions directly with no window or service. Small builders make cards and pills, a
 * table pairs inputs with the expected chip ids, and single tests look at labels, accents and
 * icons that the ids don't show. Chips come about in two ways: composed from apps, cards, invites
 * and WhatsApp when the deck carries no pill list, or taken from the served pills when it does.
 * The last tests cover how a screen name becomes a route and which picture paths turn into
 * addresses.
 */
#include "features/conversations/home/home_suggestions.h"

#include <gtest/gtest.h>

namespace {

// A fixed moment, so that expiry can be tested to the second. It must stay above kSoonGone, which
// is built from it when the program starts.
const QDateTime kNow = QDateTime::fromString("2026-03-02T10:00:00Z", Qt::ISODate);

// Left at its defaults, a card never expires and needs nothing, so each case spells out only what
// sets its card apart.
ForYouCard card(QString id, QString kind, QList<ForYouAction> actions = {},
                std::optional<QDateTime> expiresAt = std::nullopt, QStringList needs = {}) {
  ForYouCard card{.id = std::move(id), .actions = std::move(actions), .expiresAt = expiresAt};
  card.kind = std::move(kind);
  card.needs = std::move(needs);
  return card;
}

// The icon name is always "wallet", which the accent test below counts on when it expects
// HomeIcon::wallet.
HomePill pill(QString id, HomePillAction action, std::optional<QDateTime> expiresAt = std::nullopt,
              QString kind = "chat") {
  return HomePill{.id = std::move(id),
                  .kind = std::move(kind),
                  .label = "label",
                  .icon = "wallet",
                  .action = std::move(action),
                  .expiresAt = expiresAt};
}

QStringList ids(const QList<HomeSuggestion>& chips) {
  QStringList out;
  for (const HomeSuggestion& c : chips) out << c.id;
  return out;
}

// The tail of every composed list; a deck that serves its own pills doesn't get it.
const QStringList kAlways = {"summarize-emails", "plan-my-day", "whats-next"};

struct Case {
  const char* name;
  HomeSuggestionInputs inputs;
  QStringList expected;
};

class HomeSuggestionCases : public ::testing::TestWithParam<Case> {};

TEST_P(HomeSuggestionCases, ChipsInOrder) {
  // The parameter is const, so the time is filled in on a copy; the rows themselves leave it out.
  HomeSuggestionInputs inputs = GetParam().inputs;
  inputs.now = kNow;
  EXPECT_EQ(ids(homeSuggestions(inputs)), GetParam().expected);
}

// The action ids come back with a prefix: "ask-spent" becomes the chip "spend-ask-spent", in the
// order of the actions.
const ForYouCard kPrompts = card(
    "sp", "spend_prompts",
    {{.id = "ask-spent", .label = "What did I spend?"}, {.id = "ask-other", .label = "Other"}});
// Expires exactly at kNow, which already counts as gone. It does have the "send" action, so only
// the expiry can explain why a pill pointing at it is dropped.
const ForYouCard kSoonGone = card("gone", "reply_drafts", {{.id = "send", .label = "Send"}}, kNow);
const ForYouCard kLive = card("live", "reply_drafts", {{.id = "send", .label = "Send"}});

// An unset pill list and an empty one differ: unset composes chips, empty shows none, even with a
// live draft. Of the ten served pills five survive. "expired" ends at kNow itself while "later"
// has one second left; "card-gone" points at an expired card and "card-no-action" at an action its
// card lacks; "/" and "nowhere" lead to no screen. A draft card with needs doesn't bring up
// "show-drafts", though one without needs beside it still does.
INSTANTIATE_TEST_SUITE_P(
    Home, HomeSuggestionCases,
    ::testing::Values(
        Case{"NoDeckComposesTheLastThree", {}, kAlways},
        Case{"AnEmptyPillListShowsNothing",
             {.deck = ForYouDeck{.cards = {kLive}, .pills = QList<HomePill>{}}},
             {}},
        Case{"GmailNotConnectedLeads",
             {.apps = QList<ConnectedApp>{{.slug = "gmail", .connected = false}}},
             QStringList{"connect-gmail"} + kAlways},
        Case{"GmailConnected",
             {.apps = QList<ConnectedApp>{{.slug = "gmail", .connected = true}}},
             kAlways},
        Case{"DraftsOnlyWithoutNeeds",
             {.deck = ForYouDeck{.cards = {kLive, card("p", "reply_drafts", {}, {}, {"ok"})}}},
             QStringList{"show-drafts"} + kAlways},
        Case{"PendingReplyIsNoDrafts",
             {.deck = ForYouDeck{.cards = {card("p", "reply_drafts", {}, {}, {"ok"})}}},
             kAlways},
        Case{"InvitesAndWhatsApp",
             {.meetingInvites = 2, .whatsApp = WhatsAppLink{.unread = 3, .newUnread = 0}},
             QStringList{"show-meetings", "whatsapp-unread", "whatsapp-edit-chats"} + kAlways},
        Case{"NoInvitesAndNothingUnread",
             {.meetingInvites = 0, .whatsApp = WhatsAppLink{}},
             QStringList{"whatsapp-edit-chats"} + kAlways},
        Case{"SpendPrompts",
             {.deck = ForYouDeck{.cards = {kPrompts}}},
             QStringList{"spend-ask-spent", "spend-ask-other"} + kAlways},
        Case{"ServedPillsInOrder",
             {.deck = ForYouDeck{.cards = {kLive, kSoonGone},
                                 .pills =
                                     QList<HomePill>{
                                         pill("chat", HomePillChat{"hi"}),
                                         pill("expired", HomePillChat{"hi"}, kNow),
                                         pill("later", HomePillChat{"hi"}, kNow.addSecs(1)),
                                         pill("card", HomePillCard{"live", "send"}),
                                         pill("card-gone", HomePillCard{"gone", "send"}),
                                         pill("card-no-action", HomePillCard{"live", "nope"}),
                                         pill("drafts", HomePillOpen{" drafts "}),
                                         pill("routines", HomePillOpen{"brivo:///routines"}),
                                         pill("home", HomePillOpen{"/"}),
                                         pill("unknown-screen", HomePillOpen{"nowhere"}),
                                     }}},
             {"chat", "later", "card", "drafts", "routines"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HomeSuggestion, EditChatsCountsNewChatsAndIsAccentedOnlyThen) {
  const auto chip = [](int fresh) {
    // Only newUnread is set, so no unread chip comes ahead and the first chip is the one for
    // editing chats.
    const auto chips = homeSuggestions({.now = kNow, .whatsApp = WhatsAppLink{.newUnread = fresh}});
    return chips.first();
  };
  EXPECT_EQ(chip(0).label, "Edit chats");
  EXPECT_FALSE(chip(0).accented);
  EXPECT_EQ(chip(2).label, "Edit chats · 2 new");
  EXPECT_TRUE(chip(2).accented);
  EXPECT_EQ(chip(2).route, "/apps/whatsapp/chats");
}

TEST(HomeSuggestion, ServedChipsCarryTheirPillAndAccent) {
  const auto chip = HomeSuggestion::fromPill(pill("d", HomePillOpen{"drafts"}, {}, "drafts"), {});
  ASSERT_TRUE(chip);
  EXPECT_TRUE(chip->opensDrafts);
  EXPECT_TRUE(chip->accented);
  EXPECT_EQ(chip->icon, HomeIcon::wallet);
  ASSERT_TRUE(chip->pill);
  EXPECT_EQ(chip->pill->id, "d");
  // An icon name that isn't known falls back to the chat bubble rather than leaving the chip
  // without a picture.
  EXPECT_EQ(homePillIcon("no-such-icon"), HomeIcon::chatBubble);
}

// An empty route means that the name leads nowhere, and a served pill with such a name is left
// out.
struct RouteCase {
  const char* screen;
  std::optional<QString> route;
};

class ScreenRoutes : public ::testing::TestWithParam<RouteCase> {};

TEST_P(ScreenRoutes, ResolveLikeTheBareName) {
  EXPECT_EQ(HomeSuggestion::screenRoute(QString::fromUtf8(GetParam().screen)), GetParam().route);
}

INSTANTIATE_TEST_SUITE_P(Home, ScreenRoutes,
                         ::testing::Values(RouteCase{"routines", "/routines"},
                                           RouteCase{"  brivo://routines ", "/routines"},
                                           RouteCase{"///routines", "/routines"},
                                           RouteCase{"brivo:////intents/new", "/intents/new"},
                                           RouteCase{"apps/whatsapp/chats", "/apps/whatsapp/chats"},
                                           RouteCase{"", std::nullopt},
                                           RouteCase{"brivo://", std::nullopt},
                                           RouteCase{"/", std::nullopt},
                                           RouteCase{"no-such-screen", std::nullopt}));

TEST(PillArt, OnlyPillPicturePathsAreFetchedFromTheService) {
  const QString base = "https://api.example.test";
  EXPECT_EQ(pillArtAddress(base, "/v1/pill-art/a.png"),
            QUrl("https://api.example.test/v1/pill-art/a.png"));
  // Each path breaks the rule in its own way. Put straight after the base, "@other.host/x" would
  // turn the service's name into user info and make other.host the host; "/v1/pill-art/../me"
  // begins correctly but climbs out to /v1/me.
  for (const char* path : {"@other.host/x", "/v1/media/x", "//other.host/v1/pill-art/x",
                           "/v1/pill-art/../me", "https://other.host/v1/pill-art/x", ""})
    EXPECT_EQ(pillArtAddress(base, QString::fromUtf8(path)), std::nullopt) << path;
}

}  // namespace
