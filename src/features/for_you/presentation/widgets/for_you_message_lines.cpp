/*
 * Fits chat message blocks into rows and trims them when the rows outgrow their box. Blocks enter
 * a shared budget when built and leave it when destroyed. On resize the outer widget first tries
 * the rows without caps, then, if some row is missing, hands the blocks' natural line counts to a
 * search that sets caps. Measuring and drawing use the same fit, so they agree on the first
 * message and its cut.
 */
#include "features/for_you/presentation/widgets/for_you_message_lines.h"

#include <QRegularExpression>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

void ForYouLineBudget::add(int index, ForYouMessageLines* lines) { blocks_.insert(index, lines); }

void ForYouLineBudget::remove(int index, const ForYouMessageLines* lines) {
  const auto found = blocks_.constFind(index);
  // A new block may take over a row before the old one is destroyed, and comparing pointers keeps
  // the old destructor from dropping the new entry. The QPointer still holds the address at that
  // point, as Qt clears it in the base destructors.
  if (found != blocks_.cend() && found->data() == lines) blocks_.remove(index);
}

QList<ForYouMessageLines*> ForYouLineBudget::ordered() const {
  QList<ForYouMessageLines*> list;
  // Caps are matched to blocks by position in this list, not by row index: blocks under rows 2 and
  // 5 take caps 0 and 1.
  for (const QPointer<ForYouMessageLines>& lines : blocks_)
    if (lines) list.append(lines.data());
  return list;
}

ForYouMessageLines::ForYouMessageLines(const QString& text, const TextStyle& style,
                                       StyledText::ColorFn color, int index,
                                       ForYouLineBudget* budget, QWidget* parent)
    : QWidget(parent),
      messages_(text.split(u'\n')),
      style_(style),
      color_(std::move(color)),
      index_(index),
      budget_(budget) {
  setObjectName(QStringLiteral("for-you-message-lines"));
  static const QRegularExpression unread(QStringLiteral("^\\d+ unread · "));
  // Splitting even an empty text gives one entry, so first() is valid. "3 unread · Hi" leaves "Hi"
  // as the message and the rest as prefix, ready to lead whichever message is shown first.
  if (const QRegularExpressionMatch match = unread.match(messages_.first()); match.hasMatch()) {
    prefix_ = match.captured(0);
    messages_.first().remove(0, prefix_.size());
  }
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  if (budget_) budget_->add(index_, this);
}

ForYouMessageLines::~ForYouMessageLines() {
  if (budget_) budget_->remove(index_, this);
}

QString ForYouMessageLines::leadText(int message) const { return prefix_ + messages_[message]; }

int ForYouMessageLines::linesOf(const QString& text, int width) const {
  return std::max<int>(1, int(layoutTextLines(text, style_.font(), width, 0).size()));
}

for_you_fit::LinesFit ForYouMessageLines::fitAt(int width) const {
  for_you_fit::LinesInput input;
  input.count = count();
  // Any considered message may end up first, so each is measured with and without the prefix.
  for (int j = std::max(0, input.count - for_you_fit::kConsideredMessages); j < input.count; ++j) {
    input.leadLines.append(linesOf(leadText(j), width));
    input.plainLines.append(linesOf(messages_[j], width));
  }
  input.cap = cap_;
  return for_you_fit::fitLines(input);
}

int ForYouMessageLines::naturalLines() const {
  return fitAt(std::max(1, measuredWidth_)).naturalLines;
}

void ForYouMessageLines::setLineCap(std::optional<int> cap) {
  // A cap search sets caps repeatedly, and each real change recreates the text children.
  if (cap == cap_) return;
  cap_ = cap;
  rebuild();
  updateGeometry();
}

int ForYouMessageLines::heightForWidth(int width) const {
  if (count() == 0) return 0;
  // Remembered so that naturalLines() can answer for a trial width before the block is resized to
  // it.
  measuredWidth_ = width;
  const for_you_fit::LinesFit fit = fitAt(width);
  int lines = fit.firstLines;
  for (int j = fit.first + 1; j < count(); ++j) lines += linesOf(messages_[j], width);
  return int(std::ceil(lines * textLineBox(style_)));
}

QSize ForYouMessageLines::sizeHint() const {
  const int width = std::max(200, QWidget::sizeHint().width());
  return {width, heightForWidth(width)};
}

void ForYouMessageLines::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  rebuild();
}

void ForYouMessageLines::rebuild() {
  for (StyledText* text : shown_) delete text;
  shown_.clear();
  const int w = width();
  if (count() == 0 || w <= 0) return;
  measuredWidth_ = w;
  const for_you_fit::LinesFit fit = fitAt(w);
  int y = 0;
  for (int j = fit.first; j < count(); ++j) {
    auto* text = new StyledText(j == fit.first ? leadText(j) : messages_[j], style_, color_, this);
    if (j == fit.first && fit.cutFirst) text->setMaxLines(fit.firstLines);
    const int h = text->heightForWidth(w);
    text->setGeometry(0, y, w, h);
    // Children added to a parent that is already visible stay hidden until shown.
    text->show();
    y += h;
    shown_.append(text);
  }
}

QStringList ForYouMessageLines::shownTexts() const {
  QStringList texts;
  for (const StyledText* text : shown_) texts << text->visibleLines(width());
  return texts;
}

ForYouFitBudget::ForYouFitBudget(ForYouLineBudget* budget, ForYouFitRows* rows, QWidget* parent)
    : QWidget(parent), budget_(budget), rows_(rows) {
  rows_->setParent(this);
  setSizePolicy(rows_->sizePolicy());
}

void ForYouFitBudget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fit();
}

void ForYouFitBudget::fit() {
  const int w = width();
  const int h = height();
  const QList<ForYouMessageLines*> blocks =
      budget_ ? budget_->ordered() : QList<ForYouMessageLines*>();
  const int rowCount = rows_->rowCount();
  // A trial: the blocks take their caps, and the rows are measured again at this box.
  const auto fits = [&](const for_you_fit::Caps& caps) {
    for (qsizetype i = 0; i < blocks.size(); ++i) blocks[i]->setLineCap(caps.value(i));
    return rows_->trial(w, h).shownRows == rowCount;
  };
  // The trial without caps measures every block at the width its row gives it.
  const for_you_fit::Caps none(blocks.size(), std::nullopt);
  if (!fits(none)) {
    QList<int> natural;
    for (ForYouMessageLines* block : blocks) natural.append(block->naturalLines());
    for_you_fit::fitBudget(natural, fits);
  }
  rows_->setGeometry(rect());
  // Setting an unchanged geometry sends no resize event, so the refit is asked for explicitly.
  rows_->refit();
}
