/*
 * Wraps the application's content and decides when opening or returning to it is worth a location
 * share. The first show queues one share; after that, lifecycle changes go through follow(), which
 * remembers when the application left the front and whether it went out of sight. Both paths end
 * in share(), which runs detached and only logs a failure.
 */
#include "features/location/presentation/share_location_on_open.h"

#include <QVBoxLayout>

#include "core/di/core_providers.h"
#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/platform/app_lifecycle.h"
#include "core/utils/log.h"
#include "features/location/presentation/providers/live_location_provider.h"

namespace {

// Sharing on open is a courtesy: its failures (no permission, no fix, no service) are ignored.
QCoro::Task<> shareIgnoringFailure(std::shared_ptr<LocationShareOnOpen> sharer) {
  try {
    co_await sharer->shareOnOpen();
  } catch (const std::exception& e) {
    logLine(QStringLiteral("[location] not shared on open: ") + errorText(e));
  }
}

// The live location's own open-time share.
class LiveShareOnOpen final : public LocationShareOnOpen {
 public:
  explicit LiveShareOnOpen(Ref& ref) : ref_(ref) {}
  QCoro::Task<> shareOnOpen() override {
    // The local pointer keeps the notifier alive through the wait, even if the provider is rebuilt
    // meanwhile.
    auto live = ref_.read(liveLocationProvider);
    co_await live->shareOnOpen();
  }

 private:
  Ref& ref_;
};

}  // namespace

ShareLocationOnOpen::ShareLocationOnOpen(ProviderContainer& container, QWidget* child,
                                         QWidget* parent)
    : QWidget(parent), container_(container) {
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  if (child) box->addWidget(child);
  auto lifecycle = container.read(appLifecycleProvider);
  lifecycle_ = container.keep(appLifecycleProvider);
  // Started away from the front: the first return counts from now.
  if (lifecycle->state() != AppLifecycleState::resumed) follow(lifecycle->state());
  resumed_ = connect(lifecycle.get(), &AppLifecycle::stateChanged, this,
                     [this](AppLifecycleState state) { follow(state); });
}

void ShareLocationOnOpen::follow(AppLifecycleState state) {
  const QDateTime now = container_.read(clockProvider)->now();
  if (state != AppLifecycleState::resumed) {
    // Only the first step away sets the time. Leaving the front at 10:00 and being hidden at 10:05
    // still counts from 10:00.
    if (!awaySince_) awaySince_ = now;
    if (state == AppLifecycleState::hidden || state == AppLifecycleState::paused)
      outOfSight_ = true;
    return;
  }
  // Nine minutes away but in sight is 540,000 ms, under the 600,000 needed, so nothing is shared;
  // exactly ten minutes shares, and so does one second hidden. A resume with no departure before
  // it leaves both conditions false.
  const bool back =
      outOfSight_ || (awaySince_ && awaySince_->msecsTo(now) >=
                                        std::chrono::milliseconds(kAwayToShareAgain).count());
  awaySince_.reset();
  outOfSight_ = false;
  if (back) share();
}

// QObject would drop the connection only after this class's members are destroyed, so it is ended
// here, while follow() could still use them.
ShareLocationOnOpen::~ShareLocationOnOpen() { disconnect(resumed_); }

void ShareLocationOnOpen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Qt sends a show event each time the widget is shown again; only the first one starts a share
  // here.
  if (shown_) return;
  shown_ = true;
  // After the first frame, so the share never holds up the first paint.
  QMetaObject::invokeMethod(
      this, [this] { share(); }, Qt::QueuedConnection);
}

void ShareLocationOnOpen::share() {
  // Counts shares started, whatever their outcome.
  ++shares_;
  detach(shareIgnoringFailure(container_.read(locationShareOnOpenProvider)),
         "location share on open");
}

const Provider<LocationShareOnOpen> locationShareOnOpenProvider(
    [](Ref& ref) -> std::shared_ptr<LocationShareOnOpen> {
      return std::make_shared<LiveShareOnOpen>(ref);
    });
