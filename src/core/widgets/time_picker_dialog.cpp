/*
 * Builds a modal with an hour field, a minute field and an AM/PM pair, and holds no QTime of its
 * own: time() reads the widgets and display() writes them. An arrow button, an arrow key or the
 * wheel calls step(), which reads the time, changes one part and displays the result, so a number
 * typed out of range is clamped before it is stepped. OK and Return both lead to submit(), which
 * answers with the same clamped reading.
 */
#include "core/widgets/time_picker_dialog.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "core/design/app_theme.h"
#include "core/design/brivo_icons.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/widgets/dialog_parts.h"

namespace {

// A small round arrow button over or under a number of the time picker.
class StepButton : public Tappable {
 public:
  StepButton(BrivoIcon icon, const QString& name, QWidget* parent) : Tappable(parent), icon_(icon) {
    setToolTip(name);
    setAccessibleName(name);
    // The arrows refuse focus, so a click on one leaves the caret and the focus border with the
    // number being edited.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(40, 32);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const AppPalette pal = AppPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintInk(p, stadiumPath(rect()), pal.ink);
    paintIcon(p, rect(), icon_, pal.muted, 24);
  }

 private:
  BrivoIcon icon_;
};

// The number of a time picker: large digits on the secondary colour, two of them at most.
QLineEdit* timeNumberField(QWidget* parent, const QString& name) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(name);
  field->setAccessibleName(name);
  field->setAlignment(Qt::AlignCenter);
  field->setMaxLength(2);
  // The same field serves hours and minutes, so the validator admits any number of two digits,
  // such as 75. Narrowing it to the real range is left to time().
  field->setValidator(new QIntValidator(0, 99, field));
  field->setInputMethodHints(Qt::ImhDigitsOnly);
  bareInputDecoration(field, QString());
  field->setFont(TextStyle{.size = 34, .weight = 500}.font());
  field->setFixedSize(76, 60);
  return field;
}

// The box behind a number: secondary stadium-ish rounded rectangle.
class NumberBox : public QWidget {
 public:
  NumberBox(QLineEdit* field, QWidget* parent) : QWidget(parent), field_(field) {
    setAttribute(Qt::WA_TranslucentBackground);
    // As a child of the box the field is painted over its background, and eventFilter() can reach
    // the box as the field's parent. The field must already have its fixed size, because the box
    // copies it below.
    field->setParent(this);
    field->move(0, 0);
    setFixedSize(field->size());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const AppPalette pal = AppPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12);
    p.fillPath(shape, pal.secondary);
    // The focus belongs to the field, not to this box, so a change of focus does not by itself
    // repaint the border. The dialog's eventFilter() asks for that repaint.
    if (field_->hasFocus()) {
      p.setPen(QPen(pal.focusBorder, ThemeMetrics::focusedBorderWidth));
      p.drawPath(shape);
    }
  }

 private:
  QLineEdit* field_;
};

}  // namespace

TimePickerDialog::TimePickerDialog(QWidget* window, QTime initial, Done done)
    : AnswerDialog(window, std::move(done)) {
  setObjectName(QStringLiteral("time-picker"));
  auto* column = dialogColumn(panel_, QStringLiteral("Select time"));
  column->addSpacing(20);

  // Stacks an arrow, the boxed field and another arrow. Both arrows pass the field itself to
  // step(), which compares it with hour_ to tell hours from minutes.
  const auto numberColumn = [this](QLineEdit* field, const QString& what) {
    auto* holder = new QWidget(panel_);
    auto* stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    auto* up = new StepButton(BrivoIcon::expandLess, QStringLiteral("More ") + what, holder);
    auto* down = new StepButton(BrivoIcon::expandMore, QStringLiteral("Fewer ") + what, holder);
    stack->addWidget(up, 0, Qt::AlignHCenter);
    stack->addWidget(new NumberBox(field, holder), 0, Qt::AlignHCenter);
    stack->addWidget(down, 0, Qt::AlignHCenter);
    connect(up, &QAbstractButton::clicked, this, [this, field] { step(field, 1); });
    connect(down, &QAbstractButton::clicked, this, [this, field] { step(field, -1); });
    field->installEventFilter(this);
    return holder;
  };
  hour_ = timeNumberField(panel_, QStringLiteral("time-hour"));
  minute_ = timeNumberField(panel_, QStringLiteral("time-minute"));
  auto* digits = new QHBoxLayout;
  digits->setSpacing(8);
  digits->addStretch(1);
  digits->addWidget(numberColumn(hour_, QStringLiteral("hours")));
  auto* colon = new StyledText(QStringLiteral(":"), TextStyle{.size = 34, .weight = 500},
                               [](const AppPalette& p) { return p.ink; });
  digits->addWidget(colon, 0, Qt::AlignVCenter);
  digits->addWidget(numberColumn(minute_, QStringLiteral("minutes")));
  digits->addStretch(1);
  column->addLayout(digits);
  column->addSpacing(16);
  // The order of the pills matters: time() and display() take index 1 as PM. The callback looks
  // half_ up through this when it runs, so it can stand inside the expression that assigns half_.
  half_ = new SegmentedPills(
      {QStringLiteral("AM"), QStringLiteral("PM")}, 0,
      [this](int index) { half_->setSelected(index); }, {}, panel_);
  half_->setObjectName(QStringLiteral("time-half"));
  column->addWidget(half_);

  column->addSpacing(24);
  ok_ = addActions(column, QStringLiteral("OK"), QStringLiteral("dialog-confirm"));
  connect(ok_, &QAbstractButton::clicked, this, &TimePickerDialog::submit);
  for (QLineEdit* field : {hour_, minute_}) {
    connect(field, &QLineEdit::returnPressed, this, &TimePickerDialog::submit);
    // A typed number out of range settles on the nearest one when the field is left.
    connect(field, &QLineEdit::editingFinished, this, [this] { display(time()); });
  }
  // An invalid initial time opens the picker at 8:00 AM. This must follow the creation of both
  // fields and the pills, since display() writes to all three.
  display(initial.isValid() ? initial : QTime(8, 0));
  QWidget::show();
  hour_->setFocus(Qt::PopupFocusReason);
  // With the hour selected, the first digit typed replaces it. Without the selection a full field
  // such as 12 would accept no further digit.
  hour_->selectAll();
}

