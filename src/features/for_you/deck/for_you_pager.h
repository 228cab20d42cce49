#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/utils/clock.h"

class ClockAnimation;

namespace for_you_pager {

// A drag carried past a card's own scrolling settles on the neighbour once it has moved this
// share of a page, else goes back.
inline constexpr double kSnapShare = 0.15;
// Where a carried-over drag that began on `start` settles, from where the pager stands now.
int snapTarget(int start, double position);
// The page the For You screen opens on: the asked card's, else the stored index within the deck
// (not clamped when the deck is empty).
int startPage(const std::optional<QString>& cardId, const QStringList& deckIds, int storedIndex);

}  // namespace for_you_pager

// A vertical pager, one page per viewport: only the current page and its neighbours are built,
// and only the pages on screen are shown (at rest, the one in front alone, which alone takes
// input). The wheel turns pages (a wheel that a card's own scrolling has no use for any more is
// carried over, and settles by the snap rule); turning animates in 280 ms. Tells whenever it
// settles on a new page and whenever a pointer goes down on it.
class ForYouPager final : public QWidget {
  Q_OBJECT
 public:
  static constexpr Clock::Duration kTurn{280};
  // The wheel's gesture is over once it has been quiet this long.
  static constexpr Clock::Duration kWheelSettle{160};

  using PageBuilder = std::function<QWidget*(int index)>;
  // What a page shows (a card's id): a built page follows its key to another index.
  using PageKey = std::function<QString(int index)>;
  // Brings a built page up to date for its index in place; false when it must be built anew.
  using PageUpdater = std::function<bool(QWidget* page, int index)>;

  explicit ForYouPager(PageBuilder builder, PageKey key = {}, PageUpdater updater = {},
                       QWidget* parent = nullptr);
  ~ForYouPager() override;

  void setCount(int count);
  int count() const { return count_; }
  // The page the pager stands on (rounded).
  int page() const;
  double position() const { return position_; }
  void jumpTo(int page);
  void animateTo(int page);
  // Brings the built pages up to date (the cards, the time or the busy state changed): a page
  // whose key is still near the front is kept, with its scrolling and focus, and updated in
  // place; the others are built anew.
  void refresh();
  // The page widget of an index, when it is built.
  QWidget* pageAt(int index) const { return pages_.value(index); }

 signals:
  void pageChanged(int page);
  void pressed();

 protected:
  void resizeEvent(QResizeEvent*) override;
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setPosition(double position);
  void place();
  void watch(QWidget* widget);
  void settleWheel();

  QString keyOf(int index) const;

  PageBuilder builder_;
  PageKey key_;
  PageUpdater updater_;
  int count_ = 0;
  double position_ = 0;
  int settled_ = 0;
  QHash<int, QPointer<QWidget>> pages_;
  ClockAnimation* turn_;
  double turnFrom_ = 0;
  double turnTo_ = 0;
  std::optional<int> dragStart_;
  TimerHandle wheelQuiet_;
};
