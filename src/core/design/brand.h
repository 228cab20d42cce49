#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>
#include <optional>

#include "core/design/motion.h"
#include "core/design/styled_text.h"

// The mascot's poses; several share one picture.
class BrivoPose {
 public:
  enum Value {
    hero,
    listening,
    thinking,
    remembering,
    searching,
    browsing,
    booking,
    notifying,
    calling,
    celebrating,
    done,
    sleeping,
    confused,
    stuck,
  };

  constexpr BrivoPose(Value value = thinking) : value_(value) {}
  constexpr operator Value() const { return value_; }

  // The pose's picture, such as "assets/brand/mascot_thinking.svg".
  QString asset() const;
  static QList<BrivoPose> all();

  // The pose for a line describing what the assistant is doing (first matching rule wins).
  static BrivoPose forActivity(const std::optional<QString>& activity, bool listening);

 private:
  Value value_;
};

// The picture of an asset path ("assets/brand/mark.svg") at a logical size, optionally tinted
// entirely in one colour. Pictures are cached by path, size, tint and pixel ratio.
QImage brandPicture(const QString& asset, const QSizeF& size, qreal devicePixelRatio,
                    std::optional<QColor> tint = std::nullopt);
// The picture's width over its height.
qreal brandAspect(const QString& asset);

inline constexpr auto kCutoutAsset = "assets/brand/mascot_cutout.svg";
inline constexpr auto kMarkAsset = "assets/brand/mark.svg";
inline constexpr auto kWordmarkAsset = "assets/brand/wordmark.svg";

// The mascot in a pose, size logical pixels high. A change to a pose with another picture
// cross-fades; with the bob flag it rises and sinks gently.
class BrivoMascot : public QWidget {
  Q_OBJECT
 public:
  static constexpr Clock::Duration kFade{280};
  static constexpr Clock::Duration kBob{1600};
  static constexpr qreal kBobHeight = 2.5;

  BrivoMascot(BrivoPose pose, qreal size, bool bob = false, QWidget* parent = nullptr);

  void setPose(BrivoPose pose);
  BrivoPose pose() const { return pose_; }
  void setBob(bool bob);
  bool bob() const { return bob_; }
  void setMascotSize(qreal size);

  bool isFading() const { return fade_->isAnimating(); }
  bool isBobbing() const { return bobAnimation_->isAnimating(); }
  // How far the picture is lifted now.
  qreal lift() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  void syncBob();

  BrivoPose pose_;
  QString previousAsset_;
  qreal size_;
  bool bob_;
  ClockAnimation* fade_;
  ClockAnimation* bobAnimation_;
};

// The brand mark tinted in one colour (ink by default).
class BrivoMark : public QWidget {
  Q_OBJECT
 public:
  BrivoMark(qreal height, std::optional<QColor> color = std::nullopt, QWidget* parent = nullptr);
  void setColor(std::optional<QColor> color);
  QColor currentColor() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  qreal height_;
  std::optional<QColor> color_;
};

// The wordmark in the palette's ink.
class BrivoWordmark : public QWidget {
  Q_OBJECT
 public:
  explicit BrivoWordmark(qreal height, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  qreal height_;
};

// A spaced upper-case brand line such as the sign-in tagline.
class BrandLabel : public StyledText {
  Q_OBJECT
 public:
  BrandLabel(const QString& text, const QColor& color, qreal size, QWidget* parent = nullptr);
};
