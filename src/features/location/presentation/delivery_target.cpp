#include "features/location/presentation/delivery_target.h"

const NotifierProvider<DeliveryTargetNotifier> deliveryTargetProvider([](Ref&) {
  return std::make_shared<DeliveryTargetNotifier>();
});

const NotifierProvider<DefaultPlaceNotifier> defaultPlaceProvider([](Ref&) {
  return std::make_shared<DefaultPlaceNotifier>();
});

const Provider<DeliveryPicker> deliveryPickerProvider(Unbound{"deliveryPickerProvider"});
