#pragma once

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <memory>

#include "core/di/provider_container.h"
#include "core/platform/app_lifecycle.h"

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
//
// On a desktop the window loses and regains the focus all day as the user moves between windows,
// and each share takes a fix (up to two 15 s attempts) and posts the position. So a return to the
// front counts only when the window comes back from minimised or hidden (or the program from
// paused), or after it has been away from the front for kAwayToShareAgain: long enough for the
// user to have gone somewhere else.
class ShareLocationOnOpen : public QWidget {
  Q_OBJECT
 public:
  static constexpr auto kAwayToShareAgain = std::chrono::minutes(10);

  ShareLocationOnOpen(ProviderContainer& container, QWidget* child, QWidget* parent = nullptr);
  ~ShareLocationOnOpen() override;

  int sharesStarted() const { return shares_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void share();
  void follow(AppLifecycleState state);

  ProviderContainer& container_;
  Subscription lifecycle_;
  QMetaObject::Connection resumed_;
  bool shown_ = false;
  int shares_ = 0;
  // When the application last left the front, and whether it has been out of sight since.
  std::optional<QDateTime> awaySince_;
  bool outOfSight_ = false;
};
