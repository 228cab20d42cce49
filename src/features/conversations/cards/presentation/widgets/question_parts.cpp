/*
 * Supplies the pieces the question and invite cards are built from: Markdown text that wraps to
 * its width, styled input fields, and the tile that shows a reply. The Markdown widget keeps one
 * document, laid out again whenever another width is asked for and thrown away when the theme
 * changes. The answer field picks a masked line or a multi-line editor by the kind of answer, and
 * everything typed leaves through submit(), whether by Enter, the send box or the microphone
 * control. Field colours come from one shared function, which is run again on show and on a theme
 * change.
 */
#include "features/conversations/cards/presentation/widgets/question_parts.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "core/design/app_theme.h"
#include "core/design/design_utils.h"
#include "core/design/styled_text.h"
#include "core/widgets/brivo_loader.h"
#include "features/conversations/thread/message_row_layout.h"
#include "features/dictation/presentation/widgets/mic_or_send.h"

namespace {
constexpr qreal kFieldText = 15;
}  // namespace

// --- CardMarkdown ---------------------------------------------------------------------------

CardMarkdown::CardMarkdown(QString markdown, TextStyle style,
                           std::function<QColor(const AppPalette&)> color, QWidget* parent)
    : QWidget(parent), markdown_(std::move(markdown)), style_(style), color_(std::move(color)) {
  // The height depends on the wrapping, so the layout has to ask heightForWidth() instead of
  // relying on a fixed hint.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// Defined here, where the type of the document that doc_ owns is complete and can be deleted.
CardMarkdown::~CardMarkdown() = default;

// Makes the document on first use, with the palette of that moment, and lays it out again only
// when the width differs from the last one. Resetting docWidth_ to -1 makes a new document get its
// layout. The width is raised to at least 1, because QTextDocument takes a negative text width as
// no wrapping at all.
SafeMarkdownDocument& CardMarkdown::doc(int width) const {
  if (!doc_) {
    doc_ = std::make_unique<SafeMarkdownDocument>(markdown_, style_.font(), AppPalette::of(this));
    docWidth_ = -1;
  }
  if (docWidth_ != width) {
    doc_->setTextWidth(std::max(width, 1));
    docWidth_ = width;
  }
  return *doc_;
}

QString CardMarkdown::plainText() const { return doc(std::max(width(), 1)).toPlainText(); }

int CardMarkdown::heightForWidth(int width) const {
  return int(std::ceil(doc(width).size().height()));
}

QSize CardMarkdown::sizeHint() const {
  // Before the first layout there is no width to measure with, so 320 stands in for it.
  const int w = width() > 0 ? width() : 320;
  return {w, heightForWidth(w)};
}

QSize CardMarkdown::minimumSizeHint() const { return {0, heightForWidth(std::max(width(), 1))}; }

void CardMarkdown::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QAbstractTextDocumentLayout::PaintContext context;
  const AppPalette p = AppPalette::of(this);
  // Body text takes its colour at paint time through the context, so the document need not hold
  // it. Without a colour function the theme's ink is used.
  context.palette.setColor(QPalette::Text, color_ ? color_(p) : p.ink);
  // Size queries share this document and may have left it wrapped for another width, so it is
  // asked for at the real width before drawing.
  doc(width()).documentLayout()->draw(&painter, context);
}

bool CardMarkdown::event(QEvent* event) {
  // Links and code blocks take their colours from the theme the document was made in.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange ||
      event->type() == themeChangeEventType()) {
    // The next use builds a new document from the stored Markdown. The layout is told as well,
    // since the new one may differ in height.
    doc_.reset();
    updateGeometry();
  }
  return QWidget::event(event);
}

// --- fields -------------------------------------------------------------------------------

void styleCardField(QWidget* field) {
  // Colours the field by a style sheet whose border has the fill's colour until focus changes it
  // to ink; being there all along, it does not shift the text. A subclass such as CardField is
  // matched through inherits(), because its own class name is not QLineEdit.
  const AppPalette p = AppPalette::of(field);
  const QString type = QString::fromLatin1(field->metaObject()->className());
  const QString sheet =
      QStringLiteral(
          "%1 { background: %2; color: %3; border-radius: 16px; border: 1px solid %2; "
          "padding: 12px 15px; } %1:focus { border: 1px solid %3; } %1:disabled { color: %4; }")
          .arg(type == QStringLiteral("QLineEdit") || field->inherits("QLineEdit")
                   ? QStringLiteral("QLineEdit")
                   : QStringLiteral("QPlainTextEdit"),
               p.secondary.name(QColor::HexArgb), p.ink.name(QColor::HexArgb),
               p.muted.name(QColor::HexArgb));
  // Setting a style sheet makes Qt restyle the widget, so an unchanged sheet is not set again.
  // This matters because the function runs on each show.
  if (field->styleSheet() != sheet) field->setStyleSheet(sheet);
  // The placeholder colour is not in the sheet and goes in through the palette.
  QPalette palette = field->palette();
  palette.setColor(QPalette::PlaceholderText, ColorFade::fade(p.muted, 0.8));
  palette.setColor(QPalette::Text, p.ink);
  field->setPalette(palette);
}

