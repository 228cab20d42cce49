/*
 * Shows one card as a rounded panel around a scroll area, whose content is a single column built
 * from the card's data. The column is built whole by the constructor and again by redraw; between
 * builds, changes go to the existing widgets. A new time either rewrites words in place or, when
 * the card's time shape differs from the stored one, rebuilds the column. A new busy state runs
 * the callbacks that the column's controls registered while being built. Taps on actions and
 * sources leave as signals for the owner to handle, while links in digest rows open their screen
 * or sheet directly.
 */
#include "features/for_you/presentation/widgets/for_you_card_view.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/bits.h"
#include "core/design/brivo_icons.h"
#include "core/design/design_utils.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/di/core_providers.h"
#include "core/errors/detach.h"
#include "core/navigation/open_url.h"
#include "core/text/markdown_links.h"
#include "core/utils/time_format.h"
#include "core/widgets/mail_signature.h"
#include "core/widgets/text_action.h"
#include "core/widgets/widget_link_context.h"
#include "core/widgets/wrap_row.h"
#include "features/for_you/presentation/widgets/for_you_buttons.h"
#include "features/for_you/presentation/widgets/for_you_card_parts.h"
#include "features/for_you/presentation/widgets/for_you_digest_rows.h"
#include "features/for_you/presentation/widgets/for_you_fit.h"
#include "features/for_you/presentation/widgets/for_you_fit_widgets.h"
#include "features/for_you/presentation/widgets/for_you_track_sheet.h"
#include "features/for_you/presentation/widgets/for_you_tracker_view.h"

// The default value has an empty `make`. Calling an empty std::function throws, so a reader has to
// test it before use.
const Provider<ForYouMarkdownView> forYouMarkdownViewProvider([](Ref&) {
  return std::make_shared<ForYouMarkdownView>();
});

// ---- the card

ForYouCardView::ForYouCardView(ProviderContainer& container, ForYouCard card,
                               std::optional<QDateTime> now, std::optional<QString> busy,
                               QWidget* parent)
    : QWidget(parent),
      container_(container),
      card_(std::move(card)),
      now_(std::move(now)),
      busy_(std::move(busy)) {
  // Reads the member, since the `card` parameter has already been moved from.
  setObjectName(QStringLiteral("foryou-card-") + card_.id);
  auto* frame = new QVBoxLayout(this);
  // Keeps the scroll area off the outermost pixel, where paintEvent draws the hairline border.
  frame->setContentsMargins(1, 1, 1, 1);
  auto* scroll = new QScrollArea;
  scroll_ = scroll;
  scroll->setObjectName(QStringLiteral("foryou-card-scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  // Lets the column grow to the height of the viewport. Without it the stretch in buildColumn
  // would have no spare height to push the actions to the bottom of a short card.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  QWidget* column = buildColumn();
  // QScrollArea::setWidget turns the widget's autoFillBackground on, so it has to be switched off
  // after this call; redraw keeps the same order.
  scroll->setWidget(column);
  // The card's own fill shows through: the scroll area would paint the window's.
  column->setAutoFillBackground(false);
  scroll->setAutoFillBackground(false);
  frame->addWidget(scroll);
}

// A given time stays fixed until the next setNow. Without one, each call reads the clock afresh,
// so two calls can return different moments.
QDateTime ForYouCardView::at() const {
  return now_ ? *now_ : container_.read(clockProvider)->now();
}

// Compares the shape at the new time with the one stored by the last buildColumn. Passing nullopt
// goes back to following the clock.
void ForYouCardView::setNow(std::optional<QDateTime> now) {
  now_ = std::move(now);
  const QDateTime when = at();
  if (forYouTimeShape(card_, when) != shape_) {
    redraw();
    return;
  }
  // Ages are written from the clock, as in buildColumn, while the status words are taken at
  // `when`.
  refreshForYouTimes(this, *container_.read(clockProvider), card_.statusAt(when));
}

void ForYouCardView::setBusy(std::optional<QString> busy) {
  if (busy == busy_) return;
  // Stored before the callbacks run, because they take no argument and read busy_ through `this`.
  busy_ = std::move(busy);
  for (const std::function<void()>& part : busyParts_) part();
}

void ForYouCardView::onBusy(std::function<void()> part) { busyParts_.append(std::move(part)); }

// Scroll position and focus are read before the old column is taken out, as both are lost with it.
// Focus is carried over by object name, so it returns only to a named widget that has a namesake
// in the new column.
void ForYouCardView::redraw() {
  QScrollBar* bar = scroll_->verticalScrollBar();
  const int scrolled = bar->value();
  QWidget* focused = QApplication::focusWidget();
  const QString focusKey = focused && isAncestorOf(focused) ? focused->objectName() : QString();
  // buildColumn registers a callback for each new control, so those of the old column are dropped
  // first; otherwise they would pile up with every redraw.
  busyParts_.clear();
  // takeWidget hands ownership to the caller. Deletion is deferred to the event loop, so a redraw
  // reached from one of the old column's own signals does not destroy the sender while it is still
  // running.
  QWidget* old = scroll_->takeWidget();
  if (old) {
    old->hide();
    old->deleteLater();
  }
  QWidget* column = buildColumn();
  scroll_->setWidget(column);
  column->setAutoFillBackground(false);
  // Lays the new column out now instead of at the next event, because setValue clamps to the range
  // the scroll bar has at that moment.
  if (column->layout()) column->layout()->activate();
  bar->setValue(scrolled);
  if (!focusKey.isEmpty())
    if (auto* again = column->findChild<QWidget*>(focusKey)) again->setFocus();
}

QList<ForYouAction> ForYouCardView::shownActions() const { return card_.actionsAt(at()); }

void ForYouCardView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette& p = AppPalette::of(this);
  QPainterPath path;
  // A 1 px pen is centred on its path, so the half-pixel inset keeps the stroke inside the widget:
  // at a width of 300 the path runs from 0.5 to 299.5 and the stroke covers 0 to 300.
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 22, 22);
  painter.fillPath(path, p.card);
  painter.setPen(QPen(p.hairline, 1));
  painter.drawPath(path);
}

