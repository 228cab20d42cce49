/*
 * Runs the home carousel of For You cards and, separately, keeps the meeting invites fresh.
 * HomeForYouSection joins the call questions and the deck into cards_, lets the stack build and
 * update tiles through callbacks, and reports the front card as seen. State changes go through
 * render(), which queues one afterFrame() to settle the seen report and the timer for turning
 * pages. A touch ends the turning and is remembered in homeDeckPlaceProvider, together with the
 * card in front. MeetingInvitesRefresher invalidates the invites provider on a timer, on return to
 * the app and when its widget is shown again.
 */
#include "features/for_you/deck/home_for_you_section.h"

#include <QAccessible>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

#include "core/design/app_palette.h"
#include "core/design/app_theme.h"
#include "core/design/design_context.h"
#include "core/design/motion.h"
#include "core/design/styled_text.h"
#include "core/design/tabular_text.h"
#include "core/di/core_providers.h"
#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/navigator.h"
#include "core/platform/app_lifecycle.h"
#include "core/widgets/text_action.h"
#include "core/widgets/thin_scroll_bar.h"
#include "core/widgets/widget_link_context.h"
#include "features/calls/presentation/providers/call_views.h"
#include "features/for_you/deck/for_you_channel_card.h"
#include "features/for_you/deck/home_for_you_card.h"
#include "features/for_you/domain/for_you_channel.h"
#include "features/for_you/presentation/providers/card_seen_reporter.h"
#include "features/for_you/presentation/providers/for_you_providers.h"
#include "features/for_you/presentation/widgets/for_you_action_runner.h"
#include "features/sends/presentation/providers/send_countdown.h"

