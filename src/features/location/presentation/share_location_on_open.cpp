#include "features/location/presentation/share_location_on_open.h"

#include <QVBoxLayout>

#include "core/platform/app_lifecycle.h"

namespace {

QCoro::Task<> shareQuietly(std::shared_ptr<LocationShareOnOpen> sharer) {
  try {
    co_await sharer->shareOnOpen();
  } catch (...) {
  }
}

}  // namespace

ShareLocationOnOpen::ShareLocationOnOpen(ProviderContainer& container, QWidget* child,
                                         QWidget* parent)
    : QWidget(parent), container_(container) {
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  if (child) box->addWidget(child);
  try {
    auto lifecycle = container.read(appLifecycleProvider);
    lifecycle_ = container.keep(appLifecycleProvider);
    resumed_ = connect(lifecycle.get(), &AppLifecycle::stateChanged, this,
                       [this](AppLifecycleState state) {
                         if (state == AppLifecycleState::resumed) share();
                       });
  } catch (...) {
    // Without a lifecycle source only the first showing shares.
  }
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
  try {
    shareQuietly(container_.read(locationShareOnOpenProvider));
  } catch (...) {
  }
}
