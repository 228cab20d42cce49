/*
 * Shows a fixed question in a bubble that shrinks to its text. bubbleSize does the measuring for
 * the height, the size hints and the resize step, which stores the result in bubble_ for painting
 * and places the text inside it.
 */
#include "features/calls/parts/call_question.h"

#include <QPainter>
#include <QtMath>

#include "core/design/app_palette.h"
#include "core/design/design_utils.h"
#include "core/design/styled_text.h"

namespace {
constexpr int kPadX = 16;
constexpr int kPadY = 12;
constexpr qreal kRadius = 20;
}  // namespace

CallQuestion::CallQuestion(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("call-mode-question"));
  setAttribute(Qt::WA_TranslucentBackground);
  setAccessibleName(QString::fromUtf8(kText));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  text_ = new StyledText(
      QString::fromUtf8(kText), TextStyle{.size = 15, .lineHeight = 1.45},
      [](const AppPalette& p) { return p.ink; }, this);
}

QSize CallQuestion::bubbleSize(int width) const {
  // The lower bound of 33 leaves the text at least 1 wide after the padding, however narrow the
  // widget is.
  const int maxWidth = qMax(kPadX * 2 + 1, qFloor(width * kMaxShare));
  // At a width of 400 the bubble may be 312, so the text gets up to 280. Rounding the natural
  // width up keeps a lost fraction from wrapping the last word.
  const int textWidth = qMin(maxWidth - kPadX * 2, qCeil(text_->naturalWidth()));
  return {textWidth + kPadX * 2, text_->heightForWidth(textWidth) + kPadY * 2};
}

int CallQuestion::heightForWidth(int width) const { return bubbleSize(width).height(); }

QSize CallQuestion::sizeHint() const {
  const int width = parentWidget() ? parentWidget()->width() : 400;
  return {width, heightForWidth(width)};
}

QSize CallQuestion::minimumSizeHint() const { return {kPadX * 2 + 40, heightForWidth(width())}; }

void CallQuestion::resizeEvent(QResizeEvent*) {
  bubble_ = QRect(QPoint(0, 0), bubbleSize(width()));
  text_->setGeometry(bubble_.adjusted(kPadX, kPadY, -kPadX, -kPadY));
}

void CallQuestion::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(roundedPath(bubble_, kRadius), AppPalette::of(this).secondary);
}
