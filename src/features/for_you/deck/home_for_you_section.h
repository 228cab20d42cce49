#pragma once

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QMargins>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/di/provider_container.h"
#include "core/utils/clock.h"
#include "features/for_you/domain/for_you_card.h"

class TabularText;
class AppLifecycle;
class CardSeenReporter;
class ClockAnimation;
class QGraphicsOpacityEffect;
class StyledText;

// How often the home stack turns by itself; none keeps it still.
extern const Provider<std::optional<Clock::Duration>> homeForYouTurnProvider;

namespace home_stack {

// How a card of the stack is drawn: its scale about its bottom centre, how far it is moved down
// and how much of it shows. `r` is its place behind the front (negative while it leaves upwards),
// `shift` the overscroll, `height` the stack's.
struct CardPose {
  double scale = 1;
  double dy = 0;
  double opacity = 1;
  bool operator==(const CardPose&) const = default;
};
CardPose poseOf(double r, double shift, double height);

// Whether the stack may turn by itself.
struct TurnInputs {
  bool active = true;  // shown and in front
  int count = 0;
  bool touched = false;
  bool busy = false;
  bool reducedMotion = false;
  bool accessibleNavigation = false;
};
bool mayTurn(const TurnInputs& inputs);

}  // namespace home_stack

// The For You cards drawn as a stack: the front card live, the next ones peeking out below it,
// smaller and fainter, painted from pictures of at most five cards around the front. Only the
// resting front card is shown: the others are pictures, out of reach of the pointer, the keyboard
// and screen readers. A drag moves the front card and settles on a whole card; the wheel and the
// arrow keys turn too.
class HomeForYouStack final : public QWidget {
  Q_OBJECT
 public:
  using CardBuilder = std::function<QWidget*(int index)>;
  // A card's slot key; a built card follows its key to another index.
  using KeyBuilder = std::function<QString(int index)>;
  // Brings a built card up to date for its index in place; false when it must be built anew.
  using CardUpdater = std::function<bool(QWidget* card, int index)>;

  HomeForYouStack(KeyBuilder keys, CardBuilder cards, CardUpdater updater = {},
                  QWidget* parent = nullptr);

  void setCount(int count);
  int count() const { return count_; }
  double position() const { return position_; }
  int page() const;
  // Brings the built cards up to date (their content, the time or the busy state changed): a
  // card still near the front is kept and updated in place, the others are built anew.
  void refresh();
  void jumpTo(int page);
  void animateTo(int page, Clock::Duration duration, double (*curve)(double));
  bool isAnimating() const;
  // The live front card, when the stack rests.
  QWidget* front() const;

 signals:
  void pageChanged(int page);
  void pressed();
  void animationFinished();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* cardAt(int index);
  QPixmap pictureOf(int index);
  void setPosition(double position);
  void layoutFront();
  int slotHeight() const;
  void watch(QWidget* widget);

  KeyBuilder keys_;
  CardBuilder cards_;
  CardUpdater updater_;
  int count_ = 0;
  double position_ = 0;
  int settled_ = 0;
  QHash<int, QPointer<QWidget>> built_;
  QHash<int, QPixmap> pictures_;
  ClockAnimation* motion_;
  double from_ = 0;
  double to_ = 0;
  double (*curve_)(double) = nullptr;
  std::optional<QPointF> pressAt_;
  double pressPosition_ = 0;
  int pressedCard_ = -1;
  bool dragging_ = false;
  double wheel_ = 0;
};

// The home screen's For You carousel under the heading "For You": the call-question cards first,
// then the visible deck, turning every 5 s until the user touches it (remembered for the user),
// with a counter and "See all". Taps run a card's tap action or open the deck at that card; the
// card in front is reported as seen. Below 300 px of height it keeps 300 px and scrolls.
class HomeForYouSection final : public QWidget {
  Q_OBJECT
 public:
  static constexpr Clock::Duration kTurn{550};
  static constexpr Clock::Duration kFade{150};
  static constexpr int kMinHeight = 300;

  HomeForYouSection(ProviderContainer& container, QMargins padding, QWidget* parent = nullptr);
  ~HomeForYouSection() override;

  QList<ForYouCard> cards() const { return cards_; }
  int index() const;
  bool turnArmed() const { return turn_.isActive(); }
  HomeForYouStack* stack() const { return stack_; }

 protected:
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  void render();
  QWidget* card(int index);
  bool updateCard(QWidget* view, int index);
  void afterFrame();
  void turnOver();
  void wrap();
  void touch();
  void pageChanged(int page);
  void openDeck(const ForYouCard& card);
  void tap(const ForYouCard& card);
  void close(const ForYouCard& card);
  QCoro::Task<> act(ForYouCard card, ForYouAction action);
  bool active() const { return visible_ && foreground_; }

  ProviderContainer& container_;
  std::shared_ptr<CardSeenReporter> seen_;
  std::shared_ptr<AppLifecycle> lifecycle_;
  QList<ForYouCard> cards_;
  int callCards_ = 0;
  int index_ = 0;
  std::optional<QString> busy_;
  bool touched_ = false;
  bool visible_ = true;
  bool foreground_ = true;
  bool afterFrameQueued_ = false;
  TimerHandle turn_;
  QMargins padding_;
  QWidget* scroll_;
  QWidget* inner_;
  TabularText* counter_;
  HomeForYouStack* stack_;
  QGraphicsOpacityEffect* fade_;
  ClockAnimation* wrapFade_;
  Subscription deckSub_;
  Subscription callsSub_;
  Subscription sendsSub_;
  Subscription clockSub_;
};

// Shows its child unchanged and keeps the meeting-invite count fresh while the home screen shows
// in the foreground: every 5 minutes, on coming back to the front and on being uncovered.
class MeetingInvitesRefresher final : public QWidget {
  Q_OBJECT
 public:
  static constexpr Clock::Duration kEvery = std::chrono::minutes(5);

  MeetingInvitesRefresher(ProviderContainer& container, QWidget* child, QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  void invalidate();

  ProviderContainer& container_;
  std::shared_ptr<AppLifecycle> lifecycle_;
  bool visible_ = true;
  bool foreground_ = true;
  bool shownOnce_ = false;
  TimerHandle tick_;
};
