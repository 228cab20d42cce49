#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <optional>

#include "core/di/provider_container.h"
#include "features/location/domain/delivery_target.h"

class QWidget;

// What the user chose for deliveries; automatic again for another user. Kept in memory only.
using DeliveryChoiceNotifier = ValueNotifier<DeliveryChoice>;
extern const NotifierProvider<DeliveryChoiceNotifier> deliveryChoiceProvider;

// Where deliveries go now, recomputed whenever the choice, the places, the fix or the named place
// changes. While the places first load, or the open-time share has not finished without a fresh
// fix, it shows the target remembered for the user; an automatic target is remembered.
using DeliveryTargetNotifier = ValueNotifier<std::optional<DeliveryTarget>>;
extern const NotifierProvider<DeliveryTargetNotifier> deliveryTargetProvider;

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

// The picker's choices over the location and the delivery choice; the sheet that shows them
// comes from the screens that draw it.
class LiveDeliveryPicker : public DeliveryPicker {
 public:
  explicit LiveDeliveryPicker(Ref& ref) : ref_(ref) {}

  QCoro::Task<std::optional<QString>> useCurrentLocation() override;
  QCoro::Task<> usePlace(QString placeId) override;

 protected:
  Ref& ref_;
};

// Start-up binds the sheet's picker (deliveryPickerBinding); until then no screen offers a
// delivery target.
extern const Provider<DeliveryPicker> deliveryPickerProvider;
