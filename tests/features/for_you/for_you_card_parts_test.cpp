// The small parts of the For You cards: the reply body and its switch, the WhatsApp lines, the
// fitting widgets (fill text, fit-or-short, list rows), and their pictures in both themes.
#include "features/for_you/presentation/widgets/for_you_card_parts.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "core/design/app_theme.h"
#include "core/design/brivo_switch.h"
#include "core/design/design_context.h"
#include "features/for_you/for_you_card_json.h"
#include "features/for_you/for_you_window_fixture.h"
#include "features/for_you/presentation/widgets/for_you_fit_widgets.h"
#include "themed_shots.h"

namespace {

using Json = nlohmann::ordered_json;

// These tests need a live container and window, so they build on the window fixture: open() comes
// first, add() puts a widget in, and showAll() comes before anything that depends on geometry,
// colour or clicks.
class ForYouCardPartsTest : public ForYouWindowFixture {
 protected:
  // Gathers the text of every StyledText below the widget, at any depth. Tests compare the whole
  // list to check order as well as content, or use contains() when only presence matters.
  static QStringList texts(QWidget* widget) {
    QStringList out;
    for (auto* t : widget->findChildren<StyledText*>()) out << t->text();
    return out;
  }
};

// A reply_drafts card with something in needs, which together make isPendingReply() true. The same
// gap is also given as a fact, "Needs from you", so a test can tell whether the body shows the
// fact or the box.
const Json kPendingReply = {
    {"kind", "reply_drafts"},
    {"status", "needs_you"},
    {"needs", Json::array({"Your flat number"})},
    {"body", "Hi Rahul, I'll be there at six."},
    {"signature", "Asha"},
    {"facts", Json::array({{{"label", "To"}, {"value", "Rahul"}},
                           {{"label", "Needs from you"}, {"value", "Flat number"}},
                           {{"label", "About"}, {"value", "Dinner"}}})},
    {"actions", Json::array({{{"id", "auto"},
                              {"label", "Send replies like this myself"},
                              {"style", "toggle"},
                              {"value", "on"},
                              {"about", "Brivo sends them without asking."}}})}};

TEST_F(ForYouCardPartsTest, APendingReplyLeavesOutItsNeedsFactAndShowsWhatItNeeds) {
  open();
  // Kept as a changeable copy, because the second half of the test clears its needs and builds
  // another body from it.
  ForYouCard card = forYouCardOf(kPendingReply);
  ASSERT_TRUE(card.isPendingReply());
  auto* pending = add(new ForYouReplyBody(*container, card, false));
  // The needs fact's value is left out; the needs box says what is needed instead.
  EXPECT_TRUE(texts(pending).contains("TO"));
  // Labels are looked up in capitals ("TO" for the "To" in the JSON), while values are looked up
  // as the JSON wrote them.
  EXPECT_FALSE(texts(pending).contains("Flat number"));
  EXPECT_TRUE(texts(pending).contains("ABOUT"));
  EXPECT_NE(pending->findChild<QWidget*>("foryou-reply-needs"), nullptr);
  EXPECT_EQ(pending->findChild<QWidget*>("foryou-draft"), nullptr);
  // With needs empty the same card is no longer pending, though its kind and facts are unchanged.
  // That alone swaps the needs box for the draft and brings the fact back.
  card.needs.clear();
  ASSERT_FALSE(card.isPendingReply());
  auto* ready = add(new ForYouReplyBody(*container, card, false));
  EXPECT_TRUE(texts(ready).contains("NEEDS FROM YOU"));
  EXPECT_TRUE(texts(ready).contains("Flat number"));
  EXPECT_NE(ready->findChild<QWidget*>("foryou-draft"), nullptr);
  EXPECT_EQ(ready->findChild<QWidget*>("foryou-reply-needs"), nullptr);
}

TEST_F(ForYouCardPartsTest, TheSwitchShowsTheCardsValueRunsItsActionAndRestsWhileBusy) {
  open();
  const ForYouCard card = forYouCardOf(kPendingReply);
  auto* body = add(new ForYouReplyBody(*container, card, false));
  // The last argument marks the card as busy. It is the only difference between the two bodies, so
  // the disabled switch below can come from nothing else.
  auto* busy = add(new ForYouReplyBody(*container, card, true));
  showAll();
  // The key is made from the card's id, "c1", which forYouCardOf fills in. Both bodies therefore
  // hold a row under the same key, and each search has to start from its own body rather than from
  // the container.
  auto* row = body->findChild<ForYouSwitchRow*>(ForYouSwitchRow::switchKey("c1"));
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->control()->isChecked());
  EXPECT_EQ(row->toolTip(), "Brivo sends them without asking.");
  QStringList tapped;
  // The slot stores ids in a local list by reference. The signal is delivered during click(), so
  // the list can be checked on the next line without waiting.
  QObject::connect(body, &ForYouReplyBody::actionTapped,
                   [&](const ForYouAction& a) { tapped << a.id; });
  row->control()->click();
  EXPECT_EQ(tapped, QStringList{"auto"});
  // The switch waits for the card to come back changed.
  EXPECT_TRUE(row->control()->isChecked());
  auto* resting = busy->findChild<ForYouSwitchRow*>(ForYouSwitchRow::switchKey("c1"));
  EXPECT_FALSE(resting->control()->isEnabled());
}

