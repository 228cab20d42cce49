// The payment cards in a thread: the hold countdown on the fake clock, the card's forms and
// outcomes, the UPI block with its apps and its QR code (read back by a decoder), the wallet
// card, what leaves the application, and the pictures in both themes. Set BRIVO_GALLERY_PNG to a
// path prefix to save the pictures.
#include <gtest/gtest.h>
#include <zbar.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QRawFont>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "core/design/app_theme.h"
#include "core/design/design_context.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/di/core_providers.h"
#include "core/di/work_pool.h"
#include "core/navigation/open_url.h"
#include "core/network/api_client.h"
#include "core/network/network_providers.h"
#include "core/platform/system_appearance.h"
#include "core/platform/url_launcher.h"
#include "core/utils/json.h"
#include "core/widgets/brivo_toast.h"
#include "fake_clock.h"
#include "fake_conversation_routes.h"
#include "fake_service.h"
#include "fake_view_insets.h"
#include "features/browser/domain/browser_frame.h"
#include "features/browser/presentation/providers/browser_providers.h"
#include "features/browser/presentation/widgets/brivo_frame_image.h"
#include "features/browser/presentation/widgets/payment_frame_views.h"
#include "features/conversations/data/conversations_api.h"
#include "features/events/events_fixture.h"
#include "features/tasks/domain/qr_code.h"
#include "features/tasks/presentation/providers/payment_providers.h"
#include "features/tasks/presentation/widgets/hold_countdown.h"
#include "features/tasks/presentation/widgets/link_pay_card.h"
#include "features/tasks/presentation/widgets/payment_block.h"
#include "features/tasks/presentation/widgets/payment_card.h"
#include "features/tasks/presentation/widgets/payment_parts.h"
#include "features/tasks/presentation/widgets/upi_pay_block.h"
#include "features/tasks/presentation/widgets/upi_qr.h"
#include "gallery_images.h"
#include "held_pool.h"
#include "run_until.h"
#include "snapshot.h"

namespace {

// The desktop's handlers as the test sets them: which schemes some application opens, which
// checks fail, and every link handed over. A launch takes 100 ms on the fake clock.
class FakeLauncher final : public UrlLauncher {
 public:
  // Shares the test's clock, so that a launch ends when the test advances that clock.
  explicit FakeLauncher(std::shared_ptr<FakeClock> clock) : clock_(std::move(clock)) {}
  // Schemes rather than app names, since canLaunch looks at the scheme of the link. Tests replace
  // the set before the block asks.
  std::set<QString> installed{"tez", "phonepe", "paytmmp", "credpay"};
  // Checks for these schemes throw instead of answering, which is a different case from answering
  // no.
  std::set<QString> failingChecks;
  bool launchesWork = true;
  QList<QUrl> launched;
  // Kept apart from the general launches, so a test can tell which of the two ways out a link
  // took.
  QList<QUrl> paymentLaunches;

  QCoro::Task<bool> launch(QUrl url, LaunchMode) override {
    launched.append(url);
    co_return true;
  }
  // The failing schemes are looked at first, so a scheme in both sets throws.
  QCoro::Task<bool> canLaunch(QUrl url) override {
    if (failingChecks.count(url.scheme())) throw std::runtime_error("no answer from the desktop");
    co_return installed.count(url.scheme()) > 0;
  }
  // The link is recorded before the wait, so a second launch started during those 100 ms would be
  // counted. Until the test advances the clock the caller stays suspended, which is how the busy
  // state can be observed.
  QCoro::Task<bool> launchPaymentApp(QUrl url) override {
    using namespace std::chrono_literals;
    paymentLaunches.append(url);
    co_await clock_->sleep(100ms);
    co_return launchesWork;
  }

 private:
  std::shared_ptr<FakeClock> clock_;
};

// The payment page of a site that shows its own UPI code, as the remote browser captures it: the
// code on a white page. Every frame asked for is that page.
class SitePaymentPage final : public FileFetcher {
 public:
  static constexpr char kLink[] =
      "upi://pay?pa=freshbasket@okhdfc&pn=Freshbasket&am=1240.00&cu=INR";

  // The address and headers are ignored. The page is drawn anew for each call and handed back as
  // PNG bytes with status 200, so it goes through the same decoding as a captured frame.
  QCoro::Task<FetchedFile> get(QUrl, Headers) override {
    const QrCode code = encodeQr(kLink);
    constexpr int kModule = 6;
    constexpr int kQuiet = 4;  // the white border a scanner needs, in modules
    // The code with its border on both sides, in pixels: a code of 25 modules gives (25 + 2 * 4) *
    // 6 = 198. The page is 120 wider and 40 higher, so the offsets 60 and 20 below centre the
    // code.
    const int side = (code.size + 2 * kQuiet) * kModule;
    QImage page(side + 120, side + 40, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    for (int y = 0; y < code.size; ++y)
      for (int x = 0; x < code.size; ++x)
        if (code.dark(x, y))
          painter.fillRect(60 + (kQuiet + x) * kModule, 20 + (kQuiet + y) * kModule, kModule,
                           kModule, Qt::black);
    // The painter has to let go of the image before it is encoded.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    page.save(&buffer, "PNG");
    co_return FetchedFile{200, bytes};
  }
};

// The default link has a payee address, a name with an escaped space and an amount, which is what
// most of these tests need.
QString upiLink(
    const QString& query = QStringLiteral("pa=tickets@okaxis&pn=City%20Cinemas&am=499")) {
  return QStringLiteral("upi://pay?") + query;
}

// Builds the card through fromJson, so the tests also pass through the reading of cards. A null
// payment gives a card without a request.
MessageCard paymentCard(const Json& payment, const char* status = "pending", const char* title = "",
                        std::optional<const char*> answer = {}) {
  Json card{{"kind", "payment"}, {"status", status}, {"title", title}, {"payment", payment}};
  // The key is left out when there is no answer, rather than written as null or as empty text.
  if (answer) card["answer"] = *answer;
  return MessageCard::fromJson(card);
}

// Collects in the order of the widget tree. isVisibleTo asks whether a text would show if the root
// did, so texts hidden inside the root are skipped even when the root itself isn't on screen.
QStringList textsNamed(const QWidget* root, const QString& name) {
  QStringList out;
  for (auto* text : root->findChildren<StyledText*>(name))
    if (text->isVisibleTo(root)) out << text->text();
  return out;
}

// Gives an empty string when no visible text has the name, so comparing with "" also holds for a
// text that was never built.
QString textNamed(const QWidget* root, const QString& name) {
  const QStringList all = textsNamed(root, name);
  return all.isEmpty() ? QString() : all.front();
}

// The container's bindings use the clock, launcher, frames and decoder, so those are declared
// before it. Members are destroyed in reverse order, which keeps the things the bindings point to
// alive until the container is gone.
class PaymentCardsTest : public ::testing::Test {
 protected:
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<FakeLauncher> launcher = std::make_shared<FakeLauncher>(clock);
  std::shared_ptr<QStringList> opened = std::make_shared<QStringList>();
  QTemporaryDir frames;
  // Holds the picture decoding back until a test calls finish, so the moment a picture appears is
  // under the test's control.
  HeldPool decoder;
  ProviderContainer container{{
      bind(clockProvider, clock),
      bind(systemAppearanceProvider, std::make_shared<FixedAppearance>()),
      bind(viewInsetsProvider, std::make_shared<FakeViewInsets>()),
      bind(urlLauncherProvider, std::static_pointer_cast<UrlLauncher>(launcher)),
      bindWith(urlOpenerProvider,
               [opened = opened](Ref&) {
                 // Stands in for the opener of web links: it records the link and reports success,
                 // so nothing reaches a real browser.
                 return UrlOpener(
                     [opened](std::shared_ptr<LinkContext>, QString link) -> QCoro::Task<bool> {
                       opened->append(link);
                       co_return true;
                     });
               }),
      // The site's payment page as the remote browser captured it, through the frame store.
      bind(apiBaseUrlProvider, std::make_shared<QString>(QStringLiteral("https://api.example"))),
      bind(workPoolProvider, decoder.pool),
      bind(frameCacheManagerProvider,
           std::make_shared<BrivoFrameCacheManager>(QStringLiteral("payments"), frames.path(),
                                                    std::make_shared<SitePaymentPage>(), clock)),
      paymentFrameViewsBinding(),
  }};
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();

