/*
 * Presents one browsing run as a tappable card. The constructor builds the fixed rows once;
 * render() then fills, shows or hides them from inputs_, and setInputs() repeats that when the
 * inputs change. The clock and the payment block are the exceptions, created and deleted by
 * render() as the run needs them. paintEvent() draws the box behind card_, and taps go either to
 * the buttons or to the card itself, which opens the run.
 */
#include "features/browser/presentation/widgets/live_task_card.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/brivo_icons.h"
#include "core/design/design_context.h"
#include "core/design/design_utils.h"
#include "core/design/pills.h"
#include "core/design/shadows.h"
#include "core/design/styled_text.h"
#include "core/text/readable_text.h"
#include "core/utils/time_format.h"
#include "core/widgets/brivo_loader.h"
#include "features/browser/presentation/widgets/browser_frame_view.h"
#include "features/browser/presentation/widgets/run_clock.h"
#include "features/browser/presentation/widgets/task_state_mark.h"
#include "features/tasks/presentation/widgets/payment_block.h"
#include "records/step_narration.h"

namespace {

constexpr qreal kRadius = 24;
constexpr int kPad = 16;
// Room around the card for its shadow inside the row.
constexpr int kShadowRoom = 6;

const auto kCardMuted = [](const AppPalette& p) { return p.muted; };

StyledText* taskText(const QString& s, qreal size, int weight, StyledText::ColorFn color,
                     int maxLines) {
  auto* t = new StyledText(s, TextStyle{.size = size, .weight = weight, .lineHeight = 1.35},
                           std::move(color));
  t->setMaxLines(maxLines);
  // Lets a tap on the text fall through to the button or card beneath it.
  t->setAttribute(Qt::WA_TransparentForMouseEvents);
  return t;
}

IconView* icon(BrivoIcon which, qreal size, IconView::ColorFn color) {
  auto* view = new IconView(which, size, std::move(color));
  view->setAttribute(Qt::WA_TransparentForMouseEvents);
  return view;
}

// A tap target laid out as a row of its children.
class RowTap final : public Tappable {
 public:
  explicit RowTap(std::function<void()> onTap) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(6);
    connect(this, &QAbstractButton::clicked, this, [this, onTap = std::move(onTap)] {
      // An empty callback is allowed and makes the tap do nothing.
      if (onTap) onTap();
    });
  }
  // The cast relies on the constructor having installed a QHBoxLayout; do not replace the layout.
  QHBoxLayout* row() const { return static_cast<QHBoxLayout*>(layout()); }
  // Taken from the layout, because the content is made of child widgets, not of the button's own
  // text.
  QSize sizeHint() const override { return layout()->sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 10, 10);
    paintInk(p, shape, AppPalette::of(this).ink);
  }
};

}  // namespace

// payable is not taken from the run: it keeps its default unless the caller sets it. The named
// fields must stay in the order in which the struct declares them.
LiveTaskCardInputs LiveTaskCardInputs::fromRun(const BrowseRun& run) {
  return LiveTaskCardInputs{.frame = run.frame,
                            .state = run.state,
                            .title = run.title,
                            .narration = run.narration,
                            .host = run.host,
                            .requestedAt = run.requestedAt,
                            .ending = run.ending,
                            .payment = run.payment,
                            .elapsed = run.elapsed,
                            .taskId = run.taskId};
}

// Decides the card's finished form: small frame, ending text, "See the last page", and the payment
// block in place of the frame. Stopping is not over yet.
bool LiveTaskCard::isOver(BrowseState state) {
  return state == BrowseState::done || state == BrowseState::failed ||
         state == BrowseState::noReply || state == BrowseState::stopped;
}

// The site is named for done and failed; without a host the sentence simply closes, as in
// "Finished." States that are not over give an empty string, which render() treats as no ending.
QString LiveTaskCard::endingFor(BrowseState state, const std::optional<QString>& host) {
  const QString site = host ? QStringLiteral(" on ") + siteName(*host) : QString();
  switch (state) {
    case BrowseState::done:
      return QStringLiteral("Finished") + site + u'.';
    case BrowseState::failed:
      return QStringLiteral("Brivo couldn't finish this") + site + u'.';
    case BrowseState::noReply:
      return QStringLiteral("Brivo asked and waited, then stopped there.");
    case BrowseState::stopped:
      return QStringLiteral("Stopped. Everything Brivo did is still here.");
    default:
      return {};
  }
}

