// The mail screen over the fake service: the header, the images notice that fetches again, the
// attachments and their cap, the body opened in the browser, the thread sheet and the refusals.
#include "features/mail/presentation/screens/mail_screen.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "core/analytics/analytics.h"
#include "core/design/app_theme.h"
#include "core/design/design_context.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/navigation/navigator.h"
#include "core/platform/system_appearance.h"
#include "core/platform/view_insets.h"
#include "core/widgets/brivo_sheet.h"
#include "core/widgets/brivo_toast.h"
#include "core/widgets/state_views.h"
#include "cpu_time.h"
#include "fake_view_insets.h"
#include "features/mail/presentation/widgets/mail_parts.h"
#include "legible_text.h"
#include "mail_fixture.h"
#include "recording_analytics.h"
#include "recording_navigator.h"
#include "run_until.h"
#include "themed_shots.h"

namespace {

using Json = nlohmann::ordered_json;

// Drives the mail screen in a real window, with the service, launcher, save dialog, analytics and
// navigator replaced by fakes that record what they were asked. A test usually calls open(), which
// builds the window and waits for the load to end, then uses find() and tap() to reach widgets by
// object name, and finally reads the recorders. Two tests put the browser button in a window by
// themselves, to feed it HTML of their own. Mails, refusals and queued answers must be set on the
// fakes before open(), because opening sends the request. The last tests call the address and view
// functions directly, with no window.
class MailScreenTest : public MailFixture {
 protected:
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
  std::shared_ptr<RecordingNavigator> navigator = std::make_shared<RecordingNavigator>();
  std::unique_ptr<QWidget> window;

  std::vector<Binding> bindings() override {
    // Starts from the mail fixture's list, so the recording launcher and saver stay in place next
    // to the ones added here.
    auto list = MailFixture::bindings();
    // The cast changes just the pointer's type. The container and the fixture share one object,
    // which is how a test can read in "captured" what the screen sent.
    list.push_back(bind(analyticsProvider, std::static_pointer_cast<Analytics>(analytics)));
    list.push_back(bind(navigatorProvider, std::static_pointer_cast<Navigator>(navigator)));
    list.push_back(bind(systemAppearanceProvider, std::make_shared<FixedAppearance>()));
    list.push_back(bind(viewInsetsProvider, std::make_shared<FakeViewInsets>()));
    return list;
  }
  void SetUp() override { mail.seedForLocalRuns(); }
  // The window is destroyed here, ahead of the fixture's own destructor, because its widgets were
  // built on the container that the destructor closes. The last call delivers deletions that are
  // still queued.
  void TearDown() override {
    BrivoToast::hide();
    window.reset();
    settleUi();
  }

  // Returns when the body has left its loading state, whether with a message or a refusal, so the
  // refusal tests can use it too. A timeout is recorded as a failure but does not stop the caller.
  // The window owns the returned screen: the pointer is good until the window is reset or open()
  // is called again.
  MailScreen* open(const QString& id, std::optional<QString> mailbox = std::nullopt) {
    window = std::make_unique<QWidget>();
    window->resize(480, 900);
    // A layout built with a parent widget installs itself there, so window->layout() is not null
    // on the next line.
    new QVBoxLayout(window.get());
    window->layout()->setContentsMargins(0, 0, 0, 0);
    ProviderScope::attach(window.get(), c());
    AppTheme::light().applyTo(window.get());
    auto* screen = new MailScreen(c(), id, std::move(mailbox));
    window->layout()->addWidget(screen);
    window->show();
    QApplication::setActiveWindow(window.get());
    EXPECT_TRUE(
        runUntil([screen] { return screen->view().body != MailScreenView::Body::loading; }));
    settleUi();
    return screen;
  }
  // processEvents() does not deliver deferred deletions by itself, so they are sent explicitly
  // first. The rounds repeat because handling one event can post another, for example a rebuild
  // that schedules old widgets for deletion.
  static void settleUi() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
    }
  }
  // Settles first, so a widget already marked for deletion is not found and a null result really
  // means it is gone. The search goes by object name and type and does not look at visibility.
  template <class W = QWidget>
  W* find(const QString& key) const {
    settleUi();
    return window->findChild<W*>(key);
  }
  // The assertion leaves just this helper when the widget is missing. The calling test is marked
  // as failed but goes on with its next line.
  void tap(const QString& key) {
    QWidget* target = find(key);
    ASSERT_NE(target, nullptr) << key.toStdString();
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    settleUi();
  }
  // The pictures come back light first, then dark. The callback moves the fixture's clock by 400
  // ms instead of waiting that long.
  std::array<QImage, 2> shoot(const QString& name) {
    using namespace std::chrono_literals;
    return ::shootBothThemes(*window, name, [this] {
      clock->advance(400ms);
      settleUi();
    });
  }
};

