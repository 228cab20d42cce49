/*
 * A recording is fetched and opened only on the first tap of play; until then the widget shows
 * just the length it was given. load() gets the bytes, opens them in a CallAudio and connects its
 * signals, which from then on feed position_ and playing_. Later taps only pause or resume. The
 * state lives in the members, and render() brings the controls in line with them after a change.
 * Drags of the scrubber go through drag() while the mouse is down and through seekTo() on release,
 * with dragPosition_ holding off the audio's own position reports in between.
 */
#include "features/calls/parts/recording_player.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

#include "core/design/app_palette.h"
#include "core/design/design_utils.h"
#include "core/design/styled_text.h"
#include "core/di/core_providers.h"
#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/errors/settle.h"
#include "core/utils/log.h"
#include "core/utils/wait_at_most.h"
#include "core/widgets/brivo_loader.h"
#include "features/calls/data/call_audio.h"
#include "features/calls/domain/call_words.h"
#include "features/calls/domain/phone_call.h"
#include "features/calls/parts/glyphs.h"
#include "features/calls/presentation/providers/call_views.h"
#include "features/calls/presentation/providers/calls_providers.h"

namespace {

constexpr qreal kRadius = 22;
constexpr int kThumb = 6;
constexpr auto kFailedText = "The recording couldn't be loaded. Tap play to try again.";
// Opening a downloaded recording takes the player well under a second.
constexpr auto kOpenLimit = std::chrono::seconds(20);

// A whole speed is written without decimals: 1.0 gives "1×" and 1.5 gives "1.5×".
QString speedLabel(double speed) {
  const QString number =
      speed == std::floor(speed) ? QString::number(int(speed)) : QString::number(speed, 'f', 1);
  return number + QStringLiteral("×");
}

// A round button holding one child at its centre.
class RoundButton final : public Tappable {
 public:
  RoundButton(QWidget* child, QSize size, bool stadium, QWidget* parent = nullptr)
      : Tappable(parent), stadium_(stadium) {
    setMinimumSize(size);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 0, 6, 0);
    layout->addWidget(child, 0, Qt::AlignCenter);
    // The child lets the mouse through so that a press on the glyph or text counts as a press on
    // the button.
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    if (stadium_)
      shape = stadiumPath(QRectF(rect()));
    else
      shape.addEllipse(QRectF(rect()));
    paintInk(p, shape, AppPalette::of(this).ink);
  }

 private:
  bool stadium_;
};

}  // namespace

// ---- scrubber

RecordingScrubber::RecordingScrubber(QWidget* parent) : QAbstractSlider(parent) {
  setObjectName(QStringLiteral("recording-scrubber"));
  setOrientation(Qt::Horizontal);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(28);
  setTracking(true);
}

// The thumb's centre travels between kThumb from the left edge and kThumb from the right, and x is
// mapped onto that stretch. At a width of 212 the track is 200, so x = 56 is a share of 0.25 and
// gives 15000 in a range of 0 to 60000. A position outside the track is clamped to its ends, and
// the minimum track of 1 prevents a division by zero in a very narrow widget.
int RecordingScrubber::valueAt(qreal x) const {
  const qreal track = std::max<qreal>(1, width() - 2 * kThumb);
  const qreal share = std::clamp((x - kThumb) / track, 0.0, 1.0);
  return minimum() + int(std::lround(share * (maximum() - minimum())));
}

void RecordingScrubber::mousePressEvent(QMouseEvent* event) {
  if (!isEnabled()) return;
  // The slider must be down before it moves: QAbstractSlider emits sliderMoved only while it is
  // held, and the player learns of a drag through that signal.
  setSliderDown(true);
  setSliderPosition(valueAt(event->position().x()));
}

void RecordingScrubber::mouseMoveEvent(QMouseEvent* event) {
  if (isSliderDown()) setSliderPosition(valueAt(event->position().x()));
}

void RecordingScrubber::mouseReleaseEvent(QMouseEvent* event) {
  if (!isSliderDown()) return;
  // The last position is set before letting go, because sliderReleased is emitted by
  // setSliderDown(false) and its handler reads the position to seek to.
  setSliderPosition(valueAt(event->position().x()));
  setSliderDown(false);
}

