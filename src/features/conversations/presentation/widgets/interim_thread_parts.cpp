/*
 * Builds two small parts of a thread screen by hand: a header row that can end the conversation
 * and a composer that hands trimmed text to a callback. The End tap starts runEnd() as a detached
 * coroutine, which busy_ keeps to one run at a time, and the button is visible just while setEnd()
 * has been given an action. In the composer the Send button and the Enter key both lead to send(),
 * which clears the field before it calls out.
 */
#include "features/conversations/presentation/widgets/interim_thread_parts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "core/design/page_header.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/errors/detach.h"

InterimThreadHeader::InterimThreadHeader(std::function<void()> onBack, QWidget* parent)
    : QWidget(parent),
      title_(new StyledText({}, TextStyle{.size = 17, .weight = 600},
                            [](const AppPalette& p) { return p.ink; })),
      caption_(new StyledText({}, TextStyle{.size = 11, .weight = 500, .letterSpacing = 0.6},
                              [](const AppPalette& p) { return p.muted; })),
      end_(new OutlinePill(QStringLiteral("End"), {},
                           {.icon = BrivoIcon::stop,
                            .expand = false,
                            .height = 34,
                            .fontSize = 13,
                            .padding = 12,
                            .key = QStringLiteral("end-button")})) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 10, 16, 8);
  row->setSpacing(10);
  row->addWidget(new BackCircle(std::move(onBack)), 0, Qt::AlignVCenter);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  title_->setObjectName(QStringLiteral("thread-title"));
  title_->setMaxLines(1);
  caption_->setObjectName(QStringLiteral("thread-caption"));
  caption_->setMaxLines(1);
  titles->addWidget(title_);
  titles->addWidget(caption_);
  row->addLayout(titles, 1);
  row->addWidget(end_, 0, Qt::AlignVCenter);
  end_->setAccessibleName(QStringLiteral("End"));
  end_->setOnTap([this] { detach(runEnd(), "end button"); });
  // Both start hidden: setEnd() and setTitle() decide later whether there is anything to show.
  end_->hide();
  caption_->hide();
}

void InterimThreadHeader::setTitle(const QString& title, const std::optional<QString>& caption) {
  title_->setText(title);
  caption_->setText(caption.value_or(QString()));
  // A missing caption and an empty one are treated alike, so the title gets no blank line under
  // it.
  caption_->setVisible(caption && !caption->isEmpty());
}

void InterimThreadHeader::setEnd(std::function<QCoro::Task<>()> onEnd) {
  onEnd_ = std::move(onEnd);
  // An empty function takes the button away again.
  end_->setVisible(bool(onEnd_));
}

QCoro::Task<> InterimThreadHeader::runEnd() {
  if (busy_ || !onEnd_) co_return;
  // The header may be deleted while the action is suspended; the guarded pointer then turns null
  // and busy_ is left alone.
  QPointer self(this);
  busy_ = true;
  // The end action reports its own failures.
  const auto action = onEnd_;
  // Awaits the local copy, which lives in the coroutine frame: a setEnd() during the run would
  // replace onEnd_ and destroy the callable still in use.
  co_await action();
  if (self) busy_ = false;
}

InterimComposer::InterimComposer(std::function<void(const QString&)> onSend, QWidget* parent)
    : QWidget(parent),
      line_(new StyledText({}, TextStyle{.size = 12}, [](const AppPalette& p) { return p.muted; })),
      field_(new QPlainTextEdit),
      send_(new InkPill(QStringLiteral("Send"), {},
                        {.expand = false,
                         .height = 40,
                         .fontSize = 14,
                         .padding = 16,
                         .key = QStringLiteral("send-button")})),
      onSend_(std::move(onSend)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 4, 16, 16);
  column->setSpacing(6);
  line_->setObjectName(QStringLiteral("composer-line"));
  line_->setAlignment(Qt::AlignHCenter);
  line_->hide();
  column->addWidget(line_);
  auto* row = new QHBoxLayout;
  column->addLayout(row);
  row->setSpacing(8);
  field_->setObjectName(QStringLiteral("composer-field"));
  field_->setFixedHeight(44);
  field_->setFrameShape(QFrame::NoFrame);
  // The field has the focus and would turn Enter into a line break itself, so its keys are caught
  // before they reach it.
  field_->installEventFilter(this);
  row->addWidget(field_, 1);
  row->addWidget(send_, 0, Qt::AlignBottom);
  send_->setOnTap([this] { send(); });
}

void InterimComposer::setHint(const QString& hint) { field_->setPlaceholderText(hint); }

void InterimComposer::setLine(const std::optional<QString>& line) {
  line_->setText(line.value_or(QString()));
  // Unlike the header's caption, a line that is given but empty still takes its room.
  line_->setVisible(line.has_value());
}

void InterimComposer::send() {
  const QString text = field_->toPlainText().trimmed();
  if (text.isEmpty()) return;
  field_->clear();
  if (onSend_) onSend_(text);
}

bool InterimComposer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Qt reports the main key as Return and the keypad's as Enter. Returning true swallows the
    // key, so no line break lands in the field just cleared.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        !(key->modifiers() & Qt::ShiftModifier)) {
      send();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
