#include "features/for_you/presentation/widgets/for_you_card_view.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/bits.h"
#include "core/design/brivo_icons.h"
#include "core/design/design_utils.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/di/core_providers.h"
#include "core/text/markdown_links.h"
#include "core/utils/time_format.h"
#include "core/widgets/mail_signature.h"
#include "core/widgets/text_action.h"
#include "core/widgets/wrap_row.h"
#include "features/for_you/presentation/widgets/for_you_buttons.h"
#include "features/for_you/presentation/widgets/for_you_digest_rows.h"
#include "features/for_you/presentation/widgets/for_you_fit.h"
#include "features/for_you/presentation/widgets/for_you_tracker_view.h"

namespace {

using ColorFn = std::function<QColor(const AppPalette&)>;
ColorFn inkOf() {
  return [](const AppPalette& p) { return p.ink; };
}
ColorFn mutedOf() {
  return [](const AppPalette& p) { return p.muted; };
}

}  // namespace

const Provider<ForYouMarkdownView> forYouMarkdownViewProvider([](Ref&) {
  return std::make_shared<ForYouMarkdownView>();
});

// ---- the parts

namespace {

QColor faded(QColor c, qreal alpha) {
  c.setAlphaF(c.alphaF() * alpha);
  return c;
}

QColor tierFill(const AppPalette& p, ForYouTier tier) {
  switch (tier) {
    case ForYouTier::needsOk:
      return faded(p.terracotta, 0.6);
    case ForYouTier::ask:
      return faded(p.lilac, 0.6);
    case ForYouTier::suggest:
    case ForYouTier::doing:
      return faded(p.blue, 0.6);
    case ForYouTier::done:
      return faded(p.green, 0.6);
  }
  return p.cardHigh;
}

// A stadium chip: its fill, an optional hairline border, the label in 13 px ink.
class Chip final : public QWidget {
 public:
  Chip(const QString& text, ColorFn fill, bool outlined, const QString& key, qreal size = 13,
       int weight = 400, QMargins inset = QMargins(14, 7, 14, 7))
      : fill_(std::move(fill)), outlined_(outlined) {
    setObjectName(key);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(inset);
    auto* label = new StyledText(text, TextStyle{.size = size, .weight = weight}, inkOf());
    label->setMaxLines(1);
    row->addWidget(label);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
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

 private:
  ColorFn fill_;
  bool outlined_;
};

StyledText* text(const QString& value, TextStyle style, ColorFn color, const QString& key = {}) {
  auto* t = new StyledText(value, style, std::move(color));
  if (!key.isEmpty()) t->setObjectName(key);
  return t;
}

// Card text: Markdown only when it holds a link, else plain.
QWidget* cardText(ProviderContainer& container, const QString& value, const TextStyle& style,
                  ColorFn color) {
  if (markdownLink().match(value).hasMatch()) {
    const auto view = container.read(forYouMarkdownViewProvider);
    if (view->make) return view->make(value, style, color);
    return text(withPlainLinks(value), style, std::move(color));
  }
  return text(value, style, std::move(color));
}

QWidget* factLine(ProviderContainer& container, const ForYouFact& fact) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 14);
  column->setSpacing(3);
  if (!fact.label.isEmpty())
    column->addWidget(
        text(fact.label.toUpper(), TextStyle{.size = 10, .letterSpacing = 2.0}, mutedOf()));
  column->addWidget(
      cardText(container, fact.value, TextStyle{.size = 16, .lineHeight = 1.35}, inkOf()));
  return box;
}

// Facts in a soft panel, label left and value right, divided by hairlines.
class FactsPanel final : public QWidget {
 public:
  FactsPanel(const QList<ForYouFact>& facts, const QString& key) {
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
            text(f.label.toUpper(), TextStyle{.size = 10, .letterSpacing = 1.6}, mutedOf());
        label->setContentsMargins(0, 3, 0, 0);
        line->addWidget(label, 2, Qt::AlignTop);
        auto* shown = text(withPlainLinks(f.value), value, inkOf());
        shown->setAlignment(Qt::AlignRight);
        line->addWidget(shown, 3, Qt::AlignTop);
      } else {
        line->addWidget(text(withPlainLinks(f.value), value, inkOf()), 1);
      }
      column->addWidget(row);
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& p = AppPalette::of(this);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 20, 20);
    painter.fillPath(path, faded(p.cardHigh, 0.5));
    for (QWidget* d : dividers_) painter.fillRect(d->geometry(), faded(p.hairline, 0.6));
  }

 private:
  QList<QWidget*> dividers_;
};

