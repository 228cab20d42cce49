/*
 * Builds the top of a conversation from a shared page header and an End button that exists only
 * while an end action is set. A tap on End runs that action as a coroutine, with the button busy
 * until it completes or fails; a failure travels on through detach(). The header keeps a lasting
 * holder for the button, so End can come and go without the page header being rebuilt, and it
 * renews its top margin when the surroundings change.
 */
#include "features/conversations/composer/home_header.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/design_context.h"
#include "core/design/menu_button.h"
#include "core/design/page_header.h"
#include "core/design/styled_text.h"
#include "core/errors/detach.h"
#include "core/widgets/brivo_loader.h"

namespace {
constexpr int kEndHeight = 32;
constexpr qreal kStopMark = 10;
constexpr int kMarkBox = 14;
TextStyle endStyle() { return TextStyle{.size = 13, .weight = 500}; }
}  // namespace

EndButton::EndButton(EndAction onEnd, QWidget* parent)
    : Tappable(parent), onEnd_(std::move(onEnd)) {
  setObjectName(QStringLiteral("end-button"));
  setAttribute(Qt::WA_TranslucentBackground);
  // Must come before setFixedSize(), because sizeHint() measures this text.
  setText(QStringLiteral("End"));
  setAccessibleName(QStringLiteral("End"));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setFixedSize(sizeHint());
  loader_ = new BrivoLoader(kMarkBox + 4, std::nullopt, this);
  loader_->hide();
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (!busy_) detach(end(), "thread header: end");
  });
}

QSize EndButton::sizeHint() const {
  const QFontMetricsF fm(endStyle().font());
  // Left pad 12, mark box 14, gap 6, the label, right pad 14: a label of 24 px gives 70.
  // paintEvent() repeats the 12 and the 6, so they have to change together.
  return QSize(qCeil(12 + kMarkBox + 6 + fm.horizontalAdvance(text()) + 14), kEndHeight);
}

void EndButton::setBusy(bool busy) {
  busy_ = busy;
  loader_->setVisible(busy);
  // The loader is asked for at 18 px, so from x 10 its middle is at 19, the same as that of the 14
  // px mark box starting at 12. It takes the place of the stop mark.
  loader_->move(10, (height() - loader_->height()) / 2);
  setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
  update();
}

QCoro::Task<> EndButton::end() {
  if (busy_ || !onEnd_) co_return;
  setBusy(true);
  // The action may lead to this button's removal while it is awaited, so after the wait members
  // are reached only once self has been checked.
  QPointer<EndButton> self(this);
  // A copy held by the coroutine: setEndAction() may replace onEnd_ while the action still runs,
  // and that would destroy the captures the running action relies on.
  const EndAction action = onEnd_;
  try {
    co_await action();
  } catch (...) {
    // Idle again, then the failure goes on whole to whoever reports it.
    if (self) self->setBusy(false);
    throw;
  }
  if (self) setBusy(false);
}

void EndButton::paintEvent(QPaintEvent*) {
  const AppPalette pal = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset keeps the 1 px outline inside the widget and on whole pixels.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const QPainterPath shape = roundedPath(box, 10);
  p.fillPath(shape, pal.card);
  p.setPen(QPen(pal.hairline, 1));
  p.drawPath(shape);
  if (!busy_) paintInk(p, shape, pal.ink);
  const QRectF markBox(12, (height() - kMarkBox) / 2.0, kMarkBox, kMarkBox);
  if (!busy_) {
    // A 10 px square centred in the 14 px box, leaving 2 px on each side.
    const QRectF mark(markBox.center() - QPointF(kStopMark / 2, kStopMark / 2),
                      QSizeF(kStopMark, kStopMark));
    p.fillPath(roundedPath(mark, 2.5), pal.danger);
  }
  const QFont font = endStyle().font();
  const QFontMetricsF fm(font);
  p.setFont(font);
  p.setPen(pal.ink);
  p.drawText(QPointF(markBox.right() + 6, height() / 2.0 + (fm.ascent() - fm.descent()) / 2),
             text());
}

ThreadHeader::ThreadHeader(const QString& title, const QString& caption, EndButton::EndAction onEnd,
                           QWidget* parent)
    : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* column = new QVBoxLayout(this);
  column->setSpacing(0);
  // The page header receives its trailing widget once, at construction, so this holder stays and
  // only its content changes.
  trailing_ = new QWidget;
  trailing_->setAttribute(Qt::WA_TranslucentBackground);
  auto* ends = new QHBoxLayout(trailing_);
  ends->setContentsMargins(0, 0, 0, 0);
  header_ = new PageHeader(PageHeaderVariant::back, {},
                           {.trailing = trailing_, .onBack = [this] { emit backTapped(); }});
  // A thread has a title even while its conversation loads.
  header_->setTitle(title);
  header_->titleText()->setObjectName(QStringLiteral("thread-title"));
  // The caption's place is kept even while it is empty, so a caption that comes later shows.
  header_->setSubtitle(caption);
  header_->subtitleText()->setObjectName(QStringLiteral("thread-caption"));
  header_->subtitleText()->setMaxLines(1);
  column->addWidget(header_);
  // Needs trailing_ and its layout; without an action it hides the holder.
  setEndAction(std::move(onEnd));
  syncTop();
}

QAbstractButton* ThreadHeader::backButton() const { return header_->backButton(); }
StyledText* ThreadHeader::titleText() const { return header_->titleText(); }
StyledText* ThreadHeader::captionText() const { return header_->subtitleText(); }
bool ThreadHeader::clearsMenu() const { return header_->clearsMenu(); }

void ThreadHeader::setTitle(const QString& title) { header_->setTitle(title); }

void ThreadHeader::setCaption(const QString& caption) { header_->setSubtitle(caption); }

void ThreadHeader::setEndAction(EndButton::EndAction onEnd) {
  if (!onEnd) {
    // Later: the End button may be the one whose tap led here.
    if (end_) {
      end_->hide();
      end_->deleteLater();
    }
    // Cleared at once although the deletion waits for the event loop, so endButton() reports none
    // and a later action gets a new button, not the one that is leaving.
    end_ = nullptr;
    trailing_->hide();
    return;
  }
  if (end_) {
    // Keeping the button keeps its busy state: a stop under way finishes with its own copy, and
    // the new action serves the next tap.
    end_->setEndAction(std::move(onEnd));
    return;
  }
  end_ = new EndButton(std::move(onEnd), trailing_);
  trailing_->layout()->addWidget(end_);
  trailing_->show();
}

bool ThreadHeader::event(QEvent* event) {
  if (MenuVisibility::mayHaveChanged(event)) syncTop();
  return QWidget::event(event);
}

void ThreadHeader::syncTop() {
  // The safe area is added to the fixed clearance: an inset of 24 gives a top margin of 36, none
  // gives 12.
  layout()->setContentsMargins(kPageMargin, safeAreaInsets(this).top() + kTop, kPageMargin,
                               kBottom);
}
