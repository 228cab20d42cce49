/*
 * Supplies the smaller pieces a card is assembled from: chips and status pills, age lines, fact
 * rows, the facts panel, the draft box and underlined link text. Colours are passed as functions
 * of the palette and resolved while painting, so a theme change needs no rebuilding. Texts that
 * age keep the function that words them, and refreshForYouTimes() walks a widget tree to run it
 * again with a new clock. The fact row, fact line and age line come back without a parent, so the
 * caller must place them in a layout.
 */
#include "features/for_you/presentation/widgets/for_you_card_parts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/design/bits.h"
#include "core/design/brivo_icons.h"
#include "core/design/brivo_switch.h"
#include "core/design/design_utils.h"
#include "core/design/pills.h"
#include "core/di/core_providers.h"
#include "core/text/markdown_links.h"
#include "core/utils/time_format.h"
#include "core/widgets/mail_signature.h"
#include "core/widgets/text_action.h"
#include "core/widgets/wrap_row.h"
#include "features/for_you/presentation/widgets/for_you_card_view.h"

ForYouColorFn forYouInk() {
  return [](const AppPalette& p) { return p.ink; };
}
ForYouColorFn forYouMuted() {
  return [](const AppPalette& p) { return p.muted; };
}

QColor tierFill(const AppPalette& p, ForYouTier tier) {
  switch (tier) {
    case ForYouTier::needsOk:
      return ColorFade::fade(p.terracotta, 0.6);
    case ForYouTier::ask:
      return ColorFade::fade(p.lilac, 0.6);
    case ForYouTier::suggest:
    case ForYouTier::doing:
      return ColorFade::fade(p.blue, 0.6);
    case ForYouTier::done:
      return ColorFade::fade(p.green, 0.6);
  }
  // Reached only for a value outside the cases above. With no default label, the compiler can warn
  // when a new tier is left out of the switch.
  return p.cardHigh;
}

ForYouGlyph::ForYouGlyph(char32_t glyph, qreal size, ForYouColorFn color, IconStyle style,
                         QWidget* parent)
    : QWidget(parent), glyph_(glyph), size_(size), color_(std::move(color)), style_(style) {
  // Whole pixels, rounded up, so a glyph of 12.5 gets a 13 pixel square.
  setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
  setAttribute(Qt::WA_TranslucentBackground);
}

void ForYouGlyph::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintIconGlyph(p, QRectF(rect()), glyph_, color_(AppPalette::of(this)), size_, style_);
}

ForYouChipView::ForYouChipView(const QString& text, ForYouColorFn fill, bool outlined,
                               const QString& key, qreal size, int weight, QMargins inset,
                               QWidget* logos)
    : fill_(std::move(fill)), outlined_(outlined) {
  setObjectName(key);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(inset);
  row->setSpacing(0);
  if (logos) {
    row->addWidget(logos, 0, Qt::AlignVCenter);
    // The row's own spacing is 0, so this gap exists only between logos and text; a chip with
    // logos alone stays tight.
    if (!text.isEmpty()) row->addSpacing(7);
  }
  // With empty text no label is made, and setLabel() cannot add one later.
  if (!text.isEmpty()) {
    label_ = new StyledText(text, TextStyle{.size = size, .weight = weight}, forYouInk());
    label_->setMaxLines(1);
    row->addWidget(label_);
  }
  setAccessibleName(text);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void ForYouChipView::setLabel(const QString& text) {
  // Set before the early return, so the accessible name follows the text even on a chip without a
  // label.
  setAccessibleName(text);
  if (!label_ || label_->text() == text) return;
  label_->setText(text);
  // The chip is no wider than its size hint, so a new text needs the layout to ask for that hint
  // again.
  updateGeometry();
}

void ForYouChipView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette& p = AppPalette::of(this);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // The fill goes first, so that the hairline drawn on the same path stays visible on top of it.
  painter.fillPath(stadiumPath(box), fill_(p));
  if (outlined_) {
    painter.setPen(QPen(p.hairline, 1));
    painter.drawPath(stadiumPath(box));
  }
}

namespace {

QMargins pillInset(bool compact) {
  return compact ? QMargins(10, 4, 10, 4) : QMargins(12, 6, 12, 6);
}

}  // namespace

ForYouStatusPill::ForYouStatusPill(const QString& text, bool live, bool compact, QWidget* parent)
    : ForYouChipView(
          live ? QStringLiteral("• ") + text : text,
          [live](const AppPalette& p) {
            return live ? ColorFade::fade(p.terracotta, 0.6) : p.cardHigh;
          },
          false, QStringLiteral("foryou-meeting-status"), compact ? 12 : 13, 600,
          pillInset(compact)),
      live_(live) {
  // The chip base takes no parent in its constructor, so it is set afterwards.
  if (parent) setParent(parent);
}

