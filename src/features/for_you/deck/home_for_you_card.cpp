/*
 * Builds a home carousel tile for one card and decides what it shows. homeCardBody, homeRowLines
 * and homeCardFill make the choices from the card alone, and build() turns them into widgets: a
 * top row, one of three bodies that takes the spare height, then tags and action buttons. The time
 * in now_ settles which status and actions exist, so setNow() rewrites the times in place while
 * the shape holds and otherwise draws the tile again. Parts that react to a running action leave a
 * callback in busyParts_, which setBusy() runs.
 */
#include "features/for_you/deck/home_for_you_card.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/design_context.h"
#include "core/design/shadows.h"
#include "core/design/styled_text.h"
#include "core/navigation/open_url.h"
#include "core/text/markdown_links.h"
#include "core/text/text_patterns.h"
#include "core/widgets/page_layout.h"
#include "features/for_you/deck/for_you_channel_parts.h"
#include "features/for_you/presentation/widgets/for_you_buttons.h"
#include "features/for_you/presentation/widgets/for_you_card_parts.h"
#include "features/for_you/presentation/widgets/for_you_card_view.h"
#include "features/for_you/presentation/widgets/for_you_digest_rows.h"
#include "features/for_you/presentation/widgets/for_you_fit.h"
#include "features/for_you/presentation/widgets/for_you_fit_widgets.h"
#include "features/for_you/presentation/widgets/for_you_tracker_view.h"

namespace {

constexpr qreal kHomeCardRadius = 22;

using ColorFn = StyledText::ColorFn;
QColor softInk(const AppPalette& p) {
  QColor c = p.ink;
  c.setAlphaF(0.7);
  return c;
}

// A card without a kind matches nothing, so callers need no check of their own; the comparison is
// exact and case-sensitive.
bool isKind(const ForYouCard& card, std::initializer_list<const char*> kinds) {
  if (!card.kind) return false;
  for (const char* kind : kinds)
    if (*card.kind == QLatin1String(kind)) return true;
  return false;
}

// The default maxLines of 0 leaves the label's line limit untouched, and an empty key leaves it
// unnamed. The label starts without a parent and gets one from the layout it is added to.
StyledText* text(const QString& value, TextStyle style, ColorFn color, int maxLines = 0,
                 const QString& key = {}) {
  auto* label = new StyledText(value, style, std::move(color));
  if (maxLines > 0) label->setMaxLines(maxLines);
  if (!key.isEmpty()) label->setObjectName(key);
  return label;
}

// A fill above which the tile leaves a gap; the fill gets the rest of the height.
QWidget* spacedAbove(QWidget* fill, int above) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, above, 0, 0);
  column->setSpacing(0);
  column->addWidget(fill, 1);
  return box;
}

