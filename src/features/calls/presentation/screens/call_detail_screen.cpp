/*
 * Shows one call and keeps the page in step with its provider. The constructor builds the widgets
 * once, empty, and then listens; each state goes through render, which picks the loading view, the
 * error view or the call's body. renderCall refills that body and renderTranscript updates the
 * turns, reusing the views already drawn. The transcript is a window on the call's turns,
 * described by drawnFrom_ and turnViews_, which must change together. The bar at the bottom lies
 * outside the scrolled page and is placed by hand.
 */
#include "features/calls/presentation/screens/call_detail_screen.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "core/design/bits.h"
#include "core/design/page_header.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/di/core_providers.h"
#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_registry.h"
#include "core/utils/phone_number.h"
#include "core/widgets/brivo_toast.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/state_views.h"
#include "features/calls/domain/call_words.h"
#include "features/calls/domain/turn_times.h"
#include "features/calls/parts/call_badge.h"
#include "features/calls/parts/call_composer.h"
#include "features/calls/parts/call_navigation.h"
#include "features/calls/presentation/providers/call_views.h"
#include "features/calls/presentation/providers/calls_providers.h"
#include "features/calls/questions/call_needs_answer.h"

namespace {

constexpr int kComposerSide = 20;
constexpr int kComposerAbove = 12;
// Bottom padding of the page while the bar shows, so that the last content can be scrolled clear
// of it.
constexpr int kRoomWithBar = 92;

// A plain rounded card around one child: card fill, hairline border, 16 inside.
class PlainCard final : public QWidget {
 public:
  // Adding the child to the layout makes the card its parent, so the card deletes it.
  explicit PlainCard(QWidget* child, QWidget* parent = nullptr) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kCallCardPad, kCallCardPad, kCallCardPad, kCallCardPad);
    column->addWidget(child);
  }

 protected:
  void paintEvent(QPaintEvent*) override { paintCallCard(this); }
};

SectionCaps* caption(const QString& text) { return new SectionCaps(text, QMargins(4, 10, 0, 8)); }

QString turnCaption(const CallTurn& turn, const QString& name, qint64 seconds) {
  return (turn.speaker == CallSpeaker::brivo ? QStringLiteral("Brivo (AI)") : name) +
         QStringLiteral(" · ") + formatCallLength(seconds);
}

}  // namespace

// One turn of the transcript: a caption with who and when, over a bubble on that side.
class CallTurnView final : public QWidget {
 public:
  // The speaker settles the alignment, the colours and the side here, once; showTurn can later
  // change only the words.
  CallTurnView(const CallTurn& turn, const QString& name, qint64 seconds) : speaker_(turn.speaker) {
    const bool brivo = turn.speaker == CallSpeaker::brivo;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    who_ = new StyledText(turnCaption(turn, name, seconds), TextStyle{.size = 11}, &muted);
    who_->setAlignment(brivo ? Qt::AlignRight : Qt::AlignLeft);
    column->addWidget(who_);
    text_ = new StyledText(
        turn.text, TextStyle{.size = 14, .lineHeight = 1.5},
        brivo ? StyledText::ColorFn([](const AppPalette& p) { return p.onPrimary; })
              : StyledText::ColorFn([](const AppPalette& p) { return p.onSecondary; }));
    auto* bubble = new QWidget;
    bubble->setAttribute(Qt::WA_StyledBackground, false);
    auto* inside = new QVBoxLayout(bubble);
    inside->setContentsMargins(14, 10, 14, 10);
    inside->addWidget(text_);
    // Not leaked: the filter is a child of the bubble widget and goes with it.
    new Bubble(bubble, brivo);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    // The empty share goes on the far side of the speaker. In a row 400 wide, 15 to 85 leaves
    // about 60 free and gives the bubble about 340.
    if (brivo) row->addStretch(15);
    row->addWidget(bubble, 85);
    if (!brivo) row->addStretch(15);
    column->addLayout(row);
  }

