#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "core/design/brivo_icons.h"
#include "core/design/design_utils.h"

class OutlinePill;
class StyledText;

// The sheet's small action: an outlined stadium 38 high with a 13.5 label and its icon.
OutlinePill* smallPill(const QString& label, BrivoIcon icon, std::function<void()> onTap,
                       const QString& key);

// A quiet text button: a 13.5 label with an optional 17 icon before it; without an action it is
// disabled and faded.
class QuietButton : public Tappable {
  Q_OBJECT
 public:
  QuietButton(const QString& label, std::optional<BrivoIcon> icon, std::function<void()> onTap,
              const QString& key, QWidget* parent = nullptr);

  void setOnTap(std::function<void()> onTap);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QFont labelFont() const;
  std::optional<BrivoIcon> icon_;
  std::function<void()> onTap_;
};

// A small checkbox: a rounded square, ticked in ink. Tapping it passes the new value.
class TickBox : public Tappable {
  Q_OBJECT
 public:
  TickBox(qreal size, std::function<void(bool)> onChange, QWidget* parent = nullptr);

  void setTicked(bool ticked);
  bool ticked() const { return ticked_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void nextCheckState() override {}  // the owner decides what is ticked

 private:
  qreal size_;
  bool ticked_ = false;
};

// An approval: a 22 tick box and its sentence; a tap anywhere on the row passes the opposite of
// what it shows.
class ApprovalRow : public Tappable {
  Q_OBJECT
 public:
  ApprovalRow(const QString& text, bool ticked, std::function<void(bool)> onChange,
              const QString& key, QWidget* parent = nullptr);

  void setTicked(bool ticked);
  bool ticked() const;
  TickBox* box() const { return box_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  TickBox* box_;
};
