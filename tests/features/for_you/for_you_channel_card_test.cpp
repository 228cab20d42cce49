// The channel card: which cards are channel and connect cards, the order of its sections, the
// example panel's numbering, the app tiles, the call summary and its busy state, and folding at
// home.
#include "features/for_you/deck/for_you_channel_card.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QVBoxLayout>

#include "core/design/app_theme.h"
#include "core/design/design_context.h"
#include "core/design/styled_text.h"
#include "features/calls/presentation/providers/call_views.h"
#include "features/for_you/domain/for_you_channel.h"
#include "features/for_you/for_you_card_json.h"
#include "features/for_you/presentation/widgets/for_you_buttons.h"
#include "features/for_you/presentation/widgets/for_you_card_parts.h"
#include "features/for_you/presentation/widgets/for_you_digest_rows.h"
#include "widget_fixture.h"

namespace {

using Json = nlohmann::ordered_json;

// Every card here gets the same title, so a test's JSON names only what it is about. The id is
// left out as well, and the keys then use "c1".
ForYouCard channelCardOf(Json json) { return forYouCardOf(std::move(json), "Connect your mail"); }

// The row's kind travels in its "icon" field. The extra fields are merged last, so they would
// replace the icon or title if they named them.
Json row(const char* kind, const char* title, Json extra = Json::object()) {
  Json json{{"icon", kind}, {"title", title}};
  json.update(extra);
  return json;
}

struct KindCase {
  const char* name;
  Json layout;  // null: no layout
  Json kind;    // null: no kind
  bool channel;
  bool connect;
};

class ChannelKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(ChannelKinds, TheStyleDecidesElseTheKind) {
  // It starts as an empty object because the case with neither a layout nor a kind would otherwise
  // hand over a null.
  Json json = Json::object();
  if (!GetParam().layout.is_null()) json["layout"] = GetParam().layout;
  if (!GetParam().kind.is_null()) json["kind"] = GetParam().kind;
  const ForYouCard card = channelCardOf(json);
  EXPECT_EQ(isForYouChannelCard(card), GetParam().channel);
  EXPECT_EQ(isForYouConnectCard(card), GetParam().connect);
}

// A style beats the kind in both directions: "card" makes a gmail_connect card an ordinary one,
// and "connect" makes a digest a connect card. Without a style the kind decides, and being a
// channel card does not make a card a connect card, as the call cases show.
std::vector<KindCase> kindCases() {
  return {
      {"card_style_wins_over_a_connect_kind", {{"style", "card"}}, "gmail_connect", false, false},
      {"list_reads_as_card", {{"style", "list"}}, "apps_connect", false, false},
      {"connect_style", {{"style", "connect"}}, "digest", true, true},
      {"example_box_reads_as_connect", {{"style", "example_box"}}, nullptr, true, true},
      {"call_style_is_no_connect", {{"style", "call"}}, "x_connect", true, false},
      {"caller_intro_is_no_connect", nullptr, "caller_intro", true, false},
      {"call_summary", nullptr, "call_summary", true, false},
      {"any_connect_kind", nullptr, "notion_connect", true, true},
      {"other_kind", nullptr, "daily_digest", false, false},
      {"no_kind", nullptr, nullptr, false, false},
  };
}

INSTANTIATE_TEST_SUITE_P(Cases, ChannelKinds, ::testing::ValuesIn(kindCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChannelSections, DefaultOrderDependsOnRowsAndTheLayoutsOrderWins) {
  using S = ForYouSection;
  // With rows the example leads; without them the body takes its place and the rest stays the
  // same. A layout's own list replaces the default whole, so points and about, which the last card
  // does not name, are gone.
  EXPECT_EQ(forYouChannelSections(channelCardOf({{"rows", {row("number", "One")}}})),
            (QList<S>{S::example, S::points, S::actions, S::about}));
  EXPECT_EQ(forYouChannelSections(channelCardOf({{"body", "Hi"}})),
            (QList<S>{S::body, S::points, S::actions, S::about}));
  EXPECT_EQ(forYouChannelSections(
                channelCardOf({{"rows", {row("app", "Gmail")}},
                               {"layout", {{"sections", {"actions", "body", "example"}}}}})),
            (QList<S>{S::actions, S::body, S::example}));
}

TEST(ChannelExample, NumbersCountOnAcrossOtherRowsAndDividersStandOnlyBetweenNeighbours) {
  const QList<ForYouRow> rows =
      channelCardOf({{"rows",
                      {row("number", "a"), row("number", "b"), row("faded", "c"),
                       row("number", "d"), row("number", "e"), row("avatar", "f")}}})
          .rows;
  // Traced: "a" is 01; "b" follows a number, so it is 02 with a divider; "c" gets neither. The
  // count goes on past it, so "d" is 03, without a divider because its neighbour is not a number,
  // and "e" is 04 with one. "f" gets nothing.
  const QList<ForYouExampleMark> marks = forYouExampleMarks(rows);
  ASSERT_EQ(marks.size(), 6);
  EXPECT_EQ(marks[0], (ForYouExampleMark{"01", false}));
  EXPECT_EQ(marks[1], (ForYouExampleMark{"02", true}));
  EXPECT_EQ(marks[2], (ForYouExampleMark{std::nullopt, false}));
  EXPECT_EQ(marks[3], (ForYouExampleMark{"03", false}));
  EXPECT_EQ(marks[4], (ForYouExampleMark{"04", true}));
  EXPECT_EQ(marks[5], (ForYouExampleMark{std::nullopt, false}));
}

TEST(ChannelCallSummary, TheListenActionsLastSegmentIsTheCallAndItsValueTheLength) {
  // The other three actions are the same in each call, so a difference in the summary can only
  // come from the listen action. A null leaves that action out.
  const auto summaryOf = [](Json listen) {
    Json actions = Json::array({{{"id", "details"}, {"label", "Details"}},
                                {{"id", "book"}, {"label", "Book it"}},
                                {{"id", "ask"}, {"label", "Ask about this call"}}});
    if (!listen.is_null()) actions.push_back(listen);
    return forYouCallSummary(channelCardOf({{"kind", "call_summary"},
                                            {"body", "  Booked for 8.\n\n Table by the window \n"},
                                            {"actions", actions}}));
  };
  const ForYouCallSummary full = summaryOf({{"id", "listen"},
                                            {"label", "Listen"},
                                            {"url", "https://x.example/calls/call-9"},
                                            {"value", "42"}});
  // Lines are trimmed and blank ones dropped, so four pieces of text become two lines.
  EXPECT_EQ(full.lines, (QStringList{"Booked for 8.", "Table by the window"}));
  EXPECT_EQ(full.callId, "call-9");
  EXPECT_EQ(full.seconds, 42);
  EXPECT_EQ(full.details->label, "Details");
  EXPECT_EQ(full.ask->label, "Ask about this call");
  ASSERT_EQ(full.others.size(), 1);
  // Listen, details and ask have places of their own in the summary; what is left over, here only
  // "book", goes to the others.
  EXPECT_EQ(full.others.front().id, "book");

  struct Case {
    Json listen;
    std::optional<QString> callId;
    std::optional<qint64> seconds;
  };
  // The id and the length fail separately: "1m" is not a whole number, so the length is lost but
  // the id stays. A url that ends in a slash or has no path gives no id, and neither does a
  // missing url or a missing action.
  const Case cases[] = {
      {{{"id", "listen"}, {"label", "L"}, {"url", "https://x.example/calls/c1"}, {"value", "1m"}},
       "c1",
       std::nullopt},
      {{{"id", "listen"}, {"label", "L"}, {"url", "https://x.example/calls/"}},
       std::nullopt,
       std::nullopt},
      {{{"id", "listen"}, {"label", "L"}, {"url", "https://x.example"}},
       std::nullopt,
       std::nullopt},
      {{{"id", "listen"}, {"label", "L"}}, std::nullopt, std::nullopt},
      {nullptr, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const ForYouCallSummary summary = summaryOf(c.listen);
    EXPECT_EQ(summary.callId, c.callId) << c.listen.dump();
    EXPECT_EQ(summary.seconds, c.seconds) << c.listen.dump();
  }
}

class ChannelCardView : public WidgetFixture {
 protected:
  QStringList players;

  ForYouChannelCard* show(const ForYouCard& card, bool busy = false, bool home = false,
                          QSize size = {440, 760}) {
    // The player is set before the card is built, so that the card finds this one. It records each
    // request as id and length, such as "k7/30", with -1 for an unknown length, and hands back a
    // plain box of fixed height.
    container.read(callViewsProvider)->recordingPlayer =
        [this](ProviderContainer&, const QString& callId, std::optional<qint64> seconds) {
          players << callId + "/" + QString::number(seconds.value_or(-1));
          auto* player = new QWidget;
          player->setFixedHeight(56);
          return player;
        };
    // The window is the parent, so a card stays there until the test deletes it or the window
    // goes.
    auto* view = new ForYouChannelCard(container, card, busy, home, window.get());
    view->setGeometry(QRect(QPoint(20, 20), size));
    view->show();
    settle();
    return view;
  }
  QWidget* key(const QString& name) { return window->findChild<QWidget*>(name); }
  // Heights are measured in the window's own coordinates, so widgets with different parents can be
  // compared. A missing widget gives -1, which would sort above all the others.
  int top(const QString& name) {
    QWidget* w = key(name);
    return w ? w->mapTo(window.get(), QPoint(0, 0)).y() : -1;
  }
};

TEST_F(ChannelCardView, ACallCardShowsPlayerDetailsFurtherButtonsAndComposerInOrder) {
  // The length is a number here and a string in the summary test above; both are read.
  const Json listen{
      {"id", "listen"}, {"label", "Listen"}, {"url", "https://x/calls/k7"}, {"value", 30}};
  const Json details{{"id", "details"}, {"label", "See details"}};
  const Json ask{{"id", "ask"}, {"label", "Ask about the call"}};
  const Json book{{"id", "book"}, {"label", "Book again"}, {"style", "primary"}};
  ForYouChannelCard* card = show(channelCardOf({{"kind", "call_summary"},
                                                {"body", "Done.\nSecond\nThird"},
                                                {"actions", {listen, details, book, ask}}}));
  EXPECT_EQ(players, QStringList{"k7/30"});
  // The first line has a text of its own, and the later lines share one.
  EXPECT_EQ(static_cast<StyledText*>(key("foryou-call-more-lines"))->text(), "Second\nThird");
  // The actions are given with "book" before "ask". The four tops must strictly increase, so two
  // parts side by side would fail as well.
  const int player = top("foryou-call-player");
  const int detailsTop = top("foryou-action-c1-details");
  const int buttons = top("foryou-call-actions");
  const int composer = top("foryou-action-c1-ask");
  EXPECT_LT(player, detailsTop);
  EXPECT_LT(detailsTop, buttons);
  EXPECT_LT(buttons, composer);

  QList<ForYouAction> tapped;
  QObject::connect(card, &ForYouChannelCard::actionTapped, card,
                   [&](const ForYouAction& a) { tapped << a; });
  QTest::mouseClick(key("foryou-action-c1-ask"), Qt::LeftButton);
  ASSERT_EQ(tapped.size(), 1);
  EXPECT_EQ(tapped.front().id, "ask");
  // The lookups search the whole window, so the first card has to go before the second is shown;
  // otherwise its row of buttons would be found and the checks below would fail.
  delete card;

  // With only the three, no row of buttons; one line shows no second text.
  show(channelCardOf(
      {{"kind", "call_summary"}, {"body", "Only line"}, {"actions", {listen, details, ask}}}));
  EXPECT_FALSE(key("foryou-call-actions"));
  EXPECT_FALSE(key("foryou-call-more-lines"));
  EXPECT_TRUE(key("foryou-call-first-line"));
}

TEST_F(ChannelCardView, WhileBusyNothingOnTheCardRuns) {
  ForYouChannelCard* card =
      show(channelCardOf(
               {{"kind", "call_summary"},
                {"body", "Done."},
                {"actions",
                 {{{"id", "details"}, {"label", "Details"}}, {{"id", "ask"}, {"label", "Ask"}}}}}),
           /*busy=*/true);
  // Both signals feed one count, so a tap that got through from any of the three buttons, the
  // close button included, would show.
  int taps = 0;
  QObject::connect(card, &ForYouChannelCard::actionTapped, card, [&] { ++taps; });
  QObject::connect(card, &ForYouChannelCard::dismissTapped, card, [&] { ++taps; });
  for (const char* name : {"foryou-action-c1-details", "foryou-action-c1-ask", "foryou-close-c1"})
    QTest::mouseClick(key(name), Qt::LeftButton);
  EXPECT_EQ(taps, 0);
  EXPECT_FALSE(key("foryou-close-c1")->isEnabled());
}

TEST_F(ChannelCardView, AppTilesTakeMaxRowsAppsAndTheMoreTileAndOtherRowsBecomePoints) {
  show(channelCardOf(
      {{"kind", "apps_connect"},
       {"layout", {{"maxRows", 3}}},
       {"rows",
        {row("app", "Gmail", {{"detail", "gmail"}}), row("app", "Slack", {{"detail", "slack"}}),
         row("app", "Notion", {{"detail", "notion"}}),
         row("app", "Drive", {{"detail", "google_drive"}}), row("more", "More", {{"badge", "+5"}}),
         row("security", "Kept private")}}}));
  // Three of the four apps fit under maxRows, and the "more" tile makes four, so Drive is left
  // out. The badge is shown as given and is not raised for the app that was dropped.
  EXPECT_EQ(window->findChildren<QWidget*>("foryou-app-tile").size(), 4);
  EXPECT_EQ(static_cast<StyledText*>(key("foryou-app-more"))->text(), "+5");
  // The security row is no app, so it becomes a point under the tiles, and no example panel is
  // drawn beside them.
  EXPECT_TRUE(key("foryou-app-point-security"));
  EXPECT_FALSE(key("foryou-example"));
}

TEST_F(ChannelCardView, AnExampleRowWithoutArtShowsTheMarkOfItsKindInInk) {
  show(channelCardOf({{"kind", "gmail_connect"},
                      {"rows", {row("travel", "Flights"), row("unheard_of", "Something else")}}}));
  const QList<ForYouIconView*> icons = window->findChildren<ForYouIconView*>("foryou-example-icon");
  ASSERT_EQ(icons.size(), 2);
  QList<char32_t> marks;
  for (ForYouIconView* icon : icons) {
    // With no picture of its own, the icon view falls back to a glyph inside it, which is what the
    // next lines read.
    EXPECT_FALSE(icon->drawsIcon());
    auto* mark = icon->findChild<ForYouGlyph*>();
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->color(), AppPalette::of(mark).ink);
    marks << mark->glyph();
  }
  // The travel mark for its kind; the mail mark for a kind without one.
  EXPECT_EQ(marks,
            (QList<char32_t>{forYouNamedIcon("travel")->glyph, iconCodepoint(BrivoIcon::mail)}));
}

TEST_F(ChannelCardView, TheHeaderLeadsWithTheAppsLogoElseItsNamedMarkElseAPhone) {
  // The header's icon view, drawing its fallback: the card has no icon of its own.
  const auto iconOf = [&](Json extra) {
    // The search starts at the card just made, so cards from earlier calls that are still in the
    // window do not get in the way.
    auto* icon =
        show(channelCardOf(std::move(extra)))->findChild<ForYouIconView*>("foryou-channel-icon");
    EXPECT_TRUE(icon && !icon->drawsIcon());
    return icon;
  };
  // The three cards step down the order of choice: "gmail" has a logo, "travel" has only a named
  // mark, and the last card names no app and gets the phone.
  auto* logo = iconOf({{"kind", "gmail_connect"}, {"app", "gmail"}})->findChild<ForYouAppLogo*>();
  ASSERT_TRUE(logo);
  EXPECT_TRUE(logo->drawsLogo());
  auto* named = iconOf({{"kind", "x_connect"}, {"app", "travel"}});
  EXPECT_FALSE(named->findChild<ForYouAppLogo*>());
  ASSERT_TRUE(named->findChild<ForYouGlyph*>());
  EXPECT_EQ(named->findChild<ForYouGlyph*>()->glyph(), forYouNamedIcon("travel")->glyph);
  auto* phone = iconOf({{"kind", "x_connect"}});
  EXPECT_FALSE(phone->findChild<ForYouGlyph*>());
  ASSERT_TRUE(phone->findChild<IconView*>());
  EXPECT_EQ(phone->findChild<IconView*>()->icon(), BrivoIcon::call);
}

TEST_F(ChannelCardView, AtHomeAShortSlideDropsExamplePointsAndBodyButKeepsTheButtons) {
  // Home cards are tried at two heights with the same content, so the height alone decides what is
  // dropped.
  const ForYouCard card = channelCardOf(
      {{"kind", "gmail_connect"},
       {"body", "Let Brivo read your mail."},
       {"chips", {"Read only", "Private"}},
       {"layout", {{"sections", {"example", "points", "body", "actions"}}}},
       {"rows", {row("number", "Flights"), row("number", "Bills"), row("number", "Parcels")}},
       {"actions", {{{"id", "go"}, {"label", "Connect Gmail"}, {"style", "primary"}}}}});
  auto* tall = show(card, false, true, {440, 700});
  for (const char* name :
       {"foryou-section-example", "foryou-section-points", "foryou-section-body"})
    EXPECT_TRUE(key(name)->isVisible()) << name;
  delete tall;
  // The slide is now 260 high instead of 700, at the same width.
  show(card, false, true, {440, 260});
  // A section may be missing or only hidden, and either counts as not shown. That is why this
  // looks for a visible widget of the name instead of reading the first one found.
  const auto shown = [&](const char* name) {
    for (QWidget* w : window->findChildren<QWidget*>(name))
      if (w->isVisible()) return true;
    return false;
  };
  EXPECT_FALSE(shown("foryou-section-example"));
  EXPECT_FALSE(shown("foryou-section-points"));
  EXPECT_FALSE(shown("foryou-section-body"));
  // The title and the button must survive the short slide, since without them the reader could
  // neither tell what is offered nor accept it.
  EXPECT_TRUE(shown("foryou-channel-title"));
  EXPECT_TRUE(shown("foryou-action-c1-go"));
}

}  // namespace