  // Shows the turn as it is now, touching only what changed. False when its speaker changed,
  // which puts it on the other side: a view of its own shows it then.
  bool showTurn(const CallTurn& turn, const QString& name, qint64 seconds) {
    if (turn.speaker != speaker_) return false;
    const QString caption = turnCaption(turn, name, seconds);
    if (who_->text() != caption) who_->setText(caption);
    if (text_->text() != turn.text) text_->setText(turn.text);
    return true;
  }

 private:
  // The bubble's colour by side, painted behind the text.
  class Bubble final : public QObject {
   public:
    Bubble(QWidget* bubble, bool brivo) : QObject(bubble), brivo_(brivo) {
      bubble->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
      // Returning false in both cases lets the widget handle the event as usual. The fill is
      // painted first and the text, a child widget, is painted after it and so lies on top.
      if (event->type() != QEvent::Paint) return false;
      auto* w = static_cast<QWidget*>(watched);
      QPainter p(w);
      p.setRenderHint(QPainter::Antialiasing);
      // Looked up at each paint, so a changed palette shows at the next repaint.
      const AppPalette palette = AppPalette::of(w);
      p.fillPath(roundedPath(QRectF(w->rect()), 18), brivo_ ? palette.primary : palette.secondary);
      return false;
    }

   private:
    bool brivo_;
  };

  CallSpeaker speaker_;
  StyledText* who_;
  StyledText* text_;
};

// ---- the page

CallDetailScreen::CallDetailScreen(ProviderContainer& container, QString id, QWidget* parent)
    : QWidget(parent), container_(container), id_(std::move(id)) {
  setObjectName(screenName(ScreenId::callDetail));
  scroll_ = fillWithPageScroll(this);
  auto* page = new QWidget;
  page_ = new QVBoxLayout(page);
  page_->setContentsMargins(pagePadding(this));
  page_->setSpacing(0);
  page_->addWidget(new PageHeader(PageHeaderVariant::back, QStringLiteral("All Calls")));
  page_->addSpacing(18);
  auto* bodyBox = new QWidget;
  bodies_ = new QStackedLayout(bodyBox);
  body_ = new QWidget;
  buildBody();
  bodies_->addWidget(body_);
  page_->addWidget(bodyBox);
  page_->addStretch(1);
  scroll_->setWidget(page);
  // A child of the screen and not of the scrolled page, so it stays put while the page scrolls.
  openChat_ = new CallComposer(QStringLiteral("Tell Brivo what to do about this call…"), this);
  openChat_->setObjectName(QStringLiteral("call-open-chat"));
  connect(openChat_, &QAbstractButton::clicked, this, [this] {
    if (!shown_) return;
    if (!shown_->conversationId) {
      BrivoToast::show(this, QStringLiteral("This call has no chat yet."));
      return;
    }
    navigatorFor(this, container_).push(AppRoutes::thread(*shown_->conversationId));
  });
  openChat_->hide();
  // Listening comes last because render uses the body, the page layout and the bar, which must all
  // exist before a state arrives.
  sub_ = container_.listen(
      callProvider(id_), [this](const AsyncValue<PhoneCall>& state) { render(state); }, Fire::now);
}

