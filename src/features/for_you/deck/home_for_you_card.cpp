#include "features/for_you/deck/home_for_you_card.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/design_context.h"
#include "core/design/shadows.h"
#include "core/design/styled_text.h"
#include "core/text/markdown_links.h"
#include "core/text/text_patterns.h"
#include "core/utils/time_format.h"
#include "core/widgets/icon_action.h"
#include "core/widgets/wrap_row.h"
#include "features/for_you/presentation/widgets/for_you_buttons.h"
#include "features/for_you/presentation/widgets/for_you_card_view.h"
#include "features/for_you/presentation/widgets/for_you_digest_rows.h"
#include "features/for_you/presentation/widgets/for_you_fit.h"
#include "features/for_you/presentation/widgets/for_you_tracker_view.h"

namespace {

constexpr qreal kRadius = 22;

using ColorFn = StyledText::ColorFn;
QColor ink(const AppPalette& p) { return p.ink; }
QColor muted(const AppPalette& p) { return p.muted; }
QColor softInk(const AppPalette& p) {
  QColor c = p.ink;
  c.setAlphaF(0.7);
  return c;
}

bool isKind(const ForYouCard& card, std::initializer_list<const char*> kinds) {
  if (!card.kind) return false;
  for (const char* kind : kinds)
    if (*card.kind == QLatin1String(kind)) return true;
  return false;
}

StyledText* text(const QString& value, TextStyle style, ColorFn color, int maxLines = 0,
                 const QString& key = {}) {
  auto* label = new StyledText(value, style, std::move(color));
  if (maxLines > 0) label->setMaxLines(maxLines);
  if (!key.isEmpty()) label->setObjectName(key);
  return label;
}

QWidget* gap(int height) {
  auto* box = new QWidget;
  box->setFixedHeight(height);
  return box;
}

// A stadium chip with a text on one line.
class Chip final : public QWidget {
 public:
  Chip(const QString& value, ColorFn fill, bool compact, const QString& key = {})
      : fill_(std::move(fill)) {
    if (!key.isEmpty()) setObjectName(key);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(compact ? 10 : 12, compact ? 4 : 6, compact ? 10 : 12, compact ? 4 : 6);
    row->addWidget(text(value, TextStyle{.size = compact ? 12.0 : 13.0, .weight = 600}, ink, 1));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!fill_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    QPainterPath path;
    path.addRoundedRect(r, r.height() / 2, r.height() / 2);
    painter.fillPath(path, fill_(AppPalette::of(this)));
  }

 private:
  ColorFn fill_;
};

}  // namespace

HomeCardBody homeCardBody(const ForYouCard& card) {
  const bool drafts = isKind(card, {"reply_drafts"});
  if (card.tracker && !drafts) return HomeCardBody::tracker;
  if (!card.rows.isEmpty() && !drafts) return HomeCardBody::rows;
  return HomeCardBody::headAndFill;
}

int homeRowLines(const ForYouCard& card) {
  if (card.layout.rowLines) return *card.layout.rowLines;
  return isKind(card, {"x_digest", "x_topics", "x_bookmarks", "wa_cook_setup"}) ? 2 : 1;
}

std::optional<HomeCardFill> homeCardFill(const ForYouCard& card) {
  if (card.isInvite()) {
    if (const auto agenda = card.inviteAgenda()) return HomeCardFill{*agenda, true};
    return std::nullopt;
  }
  if (card.body.isEmpty()) return std::nullopt;
  if (card.isList() && card.rows.isEmpty() &&
      isKind(card, {"x_digest", "x_topics", "x_bookmarks"})) {
    QStringList lines;
    for (const QString& line : forYouExpandedListBody(card).split(QLatin1Char('\n')))
      lines << QStringLiteral("•  ") + line;
    return HomeCardFill{withPlainLinks(lines.join(QLatin1Char('\n'))), false, true};
  }
  if (card.isPendingReply())
    return HomeCardFill{QStringLiteral("Needs from you: ") + card.needs.join(QStringLiteral("; ")),
                        true};
  if (isKind(card, {"wa_reply", "reply_drafts"})) return HomeCardFill{card.body, true};
  if (card.isList()) return std::nullopt;
  return HomeCardFill{withPlainLinks(card.body), false};
}

// ---- the fill text