QWidget* ForYouCardView::digestRows() {
  // Mail rows open the in-app mail screen while it is on; a tracked row opens its track sheet.
  auto* rows = new ForYouDigestRows(&container_, card_.rows,
                                    {.followsMailSwitch = true,
                                     .opensTracks = true,
                                     .rowActions = true,
                                     .busyActionId = busy_,
                                     .large = true});
  followDigestRowLinks(rows, this, container_, card_);
  connect(rows, &ForYouDigestRows::rowActionTapped, this, &ForYouCardView::actionTapped);
  // The rows receive the id of the running action, not just a flag. The QPointer turns null if the
  // rows are deleted before the callback runs.
  onBusy([this, rows = QPointer(rows)] {
    if (rows) rows->setBusy(false, busy_);
  });
  return rows;
}

void followDigestRowLinks(ForYouDigestRows* rows, QWidget* owner, ProviderContainer& container,
                          const ForYouCard& card) {
  // `owner` is the context object, so both connections end when it is destroyed. The lambdas hold
  // `container` and `card` by reference, so both must outlive the connections; ForYouCardView
  // passes its own card_ member for this reason.
  QObject::connect(rows, &ForYouDigestRows::mailOpened, owner,
                   [owner, &container](const ForYouRowMail& mail) {
                     WidgetLinkContext context(owner, container);
                     openMailScreen(context, mail.id, mail.mailbox);
                   });
  QObject::connect(rows, &ForYouDigestRows::trackOpened, owner,
                   [owner, &container, &card](const ForYouRowTrack& track) {
                     // The sheet runs detached and can outlast this handler, so its link context
                     // is shared, unlike the mail handler's, which lives on the stack for the one
                     // call.
                     detach(showForYouTrackSheet(
                                std::make_shared<WidgetLinkContext>(owner, container), card, track),
                            "open a row's tracker");
                   });
}