// Builds the sections in the order they appear on the page, without any content. renderCall later
// fills, shows and hides them, so an update of the call does not rebuild the page.
void CallDetailScreen::buildBody() {
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* heading = new QHBoxLayout;
  heading->setSpacing(14);
  badge_ = new CallBadge(PhoneCall{}, 52);
  heading->addWidget(badge_, 0, Qt::AlignTop);
  auto* names = new QVBoxLayout;
  names->setSpacing(4);
  title_ = new StyledText({}, TextStyle{.size = 22, .weight = 600}, &ink);
  title_->setObjectName(QStringLiteral("call-title"));
  meta_ = new StyledText({}, TextStyle{.size = 13}, &muted);
  meta_->setObjectName(QStringLiteral("call-meta"));
  names->addWidget(title_);
  names->addWidget(meta_);
  heading->addLayout(names, 1);
  column->addLayout(heading);
  column->addSpacing(14);
  tags_ = new CallTagRow;
  tags_->setObjectName(QStringLiteral("call-tags"));
  column->addWidget(tags_);
  column->addSpacing(18);
  live_ = new CallLiveCard(container_);
  column->addWidget(live_);
  auto* summaryColumn = new QWidget;
  auto* summaryInside = new QVBoxLayout(summaryColumn);
  summaryInside->setContentsMargins(0, 0, 0, 0);
  summaryInside->setSpacing(8);
  summaryInside->addWidget(new SectionCaps(QStringLiteral("Summary")));
  summaryText_ = new StyledText({}, TextStyle{.size = 15, .lineHeight = 1.5}, &ink);
  summaryInside->addWidget(summaryText_);
  summary_ = new PlainCard(summaryColumn);
  summary_->setObjectName(QStringLiteral("call-summary"));
  column->addWidget(summary_);
  needsAnswer_ = new CallNeedsAnswer(container_);
  column->addWidget(needsAnswer_);
  noteBlock_ = new QWidget;
  auto* note = new QVBoxLayout(noteBlock_);
  note->setContentsMargins(0, 0, 0, 0);
  note->addWidget(caption(QStringLiteral("What Brivo was asked")));
  noteText_ = new StyledText({}, TextStyle{.size = 14, .lineHeight = 1.45}, &ink);
  note->addWidget(new PlainCard(noteText_));
  column->addWidget(noteBlock_);
  // Holds just its caption for now; renderCall adds the player below it when a call has a
  // recording.
  recordingBlock_ = new QWidget;
  recordingColumn_ = new QVBoxLayout(recordingBlock_);
  recordingColumn_->setContentsMargins(0, 0, 0, 0);
  recordingColumn_->addWidget(caption(QStringLiteral("Recording")));
  column->addWidget(recordingBlock_);
  transcriptBlock_ = new QWidget;
  auto* transcript = new QVBoxLayout(transcriptBlock_);
  transcript->setContentsMargins(0, 0, 0, 0);
  transcript->addWidget(caption(QStringLiteral("Conversation")));
  column->addWidget(transcriptBlock_);
  emptyLine_ = new StyledText({}, TextStyle{.size = 13, .lineHeight = 1.4}, &muted);
  emptyLine_->setObjectName(QStringLiteral("call-empty-line"));
  emptyLine_->setContentsMargins(4, 14, 0, 0);
  column->addWidget(emptyLine_);
  column->addSpacing(20);
  delete_ = new CallDeleteButtons(container_);
  column->addWidget(delete_);
}

// shown_ is set exactly while a call is displayed, so it decides first; the type of the state view
// tells the other two apart.
QString CallDetailScreen::shownBody() const {
  if (shown_) return QStringLiteral("call");
  return stateView_ && qobject_cast<ErrorView*>(stateView_) ? QStringLiteral("error")
                                                            : QStringLiteral("loading");
}

void CallDetailScreen::render(const AsyncValue<PhoneCall>& state) {
  const PhoneCall* call = state.valueOrNull();
  // The old state view goes at every render, so there is at most one. Its deletion is deferred
  // because a retry starts inside the error view's own callback and may lead back here.
  if (stateView_) {
    bodies_->removeWidget(stateView_);
    stateView_->deleteLater();
    stateView_ = nullptr;
  }
  QMargins padding = pagePadding(this, call ? kRoomWithBar : 32);
  page_->setContentsMargins(padding);
  openChat_->setVisible(call != nullptr);
  // A state that carries a call shows the call, even if it also has an error; the error view is
  // only for having nothing to show.
  if (!call) {
    shown_.reset();
    if (state.hasError())
      stateView_ = new ErrorView(state.error(), [this] {
        detach(container_.read(callProvider(id_))->refresh(), "call retry");
      });
    else
      stateView_ = new LoadingView;
    bodies_->addWidget(stateView_);
    bodies_->setCurrentWidget(stateView_);
    return;
  }
  // A copy, because the bar's click handler needs the call long after this state has been handed
  // over.
  shown_ = *call;
  bodies_->setCurrentWidget(body_);
  renderCall(*call);
  placeComposer();
}