HomeFillText::HomeFillText(const QString& value, qreal size, qreal lineHeight, bool quote,
                           bool inkText, QWidget* parent)
    : QWidget(parent), linePx_(size * lineHeight), quote_(quote) {
  setObjectName(QStringLiteral("home-foryou-fill"));
  const QString shown = quote ? humanizer::collapseBlanks(value).trimmed() : value;
  text_ = text(shown, TextStyle{.size = size, .lineHeight = lineHeight}, inkText ? ink : muted);
  text_->setParent(this);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void HomeFillText::resizeEvent(QResizeEvent*) {
  const int inset = quote_ ? 12 : 0;
  lines_ = for_you_fit::fillLines(height(), linePx_);
  text_->setMaxLines(std::max(lines_, 1));
  text_->setVisible(lines_ > 0);
  text_->setGeometry(inset, 0, std::max(0, width() - inset), int(std::ceil(lines_ * linePx_)) + 2);
  update();
}

void HomeFillText::paintEvent(QPaintEvent*) {
  if (!quote_ || lines_ == 0) return;
  QPainter painter(this);
  painter.fillRect(QRectF(0, 0, 2, std::min<qreal>(height(), lines_ * linePx_)),
                   AppPalette::of(this).hairline);
}

// ---- the tile

HomeForYouCard::HomeForYouCard(ProviderContainer& container, ForYouCard card, bool hasPendingSend,
                               std::optional<QDateTime> now, bool busy, QWidget* parent)
    : QWidget(parent),
      container_(container),
      card_(std::move(card)),
      pendingSend_(hasPendingSend),
      now_(now.value_or(clockOf(this)->now())),
      busy_(busy) {
  setObjectName("home-foryou-" + card_.id);
  setCursor(Qt::PointingHandCursor);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 20);
  column->setSpacing(0);
  column->addWidget(topRow());

  const auto keyFor = [id = card_.id](const QString& actionId) { return actionKey(id, actionId); };
  switch (homeCardBody(card_)) {
    case HomeCardBody::tracker: {
      column->addWidget(heading());
      column->addWidget(gap(14));
      auto* tracker =
          new ForYouTrackerSection(container_, card_, *card_.tracker, true, busy_, std::nullopt);
      connect(tracker, &ForYouTrackerSection::actionTapped, this, &HomeForYouCard::actionTapped);
      column->addWidget(tracker, 1);
      break;
    }
    case HomeCardBody::rows:
      column->addWidget(heading());
      column->addWidget(gap(12));
      column->addWidget(new ForYouDigestRows(card_.rows, homeRowLines(card_)), 1);
      break;
    case HomeCardBody::headAndFill: {
      column->addWidget(heading());
      // The rows under the heading.
      if (isKind(card_, {"reply_drafts", "wa_reply"})) {
        column->addWidget(gap(8));
        for (const ForYouFact& fact : card_.facts.mid(0, card_.homeRows))
          column->addWidget(
              text((fact.label.isEmpty() ? QString() : fact.label.toUpper() + "  ") + fact.value,
                   TextStyle{.size = 13, .lineHeight = 1.4}, ink, 1));
      } else if (card_.isInvite()) {
        column->addWidget(gap(8));
        const int shown = card_.inviteAgenda() ? 3 : 4;
        for (const ForYouFact& fact : card_.inviteRows().mid(0, shown))
          column->addWidget(
              text((fact.label.isEmpty() ? QString() : fact.label.toUpper() + "  ") + fact.value,
                   TextStyle{.size = 13, .lineHeight = 1.4}, ink, 1));
      } else if (card_.isList() && !homeCardFill(card_).value_or(HomeCardFill{}).bullets) {
        column->addWidget(gap(12));
        for (const for_you_fit::ListRow& row :
             for_you_fit::listRows(forYouExpandedListBody(card_), 4))
          column->addWidget(text(QStringLiteral("•  ") + withPlainLinks(row.text),
                                 TextStyle{.size = 13}, row.extra ? muted : ink, 1));
      }
      if (const auto fill = homeCardFill(card_)) {
        column->addWidget(gap(fill->quote ? 10 : 12));
        column->addWidget(fill->bullets ? new HomeFillText(fill->text, 14, 22.0 / 14, false, true)
                          : fill->quote ? new HomeFillText(fill->text, 13, 1.5, true, false)
                                        : new HomeFillText(fill->text, 14, 24.0 / 14, false, false),
                          1);
      } else {
        column->addStretch(1);
      }
      break;
    }
  }
  if (!card_.chips.isEmpty()) {
    column->addWidget(gap(12));
    auto* tags = new WrapRow(6);
    tags->setObjectName(QStringLiteral("home-foryou-tags"));
    for (const QString& chip : card_.chips)
      tags->add(new Chip(
          chip, [](const AppPalette& p) { return p.secondary; }, true));
    column->addWidget(tags);
  }
  const QList<ForYouAction> actions = card_.actionsAt(now_);
  if (!actions.isEmpty()) {
    column->addWidget(gap(16));
    const bool highlightFirst = !card_.inviteAnswer() || card_.phaseAt(now_) == MeetingPhase::live;
    auto* buttons = new ForYouActionButtons(container_, card_.copyWith(actions),
                                            ForYouButtonsOptions{.busy = busy_,
                                                                 .compact = true,
                                                                 .limit = 2,
                                                                 .highlightFirst = highlightFirst,
                                                                 .row = true,
                                                                 .showAbout = true,
                                                                 .keyFor = keyFor});
    buttons->setObjectName("home-foryou-actions-" + card_.id);
    connect(buttons, &ForYouActionButtons::actionTapped, this, &HomeForYouCard::actionTapped);
    column->addWidget(buttons);
  }
}

