#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "core/di/provider_container.h"
#include "features/connections/presentation/providers/connections_providers.h"

class QVBoxLayout;
class SearchPill;

// What the list screen knows: the list as loaded, the user's categories (or the defaults), and the
// user's search, category and order.
struct ConnectionsInputs {
  AsyncValue<ConnectionsList> list = AsyncValue<ConnectionsList>::loading();
  QStringList categories;
  QString query;
  std::optional<QString> category;  // none: "All"
  ConnectionSort sort = ConnectionSort::recent;
};

// What it draws: "loading", "error", "empty" (nobody saved), "rows" or "none" (nobody matches);
// the chips after "All" (the categories in their order that a connection uses; one a connection
// uses but the categories lack gets none); the rows in order.
struct ConnectionsView {
  QString state;
  QStringList chips;
  QList<Connection> rows;
};

ConnectionsView connectionsView(const ConnectionsInputs& inputs);

// The user's trusted people and places ("/connections"): a search, a chip per category in use, two
// orders and a row per connection, with the way to add one. F5 and the refresh button reload.
class ConnectionsScreen : public QWidget {
  Q_OBJECT
 public:
  static constexpr auto kAllChip = "All";
  static constexpr auto kNoMatch = "No one matches that. Try a different name or category.";

  explicit ConnectionsScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~ConnectionsScreen() override;

  void setSearch(const QString& text);
  // None: "All".
  void selectCategory(const std::optional<QString>& category);
  void setSort(ConnectionSort sort);
  QCoro::Task<> refresh();

  // The chips offered, "All" first; the ids of the rows shown, in order.
  QStringList chipLabels() const;
  QStringList shownIds() const;
  std::optional<QString> selectedCategory() const { return inputs_.category; }
  QString shownState() const { return view_.state; }
  SearchPill* search() const { return search_; }

 private:
  void render();
  void setBody(QWidget* body);
  QWidget* listBody();
  QWidget* emptyBody();
  void push(const QString& location);

  ProviderContainer& container_;
  ConnectionsInputs inputs_;
  ConnectionsView view_;
  SearchPill* search_;
  QVBoxLayout* bodyLayout_;
  QWidget* body_ = nullptr;
  Subscription listSub_;
  Subscription categoriesSub_;
};
