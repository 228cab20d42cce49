#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

#include "core/design/app_palette.h"
#include "core/design/design_utils.h"
#include "core/design/motion.h"

class MascotOrb;
class StyledText;

// Outline icons drawn from path data on a 24 × 24 view box: stroked with round caps and joins,
// never filled.
namespace LucidePaths {
extern const QStringList mic;
extern const QStringList phoneOutgoing;
extern const QStringList sparkle;
extern const QStringList arrowUp;
extern const QStringList paperclip;
}  // namespace LucidePaths

class LucideIcon : public QWidget {
  Q_OBJECT
 public:
  using ColorFn = std::function<QColor(const AppPalette&)>;
  LucideIcon(QStringList paths, qreal size, ColorFn color, qreal strokeWidth = 2,
             QWidget* parent = nullptr);

  // Draws the icon into box (scaled from the 24-unit view box).
  static void paint(QPainter& painter, const QRectF& box, const QStringList& paths,
                    const QColor& color, qreal strokeWidth = 2);

  void setColorFn(ColorFn color);
  void setPaths(QStringList paths, qreal strokeWidth);
  QColor currentColor() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QStringList paths_;
  qreal size_;
  ColorFn color_;
  qreal strokeWidth_;
};

enum class ComposerAction { send, mic };

// The square send/mic button of the composer (key "send-button" or "mic-button" by its face).
class ComposerActionButton : public Tappable {
  Q_OBJECT
 public:
  static constexpr int kSize = 44;
  static constexpr int kOrb = 34;
  static constexpr Clock::Duration kChange{160};

  ComposerActionButton(ComposerAction action, std::function<void()> onTap, bool enabled, bool busy,
                       QWidget* parent = nullptr);

  void setLook(ComposerAction action, bool enabled, bool busy);
  ComposerAction action() const { return action_; }
  bool isActive() const { return enabled_; }
  bool isBusy() const { return busy_; }
  QSize sizeHint() const override { return {kSize, kSize}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  void sync(bool animate);

  ComposerAction action_;
  bool enabled_;
  bool busy_;
  class Veil;
  MascotOrb* orb_;
  Veil* veil_;
  LucideIcon* icon_;
  ClockAnimation* fill_;  // 0 quiet, 1 primary
  ClockAnimation* spin_;
};

// The paper clip left of the field (key "composer-attach"); a tap opens the attach sheet.
class ComposerAttachButton : public Tappable {
  Q_OBJECT
 public:
  static constexpr int kSize = 40;
  // onTap asks where to attach from and hands the answer on; it runs only while enabled.
  ComposerAttachButton(std::function<void()> onTap, bool enabled, QWidget* parent = nullptr);
  void setActive(bool enabled);
  bool isActive() const { return enabled_; }
  QSize sizeHint() const override { return {kSize, kSize}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool enabled_;
};

// The call-mode switch right of the action button (key "composer-call"): a telephone with a
// sparkle badge.
class ComposerCallButton : public Tappable {
  Q_OBJECT
 public:
  static constexpr int kSize = 44;
  ComposerCallButton(std::function<void()> onTap, bool enabled, QWidget* parent = nullptr);
  void setActive(bool enabled);
  bool isActive() const { return enabled_; }
  QSize sizeHint() const override { return {kSize, kSize}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool enabled_;
};

// The composer's one centred state line, with a terracotta dot in front while listening.
class ComposerAboveLine : public QWidget {
  Q_OBJECT
 public:
  ComposerAboveLine(const QString& text, bool liveDot, QWidget* parent = nullptr);
  void setLine(const QString& text, bool liveDot);
  QString text() const;
  bool liveDot() const { return liveDot_; }
  // What the line shows at its width (cut with an ellipsis).
  QString shownText() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString text_;
  bool liveDot_;
};
