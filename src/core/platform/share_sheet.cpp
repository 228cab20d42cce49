/*
 * Supplies a default share sheet that fails on use.
 */
#include "core/platform/share_sheet.h"

#include <stdexcept>

namespace {

class NoShareSheet final : public ShareSheet {
 public:
  QCoro::Task<> share(QString, QString, std::optional<QRect>) override {
    throw std::runtime_error("no share sheet on this platform");
    // Keeps this a coroutine, so the failure surfaces when the task is awaited.
    co_return;
  }
};

}  // namespace

const Provider<ShareSheet> shareSheetProvider([](Ref&) -> std::shared_ptr<ShareSheet> {
  return std::make_shared<NoShareSheet>();
});