// Returns a widget without a parent, which the caller must give to the scroll area. It also has
// side effects: it stores shape_ and appends to busyParts_, so a rebuild has to clear that list
// first.
QWidget* ForYouCardView::buildColumn() {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 28, 24, 28);
  column->setSpacing(0);
  const QDateTime when = at();
  const ForYouCard& card = card_;
  shape_ = forYouTimeShape(card_, at());

  // 1. The chips.
  auto* chips = new WrapRow(8);
  const std::optional<QString> meetingStatus = card.statusAt(when);
  const bool live = card.phaseAt(when) == MeetingPhase::live;
  if (meetingStatus) chips->add(new ForYouStatusPill(*meetingStatus, live, false));
  const std::optional<QString> answer = card.inviteAnswer();
  // An answered invite gets the answer pill. An unanswered invite and a reply draft get no status
  // chip, and a meeting status already added above takes the place of the general one.
  if (!answer) {
    if (!meetingStatus && !card.isReplyDraft() && !card.isInvite()) {
      const bool watching = card.status == ForYouStatus::watching;
      QString words = forYouStatusWords(card);
      // The bullet marks a card that is neither watched nor done: words of "New" would read "•
      // New".
      if (!watching && !card.doneLabel()) words = QStringLiteral("• ") + words;
      chips->add(new ForYouChipView(
          words,
          [watching](const AppPalette& p) {
            return watching ? p.cardHigh : ColorFade::fade(p.terracotta, 0.6);
          },
          false, statusKey(card.id)));
    }
  } else {
    chips->add(new ForYouAnswerPill(*answer, false));
  }
  // A done card drops its tier chip. A label without a tier still shows, on the neutral fill.
  if (const auto tier = card.tierLabel(); tier && !card.doneLabel()) {
    const std::optional<ForYouTier> level = card.tier;
    chips->add(new ForYouChipView(
        *tier, [level](const AppPalette& p) { return level ? tierFill(p, *level) : p.cardHigh; },
        false, tierKey(card.id)));
  }
  // The chip is led by either logos or the category emoji, never both.
  const bool logos = forYouChipHasLogo(card);
  chips->add(new ForYouChipView(
      logos ? forYouChip(card) : forYouCategoryEmoji(card.category) + u' ' + forYouChip(card),
      [](const AppPalette& p) { return p.card; }, true, QStringLiteral("foryou-chip-") + card.id,
      13, 400, QMargins(14, 7, 14, 7), logos ? forYouChipLogos(container_, card, 18) : nullptr));
  column->addWidget(chips);

  // 2. Title, age, subtitle.
  column->addSpacing(22);
  column->addWidget(forYouText(
      card.title, TextStyle{.size = 23, .weight = 500, .letterSpacing = -0.4, .lineHeight = 1.25},
      forYouInk(), QStringLiteral("foryou-title")));
  if (card.createdAt || card.account) {
    column->addSpacing(6);
    column->addWidget(
        forYouAgeLine(*container_.read(clockProvider), card.createdAt, card.account, 13));
  }
  if (const auto subtitle = openedSubtitle(card); subtitle && !card.isInvite()) {
    column->addSpacing(8);
    column->addWidget(forYouText(*subtitle, TextStyle{.size = 16, .weight = 500, .lineHeight = 1.4},
                                 forYouMuted()));
  }

  // 3. The body.
  const bool listExpands = !forYouListExpandFacts(card).isEmpty();
  // The first matching branch wins, so the order matters: a card with both a tracker and rows
  // shows only the tracker here, and plain body text is the last resort.
  if (card.isReplyDraft()) {
    column->addSpacing(18);
    auto* reply = new ForYouReplyBody(container_, card, busy_.has_value());
    connect(reply, &ForYouReplyBody::actionTapped, this, &ForYouCardView::actionTapped);
    onBusy([this, reply = QPointer(reply)] {
      if (reply) reply->setBusy(busy_.has_value());
    });
    column->addWidget(reply);
  } else if (card.isWhatsAppReply()) {
    column->addSpacing(18);
    for (const ForYouFact& f : card.facts) column->addWidget(forYouFactLine(container_, f));
    if (!card.body.isEmpty()) column->addWidget(new ForYouDraft(card.body, std::nullopt, false));
    column->addSpacing(12);
    // The key function copies the card's id, so it does not depend on the local `card` reference
    // after buildColumn returns.
    auto* replies = new ForYouReplyChips(
        card, [id = card.id](const QString& action) { return actionKey(id, action); },
        busy_.has_value());
    connect(replies, &ForYouReplyChips::actionTapped, this, &ForYouCardView::actionTapped);
    onBusy([this, replies = QPointer(replies)] {
      if (replies) replies->setBusy(busy_.has_value());
    });
    column->addWidget(replies);
  } else if (card.isInvite()) {
    column->addSpacing(18);
    for (const ForYouFact& f : card.inviteRows()) column->addWidget(forYouFactLine(container_, f));
    if (const auto agenda = card.inviteAgenda()) {
      column->addWidget(new SectionCaps(QStringLiteral("Agenda"), QMargins(0, 0, 0, 8), 0.2));
      column->addWidget(new ForYouDraft(*agenda, std::nullopt, false));
    }
  } else if (card.tracker) {
    column->addSpacing(20);
    auto* tracker = new ForYouTrackerSection(container_, card, *card.tracker, false, false, busy_);
    connect(tracker, &ForYouTrackerSection::actionTapped, this, &ForYouCardView::actionTapped);
    onBusy([this, tracker = QPointer(tracker)] {
      if (tracker) tracker->setBusy(false, busy_);
    });
    column->addWidget(tracker);
  } else if (!card.rows.isEmpty()) {
    column->addSpacing(18);
    column->addWidget(digestRows());
  } else if (card.isList() || listExpands) {
    column->addSpacing(16);
    column->addWidget(new ForYouListRows(forYouExpandedListBody(card), 16, 2));
  } else if (!card.body.isEmpty()) {
    column->addSpacing(14);
    column->addWidget(forYouCardText(
        container_, card.body, TextStyle{.size = 15, .lineHeight = 28.0 / 15}, forYouMuted()));
  }

  // 4. Facts.
  if (!card.facts.isEmpty()) {
    // Inbox cards put their facts in the panel. The kinds excluded in the other branch have a body
    // of their own above; a WhatsApp reply, for one, has already listed these same facts and would
    // show them twice.
    if (card.category == ForYouCategory::inbox) {
      column->addSpacing(22);
      column->addWidget(new ForYouFactsPanel(card.facts, factsKey(card.id)));
      column->addSpacing(8);
    } else if (!card.isReplyDraft() && !card.isInvite() && !card.isWhatsAppReply() &&
               !card.isList() && !listExpands) {
      column->addSpacing(22);
      for (const ForYouFact& f : card.facts) column->addWidget(forYouFactLine(container_, f));
    }
  }

  // 5. The actions at the bottom.
  column->addStretch(1);
  const QList<ForYouAction> actions = shownActions();
  if (!actions.isEmpty()) {
    column->addSpacing(32);
    if (card.actionsLabel)
      column->addWidget(new SectionCaps(*card.actionsLabel, QMargins(0, 0, 0, 12), 0.2));
    // An invite is emphasised only until it is answered, unless its meeting is live, which
    // emphasises any card.
    const bool emphasise = card.isReplyDraft() || (card.isInvite() && !answer) || live;
    ForYouButtonsOptions options;
    options.actions = actions;
    options.busy = busy_.has_value();
    options.highlightFirst = emphasise;
    options.showAbout = true;
    options.keyFor = [id = card.id](const QString& action) { return actionKey(id, action); };
    // The copy carries the actions filtered for the current time, so the card and the options
    // given to the buttons agree.
    auto* buttons = new ForYouActionButtons(container_, card.copyWith(actions), options);
    connect(buttons, &ForYouActionButtons::actionTapped, this, &ForYouCardView::actionTapped);
    onBusy([this, buttons = QPointer(buttons)] {
      if (buttons) buttons->setBusy(busy_.has_value());
    });
    column->addWidget(buttons);
  }

  // 6. Sources.
  if (!card.sources.isEmpty()) {
    column->addSpacing(22);
    const auto open = [this](const ForYouSource& s) { emit sourceOpened(s); };
    column->addWidget(forYouSourcesAsList(card)
                          ? forYouMailList(container_, card, sourcesKey(card.id), open)
                          : forYouSourcesLineView(card.sources, sourcesKey(card.id), open));
  }
  return content;
}
