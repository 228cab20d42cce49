/*
 * Widgets here measure their children at a given width and place them by hand in resizeEvent,
 * leaving the choice of what shows to the functions in for_you_fit. The fit-or-short widget
 * gathers its sections, measures the content as if none were hidden, switches the sections
 * together and then sizes the content. Measuring comes in two kinds: a resize throws away what the
 * layouts remember, while a layout request reads what they hold. The bullet list is the exception,
 * built once in its constructor from ordinary box layouts.
 */
#include "features/for_you/presentation/widgets/for_you_fit_widgets.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "core/design/app_palette.h"
#include "features/for_you/presentation/widgets/for_you_fit.h"

namespace {

// A widget's height at a width, asked afresh: every layout below it forgets what it measured.
void forgetMeasures(QLayout* layout) {
  if (!layout) return;
  layout->invalidate();
  for (int i = 0; i < layout->count(); ++i)
    if (QLayoutItem* item = layout->itemAt(i)) {
      item->invalidate();
      // Follows layouts nested in layouts. An item that holds a widget answers null here, so
      // heightAt visits the layouts of descendant widgets itself.
      if (QLayout* inner = item->layout()) forgetMeasures(inner);
    }
}

int heightAt(QWidget* widget, int width, bool afresh = true) {
  if (afresh) {
    forgetMeasures(widget->layout());
    for (QWidget* child : widget->findChildren<QWidget*>()) forgetMeasures(child->layout());
  }
  const int wanted =
      widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
  // A plain widget without a layout hints a height of -1; the 0 keeps such a value out of the sums
  // and geometries built from this.
  return std::max({wanted, widget->minimumHeight(), 0});
}

QSizePolicy heightForWidthPolicy() {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  return policy;
}

}  // namespace

// ---- hide when short

ForYouHideWhenShort::ForYouHideWhenShort(QWidget* child, QWidget* parent)
    : QWidget(parent), child_(child) {
  child_->setParent(this);
  setSizePolicy(heightForWidthPolicy());
}

void ForYouHideWhenShort::setHiddenForShort(bool hidden) {
  if (hidden == hidden_) return;
  hidden_ = hidden;
  // The child is hidden, not the section, so the section keeps its place in the enclosing layout
  // at height 0 and the spacing around it does not change. hidden_ is set first because the height
  // and hint asked for after updateGeometry depend on it.
  child_->setVisible(!hidden_);
  updateGeometry();
}

int ForYouHideWhenShort::naturalHeight(int width) const { return heightAt(child_, width); }

int ForYouHideWhenShort::heightForWidth(int width) const {
  // What its layouts hold: the enclosing fit-or-short asks afresh when it needs to.
  return hidden_ ? 0 : heightAt(child_, width, false);
}

QSize ForYouHideWhenShort::sizeHint() const { return hidden_ ? QSize(0, 0) : child_->sizeHint(); }

void ForYouHideWhenShort::resizeEvent(QResizeEvent*) {
  if (!hidden_) child_->setGeometry(rect());
}

// ---- fit or short

ForYouFitOrShort::ForYouFitOrShort(QWidget* child, QWidget* parent)
    : QWidget(parent), child_(child) {
  child_->setParent(this);
  setSizePolicy(heightForWidthPolicy());
}

QList<ForYouHideWhenShort*> ForYouFitOrShort::sections() const {
  // A section inside a section is the outer one's.
  QList<ForYouHideWhenShort*> list;
  for (ForYouHideWhenShort* section : child_->findChildren<ForYouHideWhenShort*>()) {
    bool nested = false;
    // Counting a nested section would take its height off twice: an outer section of 80 px with
    // one of 30 px inside would count as 110 px, though hiding it frees 80.
    for (QWidget* up = section->parentWidget(); up && up != child_; up = up->parentWidget())
      if (qobject_cast<ForYouHideWhenShort*>(up)) nested = true;
    if (!nested) list.append(section);
  }
  return list;
}

int ForYouFitOrShort::heightForWidth(int width) const { return naturalAt(width, true); }

int ForYouFitOrShort::naturalAt(int width, bool afresh) const {
  // Its natural height: every section shown.
  int hiddenNow = 0;
  // A hidden section reports 0, so its child's height is added back: content measuring 240 px with
  // a 60 px section hidden still answers 300. The result therefore does not depend on the present
  // state, which keeps the card from flipping between short and full.
  for (ForYouHideWhenShort* section : sections())
    if (section->isHiddenForShort()) hiddenNow += heightAt(section->child(), width, afresh);
  return heightAt(child_, width, afresh) + hiddenNow;
}

QSize ForYouFitOrShort::sizeHint() const {
  // A hint comes without a width, so the height is taken at the child's preferred width, but at no
  // less than 200 px, where text would wrap into a very tall column.
  const int width = std::max(200, child_->sizeHint().width());
  return {width, heightForWidth(width)};
}

void ForYouFitOrShort::resizeEvent(QResizeEvent*) { fit(true); }

// Hiding or showing sections in fit sets off layout requests of its own. They end here, because
// the natural height counts hidden sections and so still equals fittedNatural_.
bool ForYouFitOrShort::event(QEvent* event) {
  // The content's height changed below: fit again when the box no longer holds it as it did.
  if (event->type() == QEvent::LayoutRequest && isVisible() && width() > 0 &&
      naturalAt(width(), false) != fittedNatural_)
    fit(false);
  return QWidget::event(event);
}

