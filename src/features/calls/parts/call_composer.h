#pragma once

#include <QString>

#include "core/design/design_utils.h"

// The bar under a call that opens its chat: a card-colour capsule 60 high with an attach mark,
// the hint and a microphone disc at its end. The whole bar is one tap; it takes no text.
class CallComposer final : public Tappable {
  Q_OBJECT
 public:
  static constexpr int kHeight = 60;

  explicit CallComposer(const QString& hint, QWidget* parent = nullptr);
  QString hint() const { return hint_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString hint_;
};
