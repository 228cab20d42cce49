#include "core/widgets/dialogs.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "core/design/app_theme.h"
#include "core/design/brivo_icons.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/errors/app_exception.h"
#include "core/widgets/modal_result.h"

void showError(QWidget* context, std::exception_ptr error) {
  BrivoToast::error(context, describeError(error));
}

void showError(QWidget* context, const std::exception& error) {
  BrivoToast::error(context, describeError(error));
}

void showMessage(QWidget* context, const QString& text, ToastKind kind) {
  BrivoToast::show(context, text, kind);
}

namespace {

constexpr int kPadding = 24;
constexpr int kInsetH = 40;  // the window's margin around a dialog
constexpr int kMinWidth = 280;
constexpr int kMaxWidth = 400;

// A text button of a dialog: a label in its colour on a stadium state layer.
class DialogButton : public Tappable {
 public:
  using ColorFn = std::function<QColor(const AppPalette&)>;
  DialogButton(const QString& label, ColorFn color, QWidget* parent)
      : Tappable(parent), color_(std::move(color)) {
    setText(label);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  QColor color() const { return color_(AppPalette::of(this)); }
  QSize sizeHint() const override {
    const QFontMetricsF fm(font());
    return QSize(qCeil(fm.horizontalAdvance(text()) + 24), 40);
  }

 protected:
  static QFont font() { return TextStyle{.size = 14, .weight = 500, .letterSpacing = 0.1}.font(); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintInk(p, stadiumPath(rect()), color());
    const QFont f = font();
    const QFontMetricsF fm(f);
    p.setFont(f);
    p.setPen(color());
    p.drawText(QPointF((width() - fm.horizontalAdvance(text())) / 2,
                       height() / 2.0 + (fm.ascent() - fm.descent()) / 2),
               text());
  }

 private:
  ColorFn color_;
};

// The foot of a dialog: Cancel, then the confirming action, both at the end of the row.
struct DialogActions {
  DialogButton* cancel;
  DialogButton* confirm;
};

QColor inkOf(const AppPalette& p) { return p.ink; }

DialogActions addDialogActions(QVBoxLayout* column, QWidget* panel, const QString& confirmLabel,
                               const QString& confirmKey,
                               DialogButton::ColorFn confirmColor = inkOf) {
  auto* actions = new QHBoxLayout;
  actions->setSpacing(8);
  actions->addStretch(1);
  auto* cancel = new DialogButton(QStringLiteral("Cancel"), inkOf, panel);
  cancel->setObjectName(QStringLiteral("dialog-cancel"));
  auto* confirm = new DialogButton(confirmLabel, std::move(confirmColor), panel);
  confirm->setObjectName(confirmKey);
  actions->addWidget(cancel);
  actions->addWidget(confirm);
  column->addLayout(actions);
  return {cancel, confirm};
}

// The theme's text field frame: filled card, radius 28, input border (focus border when focused).
class FieldFrame : public QWidget {
 public:
  explicit FieldFrame(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
  }
  void setField(QWidget* field) { field_ = field; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const AppPalette pal = AppPalette::of(this);
    const bool focused = field_ && field_->hasFocus();
    const qreal w = focused ? ThemeMetrics::focusedBorderWidth : 1.0;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
    const QPainterPath shape = roundedPath(r, ThemeMetrics::fieldRadius);
    p.fillPath(shape, pal.card);
    p.setPen(QPen(focused ? pal.focusBorder : pal.inputBorder, w));
    p.drawPath(shape);
  }

 private:
  QWidget* field_ = nullptr;
};

}  // namespace

DialogPanel::DialogPanel(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::NoFocus);
}

void DialogPanel::paintEvent(QPaintEvent*) {
  const AppPalette pal = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPainterPath shape =
      roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), ThemeMetrics::dialogRadius);
  p.fillPath(shape, pal.card);
  p.setPen(QPen(pal.hairline, 1));
  p.drawPath(shape);
}

