#pragma once

#include <QLineF>
#include <QList>
#include <QWidget>
#include <functional>

#include "core/design/app_palette.h"
#include "core/design/design_utils.h"
#include "core/utils/clock.h"
#include "features/dictation/domain/dictation_state.h"

class ClockAnimation;
class StyledText;

// The input levels as a row of rounded bars, newest at the right.
class WaveformPainter {
 public:
  static constexpr qreal kStroke = 3;
  static constexpr qreal kPitch = 6;  // one bar every this many pixels

  // The bars for a strip of this size: as many of the newest levels as fit, each centred on the
  // middle line.
  static QList<QLineF> bars(const QSizeF& size, const QList<qreal>& levels);
  static void paint(QPainter& painter, const QSizeF& size, const QList<qreal>& levels,
                    const QColor& color);
};

class Waveform : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 28;
  using ColorFn = std::function<QColor(const AppPalette&)>;
  explicit Waveform(ColorFn color, QWidget* parent = nullptr);
  void setLevels(const QList<qreal>& levels);
  const QList<qreal>& levels() const { return levels_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  ColorFn color_;
  QList<qreal> levels_;
};

// Three dots with a wave of brightness running across them: the words are on their way.
class TypingDots : public QWidget {
  Q_OBJECT
 public:
  static constexpr Clock::Duration kBeat{1050};
  static constexpr int kDot = 6;
  static constexpr int kGap = 4;
  using ColorFn = std::function<QColor(const AppPalette&)>;

  explicit TypingDots(ColorFn color, QWidget* parent = nullptr);
  // The opacity of dot i at beat phase t (0 to 1).
  static qreal opacityAt(int dot, qreal t);
  qreal phase() const;
  QSize sizeHint() const override { return {3 * kDot + 2 * kGap, kDot}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  ColorFn color_;
  ClockAnimation* beat_;
};

// Takes the field's place while a voice message is recorded or transcribed: a cancel cross, the
// live waveform and the time so far, or "Transcribing" with typing dots.
class RecordingPill : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 58;
  static constexpr auto kTranscribing = "Transcribing";

  RecordingPill(const DictationState& state, std::function<void()> onCancel,
                QWidget* parent = nullptr);
  void setState(const DictationState& state);

  Tappable* cancelButton() const { return cancel_; }
  Waveform* waveform() const { return waveform_; }
  TypingDots* dots() const { return dots_; }
  QString elapsedText() const;
  QString transcribingText() const;

 private:
  class CancelCross;
  std::function<void()> onCancel_;
  Tappable* cancel_;
  StyledText* transcribing_;
  Waveform* waveform_;
  StyledText* elapsed_;
  TypingDots* dots_;
  QWidget* dotsGap_;
  QWidget* elapsedGap_;
};
