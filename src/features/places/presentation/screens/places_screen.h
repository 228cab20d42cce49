#pragma once

#include <qcoro/qcorotask.h>

#include <QWidget>
#include <vector>

#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "core/navigation/screen_registry.h"
#include "features/places/domain/place.h"

class InkPill;
class QVBoxLayout;
class SearchPill;

// The saved places (route "/places"): find one by a search text, add, edit and delete. F5 and
// the refresh button reload the list.
class PlacesScreen : public QWidget {
  Q_OBJECT
 public:
  explicit PlacesScreen(ProviderContainer& container, QWidget* parent = nullptr);

  // Whether a place matches the search text: any of its texts holds it, letter case aside; a
  // blank text matches every place.
  static bool matches(const Place& place, const QString& search);

  QCoro::Task<> add();
  QCoro::Task<> edit(Place place);
  QCoro::Task<> remove(Place place);
  QCoro::Task<> refresh();

  SearchPill* searchField() const { return search_; }
  InkPill* addButton() const { return add_; }
  // "loading", "error", "empty", "no-match" or "rows".
  QString shownState() const { return shown_; }

 private:
  void render();

  ProviderContainer& container_;
  SearchPill* search_;
  QVBoxLayout* bodySlot_;
  QWidget* body_ = nullptr;
  InkPill* add_;
  QString searchText_;
  QString shown_;
  std::vector<Subscription> subscriptions_;
};

void registerPlacesScreens(ScreenRegistry& registry);