namespace {

bool isCallQuestion(const ForYouCard& card) { return card.kind == QLatin1String("call_question"); }

double inOutCubic(double t) { return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2; }

// A thin thumb along the right edge that tells where the front card stands in the deck.
class StackScrollbar final : public QWidget {
 public:
  explicit StackScrollbar(const HomeForYouStack* stack) : stack_(stack) {
    setObjectName(QStringLiteral("home-for-you-scrollbar"));
    // The bar lies over the stack, so it must let presses through to the cards.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // With fewer than two cards there is no place to tell, and the test also keeps the division
    // below from meeting a count of zero.
    if (!stack_ || stack_->count() < 2) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor thumb = AppPalette::of(this).muted;
    thumb.setAlphaF(0.45);
    const double share = 1.0 / stack_->count();
    // With 4 cards the thumb is a quarter of the height, and at position 1 it covers 25 % to 50 %.
    // The clamp holds it inside the track when the position runs past either end.
    const double top = std::clamp(stack_->position() / stack_->count(), 0.0, 1.0 - share);
    const QRectF r(width() - 3, top * height(), 3, share * height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(thumb);
    painter.drawRoundedRect(r, 1.5, 1.5);
  }

 private:
  const HomeForYouStack* stack_;  // a sibling: both go with their parent
};

}  // namespace

// How long a card stays in front before the carousel turns by itself. An empty value switches the
// turning off, as afterFrame() asks for a period before it starts the timer.
const Provider<std::optional<Clock::Duration>> homeForYouTurnProvider([](Ref&) {
  return std::make_shared<std::optional<Clock::Duration>>(std::chrono::seconds(5));
});

// ---- the section

HomeForYouSection::HomeForYouSection(ProviderContainer& container, QMargins padding,
                                     QWidget* parent)
    : QWidget(parent),
      container_(container),
      seen_(container.read(cardSeenReporterProvider)),
      lifecycle_(container.read(appLifecycleProvider)) {
  setObjectName(QStringLiteral("home-for-you"));
  foreground_ = lifecycle_->state() == AppLifecycleState::resumed;
  // Kept because render() takes the margins away while there are no cards and needs the value to
  // put them back.
  padding_ = padding;
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(padding);
  auto* scroll = new QScrollArea;
  scroll_ = scroll;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  styleThinScrollBar(scroll->verticalScrollBar());
  outer->addWidget(scroll);
  inner_ = new QWidget;
  inner_->setAutoFillBackground(false);
  // Below this height the carousel keeps it and scrolls.
  inner_->setMinimumHeight(kMinHeight);
  scroll->setWidget(inner_);
  auto* column = new QVBoxLayout(inner_);
  column->setContentsMargins(20, 0, 20, 0);
  column->setSpacing(10);

  auto* header = new QHBoxLayout;
  // The heading, the counter and See all share the row's middle: one line across.
  header->addWidget(new StyledText(QStringLiteral("For You"), TextStyle{.size = 17, .weight = 600},
                                   [](const AppPalette& p) { return p.ink; }),
                    1, Qt::AlignVCenter);
  counter_ = new TabularText(TextStyle{.size = 13, .weight = 500},
                             [](const AppPalette& p) { return p.muted; });
  counter_->setObjectName(QStringLiteral("home-for-you-counter"));
  header->addWidget(counter_, 0, Qt::AlignVCenter);
  header->addSpacing(12);
  auto* seeAll = new TextAction(QStringLiteral("See all"), [this] {
    // index() is 0 for an empty list too, so the size is checked before the card is read.
    const int at = index();
    if (at < cards_.size()) openDeck(cards_[at]);
  });
  seeAll->setObjectName(QStringLiteral("home-for-you-see-all"));
  header->addWidget(seeAll, 0, Qt::AlignVCenter);
  column->addLayout(header);

  auto* area = new QWidget;
  auto* areaLayout = new QVBoxLayout(area);
  areaLayout->setContentsMargins(0, 0, 0, 0);
  // The stack knows cards only by index: the first callback names a page by its card's id, the
  // second builds its view, and the third tries to bring an existing view up to date.
  stack_ = new HomeForYouStack([this](int i) { return "home-foryou-stack-" + cards_.value(i).id; },
                               [this](int i) { return card(i); },
                               [this](QWidget* view, int i) { return updateCard(view, i); });
  areaLayout->addWidget(stack_);
  auto* scrollbar = new StackScrollbar(stack_);
  scrollbar->setParent(area);
  connect(stack_, &HomeForYouStack::pageChanged, this, &HomeForYouSection::pageChanged);
  connect(stack_, &HomeForYouStack::pressed, this, &HomeForYouSection::touch);
  fade_ = new QGraphicsOpacityEffect(stack_);
  fade_->setOpacity(1);
  stack_->setGraphicsEffect(fade_);
  wrapFade_ = new ClockAnimation(stack_, kFade);
  wrapFade_->setValue(1);
  // Each step of the fade sets the stack's opacity and repaints the scrollbar, a sibling that the
  // opacity effect doesn't cover.
  connect(wrapFade_, &ClockAnimation::valueChanged, this, [this](double v) {
    fade_->setOpacity(v);
    if (auto* bar = stack_->parentWidget()->findChild<QWidget*>("home-for-you-scrollbar"))
      bar->update();
  });
  column->addWidget(area, 1);
  // The scrollbar is outside the layout, so this filter sizes it whenever the area is resized. It
  // returns false so that the area still handles the event itself.
  struct BarPlacer : QObject {
    QPointer<QWidget> bar;
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Resize && bar)
        bar->setGeometry(static_cast<QWidget*>(watched)->rect().adjusted(0, 0, 6, 0));
      return false;
    }
  };
  auto* placer = new BarPlacer;
  placer->setParent(area);
  placer->bar = scrollbar;
  area->installEventFilter(placer);

  // A copy taken before the first render, so later writes to the provider can't change the place
  // that the start below goes by.
  const HomeDeckPlace place = container_.readState(homeDeckPlaceProvider);
  touched_ = place.touched;
  deckSub_ = container_.listen(forYouCardsProvider,
                               [this](const std::shared_ptr<QList<ForYouCard>>&) { render(); });
  callsSub_ =
      container_.listen(callQuestionCardsProvider,
                        [this](const std::shared_ptr<QList<CallQuestionEntry>>&) { render(); });
  // Sends and the clock don't change which cards there are, so the views are refreshed without a
  // full render. The deck and the call questions can change the list and do need one.
  sendsSub_ = container_.listen(cardSendsProvider,
                                [this](const QMap<QString, PendingSend>&) { stack_->refresh(); });
  clockSub_ =
      container_.listen(forYouClockProvider, [this](const QDateTime&) { stack_->refresh(); });
  connect(lifecycle_.get(), &AppLifecycle::stateChanged, this, [this](AppLifecycleState state) {
    const bool foreground = state == AppLifecycleState::resumed;
    if (foreground == foreground_) return;
    foreground_ = foreground;
    // Reported at once instead of through the queued afterFrame(), so that no card counts as being
    // looked at after the app has left the front.
    if (!foreground_) seen_->showing(std::nullopt, this);
    render();
  });

  // The start: the remembered card, else the remembered place within the list.
  render();
  QStringList ids;
  for (const ForYouCard& c : cards_) ids << c.id;
  index_ = place.indexIn(ids);
  stack_->jumpTo(index_);
  render();
}