void CallDetailScreen::renderCall(const PhoneCall& call) {
  const auto clock = container_.read(clockProvider);
  badge_->setCall(call);
  title_->setText(callTitle(call));
  QStringList meta;
  // The dialled number is shown for outbound calls only. A missing or zero length is left out of
  // the line too, so the separator never stands next to an empty part.
  if (call.direction == CallDirection::outbound) meta << phoneForDisplay(call.to);
  meta << callWhen(call.startedAt, clock->now(), clock->timeZone());
  if (call.durationSeconds && *call.durationSeconds > 0)
    meta << formatCallLength(*call.durationSeconds);
  meta_->setText(meta.join(QStringLiteral(" · ")));
  tags_->setTags(callPageTags(call));
  live_->setVisible(!call.isFinished());
  if (!call.isFinished()) live_->setCall(call);
  // Trimmed first, so a summary of spaces hides its card and counts as none for the empty line
  // below. The note is treated the same way.
  const QString summary = call.summary.value_or(QString()).trimmed();
  summary_->setVisible(!summary.isEmpty());
  summaryText_->setText(summary);
  // The member is declared as a plain QWidget; the cast holds because buildBody puts a
  // CallNeedsAnswer there.
  static_cast<CallNeedsAnswer*>(needsAnswer_)->setCall(call);
  const QString note = call.note.value_or(QString()).trimmed();
  noteBlock_->setVisible(!note.isEmpty());
  noteText_->setText(note);
  recordingBlock_->setVisible(call.hasRecording);
  // The player is made once and kept, so updates of the call do not replace one in use. If no
  // player could be made, the next render tries again.
  if (call.hasRecording && !player_) {
    const auto views = container_.read(callViewsProvider);
    if (views->recordingPlayer) {
      player_ = views->recordingPlayer(container_, call.id, call.durationSeconds);
      if (player_) recordingColumn_->addWidget(player_);
    }
  } else if (!call.hasRecording && player_) {
    // Clearing the pointer lets a recording that appears later get a new player.
    player_->deleteLater();
    player_ = nullptr;
  }
  renderTranscript(call);
  const bool noTranscript = !call.transcript || call.transcript->isEmpty();
  QString empty;
  // The line appears only when a finished call has neither turns nor a summary. In the done phase
  // it says they are still to come; in any other finished phase it says nobody talked.
  if (noTranscript && call.isFinished() && summary.isEmpty())
    empty = call.phase() == CallPhase::done
                ? QStringLiteral("The summary and transcript will show up here in a moment.")
                : QStringLiteral("Nobody talked on this call, so there is no transcript.");
  emptyLine_->setText(empty);
  emptyLine_->setVisible(!empty.isEmpty());
  delete_->setVisible(call.isFinished());
  if (call.isFinished()) delete_->setCall(call);
}