TEST_F(MailScreenTest, ShowsTheMessageAndFetchesAgainWithImages) {
  MailScreen* screen = open(QStringLiteral("mail-priya"));
  EXPECT_EQ(find<StyledText>(QStringLiteral("mail-subject"))->text(), "Re: Friday");
  EXPECT_EQ(find<StyledText>(QStringLiteral("mail-sender"))->text(), "Priya Nair");
  EXPECT_EQ(find<StyledText>(QStringLiteral("mail-sender-address"))->text(), "priya@example.com");
  EXPECT_EQ(find<StyledText>(QStringLiteral("mail-to"))->text(), "To Asha <me@example.com>");
  EXPECT_EQ(find(QStringLiteral("mail-cc")), nullptr);
  EXPECT_NE(find(QStringLiteral("mail-earlier")), nullptr);
  ASSERT_NE(find(QStringLiteral("mail-show-images")), nullptr);
  const auto shots = shoot(QStringLiteral("mail-screen"));
  // The body sits on the card in both themes, and everything on the screen reads on its ground.
  QWidget* body = find(QStringLiteral("mail-body"));
  ASSERT_NE(body, nullptr);
  // A point near the left edge of the body, a quarter of the way down, where the ground should
  // show instead of text.
  const QPoint aside = body->mapTo(window.get(), QPoint(12, body->height() / 4));
  for (int i = 0; i < 2; ++i) {
    const AppPalette palette = i == 0 ? AppPalette::light() : AppPalette::dark();
    // The picture can hold more pixels than the window has units, so the point is scaled: at a
    // ratio of 2, (12, 50) in the window is pixel (24, 100).
    EXPECT_EQ(QColor(shots[i].pixel(aside * shots[i].devicePixelRatio())), palette.card) << i;
    EXPECT_EQ(unreadableTexts(*window, shots[i]), QStringList()) << i;
  }

  tap(QStringLiteral("mail-show-images"));
  // The switch is on as soon as the button is pressed, before the second answer arrives.
  EXPECT_TRUE(screen->imagesOn());
  // Meanwhile the message stays on screen.
  EXPECT_NE(find(QStringLiteral("mail-subject")), nullptr);
  // The first request came from open(); the second must ask for images.
  ASSERT_TRUE(runUntil([&] {
    const auto asked = service.requestsTo("GET", "/v1/mail/mail-priya");
    return asked.size() == 2 && asked[1].queryValue("images") == "1";
  }));
  // The notice leaves once the new copy is in, so its absence marks the end of the reload.
  ASSERT_TRUE(runUntil([&] { return find(QStringLiteral("mail-show-images")) == nullptr; }));
  EXPECT_NE(find(QStringLiteral("mail-subject")), nullptr);
}

// Presses the button twice, changing the launcher's answer in between, so success and failure take
// the same path up to the launch.
TEST_F(MailScreenTest, OpenEmailWritesTheFilteredPageAndTellsHowItWent) {
  open(QStringLiteral("mail-priya"));
  tap(QStringLiteral("mail-open-in-browser"));
  ASSERT_TRUE(runUntil([&] { return launcher->opened.size() == 1; }));
  ASSERT_TRUE(runUntil([&] { return analytics->captured.size() == 1; }));
  EXPECT_EQ(analytics->captured[0].first, "mail_opened_in_browser");
  // The whole payload is compared, so an extra property in the event would fail the test.
  EXPECT_EQ(analytics->captured[0].second, Json({{"result", "opened"}}));
  launcher->answer = false;
  tap(QStringLiteral("mail-open-in-browser"));
  ASSERT_TRUE(runUntil([&] { return analytics->captured.size() == 2; }));
  EXPECT_EQ(analytics->captured[1].second, Json({{"result", "failed"}}));
  ASSERT_NE(BrivoToast::current(), nullptr);
  EXPECT_EQ(BrivoToast::current()->text(), QString::fromUtf8("Couldn’t open the email."));
}