void ForYouStatusPill::setText(const QString& text) {
  // Callers pass the text without the bullet: on a live pill "Now" shows as "• Now". Neither live_
  // nor the fill changes here, so a pill that starts or stops being live has to be built anew.
  setLabel(live_ ? QStringLiteral("• ") + text : text);
}

// The answer is compared with the exact word "Accepted". Any other spelling or case still shows as
// given but gets the neutral fill.
ForYouAnswerPill::ForYouAnswerPill(const QString& answer, bool compact, QWidget* parent)
    : ForYouChipView(
          answer,
          [accepted = answer == QLatin1String("Accepted")](const AppPalette& p) {
            return accepted ? ColorFade::fade(p.green, 0.25) : p.cardHigh;
          },
          false, QStringLiteral("foryou-invite-answer"), compact ? 12 : 13, 600,
          pillInset(compact)) {
  if (parent) setParent(parent);
}

// The base class is initialised before words_, so words is called for the first text while it is
// still intact and moved only afterwards.
ForYouAgeText::ForYouAgeText(const Clock& clock, Words words, const TextStyle& style, ColorFn color,
                             QWidget* parent)
    : StyledText(words(clock), style, std::move(color), parent), words_(std::move(words)) {}

void ForYouAgeText::refresh(const Clock& clock) {
  const QString now = words_(clock);
  // An unchanged wording is not set again, which spares the label needless work on each refresh.
  if (now != text()) setText(now);
}

void refreshForYouAges(QWidget* root, const Clock& clock) {
  // findChildren() searches all levels below root but not root itself, so an age text passed as
  // root is not refreshed.
  for (ForYouAgeText* age : root->findChildren<ForYouAgeText*>()) age->refresh(clock);
}

void refreshForYouTimes(QWidget* root, const Clock& clock, const std::optional<QString>& status) {
  refreshForYouAges(root, clock);
  // Without a status the ages above are still refreshed and the pills keep their text.
  if (!status) return;
  // A pill whose object name was changed after construction is passed over.
  for (ForYouStatusPill* pill : root->findChildren<ForYouStatusPill*>())
    if (pill->objectName() == QLatin1String("foryou-meeting-status")) pill->setText(*status);
}

ForYouAgeText* forYouAgeLine(const Clock& clock, const std::optional<QDateTime>& createdAt,
                             const std::optional<QString>& account, qreal size) {
  // Both values are captured by copy because the age text runs this function again long after the
  // call has returned. A missing part takes its separator with it, and with both missing the line
  // is empty.
  const auto words = [createdAt, account](const Clock& at) {
    QStringList parts;
    if (createdAt) parts << ageLabel(*createdAt, at);
    if (account) parts << *account;
    return parts.join(QStringLiteral(" · "));
  };
  auto* line = new ForYouAgeText(clock, words, TextStyle{.size = size}, forYouMuted());
  line->setObjectName(QStringLiteral("foryou-account"));
  line->setMaxLines(1);
  // An ignored width hint keeps a long account name from widening the card; the line takes what
  // the layout gives it.
  line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  return line;
}

QWidget* forYouFactRow(const ForYouFact& fact) {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("foryou-fact-row"));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 2, 0, 2);
  row->setSpacing(0);
  const TextStyle labelStyle{.size = 10, .letterSpacing = 1.2};
  const TextStyle valueStyle{.size = 13, .lineHeight = 1.4};
  auto* label = forYouText(fact.label.toUpper(), labelStyle, forYouMuted());
  label->setMaxLines(1);
  // A fixed width makes the values of stacked rows start at the same x.
  label->setFixedWidth(52);
  // The two texts share a baseline: the label moves down by the difference of their ascents.
  const int drop = int(std::round(textBaselineInBox(valueStyle) - textBaselineInBox(labelStyle)));
  // With baselines at 14 for the value and 10 for the label, the label moves down by 4. A negative
  // difference is cut to 0, since the label can only be pushed down.
  label->setContentsMargins(0, std::max(0, drop), 0, 0);
  row->addWidget(label, 0, Qt::AlignTop);
  auto* value = forYouText(fact.value, valueStyle, forYouInk());
  value->setMaxLines(1);
  value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(value, 1, Qt::AlignTop);
  return box;
}

StyledText* forYouText(const QString& value, TextStyle style, ForYouColorFn color,
                       const QString& key) {
  auto* t = new StyledText(value, style, std::move(color));
  if (!key.isEmpty()) t->setObjectName(key);
  return t;
}

