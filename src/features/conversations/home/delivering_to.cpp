/*
 * Shows the delivery bar and switches between the live location and the default saved place. The
 * constructor gives the bar its first state, and later changes of the target reach it through
 * render(). busy_ covers the wait for the current location: the bar is told of it, and a second
 * tap meanwhile does nothing.
 */
#include "features/conversations/home/delivering_to.h"

#include <QPointer>
#include <QVBoxLayout>

#include "core/design/delivering_to_bar.h"
#include "core/errors/detach.h"
#include "core/widgets/brivo_toast.h"
#include "core/widgets/dialogs.h"
#include "features/location/presentation/delivery_target.h"
#include "features/places/presentation/providers/places_provider.h"

namespace {

std::optional<PlaceLabel> labelOf(const std::optional<DeliveryTarget>& target) {
  if (!target) return std::nullopt;
  return target->place;
}

}  // namespace

DeliveringTo::DeliveringTo(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // Checked only here. Without a picker bar_ stays null and nothing is listened to, so a picker
  // bound later does not bring the bar up.
  if (!container_.isBound(deliveryPickerProvider)) {
    hide();
    return;
  }
  const auto target = container_.readState(deliveryTargetProvider);
  bar_ = new DeliveringToBar(
      target && target->live, busy_, labelOf(target),
      [this] { container_.read(deliveryPickerProvider)->show(this); },
      [this] { detach(toggleLive(), "delivering to: live location"); }, this);
  column->addWidget(bar_);
  target_ = container_.listen(deliveryTargetProvider,
                              [this](const std::optional<DeliveryTarget>&) { render(); });
  // Read when the live location is switched off; kept alive while the bar shows.
  defaultPlace_ = container_.keep(defaultPlaceProvider);
}

void DeliveringTo::render() {
  if (!bar_) return;
  const auto target = container_.readState(deliveryTargetProvider);
  bar_->setState(target && target->live, busy_, labelOf(target));
}

QCoro::Task<> DeliveringTo::toggleLive() {
  const auto picker = container_.read(deliveryPickerProvider);
  const std::optional<Place> defaultPlace = container_.readState(defaultPlaceProvider);
  const auto target = container_.readState(deliveryTargetProvider);
  // No target at all counts as not live, so the tap then asks for the current location.
  if (!target || !target->live) {
    if (busy_) co_return;
    busy_ = true;
    render();
    // The widget may be destroyed during the wait. Both ways out of it test this pointer before
    // touching a member.
    QPointer<DeliveringTo> self(this);
    std::optional<QString> error;
    try {
      error = co_await picker->useCurrentLocation();
    } catch (const std::exception&) {
      // busy_ is cleared before the error is shown, so the switch can be tapped again.
      if (self) {
        busy_ = false;
        render();
        showError(this, std::current_exception());
      }
      co_return;
    }
    if (!self) co_return;
    busy_ = false;
    render();
    // A failure can also come back as a text without an exception; that one is shown as a toast.
    if (error) BrivoToast::error(this, *error);
    co_return;
  }
  // Following the live location with no saved place to fall back on: nothing to switch to.
  if (defaultPlace) co_await picker->usePlace(defaultPlace->id);
}
