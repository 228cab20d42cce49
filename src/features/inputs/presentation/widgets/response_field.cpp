/*
 * Keeps an editor, a cached copy of its text and the owner's callback in step. Typing or pasting
 * raises textChanged, which resizes the field, refreshes the cache and reports the text. Text
 * pushed in through setText goes the other way, with that signal blocked so that it isn't reported
 * back. Pastes are cut beforehand to the room left, which is worked out from the cache. The
 * rounded box is no widget of its own: paintEvent draws it around the editor's geometry.
 */
#include "features/inputs/presentation/widgets/response_field.h"

#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QtMath>

#include "core/design/app_palette.h"
#include "core/design/design_utils.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/widgets/thin_scroll_bar.h"
#include "features/inputs/domain/memory_import.h"

namespace {

constexpr qreal kBoxRadius = 18;
// Used by both the layout margins and paintEvent, which must agree or the painted box no longer
// fits around the editor.
constexpr int kBoxPadding = 14;
constexpr qreal kTextSize = 14;

// A clipboard may hold far more than a part keeps: the paste is cut to the room the part has
// before the editor inserts it, since inserting and laying out the whole of it first would hold
// the window for as long as that takes.
class ResponseEditor final : public QPlainTextEdit {
 public:
  ResponseEditor(std::function<qint64()> room, QWidget* parent)
      : QPlainTextEdit(parent), room_(std::move(room)) {}

 protected:
  void insertFromMimeData(const QMimeData* source) override {
    if (!source) return;
    const QTextCursor cursor = textCursor();
    // The paste replaces the selection, so the selected characters count as room: with a limit of
    // 100, 95 characters held and 10 selected, 15 may go in.
    const qint64 room = room_() + (cursor.selectionEnd() - cursor.selectionStart());
    // Plain text only, whatever else the clipboard offers: this is a plain-text field.
    const QString kept = keptStart(source->text(), room);
    // Leaves the selection in place when there is nothing to put there.
    if (kept.isEmpty()) return;
    QMimeData cut;
    cut.setText(kept);
    QPlainTextEdit::insertFromMimeData(&cut);
  }

 private:
  std::function<qint64()> room_;
};

}  // namespace

ResponseField::ResponseField(const QString& label, const QString& text,
                             std::function<void(const QString&)> onChanged, bool enabled,
                             QWidget* parent)
    : QWidget(parent), onChanged_(std::move(onChanged)), maxLength_(kMaxKeptImportChars) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  label_ = new StyledText(
      label, TextStyle{.size = 12.5, .weight = 600}, [](const AppPalette& p) { return p.muted; },
      this);
  column->addWidget(label_);
  // Reads the limit and the cache at each paste, so a later setMaxLength applies without touching
  // the editor.
  editor_ = new ResponseEditor([this] { return maxLength_ - qint64(shown_.size()); }, this);
  bareInputDecoration(editor_, QString::fromUtf8("Paste what your other AI knows about you…"),
                      kTextSize);
  // Set before textChanged is connected, so the starting text isn't reported as an edit.
  editor_->setPlainText(text);
  shown_ = text;
  editor_->setTabChangesFocus(true);
  styleThinScrollBar(editor_->verticalScrollBar());
  const qreal line = QFontMetricsF(editor_->font()).lineSpacing();
  editor_->setMinimumHeight(qCeil(line * kMinLines + 8));
  editor_->setMaximumHeight(qCeil(line * kMaxLines + 8));
  editor_->setFixedHeight(qCeil(line * kMinLines + 8));
  auto* box = new QVBoxLayout;
  box->setContentsMargins(kBoxPadding, kBoxPadding - 4, kBoxPadding, kBoxPadding - 4);
  box->addWidget(editor_);
  column->addLayout(box);
  connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
    // Grows with the text up to its largest size.
    const qreal lineHeight = QFontMetricsF(editor_->font()).lineSpacing();
    // A QPlainTextEdit's document gives its height in lines, not pixels: 3 lines are raised to 6,
    // 8 stay 8, and 40 are held at 10, after which the editor scrolls.
    const int lines = std::clamp(int(editor_->document()->size().height()), kMinLines, kMaxLines);
    editor_->setFixedHeight(qCeil(lineHeight * lines + 8));
    // Refreshed before the callback runs, so a setText made from it with the same text returns at
    // once.
    shown_ = editor_->toPlainText();
    if (onChanged_) onChanged_(shown_);
  });
  setFieldEnabled(enabled);
}

void ResponseField::setLabel(const QString& label) { label_->setText(label); }

void ResponseField::setText(const QString& text) {
  if (shown_ == text) return;
  const int position = editor_->textCursor().position();
  // Also silences the handler that refreshes shown_, which is why it is set by hand below.
  const QSignalBlocker quiet(editor_);
  editor_->setPlainText(text);
  shown_ = text;
  QTextCursor cursor = editor_->textCursor();
  // characterCount includes the closing paragraph separator, so the last valid position is one
  // less: "abc" counts 4, and an old position of 10 becomes 3.
  cursor.setPosition(std::min(position, int(editor_->document()->characterCount()) - 1));
  editor_->setTextCursor(cursor);
}

// Read-only rather than disabled, so the text can still be selected and copied.
void ResponseField::setFieldEnabled(bool enabled) { editor_->setReadOnly(!enabled); }

QString ResponseField::text() const { return shown_; }

void ResponseField::paintEvent(QPaintEvent*) {
  const AppPalette palette = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(editor_->geometry())
                         .adjusted(-kBoxPadding, -(kBoxPadding - 4), kBoxPadding, kBoxPadding - 4);
  // The half-pixel inset centres the 1-pixel outline on whole pixels and keeps it from blurring.
  const QPainterPath shape = roundedPath(box.adjusted(0.5, 0.5, -0.5, -0.5), kBoxRadius);
  p.fillPath(shape, palette.secondary);
  p.setPen(QPen(palette.inputBorder, 1));
  p.drawPath(shape);
}