HomeForYouSection::~HomeForYouSection() {
  // Both calls end what could outlast the section: the timer's callback captures this, and the
  // shared reporter knows this section by its address.
  turn_.cancel();
  seen_->showing(std::nullopt, this);
}

// index_ may lie beyond a deck that has shrunk, so it is read through this clamp: an index_ of 4
// with 3 cards gives 2. An empty deck gives 0, which is not a valid position, so callers check for
// cards first.
int HomeForYouSection::index() const {
  if (cards_.isEmpty()) return 0;
  return std::clamp(index_, 0, int(cards_.size()) - 1);
}

void HomeForYouSection::render() {
  const auto calls = container_.read(callQuestionCardsProvider);
  const auto deck = container_.read(forYouCardsProvider);
  QList<ForYouCard> cards;
  // Call questions come before the deck.
  for (const CallQuestionEntry& entry : *calls) cards << entry.card;
  callCards_ = int(cards.size());
  cards << *deck;
  // Compared before cards_ is overwritten; afterwards there would be nothing left to compare with.
  const bool changed = cards != cards_;
  cards_ = cards;
  // Without cards the section shows nothing and takes no room of its own.
  scroll_->setVisible(!cards_.isEmpty());
  layout()->setContentsMargins(cards_.isEmpty() ? QMargins() : padding_);
  if (cards_.isEmpty()) {
    turn_.cancel();
    seen_->showing(std::nullopt, this);
    stack_->setCount(0);
    return;
  }
  // A changed list goes to the stack even if its size is the same, since the cards behind the
  // indexes may differ.
  if (changed || stack_->count() != cards_.size()) stack_->setCount(int(cards_.size()));
  const int front = index();
  // A jump during an animation would cut the turn short, so the stack is left alone until it
  // rests.
  if (!stack_->isAnimating() && stack_->page() != front) stack_->jumpTo(front);
  counter_->setText(QStringLiteral("%1 / %2").arg(front + 1).arg(cards_.size()));
  // Both markers take the total, so with 12 cards the room for "12 / 12" is kept while "3 / 12" is
  // shown, and the header doesn't shift as the digits grow.
  counter_->setReserved(QStringLiteral("%1 / %1").arg(cards_.size()));
  counter_->setAccessibleName(QStringLiteral("Card %1 of %2").arg(front + 1).arg(cards_.size()));
  // Several renders in a row share one queued call. As it is bound to this object, Qt drops it if
  // the section is destroyed first.
  if (!afterFrameQueued_) {
    afterFrameQueued_ = true;
    QMetaObject::invokeMethod(
        this, [this] { afterFrame(); }, Qt::QueuedConnection);
  }
}

