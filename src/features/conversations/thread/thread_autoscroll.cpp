/*
 * Turns content changes into scroll commands on the thread view, where offset 0 is the newest end
 * and larger offsets lie further back. Each follow compares the newest message with the one seen
 * before, then waits for the view's layout before it measures and scrolls. What happens then
 * depends on pinned_, which the reader's scrolling also changes, and on the anchor position stored
 * at the end of the previous pass. The jump button and the reconnecting pill further down share
 * none of that state.
 */
#include "features/conversations/thread/thread_autoscroll.h"

#include <QHBoxLayout>
#include <QPainter>

#include "core/design/brivo_icons.h"
#include "core/design/styled_text.h"
#include "core/design/surfaces.h"
#include "features/conversations/thread/thread_view.h"

ThreadAutoscroll::ThreadAutoscroll(ThreadView* view, bool atStart, QObject* parent)
    : QObject(parent), view_(view), atStart_(atStart) {
  // Scrolling back unpins at once, while scrolling towards the newest end pins again when the
  // scroll has ended: at rest, offset 80 counts as pinned and 81 does not.
  connect(view, &ThreadView::userScrolled, this, [this](bool towardsOlder) {
    if (towardsOlder) pinned_ = false;
  });
  connect(view, &ThreadView::scrollEnded, this, [this] {
    pinned_ = view_ && !awayFromLatest(view_->offset());
    // The reader's place is where this scroll left the anchor.
    anchorAt_ = anchorPosition();
  });
}

void ThreadAutoscroll::follow(const QList<Message>& messages, const ThreadTail& tail) {
  if (messages.isEmpty()) return;
  // The newest message itself is never the anchor: the one before it that is not a step.
  std::optional<QString> anchor;
  // A single message starts the loop at -1, so it leaves no anchor.
  for (qsizetype i = messages.size() - 2; i >= 0; --i)
    if (messages[i].role != MessageRole::activity) {
      anchor = messages[i].id;
      break;
    }
  follow(messages.back(), anchor, tail);
}

void ThreadAutoscroll::follow(const Message& newest, const std::optional<QString>& anchor,
                              const ThreadTail& tail) {
  if (!view_) return;
  // On the first call sig_ is empty and changed comes out true, so the deferred step tests first
  // as well, or the opening would be scrolled like new content.
  const bool first = !newestId_;
  const bool arrived = !first && newest.id != *newestId_;
  Signature sig{newest.text, newest.card, tail};
  const bool changed = arrived || sig != sig_;
  // Stored now, not after layout, so that a second follow before the layout compares with this
  // one.
  newestId_ = newest.id;
  sig_ = std::move(sig);
  // The user's own message, just sent, brings the list back to the newest end.
  if (arrived && newest.role == MessageRole::user && newest.isLocal()) pinned_ = true;

  const QString newestId = newest.id;
  // Offsets are right once the new content is laid out. The callback may outlive this object,
  // hence the QPointer, and it reads pinned_ when it runs, so a scroll made meanwhile counts.
  view_->afterLayout([self = QPointer(this), first, arrived, changed, anchor, newestId] {
    if (!self || !self->view_) return;
    if (first && self->atStart_) {
      self->pinned_ = false;
      self->placeAtStart();
    } else if (!first && changed) {
      if (!self->pinned_)
        self->holdPlace();
      else if (arrived)
        self->placeNewest(newestId);
      else
        self->goToBottom();
    }
    // Replaced after holdPlace, which needs the old anchor to compare its place before and after
    // the change.
    self->anchorId_ = anchor;
    self->anchorAt_ = self->anchorPosition();
  });
}

std::optional<qreal> ThreadAutoscroll::anchorPosition() const {
  if (!anchorId_ || !view_) return std::nullopt;
  const auto reveal = view_->revealOffset(*anchorId_);
  if (!reveal) return std::nullopt;
  return *reveal - view_->offset();
}

void ThreadAutoscroll::holdPlace() {
  const std::optional<qreal> before = anchorAt_;
  const std::optional<qreal> after = anchorPosition();
  if (!before || !after) return;
  // With offset 500 and the anchor's reveal offset 800, it sat at 300. If 120 px arrive below,
  // reveal becomes 920 and the position 420, so jumping by 120 to offset 620 puts it back at 300.
  const qreal delta = *after - *before;
  if (std::abs(delta) < kIgnoredMove) return;
  view_->jumpTo(view_->offset() + delta);
}

void ThreadAutoscroll::goToBottom() {
  if (view_->offset() > 0) view_->animateTo(0);
}

void ThreadAutoscroll::placeNewest(const QString& id) {
  const auto top = view_->topOffset(id);
  if (!top) return goToBottom();
  // With the top at 300 and a viewport of 600 the target is 480. From offset 0 the list animates
  // there; from 479 or beyond the target is no longer ahead and the list goes to the newest end.
  const qreal target = *top + kLongTop * view_->viewportExtent();
  if (target > view_->offset() + kTolerance)
    view_->animateTo(target);
  else
    goToBottom();
}

void ThreadAutoscroll::placeAtStart() {
  if (!view_) return;
  view_->jumpTo(view_->maxExtent());
  // No extent means either rows not yet laid out or a list that fits the viewport. After three
  // retries the second is assumed and the signal goes out anyway.
  if (view_->maxExtent() <= 0 && attempts_ < kMaxAttempts) {
    ++attempts_;
    view_->afterLayout([self = QPointer(this)] {
      if (self) self->placeAtStart();
    });
    return;
  }
  if (placed_) return;
  placed_ = true;
  emit placedAtStart();
}

void ThreadAutoscroll::jumpToLatest() {
  if (!view_) return;
  // Pinned before the animation starts, so content arriving during it is followed.
  pinned_ = true;
  goToBottom();
}

void ThreadAutoscroll::reveal(const QString& messageId) {
  if (!view_) return;
  const auto top = view_->topOffset(messageId);
  if (!top) return goToBottom();
  view_->animateTo(*top);
}

namespace {

QWidget* jumpContent() {
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  row->addWidget(new IconView(BrivoIcon::arrowDownward, 18));
  row->addWidget(
      new StyledText(QStringLiteral("Jump to latest"), TextStyle{.size = 14, .weight = 600}));
  return content;
}

}  // namespace

JumpToLatestButton::JumpToLatestButton(std::function<void()> onTap, QWidget* parent)
    : GlassPanel(jumpContent(), QMargins(14, 8, 16, 8), 20, std::move(onTap), {}, parent) {
  setObjectName(QStringLiteral("jump-to-latest"));
  setAccessibleName(QStringLiteral("Jump to latest"));
}

ReconnectingHint::ReconnectingHint(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("reconnecting-hint"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFixedSize(150, 32);
  hide();
}

void ReconnectingHint::setState(bool stalled, bool bannerShown) {
  // The banner takes precedence, so the two do not report the same trouble twice.
  shown_ = stalled && !bannerShown;
  setVisible(shown_);
  setAccessibleName(shown_ ? QStringLiteral("Reconnecting…") : QString());
}

void ReconnectingHint::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppPalette palette = AppPalette::of(this);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  paintGlass(p, box, box.height() / 2, palette);
  paintIcon(p, QRectF(12, 8, 16, 16), BrivoIcon::sync, palette.muted, 16);
  p.setPen(palette.ink);
  p.setFont(TextStyle{.size = 13, .weight = 500}.font());
  // Text runs from x 34 for 110 px of the 150, leaving 6 px at the right.
  p.drawText(QRectF(34, 0, width() - 40, height()), Qt::AlignVCenter | Qt::AlignLeft,
             QStringLiteral("Reconnecting…"));
}