// The draft a card holds, in a soft box, with its signature line.
class DraftBox final : public QWidget {
 public:
  DraftBox(const QString& value, const std::optional<QString>& signature, bool badge) {
    setObjectName(QStringLiteral("foryou-draft"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    column->addWidget(text(value, TextStyle{.size = 15, .lineHeight = 1.55}, inkOf()));
    if (signature) column->addWidget(new MailSignature(*signature, badge));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 18, 18);
    painter.fillPath(path, AppPalette::of(this).cardHigh);
  }
};

QWidget* draftBox(const QString& value, const std::optional<QString>& signature, bool badge) {
  return new DraftBox(value, signature, badge);
}

// The short line of source links, with "unverified" when a shown one may not hold.
QWidget* sourcesLine(const QList<ForYouSource>& sources, const QString& key,
                     const std::function<void(const ForYouSource&)>& open) {
  const ForYouSourcesLinePlan plan = forYouSourcesLine(sources);
  auto* box = new QWidget;
  box->setObjectName(key);
  auto* line = new QHBoxLayout(box);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(6);
  auto* mark = new IconView(BrivoIcon::link, 14, mutedOf());
  line->addWidget(mark, 0, Qt::AlignVCenter);
  auto* links = new QHBoxLayout;
  links->setSpacing(0);
  for (qsizetype i = 0; i < plan.shown.size(); ++i) {
    if (i > 0) links->addWidget(text(QStringLiteral("  ·  "), TextStyle{.size = 12}, mutedOf()));
    const ForYouSource source = plan.shown[i];
    auto* link = new TextAction(
        source.publisher, [open, source] { open(source); },
        TextActionStyle{.color = mutedOf(), .underlined = true, .fontSize = 12, .weight = 400});
    link->setObjectName(QStringLiteral("foryou-source-%1").arg(i));
    links->addWidget(link);
  }
  if (plan.more > 0)
    links->addWidget(
        text(QStringLiteral("  +%1 more").arg(plan.more), TextStyle{.size = 12}, mutedOf()));
  links->addStretch(1);
  line->addLayout(links, 1);
  if (plan.unverified) {
    line->addSpacing(2);
    line->addWidget(text(QStringLiteral("unverified"), TextStyle{.size = 11, .letterSpacing = 0.6},
                         mutedOf(), QStringLiteral("foryou-unverified")),
                    0, Qt::AlignVCenter);
  }
  return box;
}

// Sources as rows of messages or posts.
QWidget* sourcesList(ProviderContainer& container, const ForYouCard& card, const QString& key,
                     const std::function<void(const ForYouSource&)>& open) {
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
    line->addWidget(new IconView(whatsApp ? BrivoIcon::chatBubble : BrivoIcon::mail, 16, mutedOf()),
                    0, expanded ? Qt::AlignTop : Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new TextAction(
        source.publisher, [open, source] { open(source); },
        TextActionStyle{.color = inkOf(), .underlined = true, .fontSize = 13, .weight = 400}));
    if (expanded && !source.title.isEmpty()) {
      auto* title = text(source.title, TextStyle{.size = 13, .lineHeight = 1.4}, mutedOf());
      title->setMaxLines(8);
      texts->addWidget(title);
    }
    line->addLayout(texts, 1);
    if (source.date) {
      const QDateTime when = QDateTime::fromString(*source.date, Qt::ISODateWithMs);
      if (when.isValid())
        line->addWidget(text(expanded ? ageLabel(when, *clock) : receivedLabel(when, *clock),
                             TextStyle{.size = 13}, mutedOf()),
                        0, expanded ? Qt::AlignTop : Qt::AlignVCenter);
    }
    column->addWidget(row);
  }
  return box;
}

}  // namespace

// ---- the card

ForYouCardView::ForYouCardView(ProviderContainer& container, ForYouCard card,
                               std::optional<QDateTime> now, std::optional<QString> busy,
                               QWidget* parent)
    : QWidget(parent),
      container_(container),
      card_(std::move(card)),
      now_(std::move(now)),
      busy_(std::move(busy)) {
  setObjectName(QStringLiteral("foryou-card-") + card_.id);
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(1, 1, 1, 1);
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("foryou-card-scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  QWidget* column = buildColumn();
  scroll->setWidget(column);
  // The card's own fill shows through: the scroll area would paint the window's.
  column->setAutoFillBackground(false);
  scroll->setAutoFillBackground(false);
  frame->addWidget(scroll);
}

QDateTime ForYouCardView::at() const {
  return now_ ? *now_ : container_.read(clockProvider)->now();
}

QList<ForYouAction> ForYouCardView::shownActions() const { return card_.actionsAt(at()); }

void ForYouCardView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette& p = AppPalette::of(this);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 22, 22);
  painter.fillPath(path, p.card);
  painter.setPen(QPen(p.hairline, 1));
  painter.drawPath(path);
}