void HomeForYouSection::afterFrame() {
  afterFrameQueued_ = false;
  // The cards may have gone between the render that queued this call and now.
  if (cards_.isEmpty()) return;
  const ForYouCard& front = cards_[index()];
  // Call questions aren't reported as seen; for them, and while the section is inactive, the
  // reporter is told that nothing is showing.
  if (active() && !isCallQuestion(front))
    seen_->showing(front.id, this, front.hidesWhenRead);
  else
    seen_->showing(std::nullopt, this);
  const auto period = *container_.read(homeForYouTurnProvider);
  const bool allowed = home_stack::mayTurn(
      {.active = active(),
       .count = int(cards_.size()),
       .touched = touched_,
       .busy = busy_.has_value(),
       .reducedMotion = animationsDisabled(this),
       .accessibleNavigation = accessibleNavigationOn(this) || QAccessible::isActive()});
  if (allowed && period) {
    // A running timer is left alone, so frequent renders don't keep putting the turn off. Code
    // that wants a full new period cancels the timer first, as pageChanged() does.
    if (!turn_.isActive()) turn_ = clockOf(this)->singleShot(*period, [this] { turnOver(); });
  } else {
    turn_.cancel();
  }
}

void HomeForYouSection::turnOver() {
  turn_.cancel();
  const int count = int(cards_.size());
  if (count <= 1) return;
  // With 3 cards the order is 0 to 1, 1 to 2, then back to 0. The step back to 0 goes to wrap(),
  // which fades instead of scrolling back through the whole deck.
  const int next = (index() + 1) % count;
  if (next != 0) {
    stack_->animateTo(next, kTurn, inOutCubic);
    return;
  }
  wrap();
}

void HomeForYouSection::wrap() {
  auto* fade = wrapFade_;
  fade->setDuration(kFade);
  // Removes the handler of an earlier wrap that never finished, so the jump can't run twice.
  QObject::disconnect(fade, &ClockAnimation::dismissed, this, nullptr);
  // Runs when the stack has faded out, so the jump to the first card isn't seen, and then fades it
  // in again. The handler disconnects itself first because it serves a single wrap.
  connect(fade, &ClockAnimation::dismissed, this, [this] {
    QObject::disconnect(wrapFade_, &ClockAnimation::dismissed, this, nullptr);
    if (!touched_) stack_->jumpTo(0);
    wrapFade_->forward();
  });
  fade->reverse();
}

// A press ends the turning for good: the flag is stored in the provider, and a section built later
// reads it in its constructor.
void HomeForYouSection::touch() {
  seen_->touched(this);
  turn_.cancel();
  // The handler goes before the animation stops, so that a half-finished wrap can't jump to the
  // first card under the user's hand. The opacity is then put back to full, or the stack would
  // stay partly faded.
  QObject::disconnect(wrapFade_, &ClockAnimation::dismissed, this, nullptr);
  wrapFade_->stop();
  wrapFade_->setValue(1);
  fade_->setOpacity(1);
  auto place = container_.read(homeDeckPlaceProvider);
  place->set(
      container_.readState(homeDeckPlaceProvider).copyWith(std::nullopt, std::nullopt, true));
  // Only the first touch changes what render() decides, so later presses skip it.
  if (!touched_) {
    touched_ = true;
    render();
  }
}

void HomeForYouSection::pageChanged(int page) {
  // Cancelled so that the card now in front gets a whole period; afterFrame() starts the timer
  // again if turning is still allowed.
  turn_.cancel();
  // The stack may name a page that the current list no longer has.
  if (page < 0 || page >= cards_.size()) return;
  auto place = container_.read(homeDeckPlaceProvider);
  // Both the id and the page are stored, so the place can still be found by number when the card
  // itself has left the deck.
  place->set(container_.readState(homeDeckPlaceProvider).copyWith(cards_[page].id, page));
  index_ = page;
  render();
}

