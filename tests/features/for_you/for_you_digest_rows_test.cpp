// The digest rows in their three settings, what a row opens and shows at its end, the logos of a
// card's chip, and the rows fitted to a height with their details sharing a line budget.
#include "features/for_you/presentation/widgets/for_you_digest_rows.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>

#include "core/design/app_theme.h"
#include "core/design/design_context.h"
#include "core/design/styled_text.h"
#include "core/navigation/open_url.h"
#include "core/widgets/app_logo.h"
#include "core/widgets/brivo_loader.h"
#include "features/for_you/for_you_window_fixture.h"
#include "features/for_you/presentation/widgets/for_you_buttons.h"
#include "features/for_you/presentation/widgets/for_you_fit.h"
#include "features/for_you/presentation/widgets/for_you_message_lines.h"

namespace {

using Json = nlohmann::ordered_json;

// Adds a title when the JSON has none, so a test spells out just the fields it is about. A row
// that does not parse is recorded with EXPECT rather than ASSERT, because the helper has to return
// something; the test then goes on with an empty row.
ForYouRow rowOf(Json json) {
  if (!json.contains("title")) json["title"] = "A row";
  const auto row = ForYouRow::tryParse(json);
  EXPECT_TRUE(row);
  return row.value_or(ForYouRow{});
}

// The smallest track used here, with a single step. Json::array states outright that steps is a
// list, where bare braces would leave the library to infer list or object from the contents.
const Json kTrack = {{"title", "Refund"},
                     {"tracker", {{"steps", Json::array({{{"id", "s1"}, {"title", "Asked"}}})}}}};

TEST(ForYouLogos, AToolkitsLogoComesFromTheCatalogueOrTheCallAssistant) {
  EXPECT_EQ(forYouLogoAsset(QStringLiteral("gmail")), "assets/connectors/gmail.png");
  EXPECT_EQ(forYouLogoAsset(QStringLiteral("call_assistant")),
            "assets/connectors/call_assistant.png");
  // An unknown slug and an absent one both give nullopt, so whoever asks for a logo has to handle
  // having none.
  EXPECT_EQ(forYouLogoAsset(QStringLiteral("no_such_toolkit")), std::nullopt);
  EXPECT_EQ(forYouLogoAsset(std::nullopt), std::nullopt);
  ForYouCard own;
  own.kind = "routine_setup";
  EXPECT_TRUE(forYouChipHasLogo(own));
  EXPECT_FALSE(forYouChipHasLogo(ForYouCard{}));
}

class ForYouDigestRowsTest : public ForYouWindowFixture {
 protected:
  // Collects the line limit of each row's detail in child order, so the expected lists below
  // follow the order of the rows. A limit of 0 is what a detail shown whole reports.
  static QList<int> detailLimits(QWidget* rows) {
    QList<int> limits;
    for (auto* text : rows->findChildren<StyledText*>("digest-row-detail"))
      limits << text->maxLines();
    return limits;
  }
};

TEST_F(ForYouDigestRowsTest, AChatRowShowsItsWholeDetailOnlyOnTheFullCard) {
  open();
  const QList<ForYouRow> rows = {rowOf({{"icon", "chat"}, {"detail", "a\nb"}}),
                                 rowOf({{"icon", "work"}, {"detail", "c"}})};
  // On the large card the chat row is unlimited (0) while the work row stops at 8 lines. With
  // detailLines = 2 the icon makes no difference and both rows report 2.
  auto* full = new ForYouDigestRows(container.get(), rows, {.large = true});
  auto* home = new ForYouDigestRows(container.get(), rows, {.detailLines = 2});
  EXPECT_EQ(detailLimits(full), (QList<int>{0, 8}));
  EXPECT_EQ(detailLimits(home), (QList<int>{2, 2}));
  // Neither widget was given a parent or passed to show, so the test frees them itself.
  delete full;
  delete home;
}

TEST_F(ForYouDigestRowsTest, ATrackWinsOverMailAndMailRowsAreInertWhileTheMailScreenIsOff) {
  open();
  // This row could open either its mail or its track; the click below has to choose the track.
  const ForYouRow both = rowOf({{"title", "Both"}, {"mail", {{"id", "m1"}}}, {"track", kTrack}});
  const ForYouRow mail = rowOf({{"title", "Mail"}, {"mail", {{"id", "m2"}}}});
  auto* rows = show(new ForYouDigestRows(container.get(), {both, mail},
                                         {.opensMail = false, .opensTracks = true}));
  int tracks = 0;
  int mails = 0;
  QObject::connect(rows, &ForYouDigestRows::trackOpened, [&](const ForYouRowTrack&) { ++tracks; });
  QObject::connect(rows, &ForYouDigestRows::mailOpened, [&](const ForYouRowMail&) { ++mails; });
  const auto views = rows->findChildren<QAbstractButton*>("digest-row");
  ASSERT_EQ(views.size(), 2);
  views[0]->click();
  views[1]->click();
  // Clicking "Both" counts one track and no mail. Clicking "Mail" counts nothing, because
  // opensMail is false and the row has no track to open instead.
  EXPECT_EQ(tracks, 1);
  EXPECT_EQ(mails, 0);
  // Only the tracked row is underlined as a link.
  EXPECT_EQ(rows->findChildren<StyledText*>("digest-row-link").size(), 1);
  // The same mail row is a link or not purely by the settings: default settings leave it plain,
  // opensMail makes it one.
  EXPECT_FALSE(ForYouDigestRows::linked(mail, {}));
  EXPECT_TRUE(ForYouDigestRows::linked(mail, {.opensMail = true}));
}

TEST_F(ForYouDigestRowsTest, MailRowsFollowTheMailScreensSwitchWhileTheyShow) {
  bool mailOn = false;
  // The binding captures mailOn by reference and reads it each time the provider is computed, so
  // the test can flip the switch after the rows are on screen.
  open({}, {bindWith(mailScreenOnProvider, [&mailOn](Ref&) { return mailOn; })});
  const ForYouRow mail = rowOf({{"title", "Mail"}, {"mail", {{"id", "m2"}}}});
  auto* rows = show(new ForYouDigestRows(container.get(), {mail}, {.followsMailSwitch = true}));
  int mails = 0;
  QObject::connect(rows, &ForYouDigestRows::mailOpened, [&](const ForYouRowMail&) { ++mails; });
  auto* view = rows->findChild<QAbstractButton*>("digest-row");
  ASSERT_NE(view, nullptr);
  QTest::mouseClick(view, Qt::LeftButton);
  EXPECT_EQ(mails, 0);
  EXPECT_EQ(rows->findChild<QWidget*>("digest-row-link"), nullptr);
  mailOn = true;
  // Changing the variable alone reaches nobody; invalidating makes the provider compute again, and
  // settle lets the rows take up the new value.
  container->invalidate(mailScreenOnProvider);
  settle();
  // Clicks through the pointer found before the switch changed, so the row has to be updated in
  // place and not replaced by a new widget.
  QTest::mouseClick(view, Qt::LeftButton);
  EXPECT_EQ(mails, 1);
  EXPECT_NE(rows->findChild<QWidget*>("digest-row-link"), nullptr);
}

TEST_F(ForYouDigestRowsTest, WithoutRowActionsARowWithAButtonShowsNeitherButtonNorBadge) {
  open();
  const Json button = {{"id", "b1"}, {"label", "Open"}};
  // The plain number selects the form without row actions. The first row has a badge and a button
  // and shows neither; the second has just a badge and keeps it, which makes one badge in all.
  auto* info = new ForYouDigestRows(
      container.get(), {rowOf({{"badge", "2"}, {"button", button}}), rowOf({{"badge", "2"}})}, 4);
  EXPECT_EQ(info->findChildren<QWidget*>("digest-row-badge").size(), 1);
  EXPECT_EQ(info->findChild<QWidget*>(ForYouRowButtonPill::keyFor("b1")), nullptr);
  delete info;
}

TEST_F(ForYouDigestRowsTest, WhileOneActionRunsEveryRowButtonRestsAndTheRunningOneShowsProgress) {
  open();
  auto* rows = show(new ForYouDigestRows(container.get(),
                                         {rowOf({{"button", {{"id", "b1"}, {"label", "One"}}}}),
                                          rowOf({{"button", {{"id", "b2"}, {"label", "Two"}}}})},
                                         {.rowActions = true, .busyActionId = QString("b2")}));
  int tapped = 0;
  QObject::connect(rows, &ForYouDigestRows::rowActionTapped,
                   [&](const ForYouAction&) { ++tapped; });
  auto* one = rows->findChild<ForYouRowButtonPill*>(ForYouRowButtonPill::keyFor("b1"));
  auto* two = rows->findChild<ForYouRowButtonPill*>(ForYouRowButtonPill::keyFor("b2"));
  ASSERT_TRUE(one && two);
  // The action of b2 is running, so a click on b1 must not emit rowActionTapped, and the loader
  // belongs to b2 alone.
  QTest::mouseClick(one, Qt::LeftButton);
  EXPECT_EQ(tapped, 0);
  EXPECT_EQ(one->findChild<BrivoLoader*>(), nullptr);
  EXPECT_NE(two->findChild<BrivoLoader*>(), nullptr);
}

TEST_F(ForYouDigestRowsTest, FittedRowsWithRoomForTwoOfFiveShowTheHeaderTwoRowsAndThreeMore) {
  open();
  QList<ForYouRow> five;
  for (int i = 0; i < 5; ++i) five << rowOf({{"title", "Row " + std::to_string(i)}});
  auto* header = new StyledText("Today", TextStyle{.size = 14});
  auto* rows = new ForYouDigestRows(container.get(), five, {.header = header, .fitted = true});
  // The width is settled first, as the header's height is measured for 360 px; the height of 0 is
  // replaced once that is known.
  rows->setFixedSize(360, 0);
  const int headerHeight = header->heightForWidth(360);
  const int rowHeight = 19 + 1;  // the mark with its inset decides a row without a detail
  // Beyond the header this is 2 · 20 for the rows, 2 · 6 for the gaps after them and 20 for the
  // more line, 72 px in all. A third row would need another 20 + 6, so two show and 5 - 2 = 3 are
  // counted as more.
  rows->setFixedHeight(headerHeight + 2 * rowHeight + 2 * 6 + 20);
  show(rows);
  EXPECT_EQ(rows->fitRows()->shownRows(), 2);
  EXPECT_EQ(rows->fitRows()->fit().more, 3);
  // A more line can exist while hidden, so the visible ones alone are collected.
  QStringList shownMore;
  for (auto* line : rows->findChildren<StyledText*>("digest-more"))
    if (line->isVisible()) shownMore << line->text();
  EXPECT_EQ(shownMore, QStringList{"+3 more"});
}

TEST_F(ForYouDigestRowsTest, ChipLogosOfACabCardAndOfTheAssistantsOwnCard) {
  open();
  ForYouCard cab;
  cab.kind = "meetings";
  // The function takes no parent, so the unique_ptr owns the logos and frees them at the end of
  // the test body, before TearDown closes the container.
  std::unique_ptr<QWidget> cabLogos(forYouChipLogos(*container, cab));
  EXPECT_EQ(cabLogos->objectName(), "for-you-chip-cab");
  EXPECT_EQ(cabLogos->findChildren<ForYouAppLogo*>().size(), 2);
  ForYouCard own;
  own.app = "brivo";
  std::unique_ptr<QWidget> ownLogos(forYouChipLogos(*container, own));
  // For the assistant's own card the returned widget is itself the AppLogo, hence a cast of the
  // root and not a search among its children.
  EXPECT_NE(qobject_cast<AppLogo*>(ownLogos.get()), nullptr);
}

// ---- message lines

class ForYouMessageLinesTest : public ForYouDigestRowsTest {};

TEST_F(ForYouMessageLinesTest, FiveMessagesShowFromTheThirdLastWithTheUnreadPrefixOnTheFirst) {
  open();
  auto* lines =
      show(new ForYouMessageLines("5 unread · one\ntwo\nthree\nfour\nfive",
                                  TextStyle{.size = 12.5, .lineHeight = 1.4}, {}, 0, nullptr));
  lines->setFixedWidth(360);
  settle();
  EXPECT_TRUE(lines->led());
  EXPECT_EQ(lines->shownTexts(), (QStringList{"5 unread · three", "four", "five"}));
  // With one line left the messages before "five" drop out, and the unread prefix moves on to it,
  // so the count stays readable at any cap.
  lines->setLineCap(1);
  const QStringList capped = lines->shownTexts();
  ASSERT_EQ(capped.size(), 1);
  EXPECT_EQ(capped.front(), "5 unread · five");
}

TEST_F(ForYouMessageLinesTest, TheLastRowsBlockGivesWayFirstAndTheFirstKeepsItsLines) {
  open();
  const QString chat = "one message\nanother message\nthe last message";
  QList<ForYouRow> rows = {rowOf({{"icon", "chat"}, {"detail", chat.toStdString()}}),
                           rowOf({{"icon", "chat"}, {"detail", chat.toStdString()}})};
  auto* digest = new ForYouDigestRows(container.get(), rows, {.fitted = true, .adaptive = true});
  digest->setFixedWidth(360);
  // Room for both rows with every message of the first and one line of the second.
  const qreal title = textLineBox(TextStyle{.size = 14, .weight = 600, .lineHeight = 1.3});
  const qreal line = textLineBox(TextStyle{.size = 12.5, .lineHeight = 1.4});
  // Two titles, 2 px in each row, three message lines for the first row and one for the second,
  // and two gaps of 6. The extra 8 px absorb rounding but are less than a line of about 12.5 · 1.4
  // = 17.5 px, so the second block cannot win back a second line.
  const int room = int(std::ceil(2 * title + 2 * 2 + 4 * line + 2 * 6)) + 8;
  digest->setFixedHeight(room);
  show(digest);
  auto blocks = digest->findChildren<ForYouMessageLines*>();
  ASSERT_EQ(blocks.size(), 2);
  // Sorts the blocks by their position inside the digest, top first, so that blocks[0] is the
  // first row whatever the child order.
  std::sort(blocks.begin(), blocks.end(), [digest](QWidget* a, QWidget* b) {
    return a->mapTo(digest, QPoint()).y() < b->mapTo(digest, QPoint()).y();
  });
  EXPECT_EQ(digest->fitRows()->shownRows(), 2);
  // No cap means the first block was left whole; the second paid for the lack of room and keeps
  // its newest message.
  EXPECT_EQ(blocks[0]->lineCap(), std::nullopt);
  EXPECT_EQ(blocks[1]->lineCap(), 1);
  EXPECT_EQ(blocks[1]->shownTexts(), QStringList{"the last message"});
}

}  // namespace
