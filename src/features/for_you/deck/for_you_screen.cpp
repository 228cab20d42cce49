/*
 * Shows the For You cards one at a time under a header with a counter and step buttons. render()
 * turns the provider's state into one of four bodies: the pager, the empty deck, the error or the
 * loading view. The current place lives in forYouIndexProvider: the pager writes it when it
 * settles, and the listener here moves the pager when the index changes elsewhere. Changes of
 * body, index, visibility or foreground lead to a report of the card in view to the seen reporter.
 * Actions run as detached coroutines that check whether the screen still exists before touching it
 * again.
 */
#include "features/for_you/deck/for_you_screen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "core/design/app_palette.h"
#include "core/design/mascot_orb.h"
#include "core/design/menu_button.h"
#include "core/design/page_header.h"
#include "core/design/styled_text.h"
#include "core/design/tabular_text.h"
#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "core/navigation/open_url.h"
#include "core/platform/app_lifecycle.h"
#include "core/widgets/brivo_toast.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/icon_action.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/refresh_button.h"
#include "core/widgets/state_views.h"
#include "core/widgets/widget_link_context.h"
#include "features/for_you/deck/for_you_channel_card.h"
#include "features/for_you/deck/for_you_pager.h"
#include "features/for_you/presentation/providers/card_seen_reporter.h"
#include "features/for_you/presentation/providers/for_you_providers.h"
#include "features/for_you/presentation/widgets/for_you_action_runner.h"
#include "features/for_you/presentation/widgets/for_you_card_view.h"

namespace {

// A wheel turned this far up over the empty deck or the error asks again, as a pull would.
constexpr int kPullWheel = 120;

// Keeps the deck's order, so a position found in this list is also the card's page index.
QStringList idsOf(const QList<ForYouCard>& cards) {
  QStringList ids;
  for (const ForYouCard& card : cards) ids << card.id;
  return ids;
}

// The header row: its children over a hairline along the bottom.
class HeaderRow final : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(QRectF(0, height() - 1, width(), 1), AppPalette::of(this).hairline);
  }
};

// The arguments are taken by value so that they live in the coroutine's frame while the opener is
// awaited.
QCoro::Task<> openSource(std::shared_ptr<LinkContext> context, UrlOpener opener, QString link) {
  co_await opener(std::move(context), std::move(link));
}

}  // namespace