  // The scope is attached before any view is placed, because views find their providers through
  // the window they sit in.
  void SetUp() override {
    window->resize(480, 900);
    ProviderScope::attach(window.get(), container);
    AppTheme::light().applyTo(window.get());
    window->show();
  }
  // The toast goes first and the held decoding is released before the window is destroyed. The
  // last settle runs the deletions that this leaves queued, so nothing carries over into the next
  // test.
  void TearDown() override {
    BrivoToast::hide();
    decoder.letGo();
    window.reset();
    settle();
  }
  // processEvents alone doesn't run deleteLater outside an event loop, so deferred deletions are
  // sent by hand. Deleting or laying out a widget can post further events, hence three rounds.
  static void settle() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      QCoreApplication::processEvents();
    }
  }
  // Places a view in the window at the given width.
  template <class W>
  W* place(W* view, int width = 420) {
    // Setting a parent hides a widget, which is why show is called again below.
    view->setParent(window.get());
    // heightForWidth is -1 for a view whose height doesn't depend on its width; the size hint
    // stands in then.
    view->setGeometry(
        0, 0, width,
        view->heightForWidth(width) > 0 ? view->heightForWidth(width) : view->sizeHint().height());
    view->show();
    settle();
    return view;
  }
  // The callback finishes at once, so a test that uses it sees the answer straight after the
  // click. The list is shared because the card may outlive the call that made the callback.
  PaymentAnswer recordAnswers(std::shared_ptr<QStringList> answers) {
    return [answers](QString text) -> QCoro::Task<> {
      answers->append(text);
      co_return;
    };
  }
};

// --- hold countdown ------------------------------------------------------------------------

TEST(HoldCountdownFormat, WritesMinutesUnderAnHourAndHoursAbove) {
  using namespace std::chrono_literals;
  // 545 s is 9 * 60 + 5, so 9:05, and 3729 s is 3600 + 2 * 60 + 9, so 1:02:09. Part of a second is
  // cut off, which makes 999 ms 0:00, and a time already past stays at zero.
  const std::pair<std::chrono::milliseconds, const char*> cases[] = {
      {545s, "9:05"},  {42s, "0:42"}, {3729s, "1:02:09"},   {3600s, "1:00:00"},
      {999ms, "0:00"}, {-5s, "0:00"}, {36000s, "10:00:00"},
  };
  for (const auto& [left, text] : cases) EXPECT_EQ(HoldCountdown::format(left), text);
}

TEST_F(PaymentCardsTest, TheHoldTurnsUrgentInItsLastMinuteAndRunsOut) {
  using namespace std::chrono_literals;
  // One second more than the last minute, so a single tick crosses the line.
  auto* countdown = new HoldCountdown(clock->now().addSecs(61), "Pay within",
                                      "Time to pay has run out", window.get());
  // Spies from after construction, so the zero below says that showing the countdown announces
  // nothing while it isn't urgent.
  QSignalSpy announced(countdown, &HoldCountdown::announced);
  countdown->show();
  const AppPalette light = AppPalette::light();
  EXPECT_EQ(countdown->text(), "Pay within 1:01");
  EXPECT_EQ(countdown->markColor(), light.ink);
  EXPECT_EQ(announced.count(), 0);

  clock->advance(1s);
  EXPECT_EQ(countdown->text(), "Pay within 1:00");
  // Exactly 60 seconds left already counts as urgent. The text is announced once at that point,
  // for screen readers, rather than at each second.
  EXPECT_TRUE(countdown->urgent());
  EXPECT_EQ(countdown->markColor(), light.danger);
  ASSERT_EQ(announced.count(), 1);
  EXPECT_EQ(announced.takeFirst().at(0).toString(), "Pay within 1:00");
  EXPECT_EQ(countdown->accessibleName(), "Pay within 1:00");

  // 1 + 59 of the 61 seconds have gone, so one is left.
  clock->advance(59s);
  EXPECT_EQ(countdown->text(), "Pay within 0:01");
  clock->advance(1s);
  EXPECT_EQ(countdown->text(), "Time to pay has run out");
  EXPECT_EQ(countdown->fillColor(), light.cardHigh);
  EXPECT_EQ(countdown->markColor(), light.danger);
  // With nothing left to count it stops its ticks. It keeps the danger colour for the mark, but
  // the fill changes.
  EXPECT_FALSE(countdown->ticking());

  // A new end starts the clock again; an hour or more shows hours.
  countdown->setEnd(clock->now().addSecs(3600));
  // The hour format starts at exactly 3600 seconds. Setting a later end also takes back the urgent
  // look.
  EXPECT_EQ(countdown->text(), "Pay within 1:00:00");
  EXPECT_FALSE(countdown->urgent());
  EXPECT_TRUE(countdown->ticking());
}

// --- payment card --------------------------------------------------------------------------

