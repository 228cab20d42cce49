#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <optional>

#include "core/di/provider_container.h"

class QWidget;

// A place as the delivery bar names it.
struct DeliveryPlace {
  QString emoji;
  QString label;
  std::optional<QString> area;
  bool operator==(const DeliveryPlace&) const = default;
};

// Where deliveries go now: the live location, or a saved place.
struct DeliveryTarget {
  bool live = false;
  std::optional<DeliveryPlace> place;
  bool operator==(const DeliveryTarget&) const = default;
};

// A shared value that publishes only when it changes.
template <class T>
class OptionalValueNotifier final : public Notifier<std::optional<T>> {
 public:
  void set(std::optional<T> value) {
    if (value != this->state()) this->setState(std::move(value));
  }
};

using DeliveryTargetNotifier = OptionalValueNotifier<DeliveryTarget>;
// The optional record of where deliveries go now; the places feature keeps it current.
extern const NotifierProvider<DeliveryTargetNotifier> deliveryTargetProvider;

// The id of the default saved place (the first marked default, else the first), or none.
using DefaultPlaceNotifier = OptionalValueNotifier<QString>;
extern const NotifierProvider<DefaultPlaceNotifier> defaultPlaceProvider;

// Changes where deliveries go.
class DeliveryPicker {
 public:
  virtual ~DeliveryPicker() = default;
  // Shares the location once; an error text, or none when the live location is now the target.
  virtual QCoro::Task<std::optional<QString>> useCurrentLocation() = 0;
  // Makes a saved place the target.
  virtual QCoro::Task<> usePlace(QString placeId) = 0;
  // Opens the "Deliver to" sheet over the screen.
  virtual void show(QWidget* context) = 0;
};

// The places feature binds its picker; until then no screen offers a delivery target.
extern const Provider<DeliveryPicker> deliveryPickerProvider;