ForYouScreen::ForYouScreen(ProviderContainer& container, std::optional<QString> cardId,
                           std::optional<QString> at, QWidget* parent)
    : QWidget(parent),
      container_(container),
      cardId_(std::move(cardId)),
      at_(std::move(at)),
      seen_(container.read(cardSeenReporterProvider)),
      lifecycle_(container.read(appLifecycleProvider)) {
  setObjectName(QStringLiteral("ForYouScreen"));
  setFocusPolicy(Qt::StrongFocus);
  // Read once here because the signal connected below tells only of later changes.
  foreground_ = lifecycle_->state() == AppLifecycleState::resumed;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addSpacing(MenuButton::clearance(this));

  auto* header = new HeaderRow;
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(20, 0, 20, 8);
  headerRow->setSpacing(4);
  headerRow->addWidget(new PageHeader(PageHeaderVariant::back, QStringLiteral("For You"),
                                      PageHeaderOptions{.backLinkLabel = QStringLiteral("Back")}),
                       1);
  counter_ = new TabularText(TextStyle{.size = 13, .weight = 500},
                             [](const AppPalette& p) { return p.muted; });
  counter_->setObjectName(QStringLiteral("foryou-counter"));
  headerRow->addWidget(counter_);
  headerRow->addSpacing(4);
  prev_ = new IconAction(BrivoIcon::arrowUpward, QStringLiteral("Previous card"), {});
  prev_->setObjectName(QStringLiteral("foryou-prev"));
  headerRow->addWidget(prev_);
  next_ = new IconAction(BrivoIcon::arrowDownward, QStringLiteral("Next card"), {});
  next_->setObjectName(QStringLiteral("foryou-next"));
  headerRow->addWidget(next_);
  column->addWidget(header);
  bodyLayout_ = new QVBoxLayout;
  bodyLayout_->setContentsMargins(0, 0, 0, 0);
  column->addLayout(bodyLayout_, 1);

  deck_ = *container_.read(forYouCardsProvider);
  // The start page: the asked card's, else the stored place.
  const int start =
      for_you_pager::startPage(cardId_, idsOf(deck_), container_.readState(forYouIndexProvider));
  // Done before the listeners are attached, so this write cannot call back into a screen without a
  // body. With no cards yet the stored place is left alone.
  if (!deck_.isEmpty()) setIndex(start);

  deckSub_ = container_.listen(forYouCardsProvider,
                               [this](const std::shared_ptr<QList<ForYouCard>>& cards) {
                                 // The new deck must be in place first, as both calls below read
                                 // it.
                                 deck_ = *cards;
                                 clampToDeck();
                                 render();
                               });
  stateSub_ =
      container_.listen(forYouProvider, [this](const AsyncValue<ForYouDeck>&) { render(); });
  // Only the pages show the time, so they are updated in place and the body stays.
  clockSub_ = container_.listen(forYouClockProvider, [this](const QDateTime&) {
    if (pager_) pager_->refresh();
  });
  indexSub_ = container_.listen(forYouIndexProvider, [this](int) {
    // When the change came from the pager settling, its page already matches and no jump follows,
    // which ends the round trip between the two.
    if (pager_ && pager_->page() != index()) pager_->jumpTo(index());
    renderHeader();
    reportLater();
  });
  connect(lifecycle_.get(), &AppLifecycle::stateChanged, this, [this](AppLifecycleState state) {
    const bool foreground = state == AppLifecycleState::resumed;
    if (foreground == foreground_) return;
    foreground_ = foreground;
    // Withdrawn at once instead of waiting for the queued report, so that no time in the
    // background is reported as showing.
    if (!foreground_) seen_->showing(std::nullopt, this);
    render();
  });
  render();
  focusLater();
}

ForYouScreen::~ForYouScreen() { seen_->showing(std::nullopt, this); }

void ForYouScreen::setScreenArgs(const ScreenArgs& args) {
  // The same card with another `at` is a new request and is focused again; an identical pair is
  // not.
  if (args.card == cardId_ && args.at == at_) return;
  cardId_ = args.card;
  at_ = args.at;
  focusLater();
}

// Clamped on reading as well, so the result can index deck_ whenever the deck has cards. For an
// empty deck it is 0, which callers must not use as an index.
int ForYouScreen::index() const {
  if (deck_.isEmpty()) return 0;
  return std::clamp(container_.readState(forYouIndexProvider), 0, int(deck_.size()) - 1);
}

void ForYouScreen::setIndex(int value) {
  if (container_.readState(forYouIndexProvider) != value)
    container_.read(forYouIndexProvider)->set(value);
}

// If five cards shrink to three while the index is 4, both the index and the pager move to 2. An
// empty deck brings the index to 0.
void ForYouScreen::clampToDeck() {
  const int last = std::max(0, int(deck_.size()) - 1);
  if (container_.readState(forYouIndexProvider) > last) {
    setIndex(last);
    if (pager_) pager_->jumpTo(last);
  }
}