void CallDetailScreen::renderTranscript(const PhoneCall& call) {
  const QList<CallTurn> turns = call.transcript.value_or(QList<CallTurn>());
  transcriptBlock_->setVisible(!turns.isEmpty());
  const QString name = callTitle(call);
  // An unchanged transcript and name need no work. transcript_ is tested as well because the first
  // pass must build the container, even for a call without a transcript.
  if (transcript_ && drawnTranscript_ == call.transcript && turnName_ == name) return;
  if (!transcript_) {
    transcript_ = new QWidget;
    transcript_->setObjectName(QStringLiteral("call-transcript"));
    auto* column = new QVBoxLayout(transcript_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    earlier_ = new OutlinePill(QString(), [this] { showEarlierTurns(); },
                               {.expand = false,
                                .height = 40,
                                .fontSize = 14,
                                .key = QStringLiteral("call-earlier-turns")});
    column->addWidget(earlier_, 0, Qt::AlignHCenter);
    static_cast<QVBoxLayout*>(transcriptBlock_->layout())->addWidget(transcript_);
  }
  // As many of the newest turns as were drawn before, and at least a first screenful: a call of
  // thousands of turns opens at once, and earlier turns come on asking.
  const qsizetype from =
      std::max<qsizetype>(0, turns.size() - std::max<qsizetype>(kTurnsAtOnce, turnViews_.size()));
  // Set before any view is added, because addTurnView reads the turn, its time and the name from
  // these members.
  drawnTranscript_ = call.transcript;
  turnTimes_ = turnTimes(turns, call.durationSeconds);
  turnName_ = name;
  // A live call updates many times a minute, most often by one turn more or a turn that grew, and
  // its page may hold thousands of turns once the user asked for earlier ones: the views of turns
  // still drawn stay and change only where their turn did, and only the turns that came are built.
  while (!turnViews_.isEmpty() && (drawnFrom_ < from || drawnFrom_ >= turns.size())) {
    dropTurnView(0);
    ++drawnFrom_;
  }
  while (drawnFrom_ + turnViews_.size() > turns.size()) dropTurnView(turnViews_.size() - 1);
  if (turnViews_.isEmpty()) drawnFrom_ = from;
  // A view that refuses its turn is replaced at the same index, so the number of views and the
  // places of the later ones hold.
  for (qsizetype i = 0; i < turnViews_.size(); ++i) {
    const qsizetype turn = drawnFrom_ + i;
    if (turnViews_[i]->showTurn(turns[turn], turnName_, turnTimes_[turn])) continue;
    dropTurnView(i);
    addTurnView(i, turn);
  }
  while (drawnFrom_ > from) addTurnView(0, --drawnFrom_);
  // drawnFrom_ plus the number of views is the first turn not yet drawn; each one added goes at
  // the end.
  for (qsizetype turn = drawnFrom_ + turnViews_.size(); turn < turns.size(); ++turn)
    addTurnView(turnViews_.size(), turn);
  labelEarlierTurns();
}

// at counts among the drawn views, turn in the whole transcript: with drawnFrom_ at 70, turn 72
// belongs at 2. When adding at the front, the caller lowers drawnFrom_ itself.
void CallDetailScreen::addTurnView(qsizetype at, qsizetype turn) {
  auto* view = new CallTurnView((*drawnTranscript_)[turn], turnName_, turnTimes_[turn]);
  // Under the button, in transcript order.
  static_cast<QVBoxLayout*>(transcript_->layout())->insertWidget(int(at) + 1, view);
  turnViews_.insert(at, view);
}

// Hidden at once because the deletion waits for the event loop; until then the view, out of the
// layout but still a child, would go on being painted. Callers dropping the first view must also
// raise drawnFrom_.
void CallDetailScreen::dropTurnView(qsizetype at) {
  CallTurnView* view = turnViews_.takeAt(at);
  transcript_->layout()->removeWidget(view);
  view->hide();
  view->deleteLater();
}

void CallDetailScreen::showEarlierTurns() {
  if (!drawnTranscript_ || !transcript_) return;
  // From 70 the first ask goes to 20 and the second to 0, where the button disappears. The larger
  // number of views then makes renderTranscript keep this many.
  const qsizetype from = std::max<qsizetype>(0, drawnFrom_ - kTurnsAtOnce);
  while (drawnFrom_ > from) addTurnView(0, --drawnFrom_);
  labelEarlierTurns();
}

// drawnFrom_ is also the number of turns above the window, so it serves as the count: at 70 the
// label says 70 more.
void CallDetailScreen::labelEarlierTurns() {
  earlier_->setVisible(drawnFrom_ > 0);
  earlier_->setLabel(drawnFrom_ == 1
                         ? QStringLiteral("Show 1 earlier turn")
                         : QStringLiteral("Show earlier turns · %L1 more").arg(drawnFrom_));
}

// No layout holds the bar, so its place is worked out from the screen's size, up from the bottom
// inset. On a page 400 wide it is 360 wide. It must run again at each resize.
void CallDetailScreen::placeComposer() {
  const QMargins insets = pagePadding(this, 0);
  const int bottom = insets.bottom() + kComposerAbove;
  openChat_->setGeometry(kComposerSide, height() - bottom - CallComposer::kHeight,
                         width() - 2 * kComposerSide, CallComposer::kHeight);
  openChat_->raise();
}

void CallDetailScreen::resizeEvent(QResizeEvent*) { placeComposer(); }
