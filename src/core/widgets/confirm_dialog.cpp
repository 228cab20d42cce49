/*
 * Asks a yes/no question in a modal card and reports a single bool. The constructor stacks title,
 * optional message and buttons, then shows the overlay. The buttons go through answer() and other
 * ways of closing through the dismissal handler; both take done_ out before calling it, so one
 * answer is given. openConfirm reports through a callback, and confirm wraps it for coroutines.
 */
#include "core/widgets/confirm_dialog.h"

#include <QVBoxLayout>

#include "core/design/styled_text.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/modal_result.h"

ConfirmDialog::ConfirmDialog(QWidget* window, const QString& confirmLabel, const QString& title,
                             const ConfirmOptions& options, std::function<void(bool)> done)
    : ModalOverlay(window), panel_(new DialogPanel(this)), done_(std::move(done)) {
  setObjectName(QStringLiteral("confirm-dialog"));
  auto* column = dialogColumn(panel_, title);
  if (options.message) {
    column->addSpacing(16);
    auto* message = new StyledText(*options.message, TextStyle{.size = 14, .lineHeight = 1.43},
                                   [](const AppPalette& p) { return p.muted; });
    message->setObjectName(QStringLiteral("dialog-message"));
    column->addWidget(message);
  }
  column->addSpacing(24);
  // The colour is read from the caller's palette before the dialog opens.
  const std::optional<QColor> danger =
      options.destructive ? std::optional<QColor>(AppPalette::of(window).danger) : std::nullopt;
  // A destructive action keeps the danger colour read above, while a plain one takes the ink of
  // whatever palette it is painted with.
  const auto [cancel, confirm] =
      addDialogActions(column, panel_, confirmLabel, QStringLiteral("dialog-confirm"),
                       [danger](const AppPalette& p) { return danger.value_or(p.ink); });
  cancel_ = cancel;
  confirm_ = confirm;
  connect(cancel_, &QAbstractButton::clicked, this, [this] { answer(false); });
  connect(confirm_, &QAbstractButton::clicked, this, [this] { answer(true); });
  setDismissal([this] {
    if (auto d = std::exchange(done_, {})) d(false);
  });
  show();
}

// Called while done_ still exists, since the dismissal handler uses it.
ConfirmDialog::~ConfirmDialog() { dismissOnTeardown(); }

// The cast holds because addDialogActions creates both buttons as DialogButton.
QColor ConfirmDialog::confirmColor() const { return static_cast<DialogButton*>(confirm_)->color(); }

QColor ConfirmDialog::cancelColor() const { return static_cast<DialogButton*>(cancel_)->color(); }

// A second click after closing does nothing.
void ConfirmDialog::answer(bool yes) {
  if (isClosed()) return;
  if (auto d = std::exchange(done_, {})) d(yes);
  finish();
}

void ConfirmDialog::layoutPanel() { placeDialog(this, panel_); }

ConfirmDialog* openConfirm(QWidget* context, const QString& confirmLabel, const QString& title,
                           const ConfirmOptions& options, std::function<void(bool)> done) {
  QWidget* window = overlayHostOf(context);
  if (!window) {
    if (done) done(false);
    return nullptr;
  }
  return new ConfirmDialog(window, confirmLabel, title, options, std::move(done));
}

// The strings are taken by value, so the coroutine keeps its own copies while it is suspended.
// Without a window the slot receives false before the wait begins.
QCoro::Task<bool> confirm(QWidget* context, QString confirmLabel, QString title,
                          std::optional<QString> message, bool destructive) {
  ResultSlot<bool> answer;
  openConfirm(context, confirmLabel, title, {.message = message, .destructive = destructive},
              answer.setter());
  co_return co_await answer.wait();
}