void ForYouScreen::render() {
  const AsyncValue<ForYouDeck> state = container_.readState(forYouProvider);
  if (const ForYouDeck* deck = state.valueOrNull()) {
    if (deck_.isEmpty()) {
      // Let go before setBody() schedules the old box for deletion, and the pager inside it.
      pager_ = nullptr;
      setBody(QStringLiteral("empty"), emptyBody(deck->refreshing));
    } else {
      // An existing pager is kept across renders, and with it the scrolling and focus of its
      // pages. The empty and error bodies are made anew each time.
      if (bodyKind_ != QLatin1String("pager")) {
        auto* box = new QWidget;
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        // The callbacks look into deck_ when called, so the pager follows a replaced deck. value()
        // gives a default card for an index outside it.
        pager_ = new ForYouPager([this](int i) { return page(i); },
                                 [this](int i) { return deck_.value(i).id; },
                                 [this](QWidget* built, int i) { return updatePage(built, i); });
        layout->addWidget(pager_);
        connect(pager_, &ForYouPager::pageChanged, this, [this](int p) { setIndex(p); });
        connect(pager_, &ForYouPager::pressed, this, [this] { seen_->touched(this); });
        setBody(QStringLiteral("pager"), box);
      }
      // The count goes first because jumpTo() clamps against it. The position is compared besides
      // the page because page() rounds: at 1.4 it says 1, though the pager does not rest there.
      pager_->setCount(int(deck_.size()));
      if (pager_->page() != index() || pager_->position() != index()) pager_->jumpTo(index());
    }
  } else if (state.hasError()) {
    pager_ = nullptr;
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(20, 24, 20, 24);
    auto* refresh = new RefreshButton([this] { reload(); });
    refresh->setObjectName(QStringLiteral("foryou-refresh"));
    layout->addWidget(refresh, 0, Qt::AlignRight);
    layout->addStretch(1);
    auto* error = new ErrorView(state.error(), [this] { reload(); });
    error->setObjectName(QStringLiteral("foryou-error"));
    layout->addWidget(error);
    layout->addStretch(1);
    setBody(QStringLiteral("error"), box);
  } else if (bodyKind_ != QLatin1String("loading")) {
    // Reached only when the loading view is not up yet, so repeated renders leave a running one
    // alone.
    pager_ = nullptr;
    setBody(QStringLiteral("loading"), new LoadingView);
  }
  renderHeader();
  reportLater();
}

void ForYouScreen::renderHeader() {
  const int count = int(deck_.size());
  const int at = index();
  counter_->setVisible(count > 0);
  // Index 2 in a deck of 7 reads "3 of 7".
  counter_->setText(QStringLiteral("%1 of %2").arg(at + 1).arg(count));
  // Both places take the count: for 12 cards that is "12 of 12", the longest text this deck can
  // show.
  counter_->setReserved(QStringLiteral("%1 of %1").arg(count));
  prev_->setVisible(count > 1);
  next_->setVisible(count > 1);
  // On the first card the upper button gets an empty function, on the last the lower one does.
  prev_->setOnTap(at >= 1 ? std::function<void()>([this] { previous(); })
                          : std::function<void()>());
  next_->setOnTap(at < count - 1 ? std::function<void()>([this] { next(); })
                                 : std::function<void()>());
}

// The old body is hidden now but deleted later, since a button inside it may have led here and
// still be running its handler. The layout's parent widget takes over the new one.
void ForYouScreen::setBody(const QString& kind, QWidget* body) {
  if (body_) {
    bodyLayout_->removeWidget(body_);
    body_->hide();
    body_->deleteLater();
  }
  bodyKind_ = kind;
  body_ = body;
  bodyLayout_->addWidget(body_, 1);
}

QWidget* ForYouScreen::page(int i) {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(20, 12, 20, 12);
  // The pager needs a widget for each index it asks for, so one outside the deck gets a blank box.
  if (i < 0 || i >= deck_.size()) return box;
  // A copy, because the handlers below capture it and deck_ can be replaced while the page lives.
  const ForYouCard card = deck_[i];
  QWidget* view = nullptr;
  if (isForYouChannelCard(card)) {
    // Draws the card's full form when it has one, while the handlers below pass on the deck's own
    // card.
    auto* channel =
        new ForYouChannelCard(container_, card.full ? *card.full : card, busy_.has_value(), false);
    connect(
        channel, &ForYouChannelCard::actionTapped, this,
        [this, card](const ForYouAction& action) { detach(act(card, action), "For You action"); });
    connect(channel, &ForYouChannelCard::dismissTapped, this, [this, card] {
      detach(dismissForYouCard(std::make_shared<WidgetLinkContext>(this, container_), card),
             "For You dismiss");
    });
    view = channel;
  } else {
    auto* full =
        new ForYouCardView(container_, card, container_.readState(forYouClockProvider), busy_);
    connect(full, &ForYouCardView::actionTapped, this, [this, card](const ForYouAction& action) {
      detach(act(card, action), "For You action");
    });
    connect(full, &ForYouCardView::sourceOpened, this, [this](const ForYouSource& source) {
      detach(openSource(std::make_shared<WidgetLinkContext>(this, container_),
                        *container_.read(urlOpenerProvider), source.url),
             "For You source");
    });
    view = full;
  }
  view->setObjectName("foryou-card-" + card.id);
  layout->addWidget(view);
  return box;
}

