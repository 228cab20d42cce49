/*
 * Declares a square button that shows either a send or a microphone face, with separate flags for
 * enabled and busy. The owner passes action, enabled and busy together through setLook, and a tap
 * is handed back through the onTap callback given at construction. Two clock animations are held
 * for the fill and the spin.
 */
#pragma once

#include <QWidget>
#include <functional>

#include "core/design/design_utils.h"
#include "core/design/motion.h"

class LucideIcon;
class MascotOrb;

// A stop has no value of its own: MicOrSend shows it with the send face.
enum class ComposerAction { send, mic };

// The square send/mic button of the composer and of MicOrSend: keys "send-button" and
// "mic-button" by its face, unless the owner names others.
class ComposerActionButton : public Tappable {
  Q_OBJECT
 public:
  static constexpr int kSize = 44;
  static constexpr int kOrb = 34;
  static constexpr Clock::Duration kChange{160};

  ComposerActionButton(ComposerAction action, std::function<void()> onTap, bool enabled, bool busy,
                       QWidget* parent = nullptr);

  void setLook(ComposerAction action, bool enabled, bool busy);
  void setKeys(QString micKey, QString sendKey);
  ComposerAction action() const { return action_; }
  // Independent of isBusy: MicOrSend sets both while it asks for consent.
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
  QString micKey_ = QStringLiteral("mic-button");
  QString sendKey_ = QStringLiteral("send-button");
  bool enabled_;
  bool busy_;
  class Veil;
  MascotOrb* orb_;
  Veil* veil_;
  LucideIcon* icon_;
  ClockAnimation* fill_;  // 0 quiet, 1 primary
  ClockAnimation* spin_;
};