LiveTaskCard::LiveTaskCard(LiveTaskCardInputs inputs, LiveTaskCardActions actions, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("live-task-card"));
  setAttribute(Qt::WA_TranslucentBackground);
  setCursor(Qt::PointingHandCursor);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(kShadowRoom, kShadowRoom, kShadowRoom, kShadowRoom);
  outer->setSpacing(6);

  // Paints nothing itself. The outer widget's paintEvent() draws the shadow and the box around
  // this widget's geometry, which is why the outer margins leave room for the shadow.
  card_ = new QWidget;
  card_->setAttribute(Qt::WA_TranslucentBackground);
  column_ = new QVBoxLayout(card_);
  // The bottom margin of 8 and the 6 inside the footer's tap rows add up to 14, the same as the
  // top margin.
  column_->setContentsMargins(kPad, kPad - 2, kPad, 8);
  column_->setSpacing(10);
  outer->addWidget(card_);

  // The header: what this is, then the state and the clock on the right.
  auto* header = new QHBoxLayout;
  header->setSpacing(6);
  header->addWidget(icon(BrivoIcon::publicGlobe, 15, kCardMuted));
  auto* caption = taskText(QStringLiteral("BRIVO · BROWSING"), 11, 600, kCardMuted, 1);
  header->addWidget(caption, 1);
  mark_ = new TaskStateMark(inputs_.state);
  header->addWidget(mark_);
  stateLabel_ = taskText({}, 12.5, 500, kCardMuted, 1);
  stateLabel_->setObjectName(QStringLiteral("live-task-state"));
  header->addWidget(stateLabel_);
  clockDot_ = taskText(QStringLiteral(" · "), 12.5, 500, kCardMuted, 1);
  header->addWidget(clockDot_);
  // Keeps the clock's place in the header while render() deletes and recreates the clock itself.
  clockSlot_ = new QWidget;
  auto* clockRow = new QHBoxLayout(clockSlot_);
  clockRow->setContentsMargins(0, 0, 0, 0);
  header->addWidget(clockSlot_);
  column_->addLayout(header);

  title_ = taskText({}, 16, 600, {}, 2);
  title_->setObjectName(QStringLiteral("live-task-title"));
  column_->addWidget(title_);

  frame_ = new BrowserFrameView;
  // Covers the frame's children too, so a tap on the picture reaches the card and opens the run.
  frame_->setAttribute(Qt::WA_TransparentForMouseEvents);
  column_->addWidget(frame_);

  hostRow_ = new QWidget;
  auto* hostLine = new QHBoxLayout(hostRow_);
  hostLine->setContentsMargins(0, 0, 0, 0);
  hostLine->setSpacing(6);
  hostLine->addWidget(icon(BrivoIcon::publicGlobe, 14, kCardMuted));
  host_ = taskText({}, 12.5, 400, kCardMuted, 1);
  host_->setObjectName(QStringLiteral("live-task-host"));
  hostLine->addWidget(host_, 1);
  column_->addWidget(hostRow_);

  stoppingRow_ = new QWidget;
  auto* stoppingLine = new QHBoxLayout(stoppingRow_);
  stoppingLine->setContentsMargins(0, 0, 0, 0);
  stoppingLine->setSpacing(8);
  stoppingLine->addWidget(new BrivoLoader(18, std::nullopt));
  stoppingLine->addWidget(
      taskText(QStringLiteral("Stopping the browser…"), 13.5, 400, kCardMuted, 1), 1);
  column_->addWidget(stoppingRow_);

  line_ = taskText({}, 13.5, 400, kCardMuted, 3);
  line_->setObjectName(QStringLiteral("live-task-line"));
  column_->addWidget(line_);

  pay_ = new InkPill(
      QStringLiteral("Pay now"),
      [this] {
        // Read at the tap, and an empty action is skipped, as with open and stop below.
        if (actions_.pay) actions_.pay();
      },
      PillOptions{.icon = BrivoIcon::arrowDownward,
                  .height = 44,
                  .key = QStringLiteral("live-task-pay-now")});
  column_->addWidget(pay_);

  waitingLine_ = taskText(
      QStringLiteral("Brivo is waiting on you. Answer below to carry on."), 13.5, 500,
      [](const AppPalette& p) { return p.ink; }, 2);
  waitingLine_->setObjectName(QStringLiteral("live-task-waiting"));
  column_->addWidget(waitingLine_);

  // The footer: open on the left, taking the free width; Stop on the right.
  auto* footer = new QHBoxLayout;
  footer->setSpacing(8);
  auto* open = new RowTap([this] {
    if (actions_.open) actions_.open();
  });
  open->setObjectName(QStringLiteral("live-task-open"));
  openLabel_ = taskText(
      {}, 14, 600, [](const AppPalette& p) { return p.ink; }, 1);
  open->row()->addWidget(openLabel_);
  open->row()->addWidget(
      icon(BrivoIcon::arrowForward, 16, [](const AppPalette& p) { return p.ink; }));
  open->row()->addStretch(1);
  open_ = open;
  footer->addWidget(open_, 1);
  // A button of its own, which takes the click, so that stopping a run does not also open it
  // through the card's release handler.
  auto* stop = new RowTap([this] {
    if (actions_.stop) actions_.stop();
  });
  stop->setObjectName(QStringLiteral("live-task-stop"));
  stop->setAccessibleName(QStringLiteral("Stop this run"));
  stop->row()->setContentsMargins(8, 6, 8, 6);
  stop->row()->addWidget(icon(BrivoIcon::stop, 16, kCardMuted));
  stop->row()->addWidget(taskText(QStringLiteral("Stop"), 13.5, 500, kCardMuted, 1));
  stop_ = stop;
  footer->addWidget(stop_);
  column_->addLayout(footer);

  requestedAt_ = taskText({}, 11.5, 400, kCardMuted, 1);
  requestedAt_->setObjectName(QStringLiteral("live-task-time"));
  // Added to the outer layout, so the time sits below the painted box and a tap on it does not
  // open the run.
  outer->addWidget(requestedAt_);

  render();
}