// A page is kept only if its kind of view and its whole card are unchanged, because its handlers
// hold a copy of the card from when it was built. Then only the time and the busy state are
// brought in; false makes the pager build it anew.
bool ForYouScreen::updatePage(QWidget* built, int i) {
  if (i < 0 || i >= deck_.size()) return false;
  const ForYouCard& card = deck_[i];
  if (auto* full = built->findChild<ForYouCardView*>()) {
    if (isForYouChannelCard(card) || full->card() != card) return false;
    full->setNow(container_.readState(forYouClockProvider));
    full->setBusy(busy_);
    return true;
  }
  if (auto* channel = built->findChild<ForYouChannelCard*>()) {
    // Has to make the same choice of full form as page(), or an unchanged card would look
    // different and be rebuilt at each refresh.
    if (!isForYouChannelCard(card) || channel->card() != (card.full ? *card.full : card))
      return false;
    channel->setBusy(busy_.has_value());
    return true;
  }
  return false;
}

QWidget* ForYouScreen::emptyBody(bool refreshing) {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("foryou-empty"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(28, 16, 28, 32);
  column->setSpacing(0);
  auto* refresh = new RefreshButton([this] { detach(regenerate(), "For You regenerate"); });
  refresh->setObjectName(QStringLiteral("foryou-refresh"));
  column->addWidget(refresh, 0, Qt::AlignRight);
  // This stretch of 1 against the 2 at the end puts the content above the middle: of 300 spare
  // pixels, 100 go above and 200 below.
  column->addStretch(1);
  column->addWidget(new MascotOrb(MascotState::done, 96), 0, Qt::AlignHCenter);
  column->addSpacing(24);
  auto* title =
      new StyledText(QString::fromUtf8(kEmptyTitle), displayStyle(AppPalette::of(this).ink, 28),
                     [](const AppPalette& p) { return p.ink; });
  title->setAlignment(Qt::AlignHCenter);
  column->addWidget(title);
  column->addSpacing(12);
  auto* note =
      new QuietNote(QString::fromUtf8(refreshing ? kLooking : kPullDown), Qt::AlignHCenter);
  note->setObjectName(QStringLiteral("foryou-empty-note"));
  column->addWidget(note);
  column->addStretch(2);
  return box;
}

// The index is not touched here; it follows when the pager settles. Steps asked for during a turn
// therefore aim at the same neighbour.
void ForYouScreen::go(int target) {
  if (pager_) pager_->animateTo(target);
}

void ForYouScreen::next() {
  if (index() < deck_.size() - 1) go(index() + 1);
}

void ForYouScreen::previous() {
  if (index() >= 1) go(index() - 1);
}

// The four paging keys are consumed even at the ends of the deck; other keys go to the base class.
void ForYouScreen::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_PageDown:
    case Qt::Key_Down:
      next();
      return;
    case Qt::Key_PageUp:
    case Qt::Key_Up:
      previous();
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

// One event must carry the whole 120, the usual notch of a mouse wheel; smaller steps are not
// added up.
void ForYouScreen::wheelEvent(QWheelEvent* event) {
  // Past the pager (which takes its own wheel), a wheel up asks again, as pulling down would.
  if ((bodyKind_ == QLatin1String("empty") || bodyKind_ == QLatin1String("error")) &&
      event->angleDelta().y() >= kPullWheel) {
    event->accept();
    if (bodyKind_ == QLatin1String("empty"))
      detach(regenerate(), "For You regenerate");
    else
      reload();
    return;
  }
  QWidget::wheelEvent(event);
}

void ForYouScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  reportLater();
}