TEST(PaymentCardTexts, TitlesAndOutcomes) {
  // These payments differ in one key each: a total shows up in the title, and a hold's end changes
  // what an expired card says.
  const Json shop{{"site", "Shop"}, {"total", "₹499"}};
  const Json noTotal{{"site", "Shop"}};
  const Json held{{"site", "Shop"}, {"expiresAt", "2026-01-01T00:00:00Z"}};
  EXPECT_EQ(PaymentCard::titleOf(paymentCard(shop)), "Pay ₹499 on Shop");
  EXPECT_EQ(PaymentCard::titleOf(paymentCard(noTotal)), "Pay on Shop");
  // A title the card brings wins over the composed one, with the spaces around it trimmed.
  EXPECT_EQ(PaymentCard::titleOf(paymentCard(noTotal, "pending", "  Pay for tickets ")),
            "Pay for tickets");
  // Without a payment there is no site name either, so the title speaks of "the site".
  EXPECT_EQ(PaymentCard::titleOf(paymentCard(nullptr)), "Pay on the site");

  struct Case {
    MessageCard card;
    bool paid;
    QString outcome;
  };
  // "Paid " with a capital and a trailing space still counts as paid, and an approved card needs
  // no answer text. The two expired rows differ only in whether the payment had a hold. The last
  // row, an answer of "cancel", reads like a denial. The chip checks below pick rows by index, so
  // new rows belong at the end.
  const Case cases[] = {
      {paymentCard(noTotal, "answered", "", "Paid "), true, "Checking your payment on Shop…"},
      {paymentCard(noTotal, "approved"), true, "Checking your payment on Shop…"},
      {paymentCard(noTotal, "expired"), false, "This payment is no longer open."},
      {paymentCard(held, "expired"), false, "The hold ran out before this was paid."},
      {paymentCard(noTotal, "cancelled"), false, "Payment cancelled."},
      {paymentCard(noTotal, "denied"), false, "You chose not to pay."},
      {paymentCard(noTotal, "answered", "", "cancel"), false, "You chose not to pay."},
  };
  for (const Case& c : cases) {
    // The expected outcome is printed on failure, since that tells which row broke.
    EXPECT_EQ(PaymentCard::saidPaid(c.card), c.paid) << c.outcome.toStdString();
    EXPECT_EQ(PaymentCard::outcomeOf(c.card), c.outcome);
  }
  // The status chip of a card marked paid by hand, and of one declined.
  EXPECT_EQ(cardStatusChip(cases[0].card, std::nullopt, true).label, "Marked paid");
  // Row 6 is the one answered with "cancel".
  EXPECT_EQ(cardStatusChip(cases[6].card, std::nullopt, false).label, "Not paid");
}

TEST_F(PaymentCardsTest, APendingCardShowsTheHoldTheBlockAndTheTotal) {
  // Carries both a UPI link and a QR frame, so the test can tell which one the block prefers. The
  // hold of 125 seconds should read 2:05.
  const Json payment{{"upi", {{"uri", upiLink().toStdString()}}},
                     {"qrFrameId", "f1"},
                     {"total", "₹499"},
                     {"site", "City Cinemas"},
                     {"expiresAt", iso(clock->now().addSecs(125)).toStdString()}};
  MessageCard card = paymentCard(payment, "pending", "");
  card.detail = "Seats are held while you pay.";
  // No answer callback is given; this test reads the card and never presses its buttons.
  auto* view = place(new PaymentCard(card, {}, false));
  EXPECT_EQ(textNamed(view, "payment-caption"), "WAITING FOR YOU");
  EXPECT_EQ(textNamed(view, "payment-title"), "Pay ₹499 on City Cinemas");
  EXPECT_EQ(view->findChild<HoldCountdown*>()->text(), "Pay within 2:05");
  EXPECT_EQ(textNamed(view, "payment-detail"), "Seats are held while you pay.");
  // UPI wins over the site's QR frame.
  EXPECT_EQ(view->findChild<PaymentBlock*>()->form(), PaymentBlock::Form::upi);
  EXPECT_EQ(view->findChild<PaymentQrFrame*>(), nullptr);
  EXPECT_EQ(textNamed(view, "payment-total-label"), "Total on City Cinemas");
  EXPECT_EQ(textNamed(view, "payment-total"), "₹499");
  EXPECT_NE(view->findChild<PillButton*>("payment-paid"), nullptr);
  EXPECT_NE(view->findChild<PillButton*>("payment-cancel"), nullptr);

  // Resolved: no countdown, no block, no buttons; the chip and the outcome line.
  view->setInputs(paymentCard(payment, "answered", "", "paid"), false);
  settle();
  EXPECT_EQ(textNamed(view, "payment-caption"), "BRIVO · PAYMENT");
  EXPECT_EQ(view->findChild<HoldCountdown*>(), nullptr);
  EXPECT_EQ(view->findChild<PaymentBlock*>(), nullptr);
  EXPECT_EQ(view->findChild<PillButton*>("payment-paid"), nullptr);
  EXPECT_EQ(textNamed(view, "payment-outcome"), "Checking your payment on City Cinemas…");
  // The total stays after the card is resolved.
  EXPECT_EQ(textNamed(view, "payment-total"), "₹499");
}

TEST_F(PaymentCardsTest, TheBlockPrefersUpiThenTheSitesCodeThenSaysThereIsNone) {
  // Dereferences the parsed request directly, so the payments passed in must be ones that parse,
  // even where their UPI link doesn't.
  const auto block = [&](const Json& payment) {
    return place(new PaymentBlock(*PaymentRequest::parse(payment)));
  };
  // No site name is given, so "Freshbasket" in the hint is derived from the host: the www and the
  // ending are dropped and the first letter raised.
  auto* qr = block(Json{{"qrFrameId", "f1"}, {"host", "www.freshbasket.example"}});
  EXPECT_EQ(qr->form(), PaymentBlock::Form::qrFrame);
  EXPECT_EQ(textNamed(qr, "payment-scan-caption"), "SCAN TO PAY");
  EXPECT_EQ(textNamed(qr, "payment-scan-hint"),
            "This is the QR on Freshbasket's payment page. Scan it with a UPI app on another "
            "phone.");
  auto* frame = qr->findChild<PaymentQrFrame*>("payment-qr-frame");
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->height(), 220);
  EXPECT_EQ(frame->accessibleName(), "The payment page's QR code. Opens it full screen to zoom");
  // The full-screen page is looked up from the window, not from the block, because it covers more
  // than the card.
  frame->click();
  settle();
  auto* page = window->findChild<QWidget*>("payment-qr-page");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(textNamed(page, "payment-qr-title"), "Payment QR");
  window->findChild<QAbstractButton*>("payment-qr-close")->click();
  settle();
  // The page is deleted on closing, not hidden, and settle has run that deletion.
  EXPECT_EQ(window->findChild<QWidget*>("payment-qr-page"), nullptr);

  // An unreadable UPI link falls back like a missing one, and so does one too long for any QR
  // code (it drew a blank white box); a card without a request still draws.
  const std::string tooLong = "upi://pay?pa=a@b&tn=" + std::string(3000, 'x');
  for (const Json& payment :
       {Json{{"upi", {{"uri", "https://pay.example"}}}}, Json{{"upi", {{"uri", tooLong}}}}}) {
    auto* none = block(payment);
    EXPECT_EQ(none->form(), PaymentBlock::Form::none);
    EXPECT_EQ(none->findChild<UpiQr*>(), nullptr);
    EXPECT_EQ(textNamed(none, "payment-no-code-text"),
              "Brivo couldn't find a UPI code on the site's payment page, so there's nothing to "
              "pay with here yet.");
  }
  // The longest link a code holds still shows as one.
  const std::string longest = "upi://pay?pa=a@b&tn=" + std::string(2331 - 20, 'x');
  EXPECT_EQ(block(Json{{"upi", {{"uri", longest}}}})->form(), PaymentBlock::Form::upi);
  // The whole card this time, with a null payment: no hold, no total, and the notice in place of a
  // code.
  auto* bare = place(new PaymentCard(paymentCard(nullptr), {}, false));
  EXPECT_EQ(textNamed(bare, "payment-title"), "Pay on the site");
  EXPECT_EQ(bare->findChild<HoldCountdown*>(), nullptr);
  EXPECT_TRUE(textNamed(bare, "payment-total").isEmpty());
  EXPECT_NE(bare->findChild<QWidget*>("payment-no-code"), nullptr);
}

