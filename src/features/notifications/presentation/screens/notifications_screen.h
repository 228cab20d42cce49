#pragma once

#include <qcoro/qcorotask.h>

#include <QMap>
#include <QString>
#include <QWidget>

#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "features/notifications/data/messaging_gateway.h"
#include "features/notifications/domain/notification_prefs.h"

class BrivoSwitch;
class QScrollArea;
class QVBoxLayout;
class RefreshButton;
class RowCard;
class ScreenRegistry;
class StyledText;

// Which notifications the service may send (route "/notifications"), under a card that says
// whether this device can receive them at all. F5 or the button by the title reloads.
class NotificationsScreen : public QWidget {
  Q_OBJECT
 public:
  explicit NotificationsScreen(ProviderContainer& container, QWidget* parent = nullptr);

  // The switch's key: "notifications-toggle-" followed by the toggle's key.
  static QString toggleKey(NotificationToggle toggle);

  // Changes one preference; a refusal puts the switch back and is shown as an error.
  QCoro::Task<> change(NotificationToggle toggle, bool on);
  void refresh();

  BrivoSwitch* toggleSwitch(NotificationToggle toggle) const { return switches_.value(toggle); }
  RowCard* rows() const { return rows_; }
  // The permission card, or null while the permission is granted.
  QWidget* permissionCard() const { return permissionCard_; }
  QWidget* errorView() const { return errorView_; }
  QWidget* loadingView() const { return loading_; }
  RefreshButton* refreshButton() const { return refreshButton_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  bool event(QEvent* event) override;

 private:
  QWidget* toggleRow(NotificationToggle toggle);
  void renderPrefs(const AsyncValue<NotificationPrefs>& prefs);
  void renderPermission(PushPermission permission);

  ProviderContainer& container_;
  QScrollArea* scroll_;
  QWidget* page_;
  QVBoxLayout* permissionBox_;
  QWidget* permissionCard_ = nullptr;
  QVBoxLayout* prefsBox_;
  RowCard* rows_;
  QWidget* errorView_ = nullptr;
  QWidget* loading_;
  RefreshButton* refreshButton_;
  QMap<NotificationToggle, BrivoSwitch*> switches_;
  std::optional<PushPermission> shownPermission_;
  Subscription prefsSub_;
  Subscription pushSub_;
};

// Registers the notifications screen for its route; start-up calls it before the first page.
void registerNotificationsScreen(ScreenRegistry& registry);