// A quoted text: blanks collapsed, muted, as many lines as fit, after a 2 px hairline rule and
// 10 px of room; the rule is as tall as the lines shown.
class QuoteFill final : public QWidget {
 public:
  // The blanks are collapsed once, here, before the text is measured or cut. The inner text is a
  // child of this widget, so Qt deletes it along with the quote.
  explicit QuoteFill(const QString& value)
      : text_(new ForYouFillText(humanizer::collapseBlanks(value).trimmed(),
                                 TextStyle{.size = 13, .lineHeight = 1.5}, muted, this)) {
    setObjectName(QStringLiteral("home-foryou-quote"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  }
  QSize sizeHint() const override { return text_->sizeHint() + QSize(kInset, 0); }
  // A zero minimum lets the layout squeeze the quote down to nothing when the heading and the
  // buttons need the height.
  QSize minimumSizeHint() const override { return {0, 0}; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    // At a width of 300 the text starts at x 12 and is 288 wide; below 12 the max keeps the width
    // from going negative.
    text_->setGeometry(kInset, 0, std::max(0, width() - kInset), height());
  }
  void paintEvent(QPaintEvent*) override {
    // When not even one line fits, the rule would stand there alone, so nothing is painted.
    if (text_->shownLines() == 0) return;
    QPainter painter(this);
    painter.fillRect(QRectF(0, 0, 2, text_->text()->height()), AppPalette::of(this).hairline);
  }

 private:
  // The 2 px rule plus 10 px of room; sizeHint() and resizeEvent() must use the same value or the
  // text is measured at one width and laid out at another.
  static constexpr int kInset = 12;
  ForYouFillText* text_;
};

}  // namespace

// The tracker is tested before the rows, so a card that has both gets the tracker body. Drafted
// replies skip both tests, whatever else the card carries.
HomeCardBody homeCardBody(const ForYouCard& card) {
  const bool drafts = isKind(card, {"reply_drafts"});
  if (card.tracker && !drafts) return HomeCardBody::tracker;
  if (!card.rows.isEmpty() && !drafts) return HomeCardBody::rows;
  return HomeCardBody::headAndFill;
}

int homeRowLines(const ForYouCard& card) {
  // The layout's number wins over the kind and is passed on without a range check: an x_digest
  // card with rowLines 1 gets 1, and without rowLines it gets 2.
  if (card.layout.rowLines) return *card.layout.rowLines;
  return isKind(card, {"x_digest", "x_topics", "x_bookmarks", "wa_cook_setup"}) ? 2 : 1;
}

// The order of the tests matters. Invites come first because only their agenda counts, even when
// the body is empty; after that an empty body means no fill, and a pending reply is told apart
// before the general reply kinds.
std::optional<HomeCardFill> homeCardFill(const ForYouCard& card) {
  if (card.isInvite()) {
    if (const auto agenda = card.inviteAgenda()) return HomeCardFill{*agenda, true};
    return std::nullopt;
  }
  if (card.body.isEmpty()) return std::nullopt;
  // Only X lists without rows become bullets; with rows, homeCardBody() picks the digest rows and
  // this text isn't used.
  if (card.isList() && card.rows.isEmpty() &&
      isKind(card, {"x_digest", "x_topics", "x_bookmarks"})) {
    QStringList lines;
    // An expanded body of "a" and "b" on two lines becomes "•  a" and "•  b", still one text, so
    // it can be cut to the height as a whole.
    for (const QString& line : forYouExpandedListBody(card).split(QLatin1Char('\n')))
      lines << QStringLiteral("•  ") + line;
    return HomeCardFill{withPlainLinks(lines.join(QLatin1Char('\n'))), false, true};
  }
  // What the reply still needs replaces the body here: needs of "date" and "place" read "Needs
  // from you: date; place".
  if (card.isPendingReply())
    return HomeCardFill{QStringLiteral("Needs from you: ") + card.needs.join(QStringLiteral("; ")),
                        true};
  if (isKind(card, {"wa_reply", "reply_drafts"})) return HomeCardFill{card.body, true};
  // The remaining lists have no fill because headRows() shows their body as list rows. The two
  // places have to agree, or a list would appear twice or not at all.
  if (card.isList()) return std::nullopt;
  return HomeCardFill{withPlainLinks(card.body), false};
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
  // build() casts layout() to a QVBoxLayout, so this column must be in place before the first
  // call.
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 20);
  column->setSpacing(0);
  build();
}

void HomeForYouCard::setNow(std::optional<QDateTime> now) {
  now_ = now.value_or(clockOf(this)->now());
  // The shape stands for what the time decides about the tile's structure. While it is unchanged
  // the existing widgets are kept and only their words are written again; otherwise the layout is
  // emptied and filled from the start.
  if (forYouTimeShape(card_, now_) == shape_) {
    refreshForYouTimes(this, *clockOf(this), card_.statusAt(now_));
    return;
  }
  auto* column = static_cast<QVBoxLayout*>(layout());
  clearLayout(column);
  build();
}

void HomeForYouCard::setBusy(bool busy) {
  if (busy == busy_) return;
  // The callbacks read busy_ rather than take an argument, so it has to change before they run.
  busy_ = busy;
  for (const std::function<void()>& part : busyParts_) part();
}

