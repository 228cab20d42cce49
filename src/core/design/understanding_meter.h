#pragma once

#include <QWidget>

class StyledText;

// How well the assistant understands the user, as a percentage bar.
class UnderstandingMeter : public QWidget {
  Q_OBJECT
 public:
  explicit UnderstandingMeter(int percent, const QString& title = QStringLiteral("I understand"),
                              const QString& caption = QStringLiteral(
                                  "The more I understand, the less you have to explain."),
                              QWidget* parent = nullptr);

  int percent() const { return percent_; }  // clamped to 0…100
  QString percentText() const;
  // The filled share of the track (0…1).
  qreal fillFraction() const { return percent_ / 100.0; }
  QRectF trackRect() const;
  QRectF fillRect() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int percent_;
  StyledText* title_;
  StyledText* value_;
  QWidget* bar_;
};