void RecordingScrubber::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppPalette palette = AppPalette::of(this);
  const qreal y = height() / 2.0;
  const qreal left = kThumb;
  const qreal right = width() - kThumb;
  // An empty range would divide by zero, so the thumb then rests at the left end.
  const qreal share =
      maximum() > minimum() ? double(sliderPosition() - minimum()) / (maximum() - minimum()) : 0;
  const qreal at = left + share * (right - left);
  QColor ink = palette.ink;
  if (!isEnabled()) ink.setAlphaF(0.4);
  p.fillRect(QRectF(left, y - 1.5, right - left, 3), palette.hairline);
  p.fillRect(QRectF(left, y - 1.5, at - left, 3), ink);
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  p.drawEllipse(QPointF(at, y), kThumb, kThumb);
}

// ---- player

RecordingPlayer::RecordingPlayer(ProviderContainer& container, QString callId,
                                 std::optional<qint64> seconds, QWidget* parent)
    : QWidget(parent),
      container_(container),
      callId_(std::move(callId)),
      // A length from a card's text may be any number: one no call has is no length at all.
      seconds_(seconds && *seconds >= 0 && *seconds <= kMaxCallSeconds ? seconds : std::nullopt) {
  setObjectName(QStringLiteral("recording-player"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 8, 14, 8);
  column->setSpacing(2);
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  auto* playInside = new QWidget;
  auto* playStack = new QHBoxLayout(playInside);
  playStack->setContentsMargins(0, 0, 0, 0);
  playGlyph_ = new GlyphView(call_glyphs::kPlay, 26, [](const AppPalette& p) { return p.ink; });
  loader_ = new BrivoLoader(18);
  playStack->addWidget(playGlyph_);
  playStack->addWidget(loader_);
  play_ = new RoundButton(playInside, QSize(44, 44), false);
  play_->setObjectName(QStringLiteral("recording-play"));
  connect(play_, &QAbstractButton::clicked, this, [this] { detach(toggle(), "recording: play"); });
  row->addWidget(play_);
  scrubber_ = new RecordingScrubber;
  connect(scrubber_, &QAbstractSlider::sliderMoved, this, [this](int value) { drag(value); });
  connect(scrubber_, &QAbstractSlider::sliderReleased, this,
          [this] { detach(seekTo(scrubber_->sliderPosition()), "recording: seek"); });
  row->addWidget(scrubber_, 1);
  row->addSpacing(8);
  speedText_ = new StyledText(speedLabel(1.0), TextStyle{.size = 13, .weight = 600},
                              [](const AppPalette& p) { return p.ink; });
  speedButton_ = new RoundButton(speedText_, QSize(40, 32), true);
  speedButton_->setObjectName(QStringLiteral("recording-speed"));
  connect(speedButton_, &QAbstractButton::clicked, this, [this] { nextSpeed(); });
  row->addWidget(speedButton_);
  column->addLayout(row);
  auto* labels = new QHBoxLayout;
  // The column's own margins of 8 and 14 are taken off, which sets the labels 52 in from each edge
  // of the widget. On the left that is where the scrubber begins, after the margin of 8 and a play
  // button 44 wide.
  labels->setContentsMargins(52 - 8, 0, 52 - 14, 0);
  positionText_ =
      new StyledText({}, TextStyle{.size = 11}, [](const AppPalette& p) { return p.muted; });
  lengthText_ =
      new StyledText({}, TextStyle{.size = 11}, [](const AppPalette& p) { return p.muted; });
  labels->addWidget(positionText_);
  labels->addStretch(1);
  labels->addWidget(lengthText_);
  column->addLayout(labels);
  failureText_ = new StyledText(QString::fromUtf8(kFailedText), TextStyle{.size = 12},
                                [](const AppPalette& p) { return p.danger; });
  failureText_->setContentsMargins(12, 4, 0, 0);
  column->addWidget(failureText_);
  render();
}

// Coroutines may still hold a share of the audio, so it is disposed of here and not left to the
// last reference. An exception that escaped a destructor would end the program, hence the catch.
RecordingPlayer::~RecordingPlayer() {
  if (!audio_) return;
  try {
    audio_->dispose();
  } catch (const std::exception& e) {
    logLine(QStringLiteral("recording: dispose failed: ") + errorText(e));
  }
}

// The length reported by the opened audio wins over the one given at construction, which is in
// whole seconds: 75 becomes 75000.
std::optional<qint64> RecordingPlayer::lengthMs() const {
  if (loadedLength_) return loadedLength_;
  if (seconds_) return *seconds_ * 1000;
  return std::nullopt;
}

void RecordingPlayer::render() {
  const std::optional<qint64> length = lengthMs();
  const qint64 max = length.value_or(0);
  const qint64 shown = shownPosition();
  loader_->setVisible(loading_);
  playGlyph_->setVisible(!loading_);
  playGlyph_->setCodepoint(playing_ ? call_glyphs::kPause : call_glyphs::kPlay);
  play_->setEnabled(!loading_);
  play_->setToolTip(playing_ ? QStringLiteral("Pause") : QStringLiteral("Play"));
  play_->setAccessibleName(play_->toolTip());
  // Signals are blocked because the range and position set here come from the state; they must not
  // come back as if the user had moved the slider.
  scrubber_->blockSignals(true);
  // The slider counts in int, so a longer length is capped at INT_MAX. With no known length the
  // range is 0 to 1, which keeps it from being empty while the thumb rests at 0.
  scrubber_->setRange(0, max > 0 ? int(std::min<qint64>(max, INT_MAX)) : 1);
  // While the mouse holds the thumb, its position belongs to the mouse and is not overwritten.
  if (!scrubber_->isSliderDown())
    scrubber_->setSliderPosition(max > 0 ? int(std::clamp<qint64>(shown, 0, max)) : 0);
  scrubber_->blockSignals(false);
  // Seeking needs an opened recording and a length to measure against, so the scrubber stays
  // disabled before the first load.
  scrubber_->setEnabled(audio_ && max > 0);
  speedText_->setText(speedLabel(speed()));
  positionText_->setText(formatCallLength(shown / 1000));
  lengthText_->setVisible(length.has_value());
  lengthText_->setText(length ? formatCallLength(*length / 1000) : QString());
  failureText_->setVisible(failed_);
  update();
}

QCoro::Task<> RecordingPlayer::toggle() {
  if (audio_) {
    // The local share keeps the audio alive through the wait even if the widget is destroyed.
    // playing_ is not set here; it changes when the audio reports its new state.
    auto audio = audio_;
    if (playing_)
      co_await audio->pause();
    else
      co_await audio->play();
    co_return;
  }
  if (loading_) co_return;
  co_await load();
}

QCoro::Task<> RecordingPlayer::load() {
  QPointer<RecordingPlayer> self(this);
  loading_ = true;
  failed_ = false;
  render();
  // The providers are read before the first wait, as container_ is a member and cannot be reached
  // once the widget is gone.
  auto recordings = container_.read(callRecordingsProvider);
  auto factory = container_.read(callAudioFactoryProvider);
  auto clock = container_.read(clockProvider);
  std::shared_ptr<CallAudio> audio;
  // Nothing of the player is read after a wait: it may have gone meanwhile.
  const auto start = [&audio, recordings, factory, clock,
                      callId = callId_]() -> QCoro::Task<std::optional<qint64>> {
    // The download comes first, so a failed fetch leaves no audio object to dispose of.
    QByteArray bytes = co_await recordings->fetch(callId);
    audio = (*factory)();
    if (!audio) throw std::runtime_error("no player on this system");
    // The length is shared because an opening that passes the time limit may still finish later
    // and write its result; by then the frame of this coroutine may be gone.
    auto length = std::make_shared<std::optional<qint64>>();
    const auto open = [](std::shared_ptr<CallAudio> audio, QString callId, QByteArray bytes,
                         std::shared_ptr<std::optional<qint64>> length) -> QCoro::Task<> {
      *length = co_await audio->load(callId, bytes);
    };
    // A player that never says whether it can read the file would keep the button spinning, and
    // a spinning button takes no second try.
    if (!co_await waitAtMost(open(audio, callId, std::move(bytes), length), *clock, kOpenLimit))
      throw std::runtime_error("the player did not open the recording in time");
    std::optional<qint64> opened = *length;
    co_return opened;
  };
  auto [length, failure] = co_await settle(start);
  if (failure) {
    logLine(QStringLiteral("recording: load failed: ") + errorText(failure));
    // There is an audio to dispose of only if the failure came after the factory had made one, for
    // example when opening took too long.
    if (audio) audio->dispose();
    if (!self) co_return;
    loading_ = false;
    failed_ = true;
    render();
    co_return;
  }
  if (!self) {
    // The widget went away during the load, so its destructor never saw this audio and it has to
    // be disposed of here.
    audio->dispose();
    co_return;
  }
  connect(audio.get(), &CallAudio::position, this, [this](qint64 at) {
    // During a drag or an unfinished seek, reports of the old position would pull the thumb back,
    // so they are dropped.
    if (dragPosition_) return;
    position_ = at;
    render();
  });
  connect(audio.get(), &CallAudio::stateChanged, this, [this](bool ended, bool playing) {
    playing_ = playing;
    render();
    // At the end the audio is paused and put back to 0, so the next tap on play starts from the
    // beginning.
    if (!ended || !audio_) return;
    const auto rewind = [](std::shared_ptr<CallAudio> audio) -> QCoro::Task<> {
      co_await audio->pause();
      co_await audio->seek(0);
    };
    detach(rewind(audio_), "recording: rewind");
  });
  // audio_ is set before render(), which enables the scrubber only when there is one.
  audio_ = audio;
  loadedLength_ = *length;
  loading_ = false;
  render();
  // A speed chosen before the recording was opened has only moved speedIndex_, so it is handed to
  // the new audio before playing starts.
  co_await audio->setSpeed(speed());
  co_await audio->play();
}

// A drag moves only the thumb and the time shown; the audio is not touched until the release calls
// seekTo().
void RecordingPlayer::drag(qint64 positionMs) {
  dragPosition_ = positionMs;
  position_ = positionMs;
  render();
}

QCoro::Task<> RecordingPlayer::seekTo(qint64 positionMs) {
  if (!audio_) co_return;
  QPointer<RecordingPlayer> self(this);
  dragPosition_ = positionMs;
  position_ = positionMs;
  render();
  auto audio = audio_;
  // A failed seek is only logged and does not leave early, so dragPosition_ is still cleared below
  // and position reports are taken again.
  const std::exception_ptr failure = (co_await settle(audio->seek(positionMs))).error;
  if (failure) logLine(QStringLiteral("recording: seek failed: ") + errorText(failure));
  // A newer drag or seek may have taken over during the wait. If this seek went to 10000 and the
  // user has since dragged to 25000, dragPosition_ no longer matches and is left to the newer one.
  if (!self || dragPosition_ != positionMs) co_return;
  dragPosition_.reset();
  render();
}

void RecordingPlayer::nextSpeed() {
  // The index runs 0, 1, 2 and back to 0. Before the audio exists only the index and the label
  // change.
  speedIndex_ = (speedIndex_ + 1) % 3;
  render();
  if (audio_) detach(audio_->setSpeed(speed()), "recording: speed");
}

void RecordingPlayer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppPalette palette = AppPalette::of(this);
  // The half-pixel inset centres the outline, 1 wide, on the edge pixels, so no part of it falls
  // outside the widget.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.fillPath(roundedPath(box, kRadius), palette.card);
  p.setPen(QPen(palette.hairline, 1));
  p.drawPath(roundedPath(box, kRadius));
}

// Code that asks callViewsProvider for its views can create the player through this function
// without knowing the class. The widget is made without a parent, so whoever calls it has to place
// it.
Binding recordingPlayerBinding() {
  return bindWith(callViewsProvider, [](Ref&) {
    CallViews views;
    views.recordingPlayer = [](ProviderContainer& container, const QString& callId,
                               std::optional<qint64> seconds) -> QWidget* {
      return new RecordingPlayer(container, callId, seconds);
    };
    return views;
  });
}