void ForYouFitOrShort::fit(bool afresh) {
  const int w = width();
  const QList<ForYouHideWhenShort*> all = sections();
  const qreal natural = naturalAt(w, afresh);
  fittedWidth_ = w;
  // Stored before the sections are switched, so the layout requests that follow compare with this
  // measure. The height is a whole number already, so the cast loses nothing.
  fittedNatural_ = int(natural);
  qreal hidden = 0;
  // Measures the section's child rather than the section, which would answer 0 while hidden.
  for (ForYouHideWhenShort* section : all) hidden += heightAt(section->child(), w, afresh);
  const for_you_fit::ShortFit fit = for_you_fit::fitOrShort(natural, hidden, height());
  short_ = fit.isShort;
  for (ForYouHideWhenShort* section : all) section->setHiddenForShort(short_);
  // kUnbounded is -1, a mark and not a height, so it is replaced by the natural height before it
  // can reach setGeometry. Fractions round up so that the last pixel row is not lost.
  const int h = fit.childHeight == for_you_fit::kUnbounded ? int(std::ceil(natural))
                                                           : int(std::ceil(fit.childHeight));
  // Comes after the switch, so the content is laid out with its sections already in their final
  // state.
  child_->setGeometry(0, 0, w, h);
}

// ---- fill text

ForYouFillText::ForYouFillText(const QString& text, const TextStyle& style,
                               StyledText::ColorFn color, QWidget* parent)
    : QWidget(parent), text_(new StyledText(text, style, std::move(color), this)) {
  setObjectName(QStringLiteral("for-you-fill-text"));
  // Bounds the text until the first resize works out the real number of lines.
  text_->setMaxLines(for_you_fit::kFillFallbackLines);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
}

int ForYouFillText::shownLines() const {
  // isHidden is true when the text itself was hidden, as resizeEvent does when no line fits;
  // isVisible would also be false while the window is not yet shown.
  return text_->isHidden() ? 0 : int(text_->visibleLines(width()).size());
}

QSize ForYouFillText::sizeHint() const {
  return {text_->sizeHint().width(),
          int(std::ceil(for_you_fit::kFillFallbackLines * textLineBox(text_->textStyle())))};
}

void ForYouFillText::resizeEvent(QResizeEvent*) {
  const int lines = for_you_fit::fillLines(height(), textLineBox(text_->textStyle()));
  text_->setVisible(lines >= 1);
  if (lines < 1) return;
  // The line limit goes in before the height is asked, since the height depends on it. A text
  // shorter than the box keeps its own height at the top.
  text_->setMaxLines(lines);
  text_->setGeometry(0, 0, width(), std::min(height(), text_->heightForWidth(width())));
}

// ---- head then fill

ForYouHeadThenFill::ForYouHeadThenFill(QWidget* head, QWidget* fill, QWidget* parent)
    : QWidget(parent), head_(head), fill_(fill) {
  head_->setParent(this);
  // The fill may be null, and then the head stands alone; the head must be given.
  if (fill_) fill_->setParent(this);
}

void ForYouHeadThenFill::resizeEvent(QResizeEvent*) {
  const int w = width();
  // The head keeps its natural height; what does not fit the box is cut at its bottom edge.
  const int headHeight = heightAt(head_, w);
  head_->setGeometry(0, 0, w, headHeight);
  if (!fill_) return;
  const int room = int(for_you_fit::fillRoom(height(), headHeight));
  fill_->setGeometry(0, headHeight, w, room);
}

// ---- list rows

namespace {

// The row's dot: 5 by 5 in ink, there but unseen for an extra line.
class ListDot final : public QWidget {
 public:
  explicit ListDot(bool seen) : seen_(seen) { setFixedSize(5, 5); }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!seen_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppPalette::of(this).ink);
    p.drawEllipse(QRectF(rect()));
  }

 private:
  bool seen_;
};

}  // namespace

ForYouListRows::ForYouListRows(const QString& text, qreal fontSize, int maxLines,
                               std::optional<int> maxRows, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("for-you-list-rows"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (const for_you_fit::ListRow& row : for_you_fit::listRows(text, maxRows)) {
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("for-you-list-row"));
    auto* h = new QHBoxLayout(line);
    h->setContentsMargins(0, 0, 0, int(std::round(0.5 * fontSize)));
    h->setSpacing(10);
    auto* dot = new ListDot(!row.extra);
    dot->setObjectName(row.extra ? QStringLiteral("for-you-list-dot-unseen")
                                 : QStringLiteral("for-you-list-dot"));
    auto* dotBox = new QVBoxLayout;
    dotBox->setContentsMargins(0, int(std::round(0.55 * fontSize)), 0, 0);
    dotBox->addWidget(dot);
    // Takes up the height of further wrapped lines, so the dot stays beside the first one.
    dotBox->addStretch(1);
    h->addLayout(dotBox);
    // Copied because the colour function outlives the loop, while row refers into a list that is
    // gone when the loop ends.
    const bool extra = row.extra;
    auto* t = new StyledText(row.text, TextStyle{.size = fontSize, .lineHeight = 1.45},
                             [extra](const AppPalette& p) { return extra ? p.muted : p.ink; });
    t->setObjectName(QStringLiteral("for-you-list-text"));
    t->setMaxLines(maxLines);
    h->addWidget(t, 1);
    column->addWidget(line);
  }
}