void HomeForYouSection::openDeck(const ForYouCard& card) {
  turn_.cancel();
  auto place = container_.read(homeDeckPlaceProvider);
  place->set(
      container_.readState(homeDeckPlaceProvider).copyWith(std::nullopt, std::nullopt, true));
  touched_ = true;
  // A call question comes from its own provider and not from the deck, so it opens the feed
  // without naming a card.
  const QString location =
      isCallQuestion(card) ? QStringLiteral("/feed") : AppRoutes::feedCard(card.id);
  if (Navigator* shown = Navigator::of(this))
    shown->go(location);
  else
    container_.read(navigatorProvider)->go(location);
}

void HomeForYouSection::tap(const ForYouCard& card) {
  // The layout can name one of the card's actions to run on a tap. If it names none, or an id that
  // isn't among the actions, the tap opens the deck.
  if (card.layout.tap)
    for (const ForYouAction& action : card.actions)
      if (action.id == *card.layout.tap) {
        detach(act(card, action), "home For You tap");
        return;
      }
  openDeck(card);
}

void HomeForYouSection::close(const ForYouCard& card) {
  // Closing a call question answers it with no label, which skips it; other cards are dismissed.
  if (isCallQuestion(card))
    detach(answerCallCard(this, container_, card, std::nullopt), "home call question skip");
  else
    detach(dismissForYouCard(std::make_shared<WidgetLinkContext>(this, container_), card),
           "home For You dismiss");
}

QWidget* HomeForYouSection::card(int i) {
  // A copy, because the handlers below capture the card and may run after cards_ has been
  // replaced. value() gives a default card for an index out of range.
  const ForYouCard card = cards_.value(i);
  QWidget* view = nullptr;
  if (isForYouConnectCard(card)) {
    auto* channel = new ForYouChannelCard(container_, card, busy_.has_value(), true);
    connect(channel, &ForYouChannelCard::actionTapped, this,
            [this, card](const ForYouAction& action) {
              detach(act(card, action), "home For You action");
            });
    connect(channel, &ForYouChannelCard::dismissTapped, this, [this, card] { close(card); });
    // Catches the mouse release on the channel card to run the tap, and returns false so that the
    // card still handles the event. The filter is a child of the card and is deleted with it.
    struct TapFilter : QObject {
      std::function<void()> tap;
      bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) tap();
        return false;
      }
    };
    auto* filter = new TapFilter;
    filter->setParent(channel);
    filter->tap = [this, card] { tap(card); };
    channel->installEventFilter(filter);
    view = channel;
  } else {
    const bool pending = container_.readState(cardSendsProvider).contains(card.id);
    auto* tile = new HomeForYouCard(container_, card, pending,
                                    container_.readState(forYouClockProvider), busy_.has_value());
    const bool call = isCallQuestion(card);
    connect(tile, &HomeForYouCard::tapped, this, [this, card, call] {
      if (call)
        openCallCard(this, container_, card);
      else
        tap(card);
    });
    connect(tile, &HomeForYouCard::actionTapped, this, [this, card](const ForYouAction& action) {
      detach(act(card, action), "home For You action");
    });
    connect(tile, &HomeForYouCard::closeTapped, this, [this, card] { close(card); });
    view = tile;
  }
  view->setObjectName("home-foryou-" + card.id);
  return view;
}

// Returns false when the view can't stand for the card any more: the kind of widget is wrong, the
// card's content differs or its pending send changed. Time and busy state are the changes a tile
// takes in place.
bool HomeForYouSection::updateCard(QWidget* view, int i) {
  if (i < 0 || i >= cards_.size()) return false;
  const ForYouCard& card = cards_[i];
  if (auto* tile = qobject_cast<HomeForYouCard*>(view)) {
    // The tile fixes its close button and reply choices from this flag when it is built, so a
    // change needs a new tile.
    const bool pending = container_.readState(cardSendsProvider).contains(card.id);
    if (isForYouConnectCard(card) || tile->card() != card || tile->hasPendingSend() != pending)
      return false;
    tile->setNow(container_.readState(forYouClockProvider));
    tile->setBusy(busy_.has_value());
    return true;
  }
  if (auto* channel = qobject_cast<ForYouChannelCard*>(view)) {
    if (!isForYouConnectCard(card) || channel->card() != card) return false;
    channel->setBusy(busy_.has_value());
    return true;
  }
  return false;
}

