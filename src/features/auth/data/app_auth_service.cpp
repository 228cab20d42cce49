/*
 * Wraps the gateway's sign-in calls and publishes session changes. The gateway's signal and the
 * end of each sign-in or sign-out both lead to publish(), which compares the fresh session with
 * the last one, so the same change is announced once.
 */
#include "features/auth/data/app_auth_service.h"

#include <QMetaObject>
#include <stdexcept>

AppAuthService::AppAuthService(std::shared_ptr<AuthGateway> gateway)
    : gateway_(std::move(gateway)) {
  last_ = current();
  // Only the fact of a change counts: the session is read afresh, as for every publication.
  if (gateway_) connect(gateway_.get(), &AuthGateway::userChanged, this, [this] { publish(); });
}

AppAuthService::~AppAuthService() = default;

std::optional<AuthSession> AppAuthService::current() const {
  if (!gateway_) return std::nullopt;
  const auto user = gateway_->currentUser();
  if (!user) return std::nullopt;
  return AuthSession{user->userId, user->email, user->displayName, user->photoUrl};
}

QCoro::Task<std::optional<QString>> AppAuthService::idToken(bool forceRefresh) {
  if (!gateway_) co_return std::nullopt;
  std::optional<QString> token = co_await gateway_->idToken(forceRefresh);
  co_return token;
}

QCoro::Task<> AppAuthService::signInWithGoogle() {
  if (!gateway_) throw std::logic_error(kFirebaseNotConfigured);
  // The service may be destroyed while the gateway is working; the token, taken before the wait,
  // tells afterwards whether members may still be touched.
  const auto alive = lifetime_.token();
  co_await gateway_->signInWithGoogle();
  if (alive) publish();
}

QCoro::Task<> AppAuthService::signInWithApple() {
  if (!gateway_) throw std::logic_error(kFirebaseNotConfigured);
  const auto alive = lifetime_.token();
  co_await gateway_->signInWithApple();
  if (alive) publish();
}

QCoro::Task<> AppAuthService::signOut() {
  if (!gateway_) co_return;
  const auto alive = lifetime_.token();
  co_await gateway_->signOut();
  if (alive) publish();
}

void AppAuthService::publish() {
  const auto next = current();
  if (next == last_ || closed_) return;
  last_ = next;
  // Queued, so listeners run from the event loop and not inside the gateway's call. Each gets the
  // session captured here, even if another change follows.
  QMetaObject::invokeMethod(
      this, [this, next] { emit changes(next); }, Qt::QueuedConnection);
}
