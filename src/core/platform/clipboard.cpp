/*
 * Supplies a default clipboard whose reads and writes both fail.
 */
#include "core/platform/clipboard.h"

#include <stdexcept>

namespace {

class NoClipboard final : public Clipboard {
 public:
  QCoro::Task<> setText(QString) override {
    throw std::runtime_error("no clipboard is bound");
    // The co_return makes this a coroutine, so the exception reaches the caller at co_await and
    // not at the call.
    co_return;
  }
  QCoro::Task<QString> text() override {
    throw std::runtime_error("no clipboard is bound");
    co_return QString();
  }
};

}  // namespace

const Provider<Clipboard> clipboardProvider([](Ref&) -> std::shared_ptr<Clipboard> {
  return std::make_shared<NoClipboard>();
});
