#pragma once

#include <QString>
#include <exception>

#include "core/widgets/brivo_toast.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/date_picker_dialog.h"
#include "core/widgets/prompt_dialog.h"
#include "core/widgets/time_picker_dialog.h"

// The dialogs and toasts a screen shows: one include for all of them. Each dialog lives in a file
// of its own over dialog_parts.h; a new one adds its header here.

// The error toast with the sentence describeError makes of the error.
void showError(QWidget* context, std::exception_ptr error);
void showError(QWidget* context, const std::exception& error);
// A toast of the given kind.
void showMessage(QWidget* context, const QString& text, ToastKind kind = ToastKind::info);
