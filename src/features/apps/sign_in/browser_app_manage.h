#pragma once

#include <qcoro/qcorotask.h>

#include <QWidget>
#include <optional>

#include "core/di/provider_container.h"
#include "features/apps/domain/browser_app.h"
#include "features/settings/domain/saved_session.h"

class PillButton;

// How the manage sheet of a connected browser app was closed.
enum class ManageChoice { reconnect, disconnected };

// A connected browser app: its badge and state, what the connection is, and the ways to
// reconnect it or remove Brivo's saved sign-in.
class BrowserAppManageSheet final : public QWidget {
  Q_OBJECT
 public:
  BrowserAppManageSheet(ProviderContainer& container, BrowserApp app, SavedSession session,
                        QWidget* parent = nullptr);

  bool busy() const { return busy_; }
  // "Sun, Dec 13": the saved sign-in's day in local time, without the year.
  static QString signedInLabel(const QDateTime& savedAt, const QTimeZone& zone);

 signals:
  void chosen(ManageChoice choice);

 private:
  void setBusy(bool busy);
  QCoro::Task<> disconnect();

  ProviderContainer& container_;
  BrowserApp app_;
  SavedSession session_;
  bool busy_ = false;
  PillButton* reconnect_;
  PillButton* disconnect_;
};

// Opens the manage sheet over the context; none when it was closed without a choice.
QCoro::Task<std::optional<ManageChoice>> showBrowserAppManage(QWidget* context,
                                                              ProviderContainer& container,
                                                              BrowserApp app, SavedSession session);