QWidget* ForYouCardView::buildColumn() {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 28, 24, 28);
  column->setSpacing(0);
  const QDateTime when = at();
  const ForYouCard& card = card_;

  // 1. The chips.
  auto* chips = new WrapRow(8);
  const std::optional<QString> meetingStatus = card.statusAt(when);
  const bool live = card.phaseAt(when) == MeetingPhase::live;
  if (meetingStatus) {
    auto* pill = new Chip(
        live ? QStringLiteral("• ") + *meetingStatus : *meetingStatus,
        [live](const AppPalette& p) { return live ? faded(p.terracotta, 0.6) : p.cardHigh; }, false,
        QStringLiteral("foryou-meeting-status"), 13, 600, QMargins(12, 6, 12, 6));
    chips->add(pill);
  }
  const std::optional<QString> answer = card.inviteAnswer();
  if (!answer) {
    if (!meetingStatus && !card.isReplyDraft() && !card.isInvite()) {
      const bool watching = card.status == ForYouStatus::watching;
      QString words = forYouStatusWords(card);
      if (!watching && !card.doneLabel()) words = QStringLiteral("• ") + words;
      chips->add(new Chip(
          words,
          [watching](const AppPalette& p) {
            return watching ? p.cardHigh : faded(p.terracotta, 0.6);
          },
          false, statusKey(card.id)));
    }
  } else {
    const bool accepted = *answer == QLatin1String("Accepted");
    chips->add(new Chip(
        *answer,
        [accepted](const AppPalette& p) { return accepted ? faded(p.green, 0.25) : p.cardHigh; },
        false, QStringLiteral("foryou-invite-answer"), 13, 600, QMargins(12, 6, 12, 6)));
  }
  if (const auto tier = card.tierLabel(); tier && !card.doneLabel()) {
    const std::optional<ForYouTier> level = card.tier;
    chips->add(new Chip(
        *tier, [level](const AppPalette& p) { return level ? tierFill(p, *level) : p.cardHigh; },
        false, tierKey(card.id)));
  }
  chips->add(new Chip(
      forYouCategoryEmoji(card.category) + u' ' + forYouChip(card),
      [](const AppPalette& p) { return p.card; }, true, QStringLiteral("foryou-chip-") + card.id));
  column->addWidget(chips);

  // 2. Title, age, subtitle.
  column->addSpacing(22);
  column->addWidget(text(
      card.title, TextStyle{.size = 23, .weight = 500, .letterSpacing = -0.4, .lineHeight = 1.25},
      inkOf(), QStringLiteral("foryou-title")));
  if (card.createdAt || card.account) {
    column->addSpacing(6);
    QString age =
        card.createdAt ? ageLabel(*card.createdAt, *container_.read(clockProvider)) : QString();
    if (card.account) age += (age.isEmpty() ? QString() : QStringLiteral(" · ")) + *card.account;
    auto* line = text(age, TextStyle{.size = 13}, mutedOf(), QStringLiteral("foryou-account"));
    line->setMaxLines(1);
    column->addWidget(line);
  }
  if (const auto subtitle = openedSubtitle(card); subtitle && !card.isInvite()) {
    column->addSpacing(8);
    column->addWidget(
        text(*subtitle, TextStyle{.size = 16, .weight = 500, .lineHeight = 1.4}, mutedOf()));
  }

  // 3. The body.
  const bool listExpands =
      !forYouListExpandFacts(card).isEmpty() &&
      std::any_of(card.facts.begin(), card.facts.end(), [](const auto& f) {
        return f.label.compare(QLatin1String("also needs you"), Qt::CaseInsensitive) == 0;
      });
  const auto tap = [this](const ForYouAction& a) { emit actionTapped(a); };
  if (card.isReplyDraft()) {
    column->addSpacing(18);
    const bool pending = card.isPendingReply();
    for (const ForYouFact& f : card.facts)
      if (!(pending && f.label.toLower() == QLatin1String("needs from you")))
        column->addWidget(factLine(container_, f));
    if (pending) {
      auto* needs = new QWidget;
      needs->setObjectName(QStringLiteral("foryou-reply-needs"));
      auto* list = new QVBoxLayout(needs);
      list->setContentsMargins(14, 14, 14, 14);
      list->setSpacing(4);
      list->addWidget(new SectionCaps(QStringLiteral("Needs from you"), QMargins(0, 0, 0, 8), 0.2));
      for (const QString& need : card.needs)
        list->addWidget(
            text(QStringLiteral("•  ") + need, TextStyle{.size = 15, .lineHeight = 1.45}, inkOf()));
      column->addWidget(needs);
    } else {
      column->addWidget(draftBox(card.body, card.signature, card.signatureImage));
    }
  } else if (card.isWhatsAppReply()) {
    column->addSpacing(18);
    for (const ForYouFact& f : card.facts) column->addWidget(factLine(container_, f));
    if (!card.body.isEmpty()) column->addWidget(draftBox(card.body, std::nullopt, false));
    column->addSpacing(12);
    auto* replies = new WrapRow(8);
    for (const ForYouAction& a : card.actions) {
      if (a.style != ForYouActionStyle::fill) continue;
      auto* chip = new ChipPill(
          a.label, false, busy_ ? std::function<void()>() : [tap, a] { tap(a); });
      chip->setObjectName(actionKey(card.id, a.id));
      replies->add(chip);
    }
    column->addWidget(replies);
  } else if (card.isInvite()) {
    column->addSpacing(18);
    for (const ForYouFact& f : card.inviteRows()) column->addWidget(factLine(container_, f));
    if (const auto agenda = card.inviteAgenda()) {
      column->addWidget(new SectionCaps(QStringLiteral("Agenda"), QMargins(0, 0, 0, 8), 0.2));
      column->addWidget(draftBox(*agenda, std::nullopt, false));
    }
  } else if (card.tracker) {
    column->addSpacing(20);
    auto* tracker = new ForYouTrackerSection(container_, card, *card.tracker, false, false, busy_);
    connect(tracker, &ForYouTrackerSection::actionTapped, this, &ForYouCardView::actionTapped);
    column->addWidget(tracker);
  } else if (!card.rows.isEmpty()) {
    column->addSpacing(18);
    column->addWidget(new ForYouDigestRows(card.rows));
  } else if (card.isList() || listExpands) {
    column->addSpacing(16);
    for (const for_you_fit::ListRow& row :
         for_you_fit::listRows(forYouExpandedListBody(card), std::nullopt)) {
      auto* line = new QWidget;
      auto* h = new QHBoxLayout(line);
      h->setContentsMargins(0, 0, 0, 8);
      h->setSpacing(10);
      auto* dot = new StatusDot(true, 5);
      dot->setVisible(!row.extra);
      h->addWidget(dot, 0, Qt::AlignTop);
      auto* t = text(row.text, TextStyle{.size = 16, .lineHeight = 1.45},
                     row.extra ? mutedOf() : inkOf());
      t->setMaxLines(2);
      h->addWidget(t, 1);
      column->addWidget(line);
    }
  } else if (!card.body.isEmpty()) {
    column->addSpacing(14);
    column->addWidget(
        cardText(container_, card.body, TextStyle{.size = 15, .lineHeight = 28.0 / 15}, mutedOf()));
  }

  // 4. Facts.
  if (!card.facts.isEmpty()) {
    if (card.category == ForYouCategory::inbox) {
      column->addSpacing(22);
      column->addWidget(new FactsPanel(card.facts, factsKey(card.id)));
      column->addSpacing(8);
    } else if (!card.isReplyDraft() && !card.isInvite() && !card.isWhatsAppReply() &&
               !card.isList() && !listExpands) {
      column->addSpacing(22);
      for (const ForYouFact& f : card.facts) column->addWidget(factLine(container_, f));
    }
  }

  // 5. The actions at the bottom.
  column->addStretch(1);
  const QList<ForYouAction> actions = shownActions();
  if (!actions.isEmpty()) {
    column->addSpacing(32);
    if (card.actionsLabel)
      column->addWidget(new SectionCaps(*card.actionsLabel, QMargins(0, 0, 0, 12), 0.2));
    const bool emphasise = card.isReplyDraft() || (card.isInvite() && !answer) || live;
    ForYouButtonsOptions options;
    options.actions = actions;
    options.busy = busy_.has_value();
    options.highlightFirst = emphasise;
    options.showAbout = true;
    options.keyFor = [id = card.id](const QString& action) { return actionKey(id, action); };
    auto* buttons = new ForYouActionButtons(container_, card.copyWith(actions), options);
    connect(buttons, &ForYouActionButtons::actionTapped, this, &ForYouCardView::actionTapped);
    column->addWidget(buttons);
  }

  // 6. Sources.
  if (!card.sources.isEmpty()) {
    column->addSpacing(22);
    const auto open = [this](const ForYouSource& s) { emit sourceOpened(s); };
    column->addWidget(forYouSourcesAsList(card)
                          ? sourcesList(container_, card, sourcesKey(card.id), open)
                          : sourcesLine(card.sources, sourcesKey(card.id), open));
  }
  return content;
}
