#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class OverflowEffect;
class ViewInsets;

// How far content fades while an on-screen keyboard rises or falls: gone once a rising
// keyboard covers 60 % of the tallest keyboard seen (300 until a taller one shows), back
// linearly as it falls.
struct KeyboardFade {
  qreal inset = 0;
  bool rising = true;
  qreal largest = 300;

  // Takes a new inset; false when it is the same as before (nothing to redo).
  bool update(qreal newInset);
  bool keyboardUp() const { return inset > 0; }
  qreal opacity() const;
};

// Gives way to the on-screen keyboard: the child fades as it rises and keeps the height it had
// while the keyboard was down, so it does not squeeze.
class FadesWithKeyboard : public QWidget {
  Q_OBJECT
 public:
  explicit FadesWithKeyboard(QWidget* child, QWidget* parent = nullptr);

  const KeyboardFade& fade() const { return fade_; }
  qreal childOpacity() const { return fade_.opacity(); }
  std::optional<int> rememberedHeight() const { return downHeight_; }
  int updates() const { return updates_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void readInset();
  void layoutChild();

  QWidget* child_;
  KeyboardFade fade_;
  std::optional<int> downHeight_;
  std::shared_ptr<ViewInsets> insets_;
  QMetaObject::Connection watch_;
  OverflowEffect* effect_;
  int updates_ = 0;
};
