#include "features/location/presentation/share_location_on_open.h"

#include <QVBoxLayout>

#include "core/errors/detach.h"
#include "core/platform/app_lifecycle.h"

namespace {

// Sharing on open is a courtesy: its failures (no permission, no fix, no service) are ignored.
QCoro::Task<> shareIgnoringFailure(std::shared_ptr<LocationShareOnOpen> sharer) {
  try {
    co_await sharer->shareOnOpen();
  } catch (const std::exception&) {
  }
}

}  // namespace

ShareLocationOnOpen::ShareLocationOnOpen(ProviderContainer& container, QWidget* child,
                                         QWidget* parent)
    : QWidget(parent), container_(container) {
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  if (child) box->addWidget(child);
  auto lifecycle = container.read(appLifecycleProvider);
  lifecycle_ = container.keep(appLifecycleProvider);
  resumed_ =
      connect(lifecycle.get(), &AppLifecycle::stateChanged, this, [this](AppLifecycleState state) {
        if (state == AppLifecycleState::resumed) share();
      });
}

ShareLocationOnOpen::~ShareLocationOnOpen() { disconnect(resumed_); }

void ShareLocationOnOpen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_) return;
  shown_ = true;
  // After the first frame, so the share never holds up the first paint.
  QMetaObject::invokeMethod(
      this, [this] { share(); }, Qt::QueuedConnection);
}

void ShareLocationOnOpen::share() {
  ++shares_;
  detach(shareIgnoringFailure(container_.read(locationShareOnOpenProvider)),
         "location share on open");
}

const Provider<LocationShareOnOpen> locationShareOnOpenProvider([](Ref&) {
  return std::make_shared<LocationShareOnOpen>();
});
