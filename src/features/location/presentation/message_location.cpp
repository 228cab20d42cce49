#include "features/location/presentation/message_location.h"

const Provider<MessageLocation> messageLocationProvider([](Ref&) {
  return std::make_shared<MessageLocation>();
});