// Always gives a valid time, whatever the fields hold. Text that is empty or no number reads as 0,
// which becomes hour 1 or minute 0. The remainder turns 12 into 0 before the half is added, so 12
// AM is 0:00, 12 PM is 12:00 and 3 PM is 15:00.
QTime TimePickerDialog::time() const {
  const int hour12 = std::clamp(hour_->text().toInt(), 1, 12) % 12;
  const int minute = std::clamp(minute_->text().toInt(), 0, 59);
  return QTime(hour12 + (half_->selected() == 1 ? 12 : 0), minute);
}

// Expects a valid time; the 8:00 default belongs to the constructor alone.
void TimePickerDialog::setTime(QTime time) { display(time); }

void TimePickerDialog::display(QTime time) {
  // Hours 0 and 12 both show as 12, and 15 shows as 3; the pill carries the difference that is
  // lost here.
  const int twelve = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
  hour_->setText(QString::number(twelve));
  minute_->setText(QStringLiteral("%1").arg(time.minute(), 2, 10, QLatin1Char('0')));
  half_->setSelected(time.hour() >= 12 ? 1 : 0);
}

void TimePickerDialog::step(QLineEdit* field, int delta) {
  const QTime now = time();
  // The hour wraps within its half of the day, as the dial does; the minute wraps alone.
  if (field == hour_) {
    const int half = now.hour() >= 12 ? 12 : 0;
    // The added 12 keeps the sum from going negative when stepping down. From 11 PM a step up
    // gives (11 + 1 + 12) % 12 = 0, so 12 PM, and from 12 AM a step down gives 11 AM.
    display(QTime(half + ((now.hour() % 12) + delta + 12) % 12, now.minute()));
  } else {
    display(QTime(now.hour(), (now.minute() + delta + 60) % 60));
  }
}

void TimePickerDialog::submit() { answer(time()); }

bool TimePickerDialog::eventFilter(QObject* watched, QEvent* event) {
  auto* field = qobject_cast<QLineEdit*>(watched);
  if (field && (field == hour_ || field == minute_)) {
    // Focus events are only observed: they fall through to the base filter, so the field still
    // handles them itself.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
      field->parentWidget()->update();
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Up || key == Qt::Key_Down) {
        step(field, key == Qt::Key_Up ? 1 : -1);
        return true;
      }
    }
    if (event->type() == QEvent::Wheel) {
      const int dy = static_cast<QWheelEvent*>(event)->angleDelta().y();
      // One wheel event is one step, however far it scrolled. A purely horizontal scroll changes
      // nothing but is consumed all the same.
      if (dy != 0) step(field, dy > 0 ? 1 : -1);
      return true;
    }
  }
  return ModalOverlay::eventFilter(watched, event);
}

TimePickerDialog* openTimePicker(QWidget* context, QTime initial,
                                 std::function<void(std::optional<QTime>)> done) {
  return openAnswerDialog<TimePickerDialog>(context, std::move(done), initial);
}

QCoro::Task<std::optional<QTime>> pickTime(QWidget* context, QTime initial) {
  return awaitAnswerDialog<TimePickerDialog>(context, initial);
}