// With seven messages, 7 - 3 = 4 are folded into the "+4 earlier" line. Exactly three fold
// nothing, so no such line appears.
TEST_F(ForYouCardPartsTest, SevenMessagesShowTheEarlierLineAndTheLastThree) {
  open();
  auto* seven = add(new ForYouWaMessages({"1", "2", "3", "4", "5", "6", "7"}));
  EXPECT_EQ(texts(seven), (QStringList{"+4 earlier", "5", "6", "7"}));
  auto* three = add(new ForYouWaMessages({"a", "b", "c"}));
  EXPECT_EQ(texts(three), (QStringList{"a", "b", "c"}));
}

// Only whole lines count: 50 / 19.5 is about 2.6, so two are shown, and 10 / 19.5 is below one, so
// none is. A half-cut line is never counted.
TEST_F(ForYouCardPartsTest, AFillTextShowsTheWholeLinesThatFitItsHeight) {
  open();
  // A line of 19.5 px: 13 px type at a line height of 1.5.
  const TextStyle style{.size = 13, .lineHeight = 1.5};
  // The heights below are chosen for this line box. If it changed, the expected counts would be
  // wrong for a reason that has nothing to do with the widget, so the test stops here.
  ASSERT_DOUBLE_EQ(textLineBox(style), 19.5);
  // Long enough to wrap past two lines at 60 px wide, so the height is what limits the count, not
  // the text.
  const QString text = "one two three four five six seven eight nine ten eleven twelve";
  auto* two = add(new ForYouFillText(text, style, {}));
  two->setFixedSize(60, 50);
  auto* none = add(new ForYouFillText(text, style, {}));
  none->setFixedSize(60, 10);
  showAll();
  EXPECT_EQ(two->shownLines(), 2);
  EXPECT_EQ(none->shownLines(), 0);
}

// The content needs 3 x 40 = 120 px. A box of 150 holds it and a box of 100 doesn't, and then both
// wrapped sections go, although hiding one would already bring the content down to 80.
TEST_F(ForYouCardPartsTest, EverySectionHidesTogetherWhenTheContentIsTallerThanItsBox) {
  open();
  // Makes a fresh tree on each call, because a widget can have only one parent and two boxes are
  // compared.
  const auto content = [] {
    auto* inner = new QWidget;
    auto* list = new QVBoxLayout(inner);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    for (int i = 0; i < 3; ++i) {
      auto* line = new QWidget;
      line->setFixedHeight(40);
      // The first line is left unwrapped, so it is not among the sections that hide. Only the
      // other two can answer isHiddenForShort().
      list->addWidget(i == 0 ? line : new ForYouHideWhenShort(line));
    }
    // Takes up the spare height in the roomy box, and adds nothing to the 120 px the lines need.
    list->addStretch(1);
    return inner;
  };
  auto* roomy = add(new ForYouFitOrShort(content()));
  roomy->setFixedSize(200, 150);
  auto* tight = add(new ForYouFitOrShort(content()));
  tight->setFixedSize(200, 100);
  showAll();
  EXPECT_FALSE(roomy->isShort());
  for (auto* section : roomy->findChildren<ForYouHideWhenShort*>())
    EXPECT_FALSE(section->isHiddenForShort());
  // An unnamed findChild gives the content widget itself. It fills the box's 150 px rather than
  // stopping at its own 120.
  EXPECT_EQ(roomy->findChild<QWidget*>()->height(), 150);
  EXPECT_TRUE(tight->isShort());
  for (auto* section : tight->findChildren<ForYouHideWhenShort*>())
    EXPECT_TRUE(section->isHiddenForShort());
}

// The box stays at 120 px throughout, so no resize can prompt a new measurement. The content goes
// from 40 + 40 = 80 to 100 + 40 = 140 and back, and the box has to follow in both directions.
TEST_F(ForYouCardPartsTest, ContentThatGrowsInItsBoxMakesItShortWithoutAResize) {
  open();
  auto* inner = new QWidget;
  auto* list = new QVBoxLayout(inner);
  list->setContentsMargins(0, 0, 0, 0);
  list->setSpacing(0);
  auto* growing = new QWidget;
  growing->setFixedHeight(40);
  list->addWidget(growing);
  auto* section = new QWidget;
  section->setFixedHeight(40);
  list->addWidget(new ForYouHideWhenShort(section));
  list->addStretch(1);
  auto* box = add(new ForYouFitOrShort(inner));
  box->setFixedSize(200, 120);
  showAll();
  ASSERT_FALSE(box->isShort());
  // A countdown in place of buttons, a picture that came: the content is taller now.
  growing->setFixedHeight(100);
  // Qt posts layout requests as events, so the new height reaches the box only once the event loop
  // has run. With the section hidden the rest is 100 px, which would fit, yet the box must still
  // count as short.
  settle();
  EXPECT_TRUE(box->isShort());
  EXPECT_TRUE(box->findChild<ForYouHideWhenShort*>()->isHiddenForShort());
  growing->setFixedHeight(40);
  settle();
  EXPECT_FALSE(box->isShort());
}

