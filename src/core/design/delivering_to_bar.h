#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/design/design_utils.h"
#include "core/design/motion.h"
#include "core/utils/place_label.h"

class DeliveringToBar;

// The place part of the bar: pin, caption (when wide), place text, chevron.
class DeliveringToPlace : public Tappable {
  Q_OBJECT
 public:
  explicit DeliveringToPlace(DeliveringToBar* bar);
  // The place text: "Add a place", or the emoji, a space and the label, then " · " and the area.
  QString placeText() const;
  QString mainText() const;  // before the area
  QString areaText() const;  // the " · area" part, or empty
  bool showsCaption() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  DeliveringToBar* bar_;
};

// The live-location toggle: a circle filled with ink while live; a spinner while busy.
class DeliveringToLive : public Tappable {
  Q_OBJECT
 public:
  static constexpr Clock::Duration kChange{180};
  static constexpr Clock::Duration kSpin{1000};
  explicit DeliveringToLive(DeliveringToBar* bar);
  qreal fill() const { return change_->value(); }
  void sync(bool animate);

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;
  void nextCheckState() override {}

 private:
  DeliveringToBar* bar_;
  ClockAnimation* change_;
  ClockAnimation* spin_;
};

// "Delivering to": where the assistant has things delivered, and the switch to the live location.
class DeliveringToBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWideFrom = 300;

  DeliveringToBar(bool live, bool busy, std::optional<PlaceLabel> place,
                  std::function<void()> onPick, std::function<void()> onToggleLive,
                  QWidget* parent = nullptr);

  void setState(bool live, bool busy, std::optional<PlaceLabel> place);
  bool isLive() const { return live_; }
  bool isBusy() const { return busy_; }
  const std::optional<PlaceLabel>& place() const { return place_; }
  bool isWide() const { return width() >= kWideFrom; }

  DeliveringToPlace* placeButton() const { return placeButton_; }
  DeliveringToLive* liveButton() const { return liveButton_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  friend class DeliveringToPlace;
  friend class DeliveringToLive;
  bool live_;
  bool busy_;
  std::optional<PlaceLabel> place_;
  std::function<void()> onPick_;
  std::function<void()> onToggleLive_;
  DeliveringToPlace* placeButton_;
  DeliveringToLive* liveButton_;
};