void DialogPanel::mousePressEvent(QMouseEvent* e) { e->accept(); }

QVBoxLayout* dialogColumn(QWidget* panel, const QString& title) {
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  column->setSpacing(0);
  auto* heading = new StyledText(
      title, TextStyle{.size = ThemeMetrics::dialogTitleSize, .weight = 500, .lineHeight = 1.3},
      [](const AppPalette& p) { return p.ink; });
  heading->setObjectName(QStringLiteral("dialog-title"));
  column->addWidget(heading);
  return column;
}

void placeDialog(QWidget* overlay, QWidget* panel) {
  const int w =
      std::clamp(overlay->width() - 2 * kInsetH, std::min(kMinWidth, overlay->width()), kMaxWidth);
  panel->layout()->activate();
  const int h = panel->layout()->hasHeightForWidth() ? panel->layout()->totalHeightForWidth(w)
                                                     : panel->sizeHint().height();
  panel->setGeometry((overlay->width() - w) / 2, (overlay->height() - h) / 2, w, h);
}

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

ConfirmDialog::~ConfirmDialog() { dismissOnTeardown(); }

QColor ConfirmDialog::confirmColor() const { return static_cast<DialogButton*>(confirm_)->color(); }

QColor ConfirmDialog::cancelColor() const { return static_cast<DialogButton*>(cancel_)->color(); }

void ConfirmDialog::answer(bool yes) {
  if (isClosed()) return;
  if (auto d = std::exchange(done_, {})) d(yes);
  finish();
}

void ConfirmDialog::layoutPanel() { placeDialog(this, panel_); }

PromptDialog::PromptDialog(QWidget* window, const QString& initialText, const QString& title,
                           int maxLines, std::function<void(std::optional<QString>)> done)
    : ModalOverlay(window),
      panel_(new DialogPanel(this)),
      maxLines_(std::max(1, maxLines)),
      done_(std::move(done)) {
  setObjectName(QStringLiteral("prompt-dialog"));
  auto* column = dialogColumn(panel_, title);
  column->addSpacing(16);
  auto* frame = new FieldFrame(panel_);
  fieldBox_ = frame;
  auto* inside = new QVBoxLayout(frame);
  inside->setContentsMargins(int(ThemeMetrics::fieldPaddingH), int(ThemeMetrics::fieldPaddingV),
                             int(ThemeMetrics::fieldPaddingH), int(ThemeMetrics::fieldPaddingV));
  if (maxLines_ == 1) {
    line_ = new QLineEdit(initialText, frame);
    bareInputDecoration(line_, QString(), 16);
    line_->setObjectName(QStringLiteral("prompt-field"));
    line_->setInputMethodHints(Qt::ImhNone);
    connect(line_, &QLineEdit::returnPressed, this, &PromptDialog::submit);
    inside->addWidget(line_);
    frame->setField(line_);
    line_->installEventFilter(this);
  } else {
    multi_ = new QPlainTextEdit(initialText, frame);
    bareInputDecoration(multi_, QString(), 16);
    multi_->setObjectName(QStringLiteral("prompt-field"));
    multi_->setInputMethodHints(Qt::ImhMultiLine);
    multi_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    multi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    multi_->setTabChangesFocus(true);
    multi_->installEventFilter(this);
    connect(multi_, &QPlainTextEdit::textChanged, this, &PromptDialog::growField);
    inside->addWidget(multi_);
    frame->setField(multi_);
  }
  column->addWidget(frame);
  column->addSpacing(24);
  const auto [cancel, save] =
      addDialogActions(column, panel_, QStringLiteral("Save"), QStringLiteral("dialog-save"));
  cancel_ = cancel;
  save_ = save;
  connect(cancel_, &QAbstractButton::clicked, this, &ModalOverlay::dismiss);
  connect(save_, &QAbstractButton::clicked, this, &PromptDialog::submit);
  setDismissal([this] {
    if (auto d = std::exchange(done_, {})) d(std::nullopt);
  });
  growField();
  show();
  // The field takes the focus at once, with its text ready to be replaced or extended.
  if (line_) {
    line_->setFocus(Qt::PopupFocusReason);
    line_->end(false);
  } else {
    multi_->setFocus(Qt::PopupFocusReason);
    multi_->moveCursor(QTextCursor::End);
  }
}

