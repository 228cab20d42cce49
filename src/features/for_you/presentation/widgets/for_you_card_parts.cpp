#include "features/for_you/presentation/widgets/for_you_card_parts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/design/bits.h"
#include "core/design/brivo_icons.h"
#include "core/design/design_utils.h"
#include "core/di/core_providers.h"
#include "core/text/markdown_links.h"
#include "core/utils/time_format.h"
#include "core/widgets/mail_signature.h"
#include "core/widgets/text_action.h"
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
  return p.cardHigh;
}

ForYouChipView::ForYouChipView(const QString& text, ForYouColorFn fill, bool outlined,
                               const QString& key, qreal size, int weight, QMargins inset)
    : fill_(std::move(fill)), outlined_(outlined) {
  setObjectName(key);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(inset);
  auto* label = new StyledText(text, TextStyle{.size = size, .weight = weight}, forYouInk());
  label->setMaxLines(1);
  row->addWidget(label);
  setAccessibleName(text);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void ForYouChipView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette& p = AppPalette::of(this);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.fillPath(stadiumPath(box), fill_(p));
  if (outlined_) {
    painter.setPen(QPen(p.hairline, 1));
    painter.drawPath(stadiumPath(box));
  }
}

StyledText* forYouText(const QString& value, TextStyle style, ForYouColorFn color,
                       const QString& key) {
  auto* t = new StyledText(value, style, std::move(color));
  if (!key.isEmpty()) t->setObjectName(key);
  return t;
}

QWidget* forYouCardText(ProviderContainer& container, const QString& value, const TextStyle& style,
                        ForYouColorFn color) {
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
  for (QWidget* d : dividers_) painter.fillRect(d->geometry(), ColorFade::fade(p.hairline, 0.6));
}

ForYouDraft::ForYouDraft(const QString& value, const std::optional<QString>& signature,
                         bool badge) {
  setObjectName(QStringLiteral("foryou-draft"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(10);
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

QWidget* forYouSourcesLineView(const QList<ForYouSource>& sources, const QString& key,
                               const ForYouSourceOpen& open) {
  const ForYouSourcesLinePlan plan = forYouSourcesLine(sources);
  auto* box = new QWidget;
  box->setObjectName(key);
  auto* line = new QHBoxLayout(box);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(6);
  auto* mark = new IconView(BrivoIcon::link, 14, forYouMuted());
  line->addWidget(mark, 0, Qt::AlignVCenter);
  auto* links = new QHBoxLayout;
  links->setSpacing(0);
  for (qsizetype i = 0; i < plan.shown.size(); ++i) {
    if (i > 0)
      links->addWidget(forYouText(QStringLiteral("  ·  "), TextStyle{.size = 12}, forYouMuted()));
    const ForYouSource source = plan.shown[i];
    auto* link = new TextAction(
        source.publisher, [open, source] { open(source); },
        TextActionStyle{.color = forYouMuted(), .underlined = true, .fontSize = 12, .weight = 400});
    link->setObjectName(QStringLiteral("foryou-source-%1").arg(i));
    links->addWidget(link);
  }
  if (plan.more > 0)
    links->addWidget(forYouText(QStringLiteral("  +%1 more").arg(plan.more), TextStyle{.size = 12},
                                forYouMuted()));
  links->addStretch(1);
  line->addLayout(links, 1);
  if (plan.unverified) {
    line->addSpacing(2);
    line->addWidget(
        forYouText(QStringLiteral("unverified"), TextStyle{.size = 11, .letterSpacing = 0.6},
                   forYouMuted(), QStringLiteral("foryou-unverified")),
        0, Qt::AlignVCenter);
  }
  return box;
}

QWidget* forYouMailList(ProviderContainer& container, const ForYouCard& card, const QString& key,
                        const ForYouSourceOpen& open) {
  const QString kind = card.kind.value_or(QString());
  const bool posts = kind == QLatin1String("x_digest") || kind == QLatin1String("x_topics") ||
                     kind == QLatin1String("x_bookmarks");
  const bool whatsApp = card.isWhatsAppSummary();
  const bool expanded = posts || whatsApp;
  auto* box = new QWidget;
  box->setObjectName(key);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new SectionCaps(whatsApp ? QStringLiteral("Open in WhatsApp")
                                    : posts  ? QStringLiteral("Posts on X")
                                             : QStringLiteral("From your mail"),
                                    {}, 0.25));
  column->addSpacing(8);
  const auto clock = container.read(clockProvider);
  for (const ForYouSource& source : card.sources) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 6, 0, 6);
    line->setSpacing(10);
    line->addWidget(
        new IconView(whatsApp ? BrivoIcon::chatBubble : BrivoIcon::mail, 16, forYouMuted()), 0,
        expanded ? Qt::AlignTop : Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new TextAction(
        source.publisher, [open, source] { open(source); },
        TextActionStyle{.color = forYouInk(), .underlined = true, .fontSize = 13, .weight = 400}));
    if (expanded && !source.title.isEmpty()) {
      auto* title =
          forYouText(source.title, TextStyle{.size = 13, .lineHeight = 1.4}, forYouMuted());
      title->setMaxLines(8);
      texts->addWidget(title);
    }
    line->addLayout(texts, 1);
    if (source.date) {
      const QDateTime when = QDateTime::fromString(*source.date, Qt::ISODateWithMs);
      if (when.isValid())
        line->addWidget(forYouText(expanded ? ageLabel(when, *clock) : receivedLabel(when, *clock),
                                   TextStyle{.size = 13}, forYouMuted()),
                        0, expanded ? Qt::AlignTop : Qt::AlignVCenter);
    }
    column->addWidget(row);
  }
  return box;
}
