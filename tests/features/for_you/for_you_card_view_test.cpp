// The full For You card: what its chips, bodies and source lines say, a live meeting's actions,
// and the pictures of the card in both themes.
#include "features/for_you/presentation/widgets/for_you_card_view.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QVBoxLayout>

#include "core/design/app_theme.h"
#include "core/design/design_context.h"
#include "features/for_you/for_you_fixture.h"
#include "themed_shots.h"

namespace {

using Json = nlohmann::ordered_json;

ForYouCard cardOf(Json json) {
  if (!json.contains("id")) json["id"] = "c1";
  if (!json.contains("title")) json["title"] = "A card";
  const auto card = ForYouCard::tryParse(json);
  EXPECT_TRUE(card);
  return card.value_or(ForYouCard{});
}

ForYouSource source(const char* publisher, qint64 credibility = 100) {
  ForYouSource s;
  s.publisher = publisher;
  s.url = "https://example.com";
  s.credibility = credibility;
  return s;
}

TEST(ForYouCardWords, ChipsAndListBodies) {
  EXPECT_EQ(forYouChip(cardOf({{"kind", "x_topics"}})), "On X");
  EXPECT_EQ(forYouChip(cardOf({{"kind", "x_topics"}, {"layout", {{"chip", "Trending"}}}})),
            "Trending");
  EXPECT_EQ(forYouStatusWords(cardOf({{"kind", "wa_summary"}})), "Unread");
  // "+" lines stay out of the rows; an "also needs you" fact joins them.
  const ForYouCard list =
      cardOf({{"body", "Pay rent\n+2 more\n Renew passport "},
              {"facts", Json::array({{{"label", "Also needs YOU"}, {"value", "Call the bank"}},
                                     {{"label", "Due"}, {"value", "Fri"}}})}});
  EXPECT_EQ(forYouExpandedListBody(list), "Pay rent\nRenew passport\nCall the bank");
}

TEST(ForYouCardWords, SevenWhatsAppMessagesShowTheLastThreeAfterACount) {
  const QStringList seven = {"1", "2", "3", "4", "5", "6", "7"};
  EXPECT_EQ(forYouWaLines(seven), (ForYouWaLines{"+4 earlier", {"5", "6", "7"}}));
  EXPECT_EQ(forYouWaLines({"a", "b", "c"}), (ForYouWaLines{std::nullopt, {"a", "b", "c"}}));
  const ForYouCard wa =
      cardOf({{"kind", "wa_reply"},
              {"facts", Json::array({{{"label", "Messages"}, {"value", "hi\n\nthere"}}})}});
  EXPECT_EQ(forYouWaMessages(wa), (QStringList{"hi", "", "there"}));
  EXPECT_EQ(forYouWaMessages(cardOf({})), std::nullopt);
}

TEST(ForYouCardWords, OnlyAShownSourceUnderFiftyIsUnverified) {
  QList<ForYouSource> five = {source("A"), source("B", 40), source("C"), source("D"), source("E")};
  ForYouSourcesLinePlan plan = forYouSourcesLine(five);
  EXPECT_EQ(plan.shown.size(), 3);
  EXPECT_EQ(plan.more, 2);
  EXPECT_TRUE(plan.unverified);
  five[1].credibility = 100;
  five[4].credibility = 40;
  EXPECT_FALSE(forYouSourcesLine(five).unverified);
}

class ForYouCardViewTest : public ForYouServiceFixture {
 protected:
  std::unique_ptr<QWidget> window;
  QVBoxLayout* column = nullptr;
  const QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);

  void open() {
    start();
    clock->setNow(now);
    window = std::make_unique<QWidget>();
    window->resize(480, 900);
    column = new QVBoxLayout(window.get());
    column->setContentsMargins(16, 16, 16, 16);
    ProviderScope::attach(window.get(), *container);
    AppTheme::light().applyTo(window.get());
  }
  ForYouCardView* show(ForYouCard card) {
    auto* view = new ForYouCardView(*container, std::move(card), now);
    column->addWidget(view);
    window->show();
    settle();
    return view;
  }
  static void settle() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
    }
  }
  void TearDown() override {
    window.reset();
    settle();
    ForYouServiceFixture::TearDown();
  }
};

TEST_F(ForYouCardViewTest, ALiveMeetingOffersOnlyItsLinkAndDismiss) {
  open();
  auto* view = show(cardOf(
      {{"kind", "meetings"},
       {"category", "calendar"},
       {"title", "Design review"},
       {"startsAt", "2026-03-02T09:50:00Z"},
       {"endsAt", "2026-03-02T11:00:00Z"},
       {"actions", Json::array({{{"id", "cab"}, {"label", "Book a cab"}, {"style", "primary"}},
                                {{"id", "join"}, {"label", "Join"}, {"style", "link"}},
                                {{"id", "dismiss"}, {"label", "Hide"}, {"style", "dismiss"}}})}}));
  QStringList shown;
  for (const ForYouAction& a : view->shownActions()) shown << a.id;
  EXPECT_EQ(shown, (QStringList{"join", "dismiss"}));
  EXPECT_EQ(view->findChild<QWidget*>(ForYouCardView::actionKey("c1", "cab")), nullptr);
  auto* join = view->findChild<QAbstractButton*>(ForYouCardView::actionKey("c1", "join"));
  ASSERT_NE(join, nullptr);
  EXPECT_NE(view->findChild<QWidget*>("foryou-meeting-status"), nullptr);
  QStringList tapped;
  QObject::connect(view, &ForYouCardView::actionTapped,
                   [&](const ForYouAction& a) { tapped << a.id; });
  join->click();
  EXPECT_EQ(tapped, QStringList{"join"});
}

TEST_F(ForYouCardViewTest, Gallery) {
  open();
  show(cardOf(
      {{"id", "bill"},
       {"category", "inbox"},
       {"status", "needs_you"},
       {"tier", "needs_ok"},
       {"title", "Electricity bill of ₹1,240 is due Friday"},
       {"createdAt", "2026-03-02T08:00:00Z"},
       {"account", "asha@example.com"},
       {"body", "BESCOM sent the March bill. It is [on the portal](https://bescom.example)."},
       {"facts", Json::array({{{"label", "Amount"}, {"value", "₹1,240"}},
                              {{"label", "Due"}, {"value", "Fri, 6 Mar"}}})},
       {"actions", Json::array({{{"id", "pay"},
                                 {"label", "Pay now"},
                                 {"style", "primary"},
                                 {"about", "Pays from your saved UPI account."}},
                                {{"id", "later"}, {"label", "Tomorrow"}, {"style", "snooze"}}})},
       {"sources",
        Json::array(
            {{{"publisher", "BESCOM"}, {"url", "https://a.example"}},
             {{"publisher", "Mail"}, {"url", "https://b.example"}, {"credibility", 40}}})}}));
  ASSERT_NE(window->findChild<QWidget*>("foryou-facts-bill"), nullptr);
  ASSERT_NE(window->findChild<QWidget*>("foryou-unverified"), nullptr);
  shootBothThemes(*window, "for-you-card", [] { settle(); });
}

}  // namespace