PromptDialog::~PromptDialog() { dismissOnTeardown(); }

QString PromptDialog::fieldText() const { return line_ ? line_->text() : multi_->toPlainText(); }

int PromptDialog::visibleLines() const {
  if (line_) return 1;
  const QFontMetricsF fm(multi_->font());
  return qRound((multi_->height() - 2 * multi_->frameWidth()) / fm.lineSpacing());
}

void PromptDialog::growField() {
  if (!multi_) return;
  // Count wrapped lines of the current text at the field's width.
  int lines = 0;
  for (QTextBlock b = multi_->document()->begin(); b.isValid(); b = b.next())
    lines += std::max(1, b.layout() ? b.layout()->lineCount() : 1);
  lines = std::clamp(lines, 1, maxLines_);
  const QFontMetricsF fm(multi_->font());
  multi_->setFixedHeight(qCeil(lines * fm.lineSpacing()) + 2 * multi_->frameWidth());
  if (isVisible()) layoutPanel();
}

void PromptDialog::submit() {
  if (isClosed()) return;
  const QString text = fieldText().trimmed();
  if (auto d = std::exchange(done_, {}))
    d(text.isEmpty() ? std::nullopt : std::optional<QString>(text));
  finish();
}

bool PromptDialog::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == multi_ || watched == line_) &&
      (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
    fieldBox_->update();
  if (watched == multi_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // The keyboard's action is "done": Enter saves; Shift+Enter still breaks the line.
    if (enter && !(key->modifiers() & Qt::ShiftModifier)) {
      submit();
      return true;
    }
  }
  if (watched == multi_ && event->type() == QEvent::Resize) growField();
  return ModalOverlay::eventFilter(watched, event);
}

void PromptDialog::layoutPanel() { placeDialog(this, panel_); }

ConfirmDialog* openConfirm(QWidget* context, const QString& confirmLabel, const QString& title,
                           const ConfirmOptions& options, std::function<void(bool)> done) {
  QWidget* window = overlayHostOf(context);
  if (!window) {
    if (done) done(false);
    return nullptr;
  }
  return new ConfirmDialog(window, confirmLabel, title, options, std::move(done));
}

PromptDialog* openPrompt(QWidget* context, const QString& initialText, const QString& title,
                         int maxLines, std::function<void(std::optional<QString>)> done) {
  QWidget* window = overlayHostOf(context);
  if (!window) {
    if (done) done(std::nullopt);
    return nullptr;
  }
  return new PromptDialog(window, initialText, title, maxLines, std::move(done));
}

QCoro::Task<bool> confirm(QWidget* context, QString confirmLabel, QString title,
                          std::optional<QString> message, bool destructive) {
  ResultSlot<bool> answer;
  openConfirm(context, confirmLabel, title, {.message = message, .destructive = destructive},
              answer.setter());
  co_return co_await answer.wait();
}

QCoro::Task<std::optional<QString>> promptText(QWidget* context, QString initialText, QString title,
                                               int maxLines) {
  ResultSlot<std::optional<QString>> answer;
  openPrompt(context, initialText, title, maxLines, answer.setter());
  co_return co_await answer.wait();
}

// ---- time picker ----

namespace {

// A small round arrow button over or under a number of the time picker.
class StepButton : public Tappable {
 public:
  StepButton(BrivoIcon icon, const QString& name, QWidget* parent) : Tappable(parent), icon_(icon) {
    setToolTip(name);
    setAccessibleName(name);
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
    if (field_->hasFocus()) {
      p.setPen(QPen(pal.focusBorder, ThemeMetrics::focusedBorderWidth));
      p.drawPath(shape);
    }
  }

