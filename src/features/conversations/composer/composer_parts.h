#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

#include "core/design/app_palette.h"
#include "core/design/design_utils.h"
#include "core/design/motion.h"
#include "features/dictation/presentation/widgets/composer_action_button.h"

class QPainter;
class StyledText;

// A round-cornered button beside the composer's field: the paper clip left of it (key
// "composer-attach"), which opens the attach sheet, or the call-mode switch right of the action
// button (key "composer-call"), a telephone with a sparkle badge. A tap is passed on as
// `tapped` only while the button is active.
class ComposerButton : public Tappable {
  Q_OBJECT
 public:
  enum class Kind { attach, call };

  ComposerButton(Kind kind, bool enabled, QWidget* parent = nullptr);
  Kind kind() const { return kind_; }
  void setActive(bool enabled);
  bool isActive() const { return enabled_; }
  QSize sizeHint() const override;
  // Where the call button draws its telephone and its badge.
  static QRectF callIconBox();
  static QRectF callBadgeBox();

 signals:
  void tapped();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void paintAttach(QPainter& p, const AppPalette& pal);
  void paintCall(QPainter& p, const AppPalette& pal);

  Kind kind_;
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
