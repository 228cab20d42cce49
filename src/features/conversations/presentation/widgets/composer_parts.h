#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

#include "core/design/app_palette.h"
#include "core/design/design_utils.h"
#include "core/design/motion.h"
#include "features/dictation/presentation/widgets/composer_action_button.h"

class StyledText;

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
