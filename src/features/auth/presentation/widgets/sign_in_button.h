#pragma once

#include <QWidget>
#include <functional>

#include "core/design/design_utils.h"

class ProgressRing;

enum class SignInProvider { apple, google };

// The sign-in button of one provider (key "sign-in-google" for Google): an outlined stadium
// with the provider's mark and "Continue with …", or a progress ring while busy. It takes no
// taps while busy or disabled.
class SignInButton : public Tappable {
  Q_OBJECT
 public:
  static constexpr int kMinHeight = 52;

  SignInButton(SignInProvider provider, std::function<void()> onTap, bool busy = false,
               bool disabled = false, QWidget* parent = nullptr);

  static QString labelFor(SignInProvider provider);

  SignInProvider provider() const { return provider_; }
  bool busy() const { return busy_; }
  void setState(bool busy, bool disabled);
  // The scale the mark and label are drawn at (1 when they fit).
  qreal contentScale() const;
  QColor labelColor() const;
  ProgressRing* ring() const { return ring_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  QFont labelFont() const;
  qreal contentWidth() const;

  SignInProvider provider_;
  std::function<void()> onTap_;
  bool busy_ = false;
  bool disabled_ = false;
  ProgressRing* ring_;
};

// Google's four-colour G, from the vector art of its sign-in branding.
void paintGoogleMark(QPainter& painter, const QRectF& box);
