#pragma once

#include <QString>
#include <QWidget>
#include <optional>

#include "core/di/provider_container.h"

class StyledText;
class TextAction;

// The connection banner (key "offline-banner"): a strip tinted with the danger colour holding
// the banner text and "Try again". Hidden while there is no text.
class OfflineBanner : public QWidget {
  Q_OBJECT
 public:
  // Clear of the floating menu button on the left.
  static constexpr int kMenuRoom = 76;

  explicit OfflineBanner(ProviderContainer& container, QWidget* parent = nullptr);

  const std::optional<QString>& text() const { return text_; }
  StyledText* label() const { return label_; }
  TextAction* retryButton() const { return retry_; }

 signals:
  void textChanged();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void render(const std::optional<QString>& text);
  void retry();

  ProviderContainer& container_;
  Subscription subscription_;
  std::optional<QString> text_;
  StyledText* label_;
  TextAction* retry_;
};