void HomeForYouCard::build() {
  auto* column = static_cast<QVBoxLayout*>(layout());
  // The callbacks belong to the widgets of the previous drawing; keeping them would make the list
  // grow with each rebuild.
  busyParts_.clear();
  // resizeEvent() uses this pointer, and topRow() sets it only when the card has a status, so it
  // must not keep pointing at a pill from the previous drawing.
  statusPill_ = nullptr;
  // Taken from the same now_ that the widgets below are built with, so that setNow() compares
  // against what is really on show.
  shape_ = forYouTimeShape(card_, now_);
  column->addWidget(topRow());

  switch (homeCardBody(card_)) {
    case HomeCardBody::tracker: {
      column->addWidget(heading());
      column->addWidget(for_you_channel::gap(14));
      auto* tracker =
          new ForYouTrackerSection(container_, card_, *card_.tracker, true, busy_, std::nullopt);
      connect(tracker, &ForYouTrackerSection::actionTapped, this, &HomeForYouCard::actionTapped);
      // The QPointer turns null once the tracker is deleted, which makes a late callback do
      // nothing. The other busy parts follow the same pattern.
      busyParts_.append([this, tracker = QPointer(tracker)] {
        if (tracker) tracker->setBusy(busy_, std::nullopt);
      });
      column->addWidget(tracker, 1);
      break;
    }
    case HomeCardBody::rows:
      column->addWidget(digestRows(), 1);
      break;
    case HomeCardBody::headAndFill: {
      // fill() returns null for a card without a fill text, and the body then consists of the head
      // rows alone.
      auto* body = new ForYouHeadThenFill(headRows(), fill());
      body->setObjectName(QStringLiteral("home-foryou-body"));
      body->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
      column->addWidget(body, 1);
      break;
    }
  }
  if (!card_.chips.isEmpty()) {
    column->addWidget(for_you_channel::gap(12));
    auto* tags = new ForYouTags(card_.chips);
    tags->setObjectName(QStringLiteral("home-foryou-tags"));
    column->addWidget(tags);
  }
  // The actions depend on the time, so the buttons get a copy of the card that carries just the
  // actions open at now_.
  const QList<ForYouAction> actions = card_.actionsAt(now_);
  if (!actions.isEmpty()) {
    column->addWidget(for_you_channel::gap(16));
    // An invite that has been answered no longer pushes its first action, unless the meeting is
    // live. An accepted meeting an hour away has no highlighted button; the same meeting gets one
    // when it starts.
    const bool highlightFirst = !card_.inviteAnswer() || card_.phaseAt(now_) == MeetingPhase::live;
    auto* buttons = new ForYouActionButtons(
        container_, card_.copyWith(actions),
        ForYouButtonsOptions{.busy = busy_,
                             .compact = true,
                             .limit = 2,
                             .highlightFirst = highlightFirst,
                             .row = true,
                             .showAbout = true,
                             .keyFor = [id = card_.id](const QString& actionId) {
                               return actionKey(id, actionId);
                             }});
    buttons->setObjectName("home-foryou-actions-" + card_.id);
    connect(buttons, &ForYouActionButtons::actionTapped, this, &HomeForYouCard::actionTapped);
    busyParts_.append([this, buttons = QPointer(buttons)] {
      if (buttons) buttons->setBusy(busy_);
    });
    column->addWidget(buttons);
  }
}

