#pragma once

#include <QPointer>
#include <QWidget>

#include "core/design/app_palette.h"
#include "core/design/motion.h"

class OverflowEffect;
class StyledText;

enum class ToastKind { success, error, info, notice };

// How long a toast of a kind stays before it starts to leave.
Clock::Duration toastDuration(ToastKind kind);
// The colour of a kind's mark and outline.
QColor toastColor(ToastKind kind, const AppPalette& palette);

inline constexpr auto kToastFallbackText = "Something went wrong. Try again.";

// One toast on screen: it slides in, rests, and leaves when its time is up, when tapped or when
// dragged up or down.
class ToastView : public QWidget {
  Q_OBJECT
 public:
  static constexpr Clock::Duration kEnter{260};
  static constexpr Clock::Duration kLeave{200};
  static constexpr int kSideMargin = 16;
  static constexpr int kTopMargin = 12;
  static constexpr int kMaxWidth = 420;

  ToastView(QWidget* overlay, const QString& text, ToastKind kind,
            std::function<void(ToastView*)> done);
  ~ToastView() override;

  QString text() const { return text_; }
  ToastKind kind() const { return kind_; }
  Clock::Duration timeOnScreen() const { return toastDuration(kind_); }
  bool isLeaving() const { return leaving_; }
  // The motion now: 0 out of sight, 1 at rest.
  qreal motion() const;

  // Starts the exit motion; the toast is gone when it ends.
  void leave();

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();
  void applyMotion();

  QPointer<QWidget> overlay_;
  QString text_;
  ToastKind kind_;
  std::function<void(ToastView*)> done_;
  StyledText* label_;
  OverflowEffect* effect_;
  ClockAnimation* motion_;
  TimerHandle timer_;
  bool leaving_ = false;
};

// The one transient message of the application. A new toast replaces the one on screen at once.
class BrivoToast {
 public:
  BrivoToast() = delete;

  // In the overlay of the context's window; nothing without one.
  static void show(QWidget* context, const QString& text, ToastKind kind = ToastKind::info);
  static void showIn(QWidget* overlay, const QString& text, ToastKind kind = ToastKind::info);
  static void error(QWidget* context, const QString& text);
  static void success(QWidget* context, const QString& text);
  // Takes the toast off at once, without its exit motion.
  static void hide();

  // The toast on screen, or null.
  static ToastView* current();

 private:
  static QPointer<ToastView> current_;
};