// Each round opens 4000 divs and closes them again, so the depth returns to zero 40 times: 320000
// tags in all without going deeper than 4000.
TEST_F(MailScreenTest, OpenEmailMakesALargeMessagesPageWithoutHoldingTheWindow) {
  // Nested as deep as the filter allows, over and over: seconds of the HTML parser's time.
  const QString html =
      (QStringLiteral("<div>").repeated(4000) + QStringLiteral("</div>").repeated(4000))
          .repeated(40);
  window = std::make_unique<QWidget>();
  new QVBoxLayout(window.get());
  window->layout()->addWidget(new MailBodyInBrowser(c(), html, false, Qt::white));
  window->show();
  // Measures the press alone, together with the event handling that tap() does after it. Parsing
  // on the window's thread would be counted here and break the limit.
  const auto held = cpuTimeOf([&] { tap(QStringLiteral("mail-open-in-browser")); });
  EXPECT_LT(held, kResponsiveLimit);
  // The page must still be finished and opened, with a far longer limit than the other waits.
  ASSERT_TRUE(runUntil([&] { return launcher->opened.size() == 1; }, 120000));
}

// At 5000 levels the filter gives back an empty body, and the button must treat that as a failure.
TEST_F(MailScreenTest, ABodyTooDeepToReadOpensNoBlankPageAndSaysSo) {
  const QString deep = QStringLiteral("<div>").repeated(5000) + QStringLiteral("deep");
  window = std::make_unique<QWidget>();
  new QVBoxLayout(window.get());
  window->layout()->addWidget(new MailBodyInBrowser(c(), deep, false, Qt::white));
  window->show();
  tap(QStringLiteral("mail-open-in-browser"));
  // Waits for the analytics event, because the launcher must not be called and so offers nothing
  // to wait for.
  ASSERT_TRUE(runUntil([&] { return analytics->captured.size() == 1; }));
  EXPECT_EQ(analytics->captured[0].second, Json({{"result", "failed"}}));
  EXPECT_TRUE(launcher->opened.isEmpty());
  ASSERT_NE(BrivoToast::current(), nullptr);
  EXPECT_EQ(BrivoToast::current()->text(), QString::fromUtf8("Couldn’t open the email."));
}

// The press on the oversized file comes first and the one at the cap second. By the time the
// second download has been offered, a request for the first would have shown up, which gives the
// zero count below its meaning.
TEST_F(MailScreenTest, AnAttachmentAtTheCapOpensAndOneByteMoreIsInert) {
  open(QStringLiteral("mail-priya"));
  auto* over = find<ChipPill>(QStringLiteral("mail-file-f-over"));
  ASSERT_NE(over, nullptr);
  EXPECT_EQ(over->label(), QString::fromUtf8("scans.zip · too large"));
  tap(QStringLiteral("mail-file-f-over"));
  auto* cap = find<ChipPill>(QStringLiteral("mail-file-f-cap"));
  EXPECT_EQ(cap->label(), QString::fromUtf8("statement.pdf · 20.0 MB"));
  tap(QStringLiteral("mail-file-f-cap"));
  ASSERT_TRUE(runUntil([&] { return saver.paths.size() == 1; }, 20000));
  EXPECT_EQ(service.count("GET", "/v1/mail/mail-priya/files/f-over"), 0);
  // Attachments go to the save dialog; none may be handed to the launcher.
  EXPECT_TRUE(launcher->opened.isEmpty());
}