TEST_F(PaymentCardsTest, WhileAnAnswerIsInFlightBothButtonsWait) {
  auto answers = std::make_shared<QStringList>();
  auto* view =
      place(new PaymentCard(paymentCard(Json{{"site", "Shop"}}), recordAnswers(answers), true));
  // The pointers are kept across setInputs below, so the test also shows that the buttons are
  // updated in place and not replaced.
  auto* paid = view->findChild<PillButton*>("payment-paid");
  auto* cancel = view->findChild<PillButton*>("payment-cancel");
  EXPECT_FALSE(paid->isEnabled());
  EXPECT_FALSE(cancel->isEnabled());
  EXPECT_TRUE(view->findChild<QWidget*>("payment-busy")->isVisibleTo(view));
  // click() does nothing on a disabled button, so no answer may arrive.
  paid->click();
  EXPECT_TRUE(answers->isEmpty());

  view->setInputs(paymentCard(Json{{"site", "Shop"}}), false);
  EXPECT_TRUE(paid->isEnabled());
  EXPECT_FALSE(view->findChild<QWidget*>("payment-busy")->isVisibleTo(view));
  // The recorder gets the fixed word "cancel", not the button's label.
  cancel->click();
  EXPECT_EQ(*answers, QStringList{"cancel"});
}

// A plain function with parameters by value: they live in the coroutine's frame until the request
// ends. A lambda that was itself the coroutine would keep its captures in the lambda object, which
// may be gone by then. The count goes up after the reply, so a failed request leaves it alone.
QCoro::Task<> resolveAndCount(std::shared_ptr<ConversationsApi> api, QString id, QString text,
                              std::shared_ptr<int> done) {
  co_await api->resolveCard(id, CardChoice::answer, text);
  ++*done;
}

// The card answers through the conversations API over real HTTP: two quick taps on "I've paid"
// and one on "Don't pay" make one request.
TEST_F(PaymentCardsTest, APaymentAnswerIsSentOnce) {
  // The service, its event feed and the stored conversations build on each other in this order,
  // and the routes connect the last to the first.
  FakeService service;
  FakeEventFeed feed{service};
  FakeConversations store{feed};
  installConversationRoutes(service, store);
  auto http = std::make_shared<QNetworkAccessManager>();
  auto tokens = std::make_shared<ScriptedTokens>();
  auto client =
      std::make_shared<ApiClient>(service.baseUrl(), tokens, http, clock, [](SessionRejection) {});
  auto api = std::make_shared<ConversationsApi>(client);
  store.addConversation({{"id", "c1"}});
  // The store adds several payment cards; the first one is enough here.
  const Json message = store.addPaymentCards("c1").front();
  const QString id = QString::fromStdString(message["id"].get<std::string>());
  auto done = std::make_shared<int>(0);
  // An ordinary lambda that starts the coroutine and returns its task, handing over its own copies
  // of the API and the id.
  const PaymentAnswer answer = [api, id, done](QString text) {
    return resolveAndCount(api, id, std::move(text), done);
  };
  auto* view = place(new PaymentCard(MessageCard::fromJson(message["card"]), answer, false));
  // No events run between the three clicks, so the card has to block the second and third itself,
  // at once, without waiting for new inputs.
  view->findChild<PillButton*>("payment-paid")->click();
  view->findChild<PillButton*>("payment-paid")->click();
  view->findChild<PillButton*>("payment-cancel")->click();
  // The request goes over a real socket, so the event loop must run until the reply is in. The
  // counter stands at 1 only if one answer came back.
  ASSERT_TRUE(runUntil([&] { return *done == 1; }));
  const auto sent = service.requestsTo("POST", "/v1/cards/" + id.toStdString());
  ASSERT_EQ(sent.size(), 1u);
  // Compared as parsed JSON, so the order of the keys doesn't matter.
  EXPECT_EQ(Json::parse(sent[0].body), (Json{{"choice", "answer"}, {"answer", "paid"}}));
  EXPECT_EQ(store.messagesOf("c1").front()["card"]["answer"], "paid");
  // Answered, the buttons come back until the thread draws the resolved card.
  EXPECT_TRUE(runUntil([&] { return view->findChild<PillButton*>("payment-paid")->isEnabled(); }));
  // The view goes first, then the open connections are closed and the remaining events run, while
  // the service and the client on this stack frame still exist.
  delete view;
  http->clearConnectionCache();
  settle();
}

// --- UPI block -----------------------------------------------------------------------------

QStringList tileKeys(const QWidget* block) {
  QStringList out;
  for (auto* tile : block->findChildren<UpiAppTile*>())
    if (!tile->property("gone").toBool()) out << tile->objectName();
  return out;
}

TEST_F(PaymentCardsTest, OffersTheAppsThatCanOpenTheLink) {
  // One app answers yes, one check throws and the others answer no, so each of the three results
  // is covered.
  launcher->installed = {"tez"};
  launcher->failingChecks = {"phonepe"};
  auto* block = new UpiPayBlock(*UpiRequest::parse(Json{{"uri", upiLink().toStdString()}}));
  // Every app shows until the desktop has answered.
  EXPECT_EQ(block->shownApps(), upiAppsForPlatform());
  place(block);
  // A check that throws leaves the app in place: PhonePe stays although nobody confirmed it, while
  // the apps that answered no are dropped.
  EXPECT_EQ(block->shownApps(), (QList<UpiApp>{UpiApp::googlePay, UpiApp::phonePe}));
  EXPECT_EQ(tileKeys(block), (QStringList{"upi-tile-googlePay", "upi-tile-phonePe"}));
  EXPECT_EQ(block->findChild<UpiAppTile*>("upi-tile-googlePay")->accessibleName(),
            "Pay with Google Pay");

  // Nothing is installed from here on, so the tiles still shown after the next setRequest prove
  // that the earlier answers were kept.
  launcher->installed.clear();
  launcher->failingChecks.clear();
  // The same link asks nothing again; another link does.
  block->setRequest(*UpiRequest::parse(Json{{"uri", upiLink().toStdString()}}));
  settle();
  EXPECT_EQ(block->shownApps().size(), 2);
  block->setRequest(*UpiRequest::parse(Json{{"uri", upiLink("pa=other@ybl").toStdString()}}));
  settle();
  EXPECT_TRUE(block->shownApps().isEmpty());
  EXPECT_EQ(textNamed(block, "upi-no-apps"),
            "No UPI app found on this phone. Scan the code from another phone to pay.");
  EXPECT_NE(block->findChild<UpiQr*>("upi-qr"), nullptr);
  // This link has no payee name, so the address is shown in its place.
  EXPECT_EQ(textNamed(block, "upi-payee"), "to other@ybl");
}

