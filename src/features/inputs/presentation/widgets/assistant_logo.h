#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

#include "core/design/design_utils.h"
#include "features/inputs/domain/memory_import.h"

// An assistant's logo tile: a square with corners of a quarter of its size and 15 % of room on
// every side, its logo on white, or (without a logo among the application's pictures) a robot on
// the secondary fill.
class AssistantLogo : public QWidget {
  Q_OBJECT
 public:
  AssistantLogo(const ImportAssistant& assistant, qreal size, QWidget* parent = nullptr);

  bool showsLogo() const { return !logo_.isNull(); }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  ImportAssistant assistant_;
  qreal size_;
  QImage logo_;
};

// An assistant to pick: its logo over its name on one line (cut with an ellipsis). On a card (the
// Inputs page's sources) it has the card's fill and a hairline outline.
class AssistantTile : public Tappable {
  Q_OBJECT
 public:
  AssistantTile(const ImportAssistant& assistant, qreal logoSize, bool onCard,
                std::function<void()> onTap, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool onCard_;
};
