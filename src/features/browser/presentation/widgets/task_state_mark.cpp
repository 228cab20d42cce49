/*
 * Draws a small fixed-size sign for a browse state, either as one centred child widget or, for the
 * stopped state, as a circle the mark paints itself. setState swaps the child when the state
 * changes, and the constructor goes through the same path. For stopped, mark_ stays null and
 * paintEvent does the drawing.
 */
#include "features/browser/presentation/widgets/task_state_mark.h"

#include <QHBoxLayout>
#include <QPainter>

#include "core/design/app_palette.h"
#include "core/design/brivo_icons.h"
#include "core/design/contrast.h"
#include "core/widgets/brivo_loader.h"
#include "core/widgets/pulsing_dot.h"

namespace {
constexpr qreal kIconSize = 15;
constexpr qreal kDot = 8;
}  // namespace

TaskStateMark::TaskStateMark(BrowseState state, QWidget* parent) : QWidget(parent), state_(state) {
  setObjectName(QStringLiteral("task-state-mark"));
  setFixedSize(kSize, kSize);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  state_ = state == BrowseState::working ? BrowseState::done : BrowseState::working;
  setState(state);
}

void TaskStateMark::setState(BrowseState state) {
  // Setting the same state again keeps the child, so its animation is not replaced midway. Stopped
  // has no child, so repeating it runs through the switch and merely asks for another paint.
  if (state == state_ && mark_) return;
  state_ = state;
  // Deleting a widget also takes it out of its layout, so the new child does not share the space
  // with the old one.
  delete mark_;
  mark_ = nullptr;
  const auto muted = [](const AppPalette& p) { return p.muted; };
  const auto terracotta = [](const AppPalette& p) { return terracottaMark(p); };
  switch (state) {
    case BrowseState::working:
      mark_ = new PulsingDot(terracotta, kDot, Clock::Duration(0), kPulse);
      break;
    case BrowseState::waiting:
      mark_ = new IconView(BrivoIcon::pauseCircle, kIconSize, terracotta);
      break;
    case BrowseState::stopping:
      mark_ = new BrivoLoader(kSize);
      break;
    case BrowseState::done:
      mark_ =
          new IconView(BrivoIcon::check, kIconSize, [](const AppPalette& p) { return p.success; });
      break;
    case BrowseState::failed:
      mark_ = new IconView(BrivoIcon::warning, kIconSize, muted);
      break;
    case BrowseState::noReply:
      mark_ = new IconView(BrivoIcon::schedule, kIconSize, muted);
      break;
    case BrowseState::stopped:
      break;  // painted: a small muted circle
  }
  if (mark_) {
    mark_->setObjectName(QStringLiteral("task-state-mark-inner"));
    layout()->addWidget(mark_);
    static_cast<QHBoxLayout*>(layout())->setAlignment(mark_, Qt::AlignCenter);
  }
  update();
}

void TaskStateMark::paintEvent(QPaintEvent*) {
  if (state_ != BrowseState::stopped) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(AppPalette::of(this).muted);
  // With kSize 16 the circle spans 4 to 12 on both axes.
  p.drawEllipse(QRectF(kSize / 2.0 - 4, kSize / 2.0 - 4, 8, 8));
}