QWidget* HomeForYouCard::topRow() {
  topRow_ = new QWidget;
  auto* row = new QHBoxLayout(topRow_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  const std::optional<QString> status = card_.statusAt(now_);
  const std::optional<QString> answer = card_.inviteAnswer();
  // The topic: the chip's logos and words, on a soft stadium unless the card has a badge. A
  // meeting with a status and an answer shows only its logos when it has any.
  const bool answered = status && answer;
  const bool logos = forYouChipHasLogo(card_);
  // A card with a badge gets a transparent chip without padding, so its topic lines up with the
  // tile's left margin; others get the filled chip with 12 px at the sides.
  auto* topic = new ForYouChipView(
      answered && logos ? QString() : forYouChip(card_),
      [plain = card_.badge.has_value()](const AppPalette& p) {
        return plain ? QColor(Qt::transparent) : p.secondary;
      },
      false, QStringLiteral("home-foryou-topic"), 13, 500,
      card_.badge ? QMargins() : QMargins(12, 6, 12, 6),
      logos ? forYouChipLogos(container_, card_, 18) : nullptr);
  row->addWidget(topic, 1, Qt::AlignLeft);
  if (status) {
    statusPill_ = new ForYouStatusPill(*status, card_.phaseAt(now_) == MeetingPhase::live, true);
    row->addWidget(statusPill_);
  }
  // An answer takes the place of both the badge and the status words. Without one the badge comes
  // first, and the words appear only if there is no badge, no status pill, and the card is neither
  // an invite nor one of the listed kinds.
  if (!answer) {
    if (card_.badge) {
      auto* badge = new ForYouStatusPill(*card_.badge, false, true);
      badge->setObjectName(QStringLiteral("home-foryou-badge"));
      row->addWidget(badge);
    } else if (!status && !isKind(card_, {"reply_drafts", "wa_reply", "meetings"}) &&
               !card_.isInvite()) {
      row->addWidget(
          text(forYouStatusWords(card_), TextStyle{.size = 12, .weight = 500},
               card_.status == ForYouStatus::watching ? ColorFn(muted) : ColorFn(softInk), 1,
               QStringLiteral("home-foryou-status")));
    }
  } else {
    row->addWidget(new ForYouAnswerPill(*answer, true));
  }
  // A card with a pending send has no close button at all. This is settled while building, which
  // is why the section replaces the tile when the pending state changes.
  if (!pendingSend_) {
    auto* close = new ForYouCloseButton;
    close->setObjectName(closeKey(card_.id));
    close->setEnabled(!busy_);
    busyParts_.append([this, close = QPointer(close)] {
      if (close) close->setEnabled(!busy_);
    });
    connect(close, &ForYouCloseButton::tapped, this, &HomeForYouCard::closeTapped);
    row->addWidget(close);
  }
  return topRow_;
}

QWidget* HomeForYouCard::heading() {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 16, 0, 0);
  column->setSpacing(0);
  column->addWidget(
      text(card_.title, forYouTitleStyle(ForYouSize::small), ink, 3, "home-foryou-title"));
  // A badge hides the age but not the account, so the line can still appear with the account
  // alone.
  const bool age = !card_.badge && card_.createdAt;
  if (age || card_.account) {
    column->addWidget(for_you_channel::gap(2));
    column->addWidget(
        forYouAgeLine(*clockOf(this), age ? card_.createdAt : std::nullopt, card_.account, 11));
  }
  // The subtitle gives up its line when the card asks for three or more rows at home.
  if (card_.homeRows < 3 && card_.subtitle && !card_.isInvite()) {
    column->addWidget(for_you_channel::gap(4));
    column->addWidget(text(*card_.subtitle, TextStyle{.size = 13, .weight = 500, .lineHeight = 1.4},
                           softInk, 1, "home-foryou-subtitle"));
  }
  return box;
}

QWidget* HomeForYouCard::digestRows() {
  // The heading and a 12 px gap lead the rows, and give way last.
  auto* header = new QWidget;
  auto* column = new QVBoxLayout(header);
  column->setContentsMargins(0, 0, 0, 12);
  column->setSpacing(0);
  column->addWidget(heading());
  // The header goes to the rows widget instead of the tile's column, because that widget fits
  // heading and rows into one height and has to decide what gives way.
  auto* rows = new ForYouDigestRows(&container_, card_.rows,
                                    {.followsMailSwitch = true,
                                     .opensTracks = true,
                                     .rowActions = true,
                                     .busy = busy_,
                                     .header = header,
                                     .fitted = true,
                                     .detailLines = homeRowLines(card_),
                                     .adaptive = card_.isWhatsAppSummary()});
  rows->setObjectName(QStringLiteral("home-foryou-rows"));
  followDigestRowLinks(rows, this, container_, card_);
  connect(rows, &ForYouDigestRows::rowActionTapped, this, &HomeForYouCard::actionTapped);
  busyParts_.append([this, rows = QPointer(rows)] {
    if (rows) rows->setBusy(busy_, std::nullopt);
  });
  return rows;
}

