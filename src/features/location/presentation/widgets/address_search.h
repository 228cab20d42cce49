#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

#include "core/di/provider_container.h"
#include "core/utils/clock.h"
#include "features/location/domain/live_place.h"

class LinkRow;
class QVBoxLayout;
class QuietNote;
class SearchPill;

// What the address search hands to the form: an address with its parts and a pin. A pin without
// a search id came from the device's own position.
struct AddressPick {
  QString address;
  QString area;
  QString city;
  std::optional<double> lat;
  std::optional<double> lng;
  std::optional<QString> placeId;

  bool operator==(const AddressPick&) const = default;
};

// Finds an address for the place form: the user types part of one and picks a suggestion, or
// pins where they are now. Searches wait 300 ms after the last keystroke and only the newest
// answer is shown; the searches and the final look-up of one view share a session token, which a
// successful pick renews.
class AddressSearch : public QWidget {
  Q_OBJECT
 public:
  static constexpr Clock::Duration kDebounce{300};
  static constexpr int kMaxResults = 5;
  static constexpr int kMinLetters = 2;

  explicit AddressSearch(ProviderContainer& container, QWidget* parent = nullptr);

  // The search field's text changed.
  void changed(const QString& text);
  QCoro::Task<> pick(PlaceSuggestion suggestion);
  // "Use where I am now".
  QCoro::Task<> here();

  QString sessionToken() const { return session_; }
  const QList<PlaceSuggestion>& results() const { return results_; }
  bool searchOff() const { return searchOff_; }
  bool picking() const { return picking_; }
  bool locating() const { return locating_; }
  std::optional<QString> pinnedTo() const { return pinnedTo_; }
  SearchPill* searchField() const { return field_; }
  LinkRow* hereRow() const { return here_; }

 signals:
  void picked(const AddressPick& pick);

 private:
  QCoro::Task<> search(QString text);
  void render();

  ProviderContainer& container_;
  SearchPill* field_;
  QWidget* progress_;
  QVBoxLayout* resultsSlot_;
  QWidget* resultsBox_ = nullptr;
  LinkRow* here_ = nullptr;
  QVBoxLayout* hereSlot_;
  QuietNote* offNote_;

  TimerHandle debounce_;
  QString session_;
  quint64 requests_ = 0;
  QList<PlaceSuggestion> results_;
  bool searchOff_ = false;
  bool picking_ = false;
  bool locating_ = false;
  std::optional<QString> pinnedTo_;
};