TEST_F(PaymentCardsTest, SaysWhatIsPaidToWhom) {
  // A query and what the block makes of it: the heading, the payee and the hint.
  struct Case {
    QString query;
    QString caption;
    QString payee;
    QString hint;
  };
  const Case cases[] = {
      {"pa=tickets@okaxis&pn=City%20Cinemas&am=1234.5", "PAY ₹1,234.50 WITH UPI", "to City Cinemas",
       "Tap your UPI app below, or scan the code from another phone."},
      {"pa=tickets@okaxis&am=0", "PAY WITH UPI", "to tickets@okaxis",
       "This code doesn't set an amount. Your UPI app will ask for it."},
      {"pa=tickets@okaxis&am=", "PAY WITH UPI", "to tickets@okaxis",
       "This code doesn't set an amount. Your UPI app will ask for it."},
  };
  // The amount 1234.5 gets its grouping and two decimals. An amount of 0 and an empty one are both
  // treated as not set, which changes the heading and the hint.
  for (const Case& c : cases) {
    auto* block =
        place(new UpiPayBlock(*UpiRequest::parse(Json{{"uri", upiLink(c.query).toStdString()}})));
    EXPECT_EQ(textNamed(block, "upi-caption"), c.caption);
    EXPECT_EQ(textNamed(block, "upi-payee"), c.payee);
    // The address is there for screen readers in each row, also where a payee name is shown
    // instead.
    EXPECT_EQ(block->findChild<QWidget*>("upi-address")->accessibleName(), "tickets@okaxis");
    EXPECT_EQ(textNamed(block, "upi-hint"), c.hint);
    delete block;
  }
}

TEST_F(PaymentCardsTest, TwoQuickTapsOpenOneAppAndAFailureSaysSo) {
  using namespace std::chrono_literals;
  // The launch will report failure, but only after its 100 ms, so the busy state can be looked at
  // first.
  launcher->launchesWork = false;
  auto* block = place(new UpiPayBlock(*UpiRequest::parse(Json{{"uri", upiLink().toStdString()}})));
  // Runs as far as the launcher's wait on the clock and stops there, with the block already busy.
  block->findChild<UpiAppTile*>("upi-tile-googlePay")->click();
  EXPECT_TRUE(block->busy());
  EXPECT_FALSE(block->findChild<UpiAppTile*>("upi-tile-phonePe")->isEnabled());
  // Pressed while the first launch is pending; it must not add a second entry to the list.
  block->findChild<UpiAppTile*>("upi-tile-phonePe")->click();
  clock->advance(100ms);
  settle();
  ASSERT_EQ(launcher->paymentLaunches.size(), 1);
  EXPECT_EQ(launcher->paymentLaunches[0].toString(QUrl::FullyEncoded),
            "tez://upi/pay?pa=tickets@okaxis&pn=City%20Cinemas&am=499");
  // The buttons come back after a failure, so the user can try another app.
  EXPECT_FALSE(block->busy());
  EXPECT_TRUE(block->findChild<UpiAppTile*>("upi-tile-phonePe")->isEnabled());
  ASSERT_NE(BrivoToast::current(), nullptr);
  EXPECT_EQ(BrivoToast::current()->text(), "Couldn't open Google Pay.");
  // The general launch isn't used for a payment app, not even as a fallback.
  EXPECT_TRUE(launcher->launched.isEmpty());
}

TEST_F(PaymentCardsTest, TheCodeStandsBesideTheWordsFrom290Pixels) {
  auto* block = place(new UpiPayBlock(*UpiRequest::parse(Json{{"uri", upiLink().toStdString()}})));
  auto* qr = block->findChild<UpiQr*>("upi-qr");
  auto* words = block->findChild<QWidget*>("upi-words");
  // One pixel below the limit and the limit itself.
  for (const int width : {289, 290}) {
    block->resize(width, 600);
    settle();
    // The first resize lets the block choose its arrangement for the width. Only then is the
    // height for that width known, so it is sized a second time.
    block->resize(width, block->heightForWidth(width) > 0 ? block->heightForWidth(width) : 600);
    settle();
    const bool beside = width >= 290;
    EXPECT_EQ(block->sideBySide(), beside) << width;
    if (beside)
      EXPECT_LE(qr->geometry().right(), words->geometry().left()) << width;
    else
      EXPECT_LE(qr->geometry().bottom(), words->geometry().top()) << width;
  }
}

TEST_F(PaymentCardsTest, AMissingLogoShowsTheMonogram) {
  // No logo picture loads in this test, so each app falls back on its letters. The app called
  // other is the exception below: it has no monogram.
  for (const UpiApp app : upiAppsForPlatform()) {
    UpiAppLogo logo(app);
    EXPECT_TRUE(logo.showsMonogram()) << UpiAppLogo::assetOf(app).toStdString();
  }
  EXPECT_FALSE(UpiAppLogo(UpiApp::other).showsMonogram());
  EXPECT_EQ(UpiAppLogo::assetOf(UpiApp::googlePay), ":/assets/upi/gpay.png");
  const UpiAppLogo::Monogram pe = UpiAppLogo::monogramOf(UpiApp::phonePe);
  // The letters are written as code points, so the check doesn't depend on how the source file is
  // encoded.
  EXPECT_EQ(pe.text, QString::fromUtf16(u"\u092A\u0947"));
  EXPECT_EQ(UpiAppLogo::monogramOf(UpiApp::googlePay).ink, QColor(0xFF1A73E8));
  // PhonePe's letters are drawn from a face that has them, not as DM Sans's empty boxes.
  const QRawFont face = QRawFont::fromFont(UpiAppLogo::monogramFont(pe));
  for (const QChar letter : pe.text)
    EXPECT_TRUE(face.supportsCharacter(letter)) << face.familyName().toStdString();
}

// --- the QR code ---------------------------------------------------------------------------

