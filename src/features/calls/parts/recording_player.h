#pragma once

#include <qcoro/qcorotask.h>

#include <QAbstractSlider>
#include <QWidget>
#include <memory>
#include <optional>

#include "core/di/provider_container.h"

class BrivoLoader;
class CallAudio;
class GlyphView;
class StyledText;
class Tappable;

// The scrubber of a recording: a 3 px track, ink up to the thumb and hairline after it, a thumb
// of radius 6. The owner decides what a drag does.
class RecordingScrubber final : public QAbstractSlider {
  Q_OBJECT
 public:
  explicit RecordingScrubber(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {160, 28}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int valueAt(qreal x) const;
};

// Plays a call's recording: play and pause, a scrubber, the speed (1×, 1.5×, 2×) and the position
// and length. The recording is fetched at the first press of play into an audio of the factory,
// which goes (with its file) when the player does; a failed load says so and the next press tries
// again.
class RecordingPlayer final : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kSpeeds[] = {1.0, 1.5, 2.0};

  RecordingPlayer(ProviderContainer& container, QString callId, std::optional<qint64> seconds,
                  QWidget* parent = nullptr);
  ~RecordingPlayer() override;

  QCoro::Task<> toggle();
  QCoro::Task<> seekTo(qint64 positionMs);
  void nextSpeed();
  // The scrubber's drag: positions the player reports do not move it meanwhile.
  void drag(qint64 positionMs);

  bool loading() const { return loading_; }
  bool failed() const { return failed_; }
  bool playing() const { return playing_; }
  bool loaded() const { return audio_ != nullptr; }
  qint64 shownPosition() const { return dragPosition_.value_or(position_); }
  std::optional<qint64> lengthMs() const;
  double speed() const { return kSpeeds[speedIndex_]; }
  Tappable* playButton() const { return play_; }
  RecordingScrubber* scrubber() const { return scrubber_; }
  Tappable* speedButton() const { return speedButton_; }
  StyledText* positionText() const { return positionText_; }
  StyledText* lengthText() const { return lengthText_; }
  StyledText* failureText() const { return failureText_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void render();
  QCoro::Task<> load();

  ProviderContainer& container_;
  QString callId_;
  std::optional<qint64> seconds_;
  std::shared_ptr<CallAudio> audio_;
  qint64 position_ = 0;
  std::optional<qint64> dragPosition_;
  std::optional<qint64> loadedLength_;
  bool playing_ = false;
  bool loading_ = false;
  bool failed_ = false;
  int speedIndex_ = 0;
  Tappable* play_;
  GlyphView* playGlyph_;
  BrivoLoader* loader_;
  RecordingScrubber* scrubber_;
  Tappable* speedButton_;
  StyledText* speedText_;
  StyledText* positionText_;
  StyledText* lengthText_;
  StyledText* failureText_;
};

// Binds the call views' recording player to RecordingPlayer.
Binding recordingPlayerBinding();
