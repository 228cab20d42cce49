/*
 * Runs the form that creates or edits a routine, and the helpers that open it in a sheet and
 * delete a routine. The chosen time, the days and two flags are the form's state; the setters
 * change them and call render(), which brings the pill, chips, summary and buttons into line.
 * schedule() derives the cron text from that state, or returns the stored text while it has to be
 * kept. save() validates, sends through the routines notifier and closes the sheet on success. The
 * form's coroutines hold a QPointer to it, because the sheet may be gone when they resume.
 */
#include "features/settings/presentation/widgets/routine_form.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "core/design/bits.h"
#include "core/design/brivo_icons.h"
#include "core/design/pills.h"
#include "core/di/core_providers.h"
#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "core/widgets/dialogs.h"
#include "features/settings/presentation/widgets/rotating_hint.h"

namespace {

const QSet<int> kEveryDay{1, 2, 3, 4, 5, 6, 7};
constexpr std::array<const char*, 7> kDayLetters{"M", "T", "W", "T", "F", "S", "S"};
constexpr int kDefaultHour = 8;

// A text button with a mark, in the danger colour.
class DangerAction final : public Tappable {
 public:
  DangerAction(BrivoIcon icon, const QString& label, QWidget* parent = nullptr)
      : Tappable(parent), icon_(icon) {
    setText(label);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override {
    // The fixed numbers are the icon (18), the gap after it (8) and 12 free at each side (24).
    // paintEvent() uses the same measures, so change them together.
    return QSize(qCeil(QFontMetricsF(labelFont()).horizontalAdvance(text())) + 18 + 8 + 24, 40);
  }

 protected:
  static QFont labelFont() { return TextStyle{.size = 14, .weight = 500}.font(); }
  void paintEvent(QPaintEvent*) override {
    const AppPalette pal = AppPalette::of(this);
    const QColor color = isEnabled() ? pal.danger : ColorFade::fade(pal.danger, 0.45);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintInk(p, stadiumPath(rect()), pal.danger);
    paintIcon(p, QRectF(12, 0, 18, height()), icon_, color, 18);
    const QFont font = labelFont();
    const QFontMetricsF fm(font);
    p.setFont(font);
    p.setPen(color);
    // Centres the text on its baseline: with an ascent of 13 and a descent of 3, a height of 40
    // gives 20 + 5 = 25.
    p.drawText(QPointF(12 + 18 + 8, height() / 2.0 + (fm.ascent() - fm.descent()) / 2), text());
  }

 private:
  BrivoIcon icon_;
};

// The time as the desktop writes times, to the minute (some locales' short form has seconds).
QString clockText(QTime time) {
  // Takes the separator along with the seconds, so "HH:mm:ss" becomes "HH:mm" and "h:mm:ss AP"
  // becomes "h:mm AP".
  static const QRegularExpression seconds(QStringLiteral("[:.]?s+"));
  QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
  format.remove(seconds);
  return QLocale::system().toString(time, format.trimmed());
}

}  // namespace

// Wraps around, so a caller can keep counting up: with four examples, index 5 gives the one at 1.
// The index must not be negative.
const RoutineExample& routineExample(int index) {
  return kRoutineExamples[size_t(index % int(kRoutineExamples.size()))];
}

RoutineForm::RoutineForm(ProviderContainer& container, std::optional<RoutinePrefill> prefill,
                         std::optional<Routine> routine, QWidget* parent)
    : QWidget(parent),
      container_(container),
      prefill_(std::move(prefill)),
      routine_(std::move(routine)) {
  setObjectName(QStringLiteral("routine-form"));
  // Stays empty when the stored schedule cannot be read as a time with days. The form then starts
  // from the fallbacks below, while keepsSchedule() protects the stored text. A prefill that has
  // only a minute of 30 starts at 8:30.
  if (routine_) editingTime_ = cronTime(routine_->schedule);
  const std::optional<RoutinePrefill>& pre = prefill_;
  // Each of the hour and the minute falls back on its own.
  const int hour =
      editingTime_ ? editingTime_->hour : (pre && pre->hour ? *pre->hour : kDefaultHour);
  const int minute = editingTime_ ? editingTime_->minute : (pre && pre->minute ? *pre->minute : 0);
  // QTime is invalid outside these ranges, so an hour of 24 becomes 23 here.
  time_ = QTime(std::clamp(hour, 0, 23), std::clamp(minute, 0, 59));
  days_ =
      editingTime_ ? editingTime_->weekdays : (pre && pre->weekdays ? *pre->weekdays : kEveryDay);
  const QString name =
      routine_ ? routine_->name : (pre ? pre->name.value_or(QString()) : QString());
  const QString instruction =
      routine_ ? routine_->instruction : (pre ? pre->instruction.value_or(QString()) : QString());
  keep_ = container_.keep(routinesProvider);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(
      new FormTitle(editing() ? QStringLiteral("Edit routine") : QStringLiteral("New routine")));
  column->addSpacing(16);
  name_ = new FormField(
      {
          .label = QStringLiteral("Name"),
          .key = QStringLiteral("routine-name"),
          .onChanged = [this](const QString&) { placeHints(); },
          .autofocus = blank(),
          .capitalization = TextCapitalization::sentences,
          .keyboardType = KeyboardType::text,
          .text = name,
      },
      &requiredText);
  column->addWidget(name_);
  column->addSpacing(12);
  instruction_ = new FormField(
      {
          .label = QStringLiteral("Instruction"),
          .minLines = 2,
          .maxLines = 5,
          .key = QStringLiteral("routine-instruction"),
          .onChanged = [this](const QString&) { placeHints(); },
          .capitalization = TextCapitalization::sentences,
          .keyboardType = KeyboardType::multiline,
          .text = instruction,
      },
      &requiredText);
  column->addWidget(instruction_);

  const TextStyle hintStyle{.size = 15};
  const RoutineExample& example = routineExample(exampleIndex_);
  // The hints are children of the inner editors and belong to no layout, so placeHints() has to
  // set their position and size.
  nameHint_ = new RotatingHint(QString::fromUtf8(example.name), hintStyle, &muted, {},
                               name_->field()->lineEdit());
  nameHint_->setObjectName(QStringLiteral("routine-name-hint"));
  instructionHint_ = new RotatingHint(
      QLatin1Char('"') + QString::fromUtf8(example.instruction) + QLatin1Char('"'), hintStyle,
      &muted, QStringLiteral("Try "), instruction_->field()->textEdit()->viewport());
  instructionHint_->setObjectName(QStringLiteral("routine-instruction-hint"));
  // The editors get their size after this constructor, and again whenever the sheet changes width;
  // eventFilter() places the hints anew each time.
  name_->field()->lineEdit()->installEventFilter(this);
  instruction_->field()->textEdit()->viewport()->installEventFilter(this);

  column->addSpacing(20);
  column->addWidget(new SectionCaps(QStringLiteral("Time"), QMargins(4, 0, 0, 8), 0.15));
  timePill_ = new OutlinePill(QString(), [this] { detach(chooseTime(), "routine form: time"); },
                              {.icon = BrivoIcon::schedule,
                               .expand = false,
                               .height = 40,
                               .fontSize = 14,
                               .padding = 16,
                               .key = QStringLiteral("routine-time")});
  column->addWidget(timePill_, 0, Qt::AlignLeft);
  column->addSpacing(20);
  column->addWidget(new SectionCaps(QStringLiteral("Days"), QMargins(4, 0, 0, 8), 0.15));
  auto* chips = new QHBoxLayout;
  chips->setSpacing(6);
  for (int day = 1; day <= 7; ++day) {
    auto* chip = new ChipPill(QString::fromLatin1(kDayLetters[size_t(day - 1)]), false,
                              [this, day] { toggleDay(day); });
    chip->setObjectName(QStringLiteral("routine-day-%1").arg(day));
    // The letters T and S each stand for two days, so the full name goes to screen readers and the
    // tooltip.
    chip->setAccessibleName(dayName(day));
    chip->setToolTip(dayName(day));
    chips->addWidget(chip);
    dayChips_.append(chip);
  }
  chips->addStretch(1);
  column->addLayout(chips);
  column->addSpacing(14);
  summary_ = new StyledText({}, TextStyle{.size = 13, .lineHeight = 1.35}, &muted);
  summary_->setObjectName(QStringLiteral("routine-summary"));
  column->addWidget(summary_);
  column->addSpacing(20);
  // Created without a label or an action; render() supplies both, as they depend on the state.
  save_ = new InkPill(QString(), {}, {.key = QStringLiteral("routine-save")});
  column->addWidget(save_);
  if (editing()) {
    column->addSpacing(8);
    auto* remove = new DangerAction(BrivoIcon::deleteOutline, QStringLiteral("Delete routine"));
    remove->setObjectName(QStringLiteral("routine-delete"));
    connect(remove, &QAbstractButton::clicked, this,
            [this] { detach(deleteFromForm(), "routine form: delete"); });
    column->addWidget(remove, 0, Qt::AlignHCenter);
    delete_ = remove;
  }
  // Only a blank form shows its examples moving, both hints together.
  if (blank())
    examples_ = container_.read(clockProvider)->repeating(kExampleTurn, [this] { turnExample(); });
  // Has to come after all the widgets are created, since render() uses them without checks, apart
  // from delete_, which exists only when editing.
  render();
}

// True for an unreadable schedule until the first change. That change replaces the schedule as a
// whole: with no prefill, switching Monday off gives 8:00 from Tuesday to Sunday, and nothing of
// the stored text remains.
bool RoutineForm::keepsSchedule() const { return routine_ && !editingTime_ && !scheduleTouched_; }

QString RoutineForm::schedule() const {
  if (keepsSchedule()) return routine_->schedule;
  return cronFor(time_.hour(), time_.minute(), days_);
}

QString RoutineForm::summary() const {
  // Comes before schedule(), because a set without days makes no routine; save() turns it down as
  // well.
  if (days_.isEmpty()) return QStringLiteral("Pick at least one day");
  return describeCron(schedule());
}

// Both hints change in one call, so the name and the instruction shown always belong to the same
// example. "Try " is the hint's prefix and stays in place.
void RoutineForm::turnExample() {
  ++exampleIndex_;
  const RoutineExample& example = routineExample(exampleIndex_);
  nameHint_->setText(QString::fromUtf8(example.name));
  instructionHint_->setText(QLatin1Char('"') + QString::fromUtf8(example.instruction) +
                            QLatin1Char('"'));
}

void RoutineForm::toggleDay(int weekday) {
  // A tap during a save is ignored, so the chips keep showing the days that were sent.
  if (saving_) return;
  scheduleTouched_ = true;
  // remove() tells whether the day was there: from {1, 3}, a tap on 3 leaves {1}, and the next tap
  // puts it back.
  if (!days_.remove(weekday)) days_.insert(weekday);
  render();
}

void RoutineForm::setTime(QTime time) {
  if (!time.isValid()) return;
  // Drops seconds, as only the hour and the minute go into the schedule.
  time_ = QTime(time.hour(), time.minute());
  scheduleTouched_ = true;
  render();
}

QCoro::Task<> RoutineForm::chooseTime() {
  QPointer<RoutineForm> self(this);
  const std::optional<QTime> chosen = co_await pickTime(this, time_);
  // A cancelled picker returns before setTime(), so scheduleTouched_ stays as it was and an
  // unreadable schedule is still kept.
  if (!self || !chosen) co_return;
  setTime(*chosen);
}

void RoutineForm::render() {
  // For a kept schedule, time_ is only a fallback, and showing it would claim a time the routine
  // may not have.
  timePill_->setLabel(keepsSchedule() ? QStringLiteral("Change time") : clockText(time_));
  for (int day = 1; day <= 7; ++day) dayChips_[day - 1]->setSelected(days_.contains(day));
  summary_->setText(summary());
  save_->setLabel(saving_     ? QStringLiteral("Saving…")
                  : editing() ? QStringLiteral("Save changes")
                              : QStringLiteral("Create routine"));
  const bool canSave = !saving_ && !days_.isEmpty();
  // The pill gets an empty callback while a save runs or no day is chosen, so a tap cannot start
  // one.
  save_->setOnTap(canSave ? [this] { detach(save(), "routine form: save"); }
                          : std::function<void()>());
  if (delete_) delete_->setEnabled(!saving_);
  placeHints();
}

// Runs on every edit, on a resize and from render(). Each hint shows only while its own field is
// empty, so it never lies over typed text.
void RoutineForm::placeHints() {
  QLineEdit* line = name_->field()->lineEdit();
  nameHint_->setVisible(line->text().isEmpty());
  const int lineHeight = nameHint_->sizeHint().height();
  // Centres the one-line hint: in an editor 40 high, a hint of 20 starts at 10.
  nameHint_->setGeometry(0, (line->height() - lineHeight) / 2, line->width(), lineHeight);
  QPlainTextEdit* edit = instruction_->field()->textEdit();
  instructionHint_->setVisible(edit->toPlainText().isEmpty());
  // The document keeps this margin around its text, so the same inset starts the hint where typing
  // will start. A margin of 4 leaves 192 of a viewport 200 wide.
  const int margin = qRound(edit->document()->documentMargin());
  instructionHint_->setGeometry(margin, margin, edit->viewport()->width() - 2 * margin,
                                edit->viewport()->height() - 2 * margin);
}

bool RoutineForm::eventFilter(QObject* watched, QEvent* event) {
  // Only watches: the event goes on to the editor, which still handles its own resize.
  if (event->type() == QEvent::Resize) placeHints();
  return QWidget::eventFilter(watched, event);
}

QCoro::Task<> RoutineForm::save() {
  if (saving_) co_return;
  // Both fields show their message; nothing is checked while typing.
  const bool nameOk = name_->validate();
  const bool instructionOk = instruction_->validate();
  if (!nameOk || !instructionOk || days_.isEmpty()) co_return;
  QPointer<RoutineForm> self(this);
  // Set before the first co_await, so a second call made while this one waits ends at the check
  // above.
  saving_ = true;
  render();
  const QString name = name_->text().trimmed();
  const QString instruction = instruction_->text().trimmed();
  auto routines = container_.read(routinesProvider);
  const NewRoutine added{
      .name = name,
      .instruction = instruction,
      .schedule = schedule(),
      .connectionId = prefill_ ? prefill_->connectionId : std::nullopt,
  };
  // Editing sends only what changed.
  auto send =
      routine_ ? routines->edit(*routine_, name, instruction, schedule()) : routines->add(added);
  // A failure comes back as a value rather than an exception, so both outcomes pass through the
  // same reset of saving_ before they part.
  const auto [failure] = co_await settle(std::move(send));
  if (!self) co_return;
  saving_ = false;
  render();
  // The sheet stays open after a failure with everything the user typed, ready for another try.
  if (failure) {
    showError(this, failure);
    co_return;
  }
  closeFormSheet(this);
}

// Closes the sheet only after a real deletion; if the user declines or the request fails, the form
// stays. The routine goes to deleteRoutine() as a copy, so that call does not depend on the form
// while it waits.
QCoro::Task<> RoutineForm::deleteFromForm() {
  if (!routine_ || saving_) co_return;
  QPointer<RoutineForm> self(this);
  bool deleted = false;
  try {
    deleted = co_await deleteRoutine(this, container_, *routine_);
  } catch (const std::exception& error) {
    if (self) showError(this, error);
    co_return;
  }
  if (self && deleted) closeFormSheet(this);
}

// The prefill is captured by value, so the builder has its own copy. The container is captured by
// reference and must outlive the sheet.
QCoro::Task<> showNewRoutineSheet(QWidget* context, ProviderContainer& container,
                                  std::optional<RoutinePrefill> prefill) {
  auto sheet = showFormSheet(
      context, [&container, prefill] { return new RoutineForm(container, prefill, std::nullopt); });
  co_await std::move(sheet);
}

QCoro::Task<> showEditRoutineSheet(QWidget* context, ProviderContainer& container,
                                   Routine routine) {
  auto sheet = showFormSheet(
      context, [&container, routine] { return new RoutineForm(container, std::nullopt, routine); });
  co_await std::move(sheet);
}

// The routine is taken by value, so its name and id stay valid while the dialog is open. The
// container and its notifier are touched only after the user agrees.
QCoro::Task<bool> deleteRoutine(QWidget* context, ProviderContainer& container, Routine routine) {
  const bool yes = co_await confirm(context, QStringLiteral("Delete"),
                                    QStringLiteral("Delete ") + routine.name + QStringLiteral("?"),
                                    std::nullopt, true);
  if (!yes) co_return false;
  auto routines = container.read(routinesProvider);
  co_await routines->remove(routine.id);
  co_return true;
}
