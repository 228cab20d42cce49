#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "core/di/provider_container.h"
#include "core/navigation/screen_registry.h"
#include "features/for_you/domain/for_you_card.h"

class TabularText;
class AppLifecycle;
class CardSeenReporter;
class ForYouPager;
class IconAction;
class QVBoxLayout;
class StyledText;

// The For You deck card by card ("/feed"): a pager over the visible deck with a counter and
// previous and next buttons, opened on the card the route names ("card"); a new "at" on the kept
// page focuses that card again. One action runs at a time and keeps its card busy until the run
// ends. The card in front is reported as seen while the window is in front and the screen shows.
// The wheel and the Page Up, Page Down and arrow keys turn pages; the empty deck and the error
// reload with the refresh button or by turning the wheel up at the top.
class ForYouScreen final : public QWidget, public RoutedScreen {
  Q_OBJECT
 public:
  static constexpr auto kHandled = "That's already been handled.";
  static constexpr auto kEmptyTitle = "Nothing needs you right now.";
  static constexpr auto kLooking = "Brivo is looking for more…";
  static constexpr auto kPullDown =
      "I’ll put anything worth a look here. Pull down and I’ll "
      "look again.";

  ForYouScreen(ProviderContainer& container, std::optional<QString> cardId,
               std::optional<QString> at, QWidget* parent = nullptr);
  ~ForYouScreen() override;

  void setScreenArgs(const ScreenArgs& args) override;

  // The deck index, clamped to the deck.
  int index() const;
  // "pager", "empty", "error" or "loading".
  QString body() const { return bodyKind_; }
  ForYouPager* pager() const { return pager_; }
  std::optional<QString> busyAction() const { return busy_; }

  void next();
  void previous();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  void render();
  void renderHeader();
  void setBody(const QString& kind, QWidget* body);
  QWidget* page(int index);
  // Brings a built page up to date in place while it shows the same card.
  bool updatePage(QWidget* page, int index);
  QWidget* emptyBody(bool refreshing);
  void go(int page);
  void setIndex(int index);
  void clampToDeck();
  void focusLater();
  QCoro::Task<> focus(QString cardId);
  QCoro::Task<> act(ForYouCard card, ForYouAction action);
  QCoro::Task<> regenerate();
  void reload();
  void reportLater();
  void report();

  ProviderContainer& container_;
  std::optional<QString> cardId_;
  std::optional<QString> at_;
  std::shared_ptr<CardSeenReporter> seen_;
  std::shared_ptr<AppLifecycle> lifecycle_;
  bool foreground_ = true;
  std::optional<QString> busy_;
  bool regenerating_ = false;
  QList<ForYouCard> deck_;
  QString bodyKind_;
  TabularText* counter_;
  IconAction* prev_;
  IconAction* next_;
  QVBoxLayout* bodyLayout_;
  QWidget* body_ = nullptr;
  ForYouPager* pager_ = nullptr;
  bool reportQueued_ = false;
  Subscription deckSub_;
  Subscription stateSub_;
  Subscription clockSub_;
  Subscription indexSub_;
};

void registerForYouScreens(ScreenRegistry& screens);