QWidget* HomeForYouCard::topRow() {
  auto* box = new QWidget;
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  const std::optional<QString> status = card_.statusAt(now_);
  const std::optional<QString> answer = card_.inviteAnswer();
  auto* topic =
      new Chip(forYouChip(card_),
               card_.badge ? ColorFn() : ColorFn([](const AppPalette& p) { return p.secondary; }),
               false, QStringLiteral("home-foryou-topic"));
  row->addWidget(topic, 1, Qt::AlignLeft);
  if (status) {
    const bool live = card_.phaseAt(now_) == MeetingPhase::live;
    row->addWidget(new Chip(live ? QStringLiteral("• ") + *status : *status,
                            live ? ColorFn([](const AppPalette& p) {
                              QColor c = p.terracotta;
                              c.setAlphaF(0.6);
                              return c;
                            })
                                 : ColorFn([](const AppPalette& p) { return p.cardHigh; }),
                            true, QStringLiteral("foryou-meeting-status")));
  }
  if (!answer) {
    if (card_.badge) {
      row->addWidget(new Chip(
          *card_.badge, [](const AppPalette& p) { return p.cardHigh; }, true,
          QStringLiteral("home-foryou-badge")));
    } else if (!status && !isKind(card_, {"reply_drafts", "wa_reply", "meetings"}) &&
               !card_.isInvite()) {
      row->addWidget(
          text(forYouStatusWords(card_), TextStyle{.size = 12, .weight = 500},
               card_.status == ForYouStatus::watching ? ColorFn(muted) : ColorFn(softInk), 1,
               QStringLiteral("home-foryou-status")));
    }
  } else {
    row->addWidget(new Chip(*answer,
                            *answer == QLatin1String("Accepted")
                                ? ColorFn([](const AppPalette& p) {
                                    QColor c = p.green;
                                    c.setAlphaF(0.25);
                                    return c;
                                  })
                                : ColorFn([](const AppPalette& p) { return p.cardHigh; }),
                            true, QStringLiteral("foryou-invite-answer")));
  }
  if (!pendingSend_) {
    auto* close = new IconAction(
        BrivoIcon::close, QStringLiteral("Dismiss"),
        busy_ ? std::function<void()>() : std::function<void()>([this] { emit closeTapped(); }),
        IconActionStyle{.iconSize = 18, .box = 28});
    close->setObjectName(closeKey(card_.id));
    row->addWidget(close);
  }
  return box;
}

QWidget* HomeForYouCard::heading() {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 16, 0, 0);
  column->setSpacing(0);
  column->addWidget(
      text(card_.title, forYouTitleStyle(ForYouSize::small), ink, 3, "home-foryou-title"));
  const bool age = !card_.badge && card_.createdAt;
  if (age || card_.account) {
    column->addWidget(gap(2));
    QStringList parts;
    if (age) parts << ageLabel(*card_.createdAt, *clockOf(this));
    if (card_.account) parts << *card_.account;
    column->addWidget(
        text(parts.join(QStringLiteral(" · ")), TextStyle{.size = 11}, muted, 1, "foryou-account"));
  }
  if (card_.homeRows < 3 && card_.subtitle && !card_.isInvite()) {
    column->addWidget(gap(4));
    column->addWidget(text(*card_.subtitle, TextStyle{.size = 13, .weight = 500, .lineHeight = 1.4},
                           softInk, 1, "home-foryou-subtitle"));
  }
  return box;
}

void HomeForYouCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette p = AppPalette::of(this);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  paintBoxShadows(painter, box, kRadius, p.shadowSmall);
  QPainterPath path;
  path.addRoundedRect(box, kRadius, kRadius);
  painter.fillPath(path, p.card);
  painter.setPen(QPen(p.hairline, 1));
  painter.drawPath(path);
}

void HomeForYouCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit tapped();
  QWidget::mouseReleaseEvent(event);
}