 private:
  QLineEdit* field_;
};

}  // namespace

TimePickerDialog::TimePickerDialog(QWidget* window, QTime initial,
                                   std::function<void(std::optional<QTime>)> done)
    : ModalOverlay(window), panel_(new DialogPanel(this)), done_(std::move(done)) {
  setObjectName(QStringLiteral("time-picker"));
  auto* column = dialogColumn(panel_, QStringLiteral("Select time"));
  column->addSpacing(20);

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
  half_ = new SegmentedPills(
      {QStringLiteral("AM"), QStringLiteral("PM")}, 0,
      [this](int index) { half_->setSelected(index); }, {}, panel_);
  half_->setObjectName(QStringLiteral("time-half"));
  column->addWidget(half_);

  column->addSpacing(24);
  const auto [cancel, ok] =
      addDialogActions(column, panel_, QStringLiteral("OK"), QStringLiteral("dialog-confirm"));
  cancel_ = cancel;
  ok_ = ok;
  connect(cancel_, &QAbstractButton::clicked, this, &ModalOverlay::dismiss);
  connect(ok_, &QAbstractButton::clicked, this, &TimePickerDialog::submit);
  for (QLineEdit* field : {hour_, minute_}) {
    connect(field, &QLineEdit::returnPressed, this, &TimePickerDialog::submit);
    // A typed number out of range settles on the nearest one when the field is left.
    connect(field, &QLineEdit::editingFinished, this, [this] { display(time()); });
  }
  setDismissal([this] {
    if (auto d = std::exchange(done_, {})) d(std::nullopt);
  });
  display(initial.isValid() ? initial : QTime(8, 0));
  QWidget::show();
  hour_->setFocus(Qt::PopupFocusReason);
  hour_->selectAll();
}

TimePickerDialog::~TimePickerDialog() { dismissOnTeardown(); }

QTime TimePickerDialog::time() const {
  const int hour12 = std::clamp(hour_->text().toInt(), 1, 12) % 12;
  const int minute = std::clamp(minute_->text().toInt(), 0, 59);
  return QTime(hour12 + (half_->selected() == 1 ? 12 : 0), minute);
}

void TimePickerDialog::setTime(QTime time) { display(time); }

void TimePickerDialog::display(QTime time) {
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
    display(QTime(half + ((now.hour() % 12) + delta + 12) % 12, now.minute()));
  } else {
    display(QTime(now.hour(), (now.minute() + delta + 60) % 60));
  }
}

void TimePickerDialog::submit() {
  if (isClosed()) return;
  const QTime chosen = time();
  if (auto d = std::exchange(done_, {})) d(chosen);
  finish();
}

void TimePickerDialog::layoutPanel() { placeDialog(this, panel_); }

bool TimePickerDialog::eventFilter(QObject* watched, QEvent* event) {
  auto* field = qobject_cast<QLineEdit*>(watched);
  if (field && (field == hour_ || field == minute_)) {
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
      if (dy != 0) step(field, dy > 0 ? 1 : -1);
      return true;
    }
  }
  return ModalOverlay::eventFilter(watched, event);
}

TimePickerDialog* openTimePicker(QWidget* context, QTime initial,
                                 std::function<void(std::optional<QTime>)> done) {
  QWidget* window = overlayHostOf(context);
  if (!window) {
    if (done) done(std::nullopt);
    return nullptr;
  }
  return new TimePickerDialog(window, initial, std::move(done));
}

QCoro::Task<std::optional<QTime>> pickTime(QWidget* context, QTime initial) {
  ResultSlot<std::optional<QTime>> answer;
  openTimePicker(context, initial, answer.setter());
  co_return co_await answer.wait();
}
