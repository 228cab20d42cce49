/*
 * Takes free text from the keyboard or from dictation and reports it through one exit, send(),
 * which both Enter and the button reach. Each text change runs fitField for the height and sync
 * for the enabled states; a change of the enabled flag needs only sync. With a container, a
 * subscription feeds dictation states to dictationChanged, which swaps the field and the recording
 * pill in the same row. Without one, a plain send button replaces the microphone and no
 * subscription is made.
 */
#include "features/connections/presentation/widgets/tell_brivo_box.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QtMath>

#include "core/design/app_palette.h"
#include "core/design/pills.h"
#include "core/errors/detach.h"
#include "features/dictation/presentation/providers/dictation_provider.h"
#include "features/dictation/presentation/widgets/mic_or_send.h"
#include "features/dictation/presentation/widgets/recording_pill.h"

namespace {

constexpr qreal kFieldText = 15;
constexpr int kMostLines = 4;
constexpr qreal kBoxRadius = 22;

// Transcribing counts as well, so the field stays hidden after the recording stops and until that
// phase ends.
bool voiceUnderWay(DictationPhase phase) {
  return phase == DictationPhase::recording || phase == DictationPhase::transcribing;
}

}  // namespace

TellBrivoBox::TellBrivoBox(ProviderContainer* container, const QString& hint, bool enabled,
                           QWidget* parent)
    : QWidget(parent), container_(container), enabled_(enabled) {
  setObjectName(QStringLiteral("tell-brivo"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 8, 8, 8);
  row->setSpacing(8);

  field_ = new QPlainTextEdit;
  field_->setObjectName(QStringLiteral("tell-brivo-field"));
  bareInputDecoration(field_, hint, kFieldText);
  field_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The height stops growing at kMostLines; longer text then scrolls with the caret, without a bar
  // taking width from the words.
  field_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  field_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // Tab moves on to the next control instead of inserting a tab character, so keyboard users are
  // not trapped in the field.
  field_->setTabChangesFocus(true);
  // fitField adds up line heights and the frame only, so a document margin would make the text
  // taller than the height it sets.
  field_->document()->setDocumentMargin(0);
  field_->installEventFilter(this);
  connect(field_, &QPlainTextEdit::textChanged, this, [this] {
    fitField();
    sync();
  });
  row->addWidget(field_, 1, Qt::AlignVCenter);

  if (container_) {
    // The pill has the same stretch as the field, and one of the two is hidden at any time, so
    // whichever shows fills the row up to the button.
    pill_ = new RecordingPill(DictationState{}, [this] {
      detach(container_->read(dictationProvider)->cancel(), "tell brivo: cancel dictation");
    });
    pill_->hide();
    row->addWidget(pill_, 1);
    micOrSend_ = new MicOrSend(*container_, field_,
                               MicOrSendOptions{.onSend = [this] { send(); },
                                                .enabled = enabled_,
                                                .busy = false,
                                                .minLength = kShortest,
                                                .micKey = QStringLiteral("tell-brivo-mic"),
                                                .sendKey = QStringLiteral("tell-brivo-send")});
    row->addWidget(micOrSend_, 0, Qt::AlignBottom);
    // Subscribe only after pill_ exists, since dictationChanged uses it without a null check.
    dictationSub_ = container_->listen(
        dictationProvider, [this](const DictationState& state) { dictationChanged(state); },
        Fire::now);
  } else {
    sendOnly_ = new InkPill(
        QString(), [this] { send(); },
        PillOptions{.icon = BrivoIcon::arrowUpward,
                    .expand = false,
                    .height = 38,
                    .padding = 10,
                    .key = QStringLiteral("tell-brivo-send")});
    sendOnly_->setAccessibleName(QStringLiteral("Send"));
    row->addWidget(sendOnly_, 0, Qt::AlignBottom);
  }
  fitField();
  sync();
}

TellBrivoBox::~TellBrivoBox() = default;

QString TellBrivoBox::text() const { return field_->toPlainText(); }

void TellBrivoBox::setText(const QString& text) {
  // Setting equal text again would still move the cursor to the start and clear the undo history,
  // so an owner that echoes the current text back must not get that far.
  if (text != field_->toPlainText()) field_->setPlainText(text);
}

void TellBrivoBox::setEnabledFlag(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  sync();
}

// The length is measured after trimming: "  ab " counts as 2 and is ignored. The check is repeated
// here because Enter and outside callers do not pass through the button's enabled state. Focus is
// dropped before the signal, so receivers run with the field already unfocused.
void TellBrivoBox::send() {
  const QString told = text().trimmed();
  if (told.size() < kShortest || !enabled_) return;
  if (QWidget* focused = focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
  field_->clearFocus();
  emit sent(told);
}

// The plain button depends on the text, so it is worked out again on each edit. MicOrSend was
// given the field and the minimum length when it was built and needs only the flag here.
void TellBrivoBox::sync() {
  field_->setEnabled(enabled_);
  if (micOrSend_) micOrSend_->setEnabledFlag(enabled_);
  if (sendOnly_) sendOnly_->setEnabled(enabled_ && text().trimmed().size() >= kShortest);
}

void TellBrivoBox::dictationChanged(const DictationState& state) {
  const bool voice = voiceUnderWay(state.phase);
  pill_->setState(state);
  pill_->setVisible(voice);
  field_->setVisible(!voice);
}

// Counts lines as displayed, not paragraphs: one paragraph wrapped over two lines plus a short one
// gives 3. A block not laid out yet counts as one line, and an empty document still gets one. At a
// line spacing of 17.5, three lines need 52.5, rounded up to 53 so the last line is not cut, plus
// the frame at top and bottom.
void TellBrivoBox::fitField() {
  int lines = 0;
  for (QTextBlock b = field_->document()->begin(); b.isValid(); b = b.next())
    lines += std::max(1, b.layout() ? b.layout()->lineCount() : 1);
  lines = std::clamp(lines, 1, kMostLines);
  const QFontMetricsF fm(field_->font());
  field_->setFixedHeight(qCeil(lines * fm.lineSpacing()) + 2 * field_->frameWidth());
}

bool TellBrivoBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Enter sends; Shift+Enter breaks the line.
    if (enter && !(key->modifiers() & Qt::ShiftModifier)) {
      send();
      // The key is consumed even when send() refuses the text, so Enter on a text that is too
      // short does not add a line break.
      return true;
    }
  }
  if (watched == field_ && event->type() == QEvent::Resize) fitField();
  return QWidget::eventFilter(watched, event);
}

void TellBrivoBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette p = AppPalette::of(this);
  // The half-pixel inset keeps the 1 px outline inside the widget: at a width of 200 the stroke is
  // centred on 0.5 and 199.5, covering whole pixels instead of being clipped at the edge.
  const QPainterPath shape = roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kBoxRadius);
  painter.fillPath(shape, p.card);
  painter.setPen(QPen(p.hairline, 1));
  painter.drawPath(shape);
}