QWidget* HomeForYouCard::headRows() {
  auto* head = new QWidget;
  auto* column = new QVBoxLayout(head);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(heading());
  const auto factRows = [&](const QList<ForYouFact>& facts) {
    column->addWidget(for_you_channel::gap(8));
    for (const ForYouFact& fact : facts) column->addWidget(forYouFactRow(fact));
  };
  // The first match wins, so a WhatsApp reply with messages shows those, and the facts serve only
  // when there are none.
  if (const auto messages = forYouWaMessages(card_); messages && card_.isWhatsAppReply()) {
    column->addWidget(for_you_channel::gap(8));
    column->addWidget(new ForYouWaMessages(*messages, 3));
  } else if (isKind(card_, {"reply_drafts", "wa_reply"})) {
    // mid() stops at the end of the list: with homeRows 3 and two facts, two rows are shown.
    factRows(card_.facts.mid(0, card_.homeRows));
  } else if (card_.isInvite()) {
    // An agenda needs room as the fill below, so it costs the invite one of its four rows.
    factRows(card_.inviteRows().mid(0, card_.inviteAgenda() ? 3 : 4));
  } else if (card_.isList() && !homeCardFill(card_).value_or(HomeCardFill{}).bullets) {
    column->addWidget(for_you_channel::gap(12));
    column->addWidget(new ForYouListRows(card_.body, 13, 1, 4));
  }
  return head;
}

QWidget* HomeForYouCard::fill() {
  const std::optional<HomeCardFill> fill = homeCardFill(card_);
  if (!fill) return nullptr;
  if (fill->quote) {
    auto* quote = new QuoteFill(fill->text);
    // The reply choices are offered only while there is still something to choose: not when the
    // reply waits for details, and not when a send is already pending. In those cases the quote
    // stands alone.
    if (card_.isWhatsAppReply() && !card_.isPendingReply() && !pendingSend_) {
      auto* replies = new ForYouWaReplyFill(
          card_, quote, [id = card_.id](const QString& a) { return actionKey(id, a); }, busy_);
      connect(replies, &ForYouWaReplyFill::actionTapped, this, &HomeForYouCard::actionTapped);
      busyParts_.append([this, replies = QPointer(replies)] {
        if (replies) replies->setBusy(busy_);
      });
      return spacedAbove(replies, 10);
    }
    return spacedAbove(quote, 10);
  }
  // The line height is a ratio to the font size: 14 × 22/14 gives 22 px lines for bullets, and
  // 24/14 gives 24 px for plain text.
  if (fill->bullets)
    return spacedAbove(
        new ForYouFillText(fill->text, TextStyle{.size = 14, .lineHeight = 22.0 / 14}, ink), 12);
  return spacedAbove(
      new ForYouFillText(fill->text, TextStyle{.size = 14, .lineHeight = 24.0 / 14}, muted), 10);
}

void HomeForYouCard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A meeting's status takes at most 60 % of the top row.
  if (statusPill_) statusPill_->setMaximumWidth(int(0.6 * (width() - 48)));
}

void HomeForYouCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette p = AppPalette::of(this);
  // The pen is centred on the path, so moving the box in by half a pixel keeps the 1 px outline
  // inside the widget and on whole pixels.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  paintBoxShadows(painter, box, kHomeCardRadius, p.shadowSmall);
  QPainterPath path;
  path.addRoundedRect(box, kHomeCardRadius, kHomeCardRadius);
  painter.fillPath(path, p.card);
  painter.setPen(QPen(p.hairline, 1));
  painter.drawPath(path);
}

void HomeForYouCard::mouseReleaseEvent(QMouseEvent* event) {
  // A press that is dragged off the tile before release doesn't count as a tap.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit tapped();
  QWidget::mouseReleaseEvent(event);
}