// The texts a decoder reads in a picture.
QStringList decoded(const QImage& picture) {
  const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
  QByteArray pixels;
  // QImage pads its scan lines to four bytes, while the decoder wants width times height bytes
  // without gaps. Copying row by row leaves the padding out: a picture 101 wide has lines of 104
  // bytes, of which 101 are taken.
  for (int y = 0; y < gray.height(); ++y)
    pixels.append(reinterpret_cast<const char*>(gray.constScanLine(y)), gray.width());
  zbar::ImageScanner scanner;
  // Turns off all kinds of code and then switches QR back on, so stripes elsewhere in the picture
  // can't be read as a barcode.
  scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
  scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
  zbar::Image image(gray.width(), gray.height(), "Y800", pixels.constData(), pixels.size());
  scanner.scan(image);
  QStringList out;
  for (auto symbol = image.symbol_begin(); symbol != image.symbol_end(); ++symbol)
    out << QString::fromStdString(symbol->get_data());
  // The pixels belong to the byte array, so the image gives up its pointer to them before both are
  // destroyed.
  image.set_data(nullptr, 0);
  return out;
}

TEST_F(PaymentCardsTest, TheDrawnCodeReadsBackAsTheLinkAPaymentAppIsHanded) {
  QString longLink = upiLink("pa=merchant.payments@okhdfcbank&pn=A%20Shop&am=1499.00&cu=INR&tn=");
  while (longLink.size() < 300) longLink += QStringLiteral("Order%20");
  // Brings the link to exactly 300 bytes, since the loop may run past that. It needs a much denser
  // code than the default link in the same box.
  longLink.truncate(300);
  // A link the card reads otherwise than it is written (a mandate's path, spaces around the
  // payee and amount, "+" for a space) is drawn as what the card shows: a phone that scanned the
  // text as written would be asked for another operation than the payment on the card.
  const QString mandate("upi://mandate/x?pa=+shop%40bank+&pn=Shop+%26+Co&am=+5+&tn=Order+5");
  // The path becomes pay, the payee and amount lose their spaces, and the name's "+" signs are
  // written as %20. The note is carried over as it was written.
  const QString shown("upi://pay?pa=shop@bank&pn=Shop%20%26%20Co&am=5&tn=Order+5");
  for (const auto& [link, read] : {std::pair{upiLink(), upiLink()}, std::pair{longLink, longLink},
                                   std::pair{mandate, shown}}) {
    // Each link is parsed first, as the card does, so the code is drawn from the request and not
    // from the text.
    const auto request = UpiRequest::parse(Json{{"uri", link.toStdString()}});
    ASSERT_TRUE(request);
    // 116 is the side of the white box in pixels.
    auto* qr = new UpiQr(*request, 116, window.get());
    qr->show();
    settle();
    // On the dark card, as the user sees it: only the white box keeps the code apart.
    QImage shot(qr->size() + QSize(40, 40), QImage::Format_RGB32);
    shot.fill(AppPalette::dark().card);
    qr->render(&shot, QPoint(20, 20));
    // A phone's camera sees the code larger; whole modules stay whole when scaled by 3.
    const QImage seen = shot.scaled(shot.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    EXPECT_EQ(decoded(seen), QStringList{read}) << link.size();
    // Crisp: every pixel of the code is black or white.
    const QImage code = shot.copy(28, 28, 100, 100);
    for (int y = 0; y < code.height(); ++y)
      for (int x = 0; x < code.width(); ++x) {
        const QRgb px = code.pixel(x, y);
        // One smoothed pixel means that a module doesn't fall on whole pixels. ASSERT stops at the
        // first, instead of reporting thousands.
        ASSERT_TRUE(px == qRgb(0, 0, 0) || px == qRgb(255, 255, 255)) << x << "," << y;
      }
    EXPECT_EQ(qr->accessibleName(), "UPI QR code for this payment");
    delete qr;
  }
  // Byte mode at level M in the smallest version: 14 bytes fit version 1 (21 modules), 16 need
  // version 2 (25).
  EXPECT_EQ(UpiQr::codeFor(*UpiRequest::parse(Json{{"uri", "UPI:?pa=a"}})).size, 21);
  EXPECT_EQ(UpiQr::codeFor(*UpiRequest::parse(Json{{"uri", "upi://pay?pa=a@b"}})).size, 25);
}

// The scan panel shows the code of the site's own page, which a phone reads as the site's link.
TEST_F(PaymentCardsTest, TheSitesOwnCodeShowsInTheScanPanelAndReadsBack) {
  auto* block = place(new PaymentBlock(
      *PaymentRequest::parse(Json{{"qrFrameId", "f1"}, {"host", "www.freshbasket.example"}})));
  auto* frame = block->findChild<PaymentQrFrame*>("payment-qr-frame");
  ASSERT_NE(frame, nullptr);
  auto* picture = frame->findChild<BrivoFrameImage*>();
  ASSERT_NE(picture, nullptr);
  // The page is fetched first and decoded afterwards on the held pool, so finish is called on each
  // turn: a single call could come before there was anything to decode.
  ASSERT_TRUE(runUntil([&] {
    decoder.finish();
    return picture->hasPicture();
  }));
  settle();
  // Takes the picture from the widget as drawn, so scaling or cropping that spoiled the code would
  // make the decoder fail.
  const QImage shot = frame->grab().toImage();
  const QImage seen = shot.scaled(shot.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  EXPECT_EQ(decoded(seen), QStringList{QString::fromLatin1(SitePaymentPage::kLink)});
}

// --- link-pay card -------------------------------------------------------------------------

Json linkPayment(const Json& link, const std::optional<QDateTime>& expires = {}) {
  Json payment{{"site", "Blue Bottle"}, {"link", link}};
  // Without an end the key is left out, so the card has no countdown.
  if (expires) payment["expiresAt"] = iso(*expires).toStdString();
  return payment;
}

TEST_F(PaymentCardsTest, TheWalletCardAsksToApproveWhilePending) {
  auto answers = std::make_shared<QStringList>();
  MessageCard card = paymentCard(
      linkPayment(
          {{"status", "pending_approval"},
           {"amountText", "$10.00"},
           {"merchant", "Blue Bottle"},
           {"approvalUrl", "https://link.example/approve/1"},
           {"items", Json::array({{{"name", "Coffee"}, {"quantity", 3}, {"unitAmount", 250}},
                                  {{"name", "Cake"}, {"unitAmount", 250}}})},
           {"test", true}},
          clock->now().addSecs(300)),
      "pending", "Approve the order");
  card.detail = "Two coffees and a cake.";
  // The link inside the payment makes the card show the wallet form; the test then looks inside
  // that inner view.
  auto* host = place(new PaymentCard(card, recordAnswers(answers), false));
  auto* view = host->findChild<LinkPayCard*>();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(textNamed(view, "payment-caption"), "APPROVE IN LINK");
  EXPECT_EQ(view->findChild<HoldCountdown*>()->text(), "Expires in 5:00");
  EXPECT_EQ(textNamed(view, "link-pay-detail"), "Two coffees and a cake.");
  EXPECT_EQ(textsNamed(view, "link-pay-item"), (QStringList{"Coffee × 3", "Cake"}));
  // Unit amounts are in cents and the line shows quantity times amount: 3 * 250 = 750, so $7.50.
  // The cake has no quantity and counts as one. The total isn't summed up here but taken from
  // amountText.
  EXPECT_EQ(textsNamed(view, "link-pay-item-amount"), (QStringList{"$7.50", "$2.50"}));
  EXPECT_EQ(textNamed(view, "link-pay-total-label"), "Total at Blue Bottle");
  EXPECT_EQ(textNamed(view, "link-pay-total"), "$10.00");
  EXPECT_EQ(textNamed(view, "link-pay-test"), "Test mode: nothing is charged.");
  EXPECT_EQ(view->findChild<QWidget*>("card-status-chip"), nullptr);

  auto* approve = view->findChild<PillButton*>("link-pay-approve");
  auto* decline = view->findChild<PillButton*>("link-pay-decline");
  // Approving opens the wallet's page and sends no answer: the list further down holds just the
  // "cancel" from the decline button.
  approve->click();
  settle();
  EXPECT_EQ(*opened, QStringList{"https://link.example/approve/1"});
  decline->click();
  EXPECT_EQ(*answers, QStringList{"cancel"});
  // The host's answer is in flight: the decline waits, the wallet's page can still be opened.
  host->setInputs(card, true);
  EXPECT_FALSE(decline->isEnabled());
  EXPECT_TRUE(approve->isEnabled());
}

TEST_F(PaymentCardsTest, TheWalletCardSaysHowItEnded) {
  // A card status together with the wallet's own status, and the caption, chip and closing line
  // they should give. An empty outcome marks a row that still waits on the user.
  struct Case {
    const char* cardStatus;
    Json link;
    QString caption;
    std::optional<QString> chip;  // none: no chip
    QString outcome;
  };
  // The wallet's status decides the outcome line even when the card lags behind. A status the card
  // doesn't know reads as withdrawn, never as paid, and a note from the wallet replaces the
  // standard words.
  const Case cases[] = {
      // The service finished before it updated the card: no buttons, no chip while pending.
      {"pending",
       {{"status", "succeeded"},
        {"amountText", "$4"},
        {"merchant", "Cafe"},
        {"cardBrand", "mastercard"},
        {"cardLast4", "1234"}},
       "BRIVO · LINK",
       std::nullopt,
       "Paid $4 at Cafe · Mastercard •••• 1234"},
      {"cancelled",
       {{"status", "canceled"}},
       "BRIVO · LINK",
       "Withdrawn",
       "Withdrawn. Nothing was charged."},
      {"answered",
       {{"status", "mystery"}},
       "BRIVO · LINK",
       "Not paid",
       "Withdrawn. Nothing was charged."},
      {"approved",
       {{"status", "failed"}, {"note", "Your bank said no."}},
       "BRIVO · LINK",
       "Failed",
       "Your bank said no."},
      {"pending",
       {{"status", "needs_wallet"}, {"approvalUrl", "https://link.example/c"}},
       "CONNECT LINK",
       std::nullopt,
       ""},
  };
  // Each payment has an end a minute ahead, so a missing countdown is due to the status and not to
  // a missing time.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link.dump());
    auto* host = place(new PaymentCard(
        paymentCard(linkPayment(c.link, clock->now().addSecs(60)), c.cardStatus), {}, false));
    auto* view = host->findChild<LinkPayCard*>();
    EXPECT_EQ(textNamed(view, "payment-caption"), c.caption);
    auto* chip = view->findChild<CardStatusChip*>();
    // Turns a missing chip into an empty optional, so that both cases fit one comparison.
    EXPECT_EQ(chip ? std::optional<QString>(chip->chip().label) : std::nullopt, c.chip);
    EXPECT_EQ(textNamed(view, "link-pay-outcome"), c.outcome);
    // The countdown and both buttons must be there together or be absent together.
    const bool acting = c.outcome.isEmpty();
    EXPECT_EQ(view->findChild<HoldCountdown*>() != nullptr, acting);
    EXPECT_EQ(view->findChild<PillButton*>("link-pay-connect") != nullptr, acting);
    EXPECT_EQ(view->findChild<PillButton*>("link-pay-not-now") != nullptr, acting);
    delete host;
  }
}

// Only a wallet page on https leaves the application; the general opener refuses UPI links.
TEST_F(PaymentCardsTest, OnlyAnHttpsWalletPageOpens) {
  for (const char* address : {"http://link.example/a", "file:///etc/passwd", "javascript:alert(1)",
                              "upi://pay?pa=a@b", ""}) {
    auto* host = place(new PaymentCard(
        paymentCard(linkPayment({{"status", "pending_approval"}, {"approvalUrl", address}})), {},
        false));
    auto* approve = host->findChild<PillButton*>("link-pay-approve");
    // The button is off only for the empty address. The other four leave it enabled, and the
    // refusal comes when it is pressed.
    EXPECT_EQ(approve->isEnabled(), QString(address).size() > 0) << address;
    approve->click();
    settle();
    delete host;
  }
  // Checked once after the loop: none of the five presses may have reached the opener.
  EXPECT_TRUE(opened->isEmpty());

  // A link context that stays mounted and keeps the messages it is asked to show, so a refusal can
  // be read back.
  class Context final : public LinkContext {
   public:
    explicit Context(ProviderContainer* c) : c_(c) {}
    bool mounted() const override { return true; }
    ProviderContainer* container() const override { return c_; }
    void showMessage(const QString& text) override { messages << text; }
    void push(const QString&) override {}
    QStringList messages;

   private:
    ProviderContainer* c_;
  };
  auto context = std::make_shared<Context>(&container);
  for (const char* link : {"upi://pay?pa=a@b", "tez://upi/pay?pa=a@b", "phonepe://pay"})
    EXPECT_FALSE(await(openExternalUrl(context, link))) << link;
  // One message for each refused link: the user is told, and nothing fails silently.
  EXPECT_EQ(context->messages.size(), 3);
  EXPECT_EQ(context->messages.front(), "That link isn't valid.");
  // Neither way out was used, so the refusal comes before the launcher is asked to open anything.
  EXPECT_TRUE(launcher->launched.isEmpty());
  EXPECT_TRUE(launcher->paymentLaunches.isEmpty());
}

// In a thread the card's shadows fall beyond its view, where the view's own painting is cut off:
// the view gives the thread its box to paint them under, raised while the card waits on the user,
// and casts none of its own.
TEST_F(PaymentCardsTest, InAThreadTheSlotPaintsTheCardsShadow) {
  // One card that waits on the user and one that is over, since both cast a shadow but of
  // different sizes.
  for (const char* status : {"pending", "expired"}) {
    Message message;
    message.id = QStringLiteral("m1");
    message.card = paymentCard(Json{{"site", "Shop"}, {"total", "₹499"}}, status);
    // Built as the view a thread uses, from a message and a host, not as the bare card of the
    // tests above.
    auto* view = place(new PaymentCardView(CardInputs{message}, std::make_shared<CardHost>()));
    auto* card = view->findChild<PaymentCard*>();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->graphicsEffect(), nullptr) << status;
    const QMarginsF reach = CardView::shadowReach();
    // Larger than the view by the shadow's reach on each side and fully transparent, so anything
    // found in it was painted by paintShadow.
    QImage under(
        view->size() + QSize(int(reach.left() + reach.right()), int(reach.top() + reach.bottom())),
        QImage::Format_ARGB32_Premultiplied);
    under.fill(Qt::transparent);
    {
      QPainter p(&under);
      // Shifted by the left and top reach, which puts the card's box in the middle and leaves room
      // for the shadow around it.
      view->paintShadow(p, QPointF(reach.left(), reach.top()));
    }
    // Under the view's bottom edge, where the shadow falls.
    const int y = int(reach.top()) + view->height() + 6;
    // The strongest alpha along one row below the card. Above zero means that some shadow falls
    // there, whatever its exact shape.
    int strongest = 0;
    for (int x = 0; x < under.width(); ++x)
      strongest = std::max(strongest, qAlpha(under.pixel(x, y)));
    EXPECT_GT(strongest, 0) << status;
    // Raised (the large shadow) exactly while it waits on the user.
    EXPECT_EQ(card->acting(), QString::fromLatin1(status) == QLatin1String("pending")) << status;
  }
}

