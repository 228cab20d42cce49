#pragma once

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QSet>
#include <QString>
#include <QWidget>
#include <vector>

#include "core/di/provider_container.h"
#include "features/apps/domain/browser_app.h"
#include "features/apps/domain/connector_catalog.h"
#include "features/apps/sign_in/browser_sign_in.h"
#include "features/settings/domain/saved_session.h"

class QVBoxLayout;
class SearchPill;

// The connected apps ("/apps", "/connectors"): the catalogue by section with a search, each
// entry's state and action, the browser apps of each section, the connected apps the catalogue
// does not know, and a refresh (the button, F5, and each return to the app).
class AppsScreen final : public QWidget {
  Q_OBJECT
 public:
  static constexpr auto kFooter =
      "Brivo reads on its own and asks before it sends, posts or changes anything.";

  explicit AppsScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~AppsScreen() override;

  static QString rowKey(const QString& catalogId) { return QStringLiteral("catalog-") + catalogId; }

  void setSearch(const QString& text);
  QCoro::Task<> refresh();
  // The sheet of a browser app, opened at most once at a time.
  QCoro::Task<> connectBrowserApp(BrowserApp app);
  bool signInOpen(const QString& appId) const { return openSignIns_.contains(appId); }
  SearchPill* search() const { return search_; }

 private:
  void render();
  QWidget* listBody();
  QCoro::Task<> joinWaitlist(CatalogApp app);
  QCoro::Task<> manage(BrowserApp app, SavedSession session);
  void onSignInStep(const BrowserApp& app, SignInStep step);
  bool onTop() const;
  void refreshSavedSignIns();

  ProviderContainer& container_;
  QString query_;
  QSet<QString> openSignIns_;
  QHash<QString, SignInStep> steps_;
  SearchPill* search_;
  QVBoxLayout* bodyLayout_;
  QWidget* body_ = nullptr;
  std::vector<Subscription> subs_;
};