// The chips keep their whole height in view: the sideways bar, shown only when they overflow,
// runs under them rather than across their lower edges, and a row that fits keeps no lane for it.
TEST_F(MailScreenTest, TheAttachmentsBarRunsUnderTheChipsOnlyWhenTheyOverflow) {
  struct WidthCase {
    int width;
    bool overflows;
  };
  open(QStringLiteral("mail-priya"));
  // One window is resized from narrow to wide, so the second pass also shows that the bar and its
  // lane disappear again.
  for (const WidthCase& row : {WidthCase{480, true}, WidthCase{1400, false}}) {
    window->resize(row.width, 900);
    settleUi();
    auto* scroll = find<QScrollArea>(QStringLiteral("mail-files-scroll"));
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->horizontalScrollBar();
    EXPECT_EQ(bar->isVisible(), row.overflows) << row.width;
    // Viewport, bar and chips have different parents, so their boxes are all mapped to window
    // coordinates before they are compared.
    const QRect viewport(scroll->viewport()->mapTo(window.get(), QPoint(0, 0)),
                         scroll->viewport()->size());
    const QRect lane(bar->mapTo(window.get(), QPoint(0, 0)), bar->size());
    const auto chips = scroll->findChildren<ChipPill*>();
    ASSERT_EQ(chips.size(), 3);
    for (const ChipPill* chip : chips) {
      const QRect box(chip->mapTo(window.get(), QPoint(0, 0)), chip->size());
      // QRect::bottom() is the last row inside the box, so equal values still mean the chip is
      // fully in view. A chip with top 10 and height 30 ends at 39, and the bar's lane must then
      // start at 40 or lower down.
      EXPECT_GE(viewport.bottom(), box.bottom()) << row.width << " " << chip->label().toStdString();
      if (row.overflows) {
        EXPECT_GT(lane.top(), box.bottom()) << chip->label().toStdString();
      }
    }
    if (!row.overflows) {
      // Two units of slack over the chip's height leave no room for an empty lane.
      EXPECT_LE(scroll->height(), chips.front()->height() + 2);
    }
  }
}

TEST_F(MailScreenTest, AFailedAttachmentSaysSo) {
  mail.setFileSize("f-small", 0);
  // Queued before the screen opens, so the press meets a 404 at the address that serves the file's
  // bytes, not at the mail call itself.
  service.enqueue("GET", "/_fake/mail-file/f-small",
                  FakeService::Response::json(404, R"({"error":{"message":"gone"}})"));
  open(QStringLiteral("mail-priya"));
  tap(QStringLiteral("mail-file-f-small"));
  ASSERT_TRUE(runUntil([&] { return BrivoToast::current() != nullptr; }));
  EXPECT_EQ(BrivoToast::current()->text(), "Couldn't open this file");
}

// The sheet moves on the fixture's clock, so the test advances time after opening it and again
// after the choice, then waits for the push.
TEST_F(MailScreenTest, TheThreadSheetListsTheOtherMessagesAndOpensOne) {
  using namespace std::chrono_literals;
  open(QStringLiteral("mail-priya"));
  tap(QStringLiteral("mail-earlier"));
  clock->advance(400ms);
  ASSERT_TRUE(runUntil([&] { return find(QStringLiteral("mail-thread-mail-friday-first")); }));
  // The message being read is not listed among the others.
  EXPECT_EQ(find(QStringLiteral("mail-thread-mail-priya")), nullptr);
  tap(QStringLiteral("mail-thread-mail-friday-first"));
  clock->advance(400ms);
  ASSERT_TRUE(runUntil([&] { return !navigator->calls.isEmpty(); }));
  // The mailbox travels with the route, percent-encoded: "@" becomes "%40".
  EXPECT_EQ(navigator->calls, QStringList{"push /mail/mail-friday-first?mailbox=me%40example.com"});
}

// With no body to show, the note takes its place and the browser button goes too, as there would
// be nothing to write to a page.
TEST_F(MailScreenTest, AWithheldBodyShowsItsNoteAndTheRestStays) {
  open(QStringLiteral("mail-landlord"));
  EXPECT_EQ(find<StyledText>(QStringLiteral("mail-body-note"))->text(),
            "This email is too large to show here.");
  EXPECT_EQ(find(QStringLiteral("mail-open-in-browser")), nullptr);
  EXPECT_EQ(find(QStringLiteral("mail-earlier")), nullptr);
  // A sender without brackets or "@" shows the name line only.
  EXPECT_EQ(find(QStringLiteral("mail-sender-address")), nullptr);
}

// The status and code describe the service's answer, where no value means an answer without a
// code. The two flags say which buttons must appear.
struct RefusalCase {
  const char* name;
  int status;
  std::optional<std::string> code;
  bool retry;
  bool linkGmail;
};

