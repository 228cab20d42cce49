#include "core/widgets/date_picker_dialog.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QLocale>
#include <QVBoxLayout>
#include <algorithm>

#include "core/widgets/dialog_parts.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/modal_result.h"

DatePickerDialog::DatePickerDialog(QWidget* window, QDate initial, QDate first, QDate last,
                                   std::function<void(std::optional<QDate>)> done)
    : ModalOverlay(window), panel_(new DialogPanel(this)), done_(std::move(done)) {
  setObjectName(QStringLiteral("date-picker"));
  auto* column = dialogColumn(panel_, QStringLiteral("Select date"));
  column->addSpacing(16);
  calendar_ = new QCalendarWidget(panel_);
  calendar_->setObjectName(QStringLiteral("date-calendar"));
  calendar_->setLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
  calendar_->setFirstDayOfWeek(Qt::Monday);
  calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  calendar_->setGridVisible(false);
  calendar_->setDateRange(first, last);
  calendar_->setSelectedDate(std::clamp(initial, first, last));
  calendar_->setMinimumHeight(240);
  column->addWidget(calendar_);
  column->addSpacing(16);

  const auto [cancel, ok] =
      addDialogActions(column, panel_, QStringLiteral("OK"), QStringLiteral("dialog-confirm"));
  cancel_ = cancel;
  ok_ = ok;
  connect(cancel_, &QAbstractButton::clicked, this, &ModalOverlay::dismiss);
  connect(ok_, &QAbstractButton::clicked, this, &DatePickerDialog::submit);
  connect(calendar_, &QCalendarWidget::activated, this, [this] { submit(); });
  setDismissal([this] {
    if (auto d = std::exchange(done_, {})) d(std::nullopt);
  });
  QWidget::show();
  calendar_->setFocus(Qt::PopupFocusReason);
}

DatePickerDialog::~DatePickerDialog() { dismissOnTeardown(); }

void DatePickerDialog::submit() {
  if (isClosed()) return;
  const QDate chosen = calendar_->selectedDate();
  if (auto d = std::exchange(done_, {})) d(chosen);
  finish();
}

void DatePickerDialog::layoutPanel() { placeDialog(this, panel_); }

DatePickerDialog* openDatePicker(QWidget* context, QDate initial, QDate first, QDate last,
                                 std::function<void(std::optional<QDate>)> done) {
  QWidget* window = overlayHostOf(context);
  if (!window) {
    if (done) done(std::nullopt);
    return nullptr;
  }
  return new DatePickerDialog(window, initial, first, last, std::move(done));
}

QCoro::Task<std::optional<QDate>> pickDate(QWidget* context, QDate initial, QDate first,
                                           QDate last) {
  ResultSlot<std::optional<QDate>> answer;
  openDatePicker(context, initial, first, last, answer.setter());
  co_return co_await answer.wait();
}
