#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "core/design/design_utils.h"
#include "features/apps/domain/browser_app.h"
#include "features/apps/domain/connected_apps.h"
#include "features/apps/domain/connector_catalog.h"
#include "features/settings/domain/saved_session.h"

class OutlinePill;
class StyledText;

// One row of the apps screen: the logo in a white circle, the name, the blurb and the status,
// and an action pill. The whole row takes the same tap; without one it is inert.
class ConnectorRow : public Tappable {
  Q_OBJECT
 public:
  ConnectorRow(QWidget* logo, const QString& name, const QString& blurb, const QString& status,
               const std::optional<QString>& action, std::function<void()> onTap,
               QWidget* parent = nullptr);

  QString status() const;
  std::optional<QString> actionLabel() const;
  OutlinePill* actionPill() const { return action_; }
  bool tappable() const { return static_cast<bool>(onTap_); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  StyledText* status_;
  OutlinePill* action_ = nullptr;
  std::function<void()> onTap_;
};

// What a catalogue row says and does.
struct CatalogRowState {
  enum class Tap { none, open, join };
  QString status;
  std::optional<QString> action;
  Tap tap = Tap::none;
  bool operator==(const CatalogRowState&) const = default;
};
// Built in: "Active"; a connectable row the service lists: its connection and "Manage" or
// "Connect"; else "On the waitlist" once joined, or "Coming soon" with "View" to join.
CatalogRowState catalogRowState(const CatalogApp& app, const std::optional<ConnectedApp>& match,
                                bool waitlisted);

class CatalogRow final : public ConnectorRow {
  Q_OBJECT
 public:
  CatalogRow(const CatalogApp& app, const std::optional<ConnectedApp>& match, bool waitlisted,
             std::function<void()> open, std::function<void()> join, QWidget* parent = nullptr);
};

// An app the service lists that the catalogue does not: its tagline, its state and "Manage".
class AppRow final : public ConnectorRow {
  Q_OBJECT
 public:
  AppRow(const ConnectedApp& app, std::function<void()> onTap, QWidget* parent = nullptr);
};

// A site of the remote browser: "Connected" with "Manage" while a saved sign-in exists (even when
// a new sign-in runs), else "Connecting…" with "Open" or "Not connected" with "Connect".
class BrowserAppRow final : public ConnectorRow {
  Q_OBJECT
 public:
  BrowserAppRow(const BrowserApp& app, const std::optional<SavedSession>& saved, bool connecting,
                std::function<void()> onConnect, std::function<void(const SavedSession&)> onManage,
                QWidget* parent = nullptr);

  static QString rowKey(const QString& appId) { return QStringLiteral("browser-app-") + appId; }
};
