/*
 * Supplies the shared look and placement of dialogs: a painted card, a titled column, a row of two
 * text buttons and a text field frame. A dialog first calls dialogColumn, which installs the
 * layout on its panel, adds its content and the actions to that column, and calls placeDialog
 * whenever the card must be measured and centred. Colours are looked up from the palette at paint
 * time, so a repaint picks up a changed theme.
 */
#include "core/widgets/dialog_parts.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "core/design/app_theme.h"
#include "core/design/styled_text.h"
#include "core/design/text_style.h"

namespace {

constexpr int kPadding = 24;
constexpr int kInsetH = 40;  // the window's margin around a dialog
constexpr int kMinWidth = 280;
constexpr int kMaxWidth = 400;

// Measuring and painting both use this font, so a button's width fits the label it draws.
QFont buttonFont() { return TextStyle{.size = 14, .weight = 500, .letterSpacing = 0.1}.font(); }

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

// Keeps the press from travelling up to the overlay behind the card.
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

// Needs a panel that already has a layout, as dialogColumn gives it.
void placeDialog(QWidget* overlay, QWidget* panel) {
  // The lower limit shrinks with the overlay, so the card is not wider than a narrow window: 1000
  // px gives 400, 340 gives 280, and 250 gives 250 with no side margin.
  const int w =
      std::clamp(overlay->width() - 2 * kInsetH, std::min(kMinWidth, overlay->width()), kMaxWidth);
  // Applies pending layout changes first, so the height is measured from the current content.
  panel->layout()->activate();
  const int h = panel->layout()->hasHeightForWidth() ? panel->layout()->totalHeightForWidth(w)
                                                     : panel->sizeHint().height();
  panel->setGeometry((overlay->width() - w) / 2, (overlay->height() - h) / 2, w, h);
}

DialogButton::DialogButton(const QString& label, ColorFn color, QWidget* parent)
    : Tappable(parent), color_(std::move(color)) {
  setText(label);
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize DialogButton::sizeHint() const {
  const QFontMetricsF fm(buttonFont());
  // Leaves 12 px on each side and rounds up so the label is not cut: an advance of 50.3 gives 75.
  return QSize(qCeil(fm.horizontalAdvance(text()) + 24), 40);
}

void DialogButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The ink goes down first so that the label is drawn over it.
  paintInk(p, stadiumPath(rect()), color());
  const QFont f = buttonFont();
  const QFontMetricsF fm(f);
  p.setFont(f);
  p.setPen(color());
  // drawText takes the baseline, not the top. In a 40 px button with ascent 12 and descent 3 the
  // baseline is at 24.5, so the text runs from 12.5 to 27.5, centred.
  p.drawText(QPointF((width() - fm.horizontalAdvance(text())) / 2,
                     height() / 2.0 + (fm.ascent() - fm.descent()) / 2),
             text());
}

QColor dialogInk(const AppPalette& p) { return p.ink; }

// The stretch pushes both buttons to the end of the row. They belong to the panel, so the returned
// pointers are only for connecting and styling; no click is connected here.
DialogActions addDialogActions(QVBoxLayout* column, QWidget* panel, const QString& confirmLabel,
                               const QString& confirmKey, DialogButton::ColorFn confirmColor) {
  auto* actions = new QHBoxLayout;
  actions->setSpacing(8);
  actions->addStretch(1);
  auto* cancel = new DialogButton(QStringLiteral("Cancel"), dialogInk, panel);
  cancel->setObjectName(QStringLiteral("dialog-cancel"));
  auto* confirm = new DialogButton(confirmLabel, std::move(confirmColor), panel);
  confirm->setObjectName(confirmKey);
  actions->addWidget(cancel);
  actions->addWidget(confirm);
  column->addLayout(actions);
  return {cancel, confirm};
}

FieldFrame::FieldFrame(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
}

void FieldFrame::paintEvent(QPaintEvent*) {
  const AppPalette pal = AppPalette::of(this);
  // A frame without a field is drawn as unfocused.
  const bool focused = field_ && field_->hasFocus();
  const qreal w = focused ? ThemeMetrics::focusedBorderWidth : 1.0;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The inset is half the pen width, so the outline stays inside the widget at either thickness: a
  // 2 px pen is moved in by 1.
  const QRectF r = QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
  const QPainterPath shape = roundedPath(r, ThemeMetrics::fieldRadius);
  p.fillPath(shape, pal.card);
  p.setPen(QPen(focused ? pal.focusBorder : pal.inputBorder, w));
  p.drawPath(shape);
}
