#pragma once

#include <qcoro/qcorotask.h>

#include <optional>

#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "features/apps/domain/connected_apps.h"

// The Link payment wallet as the service describes it (the app "link"), or none when this user
// has no such app (404); fetched for the signed-in user while something watches it.
class LinkWalletNotifier final : public AsyncNotifier<std::optional<ConnectedApp>> {
  Q_OBJECT
 public:
  static constexpr auto kSlug = "link";

  explicit LinkWalletNotifier(Ref& ref);

  // Removes the wallet on the service and only then records "app_disconnected"; a refusal
  // reaches the caller and records nothing.
  QCoro::Task<> remove();

 private:
  Ref& ref_;
};

// Released when nobody watches it: each visit of the wallet fetches afresh; invalidated after
// every action and on every return to the app.
extern const NotifierProvider<LinkWalletNotifier> linkWalletProvider;