CardField::CardField(const QString& text, const QString& hint, QWidget* parent)
    : QLineEdit(text, parent) {
  setPlaceholderText(hint);
  setFont(TextStyle{.size = kFieldText}.font());
  styleCardField(this);
}

bool CardField::event(QEvent* event) {
  if (event->type() == themeChangeEventType() || event->type() == QEvent::Show)
    styleCardField(this);
  return QLineEdit::event(event);
}

// --- AnswerField ----------------------------------------------------------------------------

namespace {

// Side of the send box and also the least height of the answer field, so the two line up in a
// one-line row.
constexpr int kSendBox = 46;

// The 46 × 46 send box: an upward arrow, or the loader while the answer is on its way.
class AnswerSendButton final : public Tappable {
 public:
  explicit AnswerSendButton(bool busy) : busy_(busy) {
    setObjectName(QStringLiteral("answer-send"));
    setAccessibleName(QStringLiteral("Send answer"));
    setFixedSize(kSendBox, kSendBox);
    if (busy_) {
      auto* loader = new BrivoLoader(18, std::nullopt, this);
      loader->setObjectName(QStringLiteral("answer-loader"));
      // Centres the loader: (46 - 18) / 2 = 14 pixels on each side.
      loader->setGeometry((kSendBox - 18) / 2, (kSendBox - 18) / 2, 18, 18);
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette p = AppPalette::of(this);
    const QPainterPath shape = roundedPath(QRectF(rect()), 16);
    painter.fillPath(shape, p.primary);
    paintInk(painter, shape, p.onPrimary);
    if (!busy_) paintIcon(painter, QRectF(rect()), BrivoIcon::arrowUpward, p.onPrimary, 20);
  }

 private:
  bool busy_;
};

}  // namespace

// Exactly one of secret_ and editor_ is created, and input(), text(), submit() and fitHeight()
// tell the mode by which one is set. The busy state is fixed at construction, so a change of it
// needs a new field.
AnswerField::AnswerField(AnswerKind kind, bool busy, ProviderContainer* container, QWidget* parent)
    : QWidget(parent), kind_(kind), spec_(answerFieldSpec(kind)), busy_(busy) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  Qt::InputMethodHints hints = Qt::ImhNone;
  if (spec_.noPrediction) hints |= Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
  if (kind != AnswerKind::text) hints |= Qt::ImhSensitiveData;
  if (kind == AnswerKind::code) hints |= Qt::ImhPreferNumbers;
  const QFont font = TextStyle{.size = kFieldText, .letterSpacing = spec_.letterSpacing}.font();
  if (spec_.masked) {
    // A secret is typed into a password field: shown as dots, never copied out, never predicted.
    secret_ = new QLineEdit;
    secret_->setEchoMode(QLineEdit::Password);
    secret_->setInputMethodHints(hints | Qt::ImhHiddenText);
    secret_->setPlaceholderText(spec_.hint);
    secret_->setFont(font);
    connect(secret_, &QLineEdit::returnPressed, this, [this] { submit(); });
  } else {
    editor_ = new QPlainTextEdit;
    editor_->setPlaceholderText(spec_.hint);
    editor_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the next control instead of typing a tab character.
    editor_->setTabChangesFocus(true);
    // With no margin of its own, the document is inset only by the style sheet, which fitHeight()
    // counts on.
    editor_->document()->setDocumentMargin(0);
    // Undo is kept for free text only; in the other kinds, text that was removed cannot be brought
    // back by it.
    editor_->setUndoRedoEnabled(kind == AnswerKind::text);
    editor_->setInputMethodHints(hints);
    editor_->setFont(font);
    editor_->installEventFilter(this);
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
      // setPlainText() below emits textChanged again from inside this handler. The flag makes that
      // inner call return at once, and the outer one then goes on to fit the height.
      if (filtering_) return;
      if (spec_.lettersAndDigitsOnly) {
        const QString typed = editor_->toPlainText();
        const QString kept = codeFieldText(typed);
        if (kept != typed) {
          filtering_ = true;
          editor_->setPlainText(kept);
          // setPlainText() puts the cursor at the start, so it is moved to the end for typing to
          // go on there.
          editor_->moveCursor(QTextCursor::End);
          filtering_ = false;
        }
      }
      fitHeight();
    });
  }
  input()->setObjectName(QStringLiteral("answer-field"));
  input()->setEnabled(!busy);
  row->addWidget(input(), 1, Qt::AlignBottom);
  // The microphone control needs the container and is meant for free text alone. Without a
  // container, or for any other kind, the plain send box is used.
  if (kind == AnswerKind::text && container) {
    send_ = new MicOrSend(*container, input(),
                          MicOrSendOptions{.onSend = [this] { submit(); },
                                           .busy = busy,
                                           .minLength = 1,
                                           .micKey = QStringLiteral("answer-mic"),
                                           .sendKey = QStringLiteral("answer-send")});
  } else {
    auto* send = new AnswerSendButton(busy);
    connect(send, &QAbstractButton::clicked, this, &AnswerField::submit);
    send_ = send;
  }
  row->addWidget(send_, 0, Qt::AlignBottom);
  styleCardField(input());
  fitHeight();
}

