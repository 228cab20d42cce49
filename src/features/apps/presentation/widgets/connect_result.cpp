/*
 * Shows the outcome of a connect as a toast: connectResultToast supplies the text and tone, or
 * nothing when the outcome stays silent, and the tone selects the kind of toast.
 */
#include "features/apps/presentation/widgets/connect_result.h"

#include "core/widgets/brivo_toast.h"

void showConnectResult(QWidget* context, const QString& appName, ConnectResult result) {
  const std::optional<ConnectToast> toast = connectResultToast(appName, result);
  if (!toast) return;
  switch (toast->tone) {
    case ConnectToastTone::success:
      BrivoToast::show(context, toast->text, ToastKind::success);
      return;
    case ConnectToastTone::error:
      BrivoToast::show(context, toast->text, ToastKind::error);
      return;
    case ConnectToastTone::info:
      BrivoToast::show(context, toast->text, ToastKind::info);
      return;
  }
}