QWidget* forYouCardText(ProviderContainer& container, const QString& value, const TextStyle& style,
                        ForYouColorFn color) {
  // Text without a link is shown unchanged. With one, the provider's view draws it if it has a
  // make function; otherwise the links are reduced to plain text.
  if (markdownLink().match(value).hasMatch()) {
    const auto view = container.read(forYouMarkdownViewProvider);
    if (view->make) return view->make(value, style, color);
    return forYouText(withPlainLinks(value), style, std::move(color));
  }
  return forYouText(value, style, std::move(color));
}

QWidget* forYouFactLine(ProviderContainer& container, const ForYouFact& fact) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 14);
  column->setSpacing(3);
  // An empty label adds no widget, so the value starts at the top without the spacing of 3.
  if (!fact.label.isEmpty())
    column->addWidget(forYouText(fact.label.toUpper(), TextStyle{.size = 10, .letterSpacing = 2.0},
                                 forYouMuted()));
  column->addWidget(forYouCardText(container, fact.value, TextStyle{.size = 16, .lineHeight = 1.35},
                                   forYouInk()));
  return box;
}

ForYouFactsPanel::ForYouFactsPanel(const QList<ForYouFact>& facts, const QString& key) {
  setObjectName(key);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 4, 16, 4);
  column->setSpacing(0);
  for (qsizetype i = 0; i < facts.size(); ++i) {
    if (i > 0) {
      // The divider only reserves a row 1 high and remembers its place; the panel paints the line
      // itself. Going before each fact but the first, there are two for three facts and none for a
      // single one.
      auto* divider = new QWidget;
      divider->setFixedHeight(1);
      divider->setObjectName(QStringLiteral("foryou-facts-divider"));
      dividers_.append(divider);
      column->addWidget(divider);
    }
    const ForYouFact& f = facts[i];
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 11, 0, 11);
    line->setSpacing(12);
    const TextStyle value{.size = 15, .lineHeight = 1.35};
    if (!f.label.isEmpty()) {
      auto* label =
          forYouText(f.label.toUpper(), TextStyle{.size = 10, .letterSpacing = 1.6}, forYouMuted());
      label->setContentsMargins(0, 3, 0, 0);
      // Label and value share the width 2 to 3: a row of 212 leaves 200 beside the gap, so 80 and
      // 120. Without a label the value takes the whole row and is not right-aligned.
      line->addWidget(label, 2, Qt::AlignTop);
      auto* shown = forYouText(withPlainLinks(f.value), value, forYouInk());
      shown->setAlignment(Qt::AlignRight);
      line->addWidget(shown, 3, Qt::AlignTop);
    } else {
      line->addWidget(forYouText(withPlainLinks(f.value), value, forYouInk()), 1);
    }
    column->addWidget(row);
  }
}

void ForYouFactsPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette& p = AppPalette::of(this);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 20, 20);
  painter.fillPath(path, ColorFade::fade(p.cardHigh, 0.5));
  // The dividers are direct children, so their geometry is already in the panel's coordinates.
  for (QWidget* d : dividers_) painter.fillRect(d->geometry(), ColorFade::fade(p.hairline, 0.6));
}

ForYouDraft::ForYouDraft(const QString& value, const std::optional<QString>& signature,
                         bool badge) {
  setObjectName(QStringLiteral("foryou-draft"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(10);
  // The draft is shown exactly as written; unlike the fact values, it does not pass through
  // withPlainLinks().
  column->addWidget(forYouText(value, TextStyle{.size = 15, .lineHeight = 1.55}, forYouInk()));
  if (signature) column->addWidget(new MailSignature(*signature, badge));
}

void ForYouDraft::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 18, 18);
  painter.fillPath(path, AppPalette::of(this).cardHigh);
}

void ForYouLinkText::setLinked(bool linked) {
  linked_ = linked;
  // The underline takes no room of its own, so a repaint is enough and the layout stays as it is.
  update();
}

void ForYouLinkText::paintEvent(QPaintEvent* event) {
  StyledText::paintEvent(event);
  if (!linked_) return;
  // The lines are broken at the current width, so the underline follows a resize.
  const QStringList lines = visibleLines(width());
  if (lines.isEmpty()) return;
  const QFontMetricsF metrics(textStyle().font());
  // underlinePos() counts down from the baseline: a baseline at 14 and a position of 1.5 give 16
  // with the half pixel.
  const qreal y = firstBaseline() + metrics.underlinePos() + 0.5;
  QPainter p(this);
  p.setPen(QPen(AppPalette::of(this).muted, std::max<qreal>(1, metrics.lineWidth())));
  // Only the first line is underlined, from the left edge to the end of its text or of the widget:
  // in a width of 200, a text of 80 stops at 80 and one of 240 at 200.
  p.drawLine(QPointF(0, y),
             QPointF(std::min<qreal>(width(), metrics.horizontalAdvance(lines[0])), y));
}
