#pragma once

#include <QDateTime>
#include <QWidget>
#include <chrono>

#include "core/utils/clock.h"

// The running clock of a time limit: "<label> m:ss" once a second until the end, the expired
// label after it. The last minute is urgent: in the danger colour and announced as it changes.
class HoldCountdown : public QWidget {
  Q_OBJECT
 public:
  static constexpr std::chrono::seconds kTick{1};
  static constexpr int kUrgentSeconds = 60;

  HoldCountdown(QDateTime end, QString label, QString expiredLabel, QWidget* parent = nullptr);

  // A different end time starts the clock again.
  void setEnd(QDateTime end);
  // m:ss under an hour, else h:mm:ss; a negative duration counts as none.
  static QString format(std::chrono::milliseconds left);

  QString text() const;
  bool expired() const { return seconds() <= 0; }
  bool urgent() const;
  bool ticking() const { return ticker_.isActive(); }
  QColor markColor() const;
  QColor fillColor() const;

  QSize sizeHint() const override;

 signals:
  // The text as assistive technology hears it while urgent.
  void announced(const QString& text);

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  std::chrono::milliseconds left() const;
  qint64 seconds() const;
  void start();
  void tick();
  void publish();

  QDateTime end_;
  QString label_;
  QString expiredLabel_;
  TimerHandle ticker_;
  bool started_ = false;
  QString lastText_;
};
