#pragma once

#include <qcoro/qcorotask.h>

#include <QAbstractButton>
#include <QVBoxLayout>
#include <functional>
#include <optional>
#include <utility>

#include "core/widgets/dialog_parts.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/modal_result.h"

// A dialog card that answers with one value, or with nothing when it closes any other way
// (Cancel, the scrim, Escape, its window going away). It holds the card, Cancel and the
// confirming button at its foot, and gives its answer at most once.
template <typename T>
class AnswerDialog : public ModalOverlay {
 public:
  using Answer = T;
  using Done = std::function<void(std::optional<T>)>;

  ~AnswerDialog() override { dismissOnTeardown(); }

  QAbstractButton* cancelButton() const { return cancel_; }

 protected:
  AnswerDialog(QWidget* window, Done done)
      : ModalOverlay(window), panel_(new DialogPanel(this)), done_(std::move(done)) {
    setDismissal([this] {
      if (auto d = std::exchange(done_, {})) d(std::nullopt);
    });
  }

  QWidget* panel() const override { return panel_; }
  void layoutPanel() override { placeDialog(this, panel_); }

  // Cancel and the confirming button at the foot of the column; Cancel dismisses the dialog.
  // Returns the confirming button.
  QAbstractButton* addActions(QVBoxLayout* column, const QString& label, const QString& key) {
    const auto [cancel, confirm] = addDialogActions(column, panel_, label, key);
    cancel_ = cancel;
    connect(cancel_, &QAbstractButton::clicked, this, &ModalOverlay::dismiss);
    return confirm;
  }

  // Gives the answer and closes; nothing once the dialog has closed.
  void answer(std::optional<T> value) {
    if (isClosed()) return;
    if (auto d = std::exchange(done_, {})) d(std::move(value));
    finish();
  }

  QWidget* panel_;

 private:
  QAbstractButton* cancel_ = nullptr;
  Done done_;
};

// Opens a dialog D over the context's window, made of the window, args and done; without a
// window the answer is nothing at once.
template <typename D, typename... Args>
D* openAnswerDialog(QWidget* context, typename D::Done done, Args&&... args) {
  QWidget* window = overlayHostOf(context);
  if (!window) {
    if (done) done(std::nullopt);
    return nullptr;
  }
  return new D(window, std::forward<Args>(args)..., std::move(done));
}

// The same as a coroutine: the answer, or nothing when the dialog closed without one.
template <typename D, typename... Args>
QCoro::Task<std::optional<typename D::Answer>> awaitAnswerDialog(QWidget* context, Args... args) {
  ResultSlot<std::optional<typename D::Answer>> answer;
  openAnswerDialog<D>(context, answer.setter(), std::move(args)...);
  co_return co_await answer.wait();
}