void LiveTaskCard::setInputs(const LiveTaskCardInputs& inputs) {
  // Equal inputs are skipped, so the comparison has to cover every field render() reads; a field
  // left out would change without being redrawn.
  if (inputs == inputs_ && rendered_) return;
  inputs_ = inputs;
  render();
}

QString LiveTaskCard::titleText() const { return title_->text(); }
QString LiveTaskCard::lineText() const {
  // isVisibleTo() tells whether a row would show if the card did, so these getters also work
  // before the card is on screen, where isVisible() would be false.
  return stoppingRow_->isVisibleTo(this) ? QStringLiteral("Stopping the browser…")
                                         : (line_->isVisibleTo(this) ? line_->text() : QString());
}
std::optional<QString> LiveTaskCard::hostText() const {
  return hostRow_->isVisibleTo(this) ? std::optional(host_->text()) : std::nullopt;
}

// Sets each row from inputs_ alone, hiding as well as showing, so that nothing from an earlier
// state or run lingers. The host is worked out before the ending, which names it.
void LiveTaskCard::render() {
  rendered_ = true;
  const LiveTaskCardInputs& in = inputs_;
  const bool over = isOver(in.state);
  const bool working = in.state == BrowseState::working;
  const bool waiting = in.state == BrowseState::waiting;

  mark_->setState(in.state);
  stateLabel_->setText(browseStateLabel(in.state));
  // Both branches are wrapped because two different lambdas have no common type for the
  // conditional.
  stateLabel_->setColorFn(waiting ? StyledText::ColorFn([](const AppPalette& p) { return p.ink; })
                                  : StyledText::ColorFn(kCardMuted));

  // One clock per task: another task starts from its own time.
  const bool clockShown = in.elapsed.has_value();
  // The clock carries its task's id as a property. Going from task "a" to task "b" deletes it and
  // builds a new one below; the same id just passes on the new elapsed time. A missing id counts
  // as an empty one, so two runs without ids share a clock.
  if (clock_ && clock_->property("taskId").toString() != in.taskId.value_or(QString())) {
    delete clock_;
    clock_ = nullptr;
  }
  if (clockShown) {
    if (!clock_) {
      clock_ =
          new RunClock(*in.elapsed, working, TextStyle{.size = 12.5, .weight = 500}, kCardMuted);
      clock_->setProperty("taskId", in.taskId.value_or(QString()));
      clockSlot_->layout()->addWidget(clock_);
    } else {
      clock_->setInputs(*in.elapsed, working);
    }
  }
  // Without an elapsed time the separator and the slot are hidden, but a clock of the same task is
  // kept.
  clockDot_->setVisible(clockShown);
  clockSlot_->setVisible(clockShown);

  const QString title = readableTitle(in.title.value_or(QString())).trimmed();
  // A title that is blank after tidying counts as none.
  title_->setText(title.isEmpty() ? QStringLiteral("Browsing") : trimAtWord(title, kTitleMax));

  const std::optional<QString> host =
      in.host ? in.host : (in.frame ? hostOf(in.frame->url) : std::nullopt);

  // Over at a payment nobody offers to pay for: the payment takes the frame's place.
  const bool paymentInstead = over && in.payment && !in.payable;
  // The block goes as soon as its condition ends, for example when the payment becomes payable and
  // the Pay button takes over.
  if (paymentBlock_ && !paymentInstead) {
    delete paymentBlock_;
    paymentBlock_ = nullptr;
  }
  if (paymentInstead && !paymentBlock_) {
    paymentBlock_ = makePaymentBlock(*in.payment);
    // Inserted at the frame's index, so it takes exactly that spot in the column while the frame
    // is hidden.
    if (paymentBlock_) column_->insertWidget(column_->indexOf(frame_), paymentBlock_);
  }
  frame_->setVisible(!paymentInstead);
  // Updated even while hidden, so the frame is current when it returns. Live means working, so the
  // badge is gone while the run waits for an answer.
  frame_->setInputs(in.frame, over ? BrowserFrameSize::thumb : BrowserFrameSize::card, working);

  hostRow_->setVisible(host.has_value());
  host_->setText(host.value_or(QString()));

  const bool stopping = in.state == BrowseState::stopping;
  stoppingRow_->setVisible(stopping);
  QString line;
  int lines = 3;
  if (over) {
    // The run's own ending comes before the standard sentence.
    line = readableText(in.ending ? *in.ending : endingFor(in.state, host)).trimmed();
    lines = 8;
  }
  // Reached by runs still going and by a blank ending: both fall back to the narration, at 3 lines
  // instead of 8.
  if (line.isEmpty()) {
    line = readableText(in.narration.value_or(QString())).trimmed();
    lines = 3;
  }
  line_->setMaxLines(lines);
  line_->setText(line);
  // Hidden while stopping, when the row with the loader speaks in its place.
  line_->setVisible(!stopping && !line.isEmpty());

  pay_->setVisible(in.payable);
  const std::optional<QString> total = in.payment ? in.payment->total : std::nullopt;
  // A total of "$12" gives "Pay $12 now"; a missing or empty one gives "Pay now".
  pay_->setLabel(total && !total->isEmpty()
                     ? QStringLiteral("Pay ") + *total + QStringLiteral(" now")
                     : QStringLiteral("Pay now"));
  // The Pay button already says what is awaited, so the two are not shown together.
  waitingLine_->setVisible(!in.payable && waiting);

  openLabel_->setText(over ? QStringLiteral("See the last page")
                           : QStringLiteral("View live browser"));
  // Gone once stopping begins, so the stop cannot be asked for twice from here.
  stop_->setVisible(working || waiting);

  requestedAt_->setVisible(in.requestedAt.has_value());
  if (in.requestedAt) requestedAt_->setText(clockLabel(*in.requestedAt, *clockOf(this)));

  // Rows have come and gone, so the parent layout must ask for the height again. The repaint is
  // needed as well, because the border and shadow depend on the state.
  updateGeometry();
  update();
}