// The parameter comes in through WithParamInterface because the fixture already derives from the
// test base class; TestWithParam would bring in that base a second time.
class MailRefusalTest : public MailScreenTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(MailRefusalTest, OffersWhatCanHelp) {
  // What the service says, as it says it: the sentence names what failed.
  const std::string said = GetParam().code == std::optional<std::string>("mail_not_linked")
                               ? "Your Gmail isn't linked to Brivo yet."
                               : "Gmail didn't let Brivo read this email just now.";
  // The refusal must be in place before open(), which sends the request and returns once it has
  // been refused.
  mail.refuse("m-refused", {GetParam().status, GetParam().code, said});
  open(QStringLiteral("m-refused"), QStringLiteral("me@example.com"));
  auto* error = window->findChild<ErrorView*>();
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->retryButton() != nullptr, GetParam().retry);
  EXPECT_EQ(find(QStringLiteral("mail-link-gmail")) != nullptr, GetParam().linkGmail);
  // The two Gmail buttons exclude each other: linking is offered when the mailbox isn't linked,
  // otherwise the other button is.
  EXPECT_EQ(find(QStringLiteral("mail-refused-gmail")) != nullptr, !GetParam().linkGmail);
  if (GetParam().linkGmail) {
    shoot(QStringLiteral("mail-refused"));
    tap(QStringLiteral("mail-link-gmail"));
    EXPECT_EQ(navigator->calls, QStringList{"push /apps/gmail"});
  }
  if (GetParam().retry) {
    // The load has already asked once, so the retry is measured against the count just before the
    // click.
    const int before = service.count("GET", "/v1/mail/m-refused");
    QTest::mouseClick(error->retryButton(), Qt::LeftButton);
    EXPECT_TRUE(runUntil([&] { return service.count("GET", "/v1/mail/m-refused") > before; }));
  }
}

// The first two rows share status 409 and still expect opposite buttons, so the code decides there
// and not the status. Without a code, a 500 can be tried again.
INSTANTIATE_TEST_SUITE_P(
    Codes, MailRefusalTest,
    ::testing::Values(RefusalCase{"NotLinked", 409, "mail_not_linked", false, true},
                      RefusalCase{"ReadFailed", 409, "mail_read_failed", true, false},
                      RefusalCase{"OtherCode", 403, "forbidden", false, false},
                      RefusalCase{"NoCode", 500, std::nullopt, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The "+" must become "%2B", since a query may read a bare plus as a space. The id follows the "#"
// unchanged, slash included.
TEST(MailGmailLink, NamesTheMailboxOnlyWhenThereIsOne) {
  EXPECT_EQ(gmailWebAddress(QStringLiteral("18c/x"), QStringLiteral("a+b@x.com")),
            "https://mail.google.com/mail/?authuser=a%2Bb%40x.com#all/18c/x");
  EXPECT_EQ(gmailWebAddress(QStringLiteral("m1"), std::nullopt),
            "https://mail.google.com/mail/#all/m1");
}

MailOpened openedIn(const QString& mailbox) {
  MailOpened opened;
  opened.mail.id = QStringLiteral("m1");
  opened.mail.mailbox = mailbox;
  return opened;
}

// Calls the view function with hand-made inputs: the current load, the last message held, and the
// mailbox from the route.
TEST(MailScreenView, TheSubtitleFollowsTheLoadedMailbox) {
  const auto loaded = AsyncValue<MailOpened>::data(openedIn(QStringLiteral("me@example.com")));
  // Before anything loads, the route's mailbox.
  EXPECT_EQ(mailScreenView({.routeMailbox = QStringLiteral("route@x.com")}).subtitle,
            "route@x.com");
  EXPECT_EQ(mailScreenView({.routeMailbox = std::nullopt}).subtitle, "");
  // Once loaded, the message's own, even when the route gave another or none.
  EXPECT_EQ(
      mailScreenView(
          {.opened = loaded, .last = loaded.value(), .routeMailbox = QStringLiteral("route@x.com")})
          .subtitle,
      "me@example.com");
  // An empty mailbox on a loaded message is still the message's own answer, so the subtitle stays
  // empty and does not fall back to the route.
  const auto empty = AsyncValue<MailOpened>::data(openedIn(QString()));
  EXPECT_EQ(
      mailScreenView(
          {.opened = empty, .last = empty.value(), .routeMailbox = QStringLiteral("route@x.com")})
          .subtitle,
      "");
  // A reload keeps showing the message it had.
  const MailScreenView reloading =
      mailScreenView({.opened = AsyncValue<MailOpened>::loading(), .last = loaded.value()});
  // The load in progress carries no value, so the message shown can just have come from the last
  // one held.
  EXPECT_EQ(reloading.body, MailScreenView::Body::message);
  EXPECT_EQ(reloading.message, loaded.value());
}

}  // namespace