// The card and the action are taken by value because the coroutine outlives the call, and
// references could dangle across the awaits. A second action while one runs is dropped without a
// message.
QCoro::Task<> HomeForYouSection::act(ForYouCard card, ForYouAction action) {
  if (busy_) co_return;
  busy_ = action.id;
  turn_.cancel();
  // Refreshing after busy_ is set passes the busy state to the built tiles through updateCard().
  stack_->refresh();
  render();
  // The section may be destroyed while the action runs, so its members are touched after the await
  // only if this pointer is still set.
  QPointer<HomeForYouSection> self(this);
  std::exception_ptr failure;
  if (isCallQuestion(card)) {
    const auto answer = [this, card, label = action.label] {
      return answerCallCard(this, container_, card, label);
    };
    // settle() hands a failure back as a value, so the busy state is cleared on failure too. The
    // exception is thrown again only after that, for detach() to receive.
    failure = (co_await settle(answer)).error;
  } else {
    auto context = std::make_shared<WidgetLinkContext>(this, container_);
    const auto run = [context, card, action] { return runForYouAction(context, card, action); };
    failure = (co_await settle(run)).error;
  }
  if (self) {
    busy_.reset();
    stack_->refresh();
    render();
  }
  if (failure) std::rethrow_exception(failure);
}

void HomeForYouSection::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Set before render(), so the queued afterFrame() can report the front card and start the timer.
  visible_ = true;
  render();
}

void HomeForYouSection::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  visible_ = false;
  // Done at once and not through render(), so a hidden section neither turns nor counts its card
  // as seen.
  turn_.cancel();
  seen_->showing(std::nullopt, this);
}

// ---- meeting invites

MeetingInvitesRefresher::MeetingInvitesRefresher(ProviderContainer& container, QWidget* child,
                                                 QWidget* parent)
    : QWidget(parent), container_(container), lifecycle_(container.read(appLifecycleProvider)) {
  setObjectName(QStringLiteral("meeting-invites-refresher"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child);
  foreground_ = lifecycle_->state() == AppLifecycleState::resumed;
  connect(lifecycle_.get(), &AppLifecycle::stateChanged, this, [this](AppLifecycleState state) {
    const bool resumed = state == AppLifecycleState::resumed;
    // Compares with the previous state, so foreground_ is updated afterwards. Only a real return
    // to the front refreshes, and only while the widget is visible.
    if (resumed && !foreground_ && visible_) invalidate();
    foreground_ = resumed;
  });
  tick_ = container_.read(clockProvider)->repeating(kEvery, [this] {
    // The timer keeps running while the widget is hidden or the app is in the background, but
    // those ticks ask for nothing.
    if (visible_ && foreground_) invalidate();
  });
  // A count from before is asked again once this shows.
  if (container_.existing(meetingInvitesProvider))
    QMetaObject::invokeMethod(
        this, [this] { invalidate(); }, Qt::QueuedConnection);
}

void MeetingInvitesRefresher::invalidate() { container_.invalidate(meetingInvitesProvider); }

void MeetingInvitesRefresher::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The first show is left out, as the constructor has already dealt with an older count. With
  // shownOnce_ set, a hide followed by a show refreshes, while a show without a hide before it
  // doesn't.
  const bool uncovered = !visible_ && shownOnce_;
  visible_ = true;
  shownOnce_ = true;
  if (uncovered && foreground_) invalidate();
}

void MeetingInvitesRefresher::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  visible_ = false;
}