TEST_F(ForYouCardPartsTest, TheSourcesLineWrapsItsLinksRatherThanSqueezeThem) {
  // The window is narrow enough that the three links can't stand side by side at their full
  // widths.
  open({.size = {260, 400}});
  QList<ForYouSource> sources;
  for (const char* publisher : {"The Economic Times", "Hindustan Times", "The Indian Express"}) {
    ForYouSource source;
    source.publisher = publisher;
    source.url = "https://news.example";
    sources << source;
  }
  QStringList opened;
  auto* line = add(forYouSourcesLineView(sources, "sources",
                                         [&](const ForYouSource& s) { opened << s.publisher; }));
  showAll();
  QList<int> tops;
  for (int i = 0; i < 3; ++i) {
    // The object names count from 0 in the order the sources were given.
    auto* link = line->findChild<QAbstractButton*>(QStringLiteral("foryou-source-%1").arg(i));
    ASSERT_NE(link, nullptr) << i;
    EXPECT_EQ(link->width(), link->sizeHint().width()) << i;
    // Collects the distinct tops of the links. More than one top means the line wrapped, while the
    // width check above rules out squeezing.
    if (!tops.contains(link->y())) tops << link->y();
  }
  EXPECT_GT(tops.size(), 1);
  line->findChild<QAbstractButton*>("foryou-source-2")->click();
  EXPECT_EQ(opened, QStringList{"The Indian Express"});
}

TEST_F(ForYouCardPartsTest, AMailListRowOpensItsSourceFromAnywhereOnIt) {
  open();
  // Fixes the present at two hours after the mail's date, so the time shown in the row doesn't
  // depend on when the test runs.
  clock->setNow(QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC));
  const ForYouCard card =
      forYouCardOf({{"sources", Json::array({{{"publisher", "Asha"},
                                              {"url", "https://mail.google.com/mail/u/0/#inbox/1"},
                                              {"date", "2026-03-02T08:00:00Z"}}})}});
  QStringList opened;
  auto* list = add(forYouMailList(*container, card, "sources",
                                  [&](const ForYouSource& s) { opened << s.publisher; }));
  showAll();
  auto* row = list->findChild<QWidget*>("foryou-source-row-0");
  ASSERT_NE(row, nullptr);
  // Over the mark, the publisher and the time it came, no part of it takes the press itself.
  for (const QPoint at : {QPoint(4, row->height() / 2), QPoint(40, row->height() / 2),
                          QPoint(row->width() - 4, row->height() / 2)}) {
    // childAt passes over children that are transparent to the mouse, so null means that a press
    // here lands on the row itself.
    EXPECT_EQ(row->childAt(at), nullptr) << at.x();
    QTest::mouseClick(row, Qt::LeftButton, {}, at);
  }
  EXPECT_EQ(opened, (QStringList{"Asha", "Asha", "Asha"}));
}

TEST_F(ForYouCardPartsTest, AListLineStartingWithPlusHasNoDotToSeeAndEmptyLinesMakeNoRows) {
  open();
  // Four lines go in, but the empty one and the one of two spaces make no row, which leaves "Pay
  // rent" and "+2 more".
  auto* list = add(new ForYouListRows("Pay rent\n\n  \n+2 more", 16, 2));
  EXPECT_EQ(list->findChildren<QWidget*>("for-you-list-row").size(), 2);
  EXPECT_EQ(list->findChildren<QWidget*>("for-you-list-dot").size(), 1);
  // The plus line still has a dot widget, under another name, so tests can tell a visible dot from
  // an unseen one.
  EXPECT_EQ(list->findChildren<QWidget*>("for-you-list-dot-unseen").size(), 1);
  const auto texts = list->findChildren<StyledText*>("for-you-list-text");
  ASSERT_EQ(texts.size(), 2);
  showAll();
  EXPECT_EQ(texts[1]->currentColor(), AppPalette::of(texts[1]).muted);
  EXPECT_EQ(texts[0]->currentColor(), AppPalette::of(texts[0]).ink);
}

TEST_F(ForYouCardPartsTest, CloseButtonIsADismissButtonThatSaysWhenItIsTapped) {
  open();
  auto* close = add(new ForYouCloseButton);
  showAll();
  EXPECT_EQ(close->accessibleName(), "Dismiss");
  // A spy counts only what is emitted after it is made, so it has to exist before the click.
  QSignalSpy tapped(close, &ForYouCloseButton::tapped);
  close->click();
  EXPECT_EQ(tapped.size(), 1);
}

}  // namespace
