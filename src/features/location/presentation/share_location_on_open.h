#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>
#include <memory>

#include "core/di/provider_container.h"

// The open-time share of the device location: by default the live location's, and a fake in
// tests of the shell.
class LocationShareOnOpen {
 public:
  virtual ~LocationShareOnOpen() = default;
  virtual QCoro::Task<> shareOnOpen() = 0;
};

extern const Provider<LocationShareOnOpen> locationShareOnOpenProvider;

// Shares the device location after the child is first shown and whenever the application comes
// back to the front. Failures are ignored: the share is a courtesy to the assistant.
class ShareLocationOnOpen : public QWidget {
  Q_OBJECT
 public:
  ShareLocationOnOpen(ProviderContainer& container, QWidget* child, QWidget* parent = nullptr);
  ~ShareLocationOnOpen() override;

  int sharesStarted() const { return shares_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void share();

  ProviderContainer& container_;
  Subscription lifecycle_;
  QMetaObject::Connection resumed_;
  bool shown_ = false;
  int shares_ = 0;
};
