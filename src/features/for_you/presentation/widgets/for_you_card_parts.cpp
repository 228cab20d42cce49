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
  return p.cardHigh;
}

ForYouGlyph::ForYouGlyph(char32_t glyph, qreal size, ForYouColorFn color, IconStyle style,
                         QWidget* parent)
    : QWidget(parent), glyph_(glyph), size_(size), color_(std::move(color)), style_(style) {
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
    if (!text.isEmpty()) row->addSpacing(7);
  }
  if (!text.isEmpty()) {
    auto* label = new StyledText(text, TextStyle{.size = size, .weight = weight}, forYouInk());
    label->setMaxLines(1);
    row->addWidget(label);
  }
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
          pillInset(compact)) {
  if (parent) setParent(parent);
}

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

StyledText* forYouAgeLine(const Clock& clock, const std::optional<QDateTime>& createdAt,
                          const std::optional<QString>& account, qreal size) {
  QStringList parts;
  if (createdAt) parts << ageLabel(*createdAt, clock);
  if (account) parts << *account;
  auto* line = forYouText(parts.join(QStringLiteral(" · ")), TextStyle{.size = size}, forYouMuted(),
                          QStringLiteral("foryou-account"));
  line->setMaxLines(1);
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
  label->setFixedWidth(52);
  // The two texts share a baseline: the label moves down by the difference of their ascents.
  const int drop = int(std::round(textBaselineInBox(valueStyle) - textBaselineInBox(labelStyle)));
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
    QWidget* mark =
        posts && !whatsApp
            ? static_cast<QWidget*>(new ForYouGlyph(0xE0E6, 16, forYouMuted(),
                                                    IconStyle::rounded))  // @
            : new IconView(whatsApp ? BrivoIcon::chatBubble : BrivoIcon::mail, 16, forYouMuted());
    line->addWidget(mark, 0, expanded ? Qt::AlignTop : Qt::AlignVCenter);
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

// ---- the small parts of answering cards

ForYouCloseButton::ForYouCloseButton(QWidget* parent)
    : IconAction(
          BrivoIcon::close, QStringLiteral("Dismiss"), [this] { emit tapped(); },
          IconActionStyle{.iconSize = 18, .box = 26}, parent) {
  setObjectName(QStringLiteral("foryou-close"));
}

ForYouTags::ForYouTags(const QStringList& tags, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("foryou-tags"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* wrap = new WrapRow(8);
  for (const QString& tag : tags)
    wrap->add(new ForYouChipView(
        tag, [](const AppPalette& p) { return p.cardHigh; }, false, QStringLiteral("foryou-tag"),
        12, 500, QMargins(12, 6, 12, 6)));
  column->addWidget(wrap);
}

ForYouReplyChips::ForYouReplyChips(const ForYouCard& card,
                                   const std::function<QString(const QString&)>& keyFor, bool busy,
                                   QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("foryou-reply-chips"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* wrap = new WrapRow(8);
  for (const ForYouAction& a : card.actions) {
    if (a.style != ForYouActionStyle::fill) continue;
    auto* chip = new ChipPill(
        a.label, false, busy ? std::function<void()>() : [this, a] { emit actionTapped(a); });
    chip->setObjectName(keyFor ? keyFor(a.id) : QString());
    wrap->add(chip);
  }
  column->addWidget(wrap);
}

ForYouWaMessages::ForYouWaMessages(const QStringList& lines, int limit, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("foryou-wa-messages"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const ForYouWaLines plan = forYouWaLines(lines, limit);
  const TextStyle style{.size = 13, .lineHeight = 1.45};
  if (plan.earlier) {
    auto* earlier = forYouText(*plan.earlier, style, forYouMuted(), "foryou-wa-earlier");
    earlier->setMaxLines(1);
    column->addWidget(earlier);
  }
  for (const QString& line : plan.shown) {
    auto* text = forYouText(line, style, forYouInk(), "foryou-wa-line");
    text->setMaxLines(1);
    column->addWidget(text);
  }
}

ForYouWaReplyFill::ForYouWaReplyFill(const ForYouCard& card, QWidget* quotedDraft,
                                     const std::function<QString(const QString&)>& keyFor,
                                     bool busy, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("foryou-wa-reply-fill"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (quotedDraft) {
    quotedDraft->setSizePolicy(quotedDraft->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
    column->addWidget(quotedDraft, 1);
  }
  const bool anyFill = std::any_of(card.actions.begin(), card.actions.end(), [](const auto& a) {
    return a.style == ForYouActionStyle::fill;
  });
  if (!anyFill) return;
  column->addSpacing(10);
  auto* strip = new QWidget;
  auto* line = new QHBoxLayout(strip);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  for (const ForYouAction& a : card.actions) {
    if (a.style != ForYouActionStyle::fill) continue;
    auto* chip = new ChipPill(
        a.label, false, busy ? std::function<void()>() : [this, a] { emit actionTapped(a); });
    chip->setObjectName(keyFor ? keyFor(a.id) : QString());
    line->addWidget(chip);
  }
  line->addStretch(1);
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("foryou-wa-replies"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setAutoFillBackground(false);
  scroll->setWidget(strip);
  // Set after setWidget, which fills the strip with the window colour; the card shows through.
  strip->setAutoFillBackground(false);
  scroll->setFixedHeight(strip->sizeHint().height());
  column->addWidget(scroll);
}

ForYouNeedsList::ForYouNeedsList(const QStringList& needs, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("foryou-reply-needs"));
  auto* list = new QVBoxLayout(this);
  list->setContentsMargins(14, 14, 14, 14);
  list->setSpacing(4);
  list->addWidget(new SectionCaps(QStringLiteral("Needs from you"), QMargins(0, 0, 0, 8), 0.2));
  for (const QString& need : needs)
    list->addWidget(forYouText(QStringLiteral("•  ") + need,
                               TextStyle{.size = 15, .lineHeight = 1.45}, forYouInk()));
}

void ForYouNeedsList::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 16, 16);
  painter.fillPath(path, AppPalette::of(this).cardHigh);
}

ForYouSwitchRow::ForYouSwitchRow(const ForYouAction& action, bool busy, QWidget* parent)
    : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  auto* label = forYouText(action.label, TextStyle{.size = 15, .lineHeight = 1.35}, forYouInk());
  label->setMaxLines(2);
  row->addWidget(label, 1);
  const bool on = action.isOn();
  switch_ = new BrivoSwitch(on);
  switch_->setObjectName(QStringLiteral("foryou-switch"));
  switch_->setAccessibleName(action.label);
  switch_->setEnabled(!busy);
  row->addWidget(switch_, 0, Qt::AlignVCenter);
  if (action.about) setToolTip(*action.about);
  setAccessibleName(action.label);
  connect(switch_, &QAbstractButton::clicked, this, [this, action, on](bool) {
    // The switch keeps showing the card's value until the card comes back changed.
    switch_->setChecked(on);
    emit toggled(action);
  });
}

ForYouReplyBody::ForYouReplyBody(ProviderContainer& container, const ForYouCard& card, bool busy,
                                 QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("foryou-reply-body"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const bool pending = card.isPendingReply();
  for (const ForYouFact& f : card.facts)
    if (!(pending && f.label.toLower() == QLatin1String("needs from you")))
      column->addWidget(forYouFactLine(container, f));
  if (pending)
    column->addWidget(new ForYouNeedsList(card.needs));
  else
    column->addWidget(new ForYouDraft(card.body, card.signature, card.signatureImage));
  if (const std::optional<ForYouAction> toggle = card.toggle()) {
    column->addSpacing(14);
    auto* row = new ForYouSwitchRow(*toggle, busy);
    row->setObjectName(ForYouSwitchRow::switchKey(card.id));
    connect(row, &ForYouSwitchRow::toggled, this, &ForYouReplyBody::actionTapped);
    column->addWidget(row);
  }
}