bool AnswerField::event(QEvent* event) {
  if (event->type() == themeChangeEventType() || event->type() == QEvent::Show)
    styleCardField(input());
  return QWidget::event(event);
}

QWidget* AnswerField::input() const {
  return secret_ ? static_cast<QWidget*>(secret_) : static_cast<QWidget*>(editor_);
}

QString AnswerField::text() const { return secret_ ? secret_->text() : editor_->toPlainText(); }

// Nothing happens while busy or when answerToSend() finds nothing to send, and the typed text then
// stays. Otherwise the text is held in a local, the field is cleared, and only then is the answer
// emitted, so no typed secret is left in the field while the receiver works.
void AnswerField::submit() {
  if (busy_) return;
  const std::optional<QString> text = answerToSend(this->text());
  if (!text) return;
  if (secret_)
    secret_->clear();
  else
    editor_->clear();
  emit answered(*text);
}

// Grows the field with its text blocks, within the line limits of its kind; a masked field counts
// as one. The 26 is the sheet's padding and border, 2 × 12 + 2 × 1. With a line spacing of 18, one
// line gives 18 + 26 = 44, raised to 46, and three give 54 + 26 = 80 if the limits allow three.
void AnswerField::fitHeight() {
  const QFontMetricsF metrics(input()->font());
  const int blocks = editor_ ? int(editor_->document()->blockCount()) : 1;
  const int lines = std::clamp(blocks, spec_.minLines, spec_.maxLines);
  input()->setFixedHeight(std::max(kSendBox, int(std::ceil(metrics.lineSpacing() * lines)) + 26));
}

// Kinds that send on Enter swallow the key by returning true, so no line break gets into the
// editor. For the others the key passes on and starts a new line. The masked field does not come
// through here: it sends by its returnPressed signal.
bool AnswerField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (spec_.sendsOnEnter) {
        submit();
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

// --- TaskReplyTile --------------------------------------------------------------------------

namespace {
constexpr int kReplyMaxWidth = 300;

class ReplyBubble final : public QWidget {
 public:
  explicit ReplyBubble(const QString& reply) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(2);
    auto* you = new StyledText(QStringLiteral("YOU"),
                               TextStyle{.size = 11, .weight = 600, .letterSpacing = 0.6},
                               [](const AppPalette& p) { return p.muted; });
    auto* text =
        new StyledText(reply, TextStyle{.size = 15}, [](const AppPalette& p) { return p.ink; });
    text->setObjectName(QStringLiteral("task-reply-text"));
    column->addWidget(you);
    column->addWidget(text);
    setMaximumWidth(kReplyMaxWidth);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = AppPalette::of(this).terracotta;
    fill.setAlphaF(0.22);
    painter.fillPath(roundedPath(QRectF(rect()), 18), fill);
  }
};
}  // namespace

// The stretch takes the free width and pushes the bubble to the end of the row. The tile is
// returned without a parent, so the caller has to put it into a layout or otherwise own it.
QWidget* makeTaskReplyTile(const QString& reply) {
  auto* holder = new QWidget;
  holder->setObjectName(QStringLiteral("task-reply"));
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 0, 0, 0);
  row->addStretch(1);
  row->addWidget(new ReplyBubble(reply));
  return holder;
}
