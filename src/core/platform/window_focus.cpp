/*
 * Supplies a default whose request to come to the front has no effect.
 */
#include "core/platform/window_focus.h"

namespace {

class NoWindowFocus final : public WindowFocus {
 public:
  void bringToFront() override {}
};

}  // namespace

const Provider<WindowFocus> windowFocusProvider([](Ref&) -> std::shared_ptr<WindowFocus> {
  return std::make_shared<NoWindowFocus>();
});
