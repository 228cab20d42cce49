/*
 * Hands the device's account data over to the current user each time the user id changes, and
 * removes the files of the user it replaces. The work runs detached, so building the provider does
 * not wait for it.
 */
#include "features/auth/presentation/providers/account_janitor.h"

#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/utils/log.h"
#include "features/auth/data/account_data.h"
#include "features/auth/presentation/providers/auth_providers.h"

namespace {

// Both arguments are taken by value because the coroutine can outlive the provider build that
// started it.
QCoro::Task<> handOverAndEmpty(std::shared_ptr<AccountData> data, std::optional<QString> uid) {
  try {
    const auto previous = co_await data->handOver(uid);
    if (previous) co_await data->forgetFiles(*previous);
  } catch (const std::exception& e) {
    // Nothing waits for the janitor; a failed wipe is tried again at the next change.
    logLine(QStringLiteral("[auth] the account hand-over failed: ") + errorText(e));
  }
}

}  // namespace

const Provider<AccountJanitor> accountJanitorProvider([](Ref& ref) {
  const auto uid = ref.watchState(currentUidProvider);
  auto data = ref.watch(accountDataProvider);
  detach(handOverAndEmpty(std::move(data), uid), "account hand-over");
  return AccountJanitor{};
});
