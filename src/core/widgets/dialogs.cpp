/*
 * Shows an error or a plain text as a toast on the given widget; both error forms take their
 * wording from describeError.
 */
#include "core/widgets/dialogs.h"

#include "core/errors/app_exception.h"

void showError(QWidget* context, std::exception_ptr error) {
  BrivoToast::error(context, describeError(error));
}

void showError(QWidget* context, const std::exception& error) {
  BrivoToast::error(context, describeError(error));
}

void showMessage(QWidget* context, const QString& text, ToastKind kind) {
  BrivoToast::show(context, text, kind);
}
