#pragma once

#include <QPointer>
#include <QWidget>

#include "core/navigation/open_url.h"

// Links opened from a widget that may be gone by the time the launch answers.
class WidgetLinkContext final : public LinkContext {
 public:
  WidgetLinkContext(QWidget* widget, ProviderContainer& container)
      : widget_(widget), container_(&container) {}

  bool mounted() const override { return widget_ != nullptr; }
  ProviderContainer* container() const override { return widget_ ? container_ : nullptr; }
  void showMessage(const QString& text) override;
  void push(const QString& location) override;
  QWidget* widget() const override { return widget_; }

 private:
  QPointer<QWidget> widget_;
  ProviderContainer* container_;
};