void ForYouScreen::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Told directly, as the widget is already out of sight and a queued report would come later.
  seen_->showing(std::nullopt, this);
}

void ForYouScreen::reload() {
  detach(container_.read(forYouProvider)->refresh(), "For You reload");
}

void ForYouScreen::focusLater() {
  if (!cardId_) return;
  // After the next frame, and only while the screen is still there.
  QMetaObject::invokeMethod(
      this, [this, id = *cardId_] { detach(focus(id), "For You focus"); }, Qt::QueuedConnection);
}

QCoro::Task<> ForYouScreen::focus(QString cardId) {
  QPointer<ForYouScreen> self(this);
  // A card not in the deck gets one refresh. Its failure is ignored, because the search below
  // decides the outcome either way.
  if (!idsOf(deck_).contains(cardId)) {
    auto deck = container_.read(forYouProvider);
    const auto fetch = [deck] { return deck->refresh(); };
    (void)co_await settle(fetch);
    if (!self) co_return;
  }
  // Asks the provider again, since the refresh may have changed the cards.
  const qsizetype at = idsOf(*container_.read(forYouCardsProvider)).indexOf(cardId);
  if (at < 0) {
    BrivoToast::show(this, QString::fromUtf8(kHandled));
    co_return;
  }
  setIndex(int(at));
  // Needed besides setIndex(), which does nothing when the index is already stored, even if the
  // pager is midway through a turn.
  if (pager_) pager_->jumpTo(int(at));
}

// Runs one action at a time: busy_ holds its id, and a second tap returns at once. The card and
// action are copies because the coroutine outlives the signal that brought them.
QCoro::Task<> ForYouScreen::act(ForYouCard card, ForYouAction action) {
  if (busy_) co_return;
  busy_ = action.id;
  // Reaches the built pages through updatePage(), so they show the busy state without being
  // rebuilt.
  if (pager_) pager_->refresh();
  QPointer<ForYouScreen> self(this);
  auto context = std::make_shared<WidgetLinkContext>(this, container_);
  const auto run = [context, card, action] { return runForYouAction(context, card, action); };
  const auto outcome = co_await settle(run);
  // Members are touched only if the screen survived the wait. The error is thrown on after busy_
  // is released, so a failed action does not block the next one.
  if (self) {
    busy_.reset();
    if (self->pager_) self->pager_->refresh();
  }
  if (outcome.error) std::rethrow_exception(outcome.error);
}

QCoro::Task<> ForYouScreen::regenerate() {
  // The button and the wheel can both ask while a request is under way; the extra calls end here.
  if (regenerating_) co_return;
  regenerating_ = true;
  QPointer<ForYouScreen> self(this);
  auto deck = container_.read(forYouProvider);
  // A named local, so the lambda and the deck it holds stay in the coroutine's frame throughout
  // the wait.
  const auto ask = [deck] { return deck->regenerate(); };
  const auto outcome = co_await settle(ask);
  if (!self) co_return;
  if (outcome.error) showError(this, outcome.error);
  regenerating_ = false;
}

// Several causes within one pass of the event loop, such as a render and an index change, give a
// single report, made from the state they leave behind.
void ForYouScreen::reportLater() {
  if (reportQueued_) return;
  reportQueued_ = true;
  QMetaObject::invokeMethod(
      this, [this] { report(); }, Qt::QueuedConnection);
}

void ForYouScreen::report() {
  // Cleared first, so that a change caused by this report can queue another.
  reportQueued_ = false;
  if (foreground_ && isVisible() && !deck_.isEmpty()) {
    const ForYouCard& card = deck_[index()];
    seen_->showing(card.id, this, card.hidesWhenRead);
  } else {
    seen_->showing(std::nullopt, this);
  }
}

void registerForYouScreens(ScreenRegistry& screens) {
  screens.add(ScreenId::forYou, [](ProviderContainer& container, const ScreenArgs& args) {
    // Made without a parent, so placing and owning the screen falls to whoever calls the factory.
    return new ForYouScreen(container, args.card, args.at);
  });
}
