// A card's action buttons and the icons the service chooses: which buttons show and how, the
// countdown in their place while a message is about to go, and served pictures drawn only as what
// their bytes are.
#include "features/for_you/presentation/widgets/for_you_buttons.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "core/design/app_theme.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/widgets/wrap_row.h"
#include "features/for_you/for_you_fixture.h"
#include "features/sends/presentation/providers/send_countdown.h"

namespace {

using Json = nlohmann::ordered_json;

// Label and id are the same text, and about stays unset unless given. value and art are left for a
// test to set, as the answer and art tests do.
ForYouAction act(const char* id, ForYouActionStyle style, std::optional<QString> about = {}) {
  ForYouAction a;
  a.id = id;
  a.label = QString::fromUtf8(id);
  a.style = style;
  a.about = std::move(about);
  return a;
}

// The id c1 matters: a pending send is put under the same id, and that is what makes the countdown
// appear on this card.
ForYouCard cardWith(QList<ForYouAction> actions) {
  ForYouCard card;
  card.id = "c1";
  card.title = "A card";
  card.actions = std::move(actions);
  return card;
}

struct PlanCase {
  const char* name;
  ForYouButtonsOptions options;
  QStringList shown;    // ids in order
  QStringList filled;   // ids drawn filled
  QStringList enabled;  // ids that take a tap
  QStringList icons;    // ids with their style's glyph
  std::optional<QString> about;
};

// The test's own card offers pay, later, open, yes and chip; options.actions replaces that list.
// Busy and a running id change who takes a tap, not the filling or the glyphs. The compact case
// with limit 2 keeps pay and later and shows neither glyph nor about line, though showAbout is on.
// With highlightFirst the snooze action is filled because it comes first, and the primary one
// after it is not.
std::vector<PlanCase> planCases() {
  return {
      {"PrimaryActionsAreFilled",
       {.showAbout = true},
       {"pay", "later", "open", "yes"},
       {"pay"},
       {"pay", "later", "open", "yes"},
       {"later", "open", "yes"},
       "Pays the bill"},
      {"QuietPrimaryFillsNothing",
       {.quietPrimary = true},
       {"pay", "later", "open", "yes"},
       {},
       {"pay", "later", "open", "yes"},
       {"later", "open", "yes"},
       std::nullopt},
      {"HighlightFirstFillsOnlyTheFirst",
       {.actions = QList<ForYouAction>{act("later", ForYouActionStyle::snooze),
                                       act("pay", ForYouActionStyle::primary)},
        .highlightFirst = true,
        .showAbout = true},
       {"later", "pay"},
       {"later"},
       {"later", "pay"},
       {},
       std::nullopt},
      {"CompactWithALimitDropsGlyphsAndTheAbout",
       {.compact = true, .limit = 2, .showAbout = true},
       {"pay", "later"},
       {"pay"},
       {"pay", "later"},
       {},
       std::nullopt},
      {"BusyTurnsEveryButtonOff",
       {.busy = true},
       {"pay", "later", "open", "yes"},
       {"pay"},
       {},
       {"later", "open", "yes"},
       std::nullopt},
      {"RunningTurnsOnlyItsButtonOff",
       {.runningId = QString("open")},
       {"pay", "later", "open", "yes"},
       {"pay"},
       {"pay", "later", "yes"},
       {"later", "open", "yes"},
       std::nullopt},
      {"FillAndToggleActionsShowNoButtons",
       {.actions = QList<ForYouAction>{act("f", ForYouActionStyle::fill),
                                       act("t", ForYouActionStyle::toggle, "about")},
        .showAbout = true},
       {},
       {},
       {},
       {},
       std::nullopt},
  };
}

class ForYouButtonsPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(ForYouButtonsPlanTest, ShowsTheButtonsAsAsked) {
  const PlanCase& c = GetParam();
  ForYouAction yes = act("yes", ForYouActionStyle::answer);
  yes.value = "accepted";
  // chip has the fill style and appears in none of the expected lists: such actions get no button.
  // yes is an answer, whose glyph depends on its value.
  const ForYouCard card =
      cardWith({act("pay", ForYouActionStyle::primary, "Pays the bill"),
                act("later", ForYouActionStyle::snooze), act("open", ForYouActionStyle::link), yes,
                act("chip", ForYouActionStyle::fill)});
  const ForYouButtonsPlan plan = forYouButtonsPlan(card, c.options);
  // Collected in the plan's order, so the comparisons check the order of the buttons as well as
  // the choice.
  QStringList shown, filled, enabled, icons;
  for (const ForYouPlannedButton& b : plan.buttons) {
    shown << b.action.id;
    if (b.filled) filled << b.action.id;
    if (b.enabled) enabled << b.action.id;
    if (b.styleIcon) icons << b.action.id;
  }
  EXPECT_EQ(shown, c.shown);
  EXPECT_EQ(filled, c.filled);
  EXPECT_EQ(enabled, c.enabled);
  EXPECT_EQ(icons, c.icons);
  EXPECT_EQ(plan.about, c.about);
}

INSTANTIATE_TEST_SUITE_P(Settings, ForYouButtonsPlanTest, ::testing::ValuesIn(planCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ForYouIcons, NamesGlyphsAndPairInks) {
  EXPECT_TRUE(forYouNamedIcon("travel"));
  EXPECT_FALSE(forYouNamedIcon("Travel"));
  ForYouAction declined = act("no", ForYouActionStyle::answer);
  declined.value = "declined";
  ForYouAction unsure = act("maybe", ForYouActionStyle::answer);
  unsure.value = "tentative";
  // Same style, different value: for an answer the glyph is chosen by the value, so a decline and
  // a maybe can be told apart.
  EXPECT_NE(forYouActionGlyph(declined), forYouActionGlyph(unsure));
  EXPECT_FALSE(forYouActionGlyph(act("p", ForYouActionStyle::primary)));
  // Two colours as 0xAARRGGBB, first for light, then for dark. 0xFF112233 splits into FF for alpha
  // and 11, 22, 33 for red, green and blue.
  const ForYouColorPair pair{0xFF112233, 0xFFAABBCC};
  EXPECT_EQ(forYouPairInk(pair, false), QColor(0x11, 0x22, 0x33));
  EXPECT_EQ(forYouPairInk(pair, true), QColor(0xAA, 0xBB, 0xCC));
  EXPECT_EQ(forYouPairInk(std::nullopt, true), std::nullopt);
}

// Encodes a plain red picture in memory. The buffer has to be open for writing before the save,
// and the format is named because a buffer has no file ending to take it from. Red lets the tint
// check below see that the colour was replaced.
QByteArray png(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

const QByteArray kSvg = R"(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect width="10" height="10"/></svg>)";
const QByteArray kHtml = "<!doctype html><html><body><h1>502 Bad Gateway</h1></body></html>";

TEST(ForYouServedPicture, IsDrawnOnlyAsWhatItsBytesAre) {
  EXPECT_TRUE(isSvgPath("/v1/pill-art/logo.SVG"));
  EXPECT_FALSE(isSvgPath("/v1/pill-art/logo.png"));
  EXPECT_FALSE(servedPicture("/v1/pill-art/logo.SVG", kSvg, 24, std::nullopt).isNull());
  EXPECT_TRUE(servedPicture("/v1/pill-art/logo.svg", kHtml, 24, std::nullopt).isNull());
  // A vector picture behind a raster path is not taken as one.
  EXPECT_TRUE(servedPicture("/v1/pill-art/logo.png", kSvg, 24, std::nullopt).isNull());
  // A raster picture is decoded at the size it is shown.
  const QImage raster = servedPicture("/v1/pill-art/a.png", png(400, 200), 36, std::nullopt);
  // 36 is the size asked for a 400 by 200 picture: 36 / 400 = 0.09, and 200 * 0.09 = 18, so the
  // proportions are kept.
  EXPECT_EQ(raster.size(), QSize(36, 18));
  const QImage tinted = servedPicture("/v1/pill-art/a.png", png(10, 10), 10, QColor(Qt::blue));
  EXPECT_EQ(tinted.pixelColor(5, 5), QColor(Qt::blue));
}

TEST(ForYouRowButton, APairWinsOverTheToneAndRunsAsASecondaryAction) {
  const AppPalette light = AppPalette::light();
  ForYouRowButton ready;
  ready.id = "b1";
  ready.label = "Track";
  ready.tone = "ready";
  ready.about = "Opens the tracker";
  EXPECT_EQ(forYouRowButtonInk(ready, light, false), light.successStrong);
  // The tone is still ready, so this shows precedence: with both set the pair decides, and in the
  // dark theme that is its second colour, A0B0C0.
  ready.color = ForYouColorPair{0xFF102030, 0xFFA0B0C0};
  EXPECT_EQ(forYouRowButtonInk(ready, light, true), QColor(0xA0, 0xB0, 0xC0));
  ForYouRowButton plain;
  EXPECT_EQ(forYouRowButtonInk(plain, light, false), std::nullopt);
  const ForYouAction action = forYouRowAction(ready);
  EXPECT_EQ(action.id, "b1");
  EXPECT_EQ(action.style, ForYouActionStyle::secondary);
  EXPECT_EQ(action.about, "Opens the tracker");
}

class ForYouButtonsViewTest : public ForYouServiceFixture {
 protected:
  QTemporaryDir files;
  // Has to run before a view asks for the picture, since the art source below gives out the path
  // whether or not the file is there.
  void serve(const QString& name, const QByteArray& bytes) {
    QFile out(files.filePath(name));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
  }
  void begin() {
    start();
    auto& art = *container->read(forYouArtSourceProvider);
    art.address = [](ProviderContainer&, const QString& path) {
      return std::optional<QUrl>(QUrl("https://brivo.test" + path));
    };
    // Takes no network: the last part of the address is the file name, so /v1/pill-art/fine.svg is
    // read from fine.svg in the temporary directory.
    art.file = [this](ProviderContainer&, QUrl address) -> QCoro::Task<QString> {
      co_return files.filePath(address.path().section('/', -1));
    };
  }
};

TEST_F(ForYouButtonsViewTest, AnHtmlPageServedAsAPictureLeavesTheFallback) {
  serve("broken.svg", kHtml);
  serve("fine.svg", kSvg);
  begin();
  auto* fallback = new QWidget;
  ForYouIconView broken(*container, ForYouIcon::parse(Json{{"url", "/v1/pill-art/broken.svg"}}), 24,
                        fallback);
  ForYouIconView fine(*container, ForYouIcon::parse(Json{{"url", "/v1/pill-art/fine.svg"}}), 24,
                      new QWidget);
  // Pictures arrive asynchronously. Waiting for the good one, then draining, gives the broken one
  // its chance to load too, so the refusal below isn't just a picture that is still on its way.
  ASSERT_TRUE(runUntil([&] { return fine.drawsIcon(); }));
  drain();
  EXPECT_FALSE(broken.drawsIcon());
  // isVisible() would be false for any child here, because the view itself is never shown;
  // isHidden() tells whether the fallback itself was hidden.
  EXPECT_FALSE(fallback->isHidden());
  ForYouIconView unknown(*container, ForYouIcon::named("no_such_icon"), 24, new QWidget);
  EXPECT_FALSE(unknown.drawsIcon());
}

TEST_F(ForYouButtonsViewTest, ALinkRowButtonEndsInTheOpenMarkUnlessItHasArt) {
  begin();
  ForYouRowButton link;
  link.id = "open";
  link.label = "Open";
  ForYouRowButtonPill plain(*container, link, false, false, false);
  EXPECT_TRUE(plain.endsInOpenMark());
  link.art = ForYouIcon::named("travel");
  ForYouRowButtonPill withArt(*container, link, false, false, false);
  EXPECT_FALSE(withArt.endsInOpenMark());
  EXPECT_NE(withArt.findChild<QWidget*>("for-you-row-button-art"), nullptr);
}

TEST_F(ForYouButtonsViewTest, ARowButtonsArtIsDrawnInTheButtonsInk) {
  begin();
  QWidget window;
  AppTheme::dark().applyTo(&window);
  ForYouRowButton button;
  button.id = "track";
  button.label = "Track";
  button.art = ForYouIcon::named("travel");
  button.color = ForYouColorPair{0xFF102030, 0xFFA0B0C0};
  auto* pill = new ForYouRowButtonPill(*container, button, false, false, false, &window);
  auto* art = pill->findChild<ForYouIconView*>("for-you-row-button-art");
  ASSERT_NE(art, nullptr);
  EXPECT_EQ(art->ink(), QColor(0xA0, 0xB0, 0xC0));
  AppTheme::light().applyTo(&window);
  // The same art widget, not a new one, has changed its ink: a theme change must reach pictures
  // that are already there.
  EXPECT_EQ(art->ink(), QColor(0x10, 0x20, 0x30));
}

TEST_F(ForYouButtonsViewTest, AnActionsArtTakesTheLeadingPlaceOverItsStylesGlyph) {
  begin();
  ForYouAction later = act("later", ForYouActionStyle::snooze);
  later.art = ForYouIcon::named("travel");
  // Both actions have the snooze style, so the art is the difference that matters between them:
  // later leads with its art, skip keeps the style's glyph.
  ForYouActionButtons buttons(*container, cardWith({later, act("skip", ForYouActionStyle::snooze)}),
                              {});
  auto* withArt = buttons.findChild<PillButton*>("for-you-action-later");
  auto* plain = buttons.findChild<PillButton*>("for-you-action-skip");
  ASSERT_TRUE(withArt && plain);
  EXPECT_EQ(withArt->options().leading->objectName(), "for-you-action-art");
  ASSERT_NE(plain->options().leading, nullptr);
  EXPECT_NE(plain->options().leading->objectName(), "for-you-action-art");
}

TEST_F(ForYouButtonsViewTest, WrappedButtonsKeepTheirSpacingAndRunSpacing) {
  begin();
  const ForYouCard card =
      cardWith({act("a", ForYouActionStyle::secondary), act("b", ForYouActionStyle::secondary)});
  // Gap and run gap by mode: 8 and 10 normally, 6 and 6 when compact. The mode is streamed into
  // the messages to tell which pass failed.
  for (const bool compact : {false, true}) {
    ForYouActionButtons buttons(*container, card, {.compact = compact});
    auto* wrap = buttons.findChild<WrapRow*>();
    ASSERT_NE(wrap, nullptr) << compact;
    EXPECT_EQ(wrap->gap(), compact ? 6 : 8) << compact;
    EXPECT_EQ(wrap->runGap(), compact ? 6 : 10) << compact;
  }
}

TEST_F(ForYouButtonsViewTest, APendingSendStandsInForTheButtonsUntilItGoes) {
  begin();
  ForYouActionButtons buttons(*container, cardWith({act("pay", ForYouActionStyle::primary)}), {});
  QList<QString> tapped;
  // Connected once to the whole row, not to a pill, so it must still report taps after the
  // countdown has replaced the pills and they have been built again.
  QObject::connect(&buttons, &ForYouActionButtons::actionTapped,
                   [&](const ForYouAction& a) { tapped << a.id; });
  ASSERT_NE(buttons.findChild<QWidget*>("for-you-action-pay"), nullptr);
  const auto send = PendingSend::parse(Json{{"id", "s1"},
                                            {"at", "2030-01-01T10:00:00Z"},
                                            {"seconds", 30},
                                            {"to", "Asha"},
                                            {"text", "On my way"}});
  ASSERT_TRUE(send);
  container->read(cardSendsProvider)->put("c1", *send);
  // Replaced widgets that were handed to deleteLater() can still be found by name until their
  // deferred deletes are processed. The test does not return to the event loop here, so that is
  // forced.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(buttons.showsCountdown());
  EXPECT_EQ(buttons.findChild<QWidget*>("for-you-action-pay"), nullptr);
  container->read(cardSendsProvider)->remove("c1");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(buttons.showsCountdown());
  auto* pay = buttons.findChild<QAbstractButton*>("for-you-action-pay");
  ASSERT_NE(pay, nullptr);
  pay->click();
  EXPECT_EQ(tapped, QList<QString>{"pay"});
}

// "Stop" is the user's one chance to keep a message from going: the countdown ticks five times a
// second, and a press held across ticks must still land on the button it began on (and keep the
// focus there).
TEST_F(ForYouButtonsViewTest, AStopHeldAcrossTicksStopsTheSend) {
  begin();
  // The due time is taken from the test's clock, with milliseconds, because the ticks are driven
  // by the same clock. 30 seconds ahead, the send is still waiting after two ticks.
  const Json send{{"id", "s1"},
                  {"at", clock->now().addSecs(30).toString(Qt::ISODateWithMs).toStdString()},
                  {"seconds", 30},
                  {"to", "Asha"},
                  {"text", "On my way"},
                  {"state", "waiting"}};
  Json stopped = send;
  stopped["state"] = "stopped";
  service.enqueue("POST", "/v1/sends/s1/stop",
                  FakeService::Response::json(200, Json{{"send", stopped}}.dump()));
  QWidget window;
  new QVBoxLayout(&window);
  auto* buttons = new ForYouActionButtons(
      *container, cardWith({act("pay", ForYouActionStyle::primary)}), {}, &window);
  window.layout()->addWidget(buttons);
  window.show();
  // A widget can hold the keyboard focus only in the active window, and the focus is checked after
  // the ticks.
  QApplication::setActiveWindow(&window);
  const auto pending = PendingSend::parse(send);
  ASSERT_TRUE(pending);
  container->read(cardSendsProvider)->put("c1", *pending);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // QPointer turns null when the button is deleted, so the check after the ticks can see a rebuild
  // instead of touching a dead widget.
  QPointer<QAbstractButton> stop = buttons->findChild<QAbstractButton*>("send-stop");
  ASSERT_NE(stop, nullptr);
  stop->setFocus();
  QTest::mousePress(stop, Qt::LeftButton, {}, stop->rect().center());
  // The release comes after this on purpose: a button reports a click only if press and release
  // both reach it, so one that was swapped in between would lose the tap.
  clock->advance(2 * SendCountdown::kTick);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_NE(stop, nullptr) << "the ticks took the pressed button away";
  EXPECT_TRUE(stop->isDown());
  EXPECT_EQ(QApplication::focusWidget(), stop.data());
  QTest::mouseRelease(stop, Qt::LeftButton, {}, stop->rect().center());
  ASSERT_TRUE(runUntil([&] { return service.count("POST", "/v1/sends/s1/stop") == 1; }));
  // Compares whole texts, so a label that merely contains the words does not count.
  const auto says = [&](const QString& words) {
    for (auto* text : buttons->findChildren<StyledText*>())
      if (text->text() == words) return true;
    return false;
  };
  ASSERT_TRUE(runUntil([&] { return says("Stopped, not sent."); }));
  EXPECT_EQ(buttons->findChild<QWidget*>("send-stop"), nullptr);
}

}  // namespace