// --- pictures ------------------------------------------------------------------------------

TEST_F(PaymentCardsTest, Gallery) {
  // Unset, this is empty and nothing is saved; the checks below run all the same.
  const QByteArray out = qgetenv("BRIVO_GALLERY_PNG");
  launcher->installed = {"tez", "phonepe"};
  const QDateTime now = clock->now();
  const Json upi{
      {"upi", {{"uri", "upi://pay?pa=tickets@okaxis&pn=City%20Cinemas&am=499.00&cu=INR"}}},
      {"total", "₹499"},
      {"site", "City Cinemas"},
      {"expiresAt", iso(now.addSecs(545)).toStdString()}};
  // No site name, so the card has to get by with the host. This is the one card in the gallery
  // that shows a captured frame.
  const Json qrFrame{{"qrFrameId", "f1"}, {"total", "₹1,240"}, {"host", "www.freshbasket.example"}};
  const Json wallet = linkPayment(
      {{"status", "pending_approval"},
       {"amountText", "$41.50"},
       {"merchant", "Blue Bottle"},
       {"approvalUrl", "https://link.example/approve"},
       {"items",
        Json::array({{{"name", "Hayes Valley beans"}, {"quantity", 2}, {"unitAmount", 1800}},
                     {{"name", "Paper filters"}, {"quantity", 1}, {"unitAmount", 550}}})},
       {"test", true}},
      now.addSecs(42));
  const Json paidWallet = linkPayment({{"status", "succeeded"},
                                       {"amountText", "$41.50"},
                                       {"merchant", "Blue Bottle"},
                                       {"cardBrand", "visa"},
                                       {"cardLast4", "4242"}});
  struct Picture {
    const char* name;
    std::vector<MessageCard> cards;
  };
  MessageCard upiCard = paymentCard(upi, "pending");
  upiCard.detail = "The seats are held while you pay.";
  const Picture pictures[] = {
      {"payment-cards",
       {upiCard, paymentCard(qrFrame, "pending", "Scan to pay for the groceries"),
        paymentCard(Json{{"site", "Shop"}, {"total", "₹499"}}, "answered", "", "paid")}},
      {"link-pay-cards",
       {paymentCard(wallet, "pending", "Approve the order at Blue Bottle"),
        paymentCard(paidWallet, "approved", "Order at Blue Bottle"),
        paymentCard(Json{{"site", "Shop"}}, "expired")}},
  };
  // Each picture is drawn in both themes before it is saved or compared, because the two shots are
  // used as a pair.
  for (const Picture& picture : pictures) {
    QImage shots[2];
    for (int i = 0; i < 2; ++i) {
      const AppTheme theme = i == 0 ? AppTheme::light() : AppTheme::dark();
      // A window of its own instead of the fixture's, so its width and height can follow the
      // cards. It therefore needs its own scope, attached before the cards are made.
      auto* page = new QWidget;
      ProviderScope::attach(page, container);
      auto* column = new QVBoxLayout(page);
      column->setContentsMargins(20, 20, 20, 20);
      column->setSpacing(20);
      for (const MessageCard& card : picture.cards)
        column->addWidget(new PaymentCard(card, {}, false));
      column->addStretch(1);
      page->setAutoFillBackground(true);
      theme.applyTo(page);
      // The width is fixed before the page is shown, so texts wrap for 440 pixels from the first
      // layout on.
      page->setFixedWidth(440);
      page->show();
      settle();
      // The site's code, as the card shows it once the captured page has come.
      for (auto* picture : page->findChildren<BrivoFrameImage*>())
        ASSERT_TRUE(runUntil([&] {
          decoder.finish();
          return picture->hasPicture();
        }));
      settleLayouts();
      // Measured after the pictures have come and the layouts have settled; an earlier height
      // could cut off the last card.
      page->setFixedHeight(page->heightForWidth(440) > 0 ? page->heightForWidth(440)
                                                         : page->sizeHint().height());
      settleLayouts();
      shots[i] = page->grab().toImage();
      // A coarse guard before the finer checks: more than 5 percent of the page has to stand out
      // from the background, so a blank page fails here.
      EXPECT_GT(inkShare(shots[i], theme.palette->background, 2), 0.05);
      // The cards' shadows fade out past their sides: just outside a card and just inside its
      // edge, below it where the shadow falls, the page differs by a shade at most. A shadow cut
      // at the card's own edges made a hard grey band there.
      const qreal scale = shots[i].devicePixelRatio();
      for (const QWidget* card : page->findChildren<PaymentCard*>()) {
        const QRect box = card->geometry();
        // Two depths below the card, one near its edge and one further out, both where the shadow
        // falls.
        for (const int below : {4, 10}) {
          const int y = qRound((box.bottom() + below) * scale);
          for (const auto& [outside, inside] : {std::pair{box.left() - 2, box.left() + 2},
                                                std::pair{box.right() + 2, box.right() - 2}}) {
            const QColor out(shots[i].pixel(qRound(outside * scale), y));
            const QColor in(shots[i].pixel(qRound(inside * scale), y));
            // Lightness runs from 0 to 1, so the two points, four pixels apart, may differ by less
            // than 3 percent.
            EXPECT_LT(std::abs(out.lightnessF() - in.lightnessF()), 0.03)
                << picture.name << " theme " << i << ", " << below << " px below x " << outside;
          }
        }
      }
      // Detached before the page is deleted, since the container lives on and is used again for
      // the next page.
      ProviderScope::detach(page);
      delete page;
      settle();
    }
    // The saved file puts light and dark side by side, at the given prefix followed by the
    // picture's name.
    if (!out.isEmpty())
      sideBySide(shots[0], shots[1])
          .save(QString::fromLocal8Bit(out) + "-" + picture.name + ".png");
    expectThemedSnapshots(shots, QString::fromLatin1(picture.name));
  }
}

}  // namespace