QWidget* LiveTaskCard::makePaymentBlock(const PaymentRequest& payment) {
  return new PaymentBlock(payment);
}

// The height follows from the width, since the texts wrap; the layout adds it up, margins
// included.
int LiveTaskCard::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }

QSize LiveTaskCard::sizeHint() const {
  // Before the card has been given a width, 360 stands in so that a height can be worked out.
  const int w = width() > 0 ? width() : 360;
  return {w, heightForWidth(w)};
}

void LiveTaskCard::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }

// Accepting the press makes this widget the receiver of the release; an ignored press would go on
// to the parent.
void LiveTaskCard::mousePressEvent(QMouseEvent* event) { event->accept(); }

void LiveTaskCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton &&
      card_->geometry().contains(event->position().toPoint()) && actions_.open)
    actions_.open();
  event->accept();
}

void LiveTaskCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppPalette palette = AppPalette::of(this);
  const bool waiting = inputs_.state == BrowseState::waiting;
  // Half a pixel inwards, so that a 1-pixel border lies on whole pixels and stays sharp.
  const QRectF box = QRectF(card_->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
  QList<BoxShadow> shadows = palette.shadowSmall;
  // A waiting run swaps the palette's shadow for a terracotta glow, matched by the thicker border
  // below.
  if (waiting)
    shadows = {BoxShadow{.color = ColorFade::fade(palette.terracotta, 0.22),
                         .offset = QPointF(0, 2),
                         .blurRadius = 10}};
  // Drawn before the box, which then covers the part of the shadow that falls under it.
  paintBoxShadows(p, box, kRadius, shadows);
  p.setBrush(palette.card);
  p.setPen(QPen(waiting ? palette.terracotta : palette.hairline, waiting ? 1.5 : 1));
  p.drawRoundedRect(box, kRadius, kRadius);
}
