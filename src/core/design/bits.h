#pragma once

#include <QMargins>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "core/design/styled_text.h"

// The small upper-case label over a section.
class SectionCaps : public StyledText {
  Q_OBJECT
 public:
  explicit SectionCaps(const QString& text, const QMargins& margins = {},
                       qreal letterSpacingFactor = 0.12, QWidget* parent = nullptr);
};

// A small dot, lit (in the colour, ink by default) or not (muted at 35 %).
class StatusDot : public QWidget {
  Q_OBJECT
 public:
  StatusDot(bool on, qreal diameter, std::optional<QColor> color = std::nullopt,
            QWidget* parent = nullptr);
  void setOn(bool on);
  bool isOn() const { return on_; }
  QColor currentColor() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool on_;
  qreal diameter_;
  std::optional<QColor> color_;
};

// A circle with the first character of a name.
class InitialAvatar : public QWidget {
  Q_OBJECT
 public:
  InitialAvatar(const QString& name, qreal diameter,
                std::optional<QColor> background = std::nullopt,
                std::optional<QColor> letter = std::nullopt, QWidget* parent = nullptr);

  // "?" for a blank name; otherwise the first user-perceived character (a whole emoji
  // sequence, a letter with its accents) of the trimmed name, in upper case.
  static QString initialOf(const QString& name);

  QString initial() const { return initialOf(name_); }
  void setRing(const QColor& color, qreal width);  // an outline around the circle
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString name_;
  qreal diameter_;
  std::optional<QColor> background_;
  std::optional<QColor> letter_;
  std::optional<std::pair<QColor, qreal>> ring_;
};

// Up to three overlapping initial avatars, 14 apart.
class AvatarStack : public QWidget {
  Q_OBJECT
 public:
  explicit AvatarStack(const QStringList& names, QWidget* parent = nullptr);
  int count() const { return int(names_.size()); }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QStringList names_;
};
