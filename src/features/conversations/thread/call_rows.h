#pragma once

#include <QWidget>

#include "core/design/design_utils.h"
#include "core/di/provider_container.h"
#include "features/calls/domain/phone_call.h"
#include "features/conversations/thread/thread_row_widgets.h"

class StyledText;

// The call result card of a message that reports a call's outcome.
class CallResultRows final : public ThreadRowWidgets {
 public:
  explicit CallResultRows(ProviderContainer& container) : container_(container) {}
  QWidget* make(const ThreadRow& row, QWidget* parent) override;
  void update(QWidget* widget, const ThreadRow& row) override;

 private:
  ProviderContainer& container_;
};

// The status row of a conversation whose phone call runs (key "thread-live-call"): the calling
// mascot, a loader and who is being called; a tap opens the call's page.
class LiveCallRow final : public Tappable {
  Q_OBJECT
 public:
  LiveCallRow(ProviderContainer& container, const PhoneCall& call, QWidget* parent = nullptr);
  void setCall(const PhoneCall& call);
  const PhoneCall& call() const { return call_; }
  QString text() const;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent*) override {}

 private:
  ProviderContainer& container_;
  PhoneCall call_;
  StyledText* text_;
};

class LiveCallRows final : public ThreadRowWidgets {
 public:
  explicit LiveCallRows(ProviderContainer& container) : container_(container) {}
  QWidget* make(const ThreadRow& row, QWidget* parent) override;
  void update(QWidget* widget, const ThreadRow& row) override;

 private:
  ProviderContainer& container_;
};
