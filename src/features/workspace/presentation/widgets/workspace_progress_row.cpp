/*
 * Shows a conversation's live workspace task as a card that grows out of nothing and shrinks back.
 * Snapshots from the workspace provider reach render, which fills the labels and moves one
 * animation between 0 and 1; the row's height is the content's height scaled by that eased value.
 * A tap on Stop marks the task id as stopping, renders again at once and runs the notifier's
 * cancel in a detached coroutine, so the mark goes only when the task is no longer live, another
 * task or conversation takes over, or cancel throws.
 */
#include "features/workspace/presentation/widgets/workspace_progress_row.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/design_context.h"
#include "core/design/motion.h"
#include "core/design/page_margin.h"
#include "core/design/styled_text.h"
#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/utils/log.h"
#include "core/widgets/brivo_toast.h"
#include "core/widgets/text_action.h"
#include "features/workspace/presentation/providers/workspace_providers.h"

namespace {

constexpr int kSide = kPageMargin;
constexpr qreal kRadius = 18;

// A small circular progress mark that turns once a second on the clock.
class Spinner final : public QWidget {
 public:
  Spinner() : turn_(new ClockAnimation(this, std::chrono::milliseconds(1000))) {
    setFixedSize(16, 16);
    connect(turn_, &ClockAnimation::valueChanged, this, [this] { update(); });
  }

 protected:
  void showEvent(QShowEvent*) override {
    // With animations disabled the arc is still painted, but stands still.
    if (!animationsDisabled(this)) turn_->repeat();
  }
  void hideEvent(QHideEvent*) override { turn_->stop(); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppPalette::of(this).muted, 2, Qt::SolidLine, Qt::RoundCap));
    // QPainter counts angles in sixteenths of a degree, anticlockwise from three o'clock. The arc
    // starts at the top (90°) and subtracting turns it clockwise: at value 0.25 the start is 1440
    // - 1440 = 0, three o'clock.
    const int start = int(90 * 16 - turn_->value() * 360 * 16);
    p.drawArc(QRectF(2, 2, 12, 12), start, -270 * 16);
  }

 private:
  ClockAnimation* turn_;
};

}  // namespace

WorkspaceProgressRow::WorkspaceProgressRow(ProviderContainer& container, QString conversationId,
                                           QWidget* parent)
    : QWidget(parent),
      container_(container),
      conversationId_(std::move(conversationId)),
      size_(new ClockAnimation(this, kResize)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  content_ = new QWidget(this);
  content_->setObjectName(QStringLiteral("workspace-progress"));
  auto* row = new QHBoxLayout(content_);
  row->setContentsMargins(14, 10, 8, 10);
  row->setSpacing(12);
  spinner_ = new Spinner;
  row->addWidget(spinner_, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  headline_ = new StyledText({}, TextStyle{.size = 13.5, .weight = 500, .lineHeight = 1.3},
                             [](const AppPalette& p) { return p.ink; });
  headline_->setMaxLines(2);
  headline_->setObjectName(QStringLiteral("workspace-headline"));
  caption_ = new StyledText({}, TextStyle{.size = 12}, [](const AppPalette& p) { return p.muted; });
  caption_->setMaxLines(1);
  caption_->setObjectName(QStringLiteral("workspace-caption"));
  texts->addWidget(headline_);
  texts->addWidget(caption_);
  row->addLayout(texts, 1);
  stop_ = new TextAction(QStringLiteral("Stop"), [this] { stop(); });
  stop_->setObjectName(QStringLiteral("workspace-stop"));
  row->addWidget(stop_, 0, Qt::AlignVCenter);
  content_->hide();
  setFixedHeight(0);
  // Hidden while there is nothing to show, so the composer's spacing leaves no gap.
  setVisible(false);
  // The easing is applied here and not in the animation: at t = 0.5 outCubic gives 0.875, so
  // content 80 high makes the row 70 high.
  connect(size_, &ClockAnimation::valueChanged, this, [this](double t) {
    setFixedHeight(int(std::round(contentHeight() * Ease::outCubic(t))));
  });
  // Hiding waits for the end of the shrink, or the card would vanish at its first frame.
  connect(size_, &ClockAnimation::dismissed, this, [this] {
    content_->hide();
    hide();
  });
  // Last, because listening with Fire::now can call render, which uses the child widgets and the
  // animation.
  watch();
}

void WorkspaceProgressRow::setConversationId(const QString& conversationId) {
  if (conversationId == conversationId_) return;
  conversationId_ = conversationId;
  stopping_.reset();
  watch();
}

void WorkspaceProgressRow::watch() {
  subscription_ = container_.listen(
      workspaceTaskProvider(conversationId_),
      [this](const std::optional<WorkspaceSnapshot>& snapshot) { render(snapshot); }, Fire::now);
  // After the current build: the newest task of this conversation.
  QMetaObject::invokeMethod(
      this,
      [self = QPointer(this), id = conversationId_] {
        // The call is queued, so by now the row may be destroyed or show another conversation; a
        // load queued for the earlier id is then skipped.
        if (self && self->conversationId_ == id)
          self->container_.read(workspaceTaskProvider(id))->load();
      },
      Qt::QueuedConnection);
}

void WorkspaceProgressRow::render(const std::optional<WorkspaceSnapshot>& snapshot) {
  const bool live = snapshot && snapshot->task.isLive();
  if (!live) {
    // Cleared at once, while the labels keep their old text for the shrink.
    shown_.reset();
    stopping_.reset();
    if (size_->value() > 0 && !animationsDisabled(this)) {
      size_->reverse();
    } else {
      size_->setValue(0);
      content_->hide();
      hide();
    }
    return;
  }
  // A stop asked for one task must not carry over to the next one in the same conversation.
  if (shown_ && shown_->task.id != snapshot->task.id) stopping_.reset();
  shown_ = snapshot;
  headline_->setText(snapshot->headline());
  const QString caption = snapshot->caption();
  caption_->setText(caption);
  caption_->setVisible(!caption.isEmpty());
  const bool stopping = stopping_ == snapshot->task.id;
  // TextAction has no label setter: the label is the accessible text it paints.
  stop_->setText(stopping ? QStringLiteral("Stopping…") : QStringLiteral("Stop"));
  // An empty callback while stopping gives a second tap nothing to call, so cancel is not asked
  // for twice.
  stop_->setOnTap(stopping ? std::function<void()>() : std::function<void()>([this] { stop(); }));
  stop_->updateGeometry();
  show();
  content_->show();
  // Called directly because new text can change the content's height while the row keeps its size,
  // and Qt then sends no resize event. The event argument is never read.
  resizeEvent(nullptr);
  if (size_->value() < 1) {
    if (animationsDisabled(this))
      size_->setValue(1);
    else
      size_->forward();
  }
  // A fully grown row gets no more animation ticks, so a headline that now wraps to a second line
  // gets its room here.
  setFixedHeight(int(std::round(contentHeight() * Ease::outCubic(size_->value()))));
}

void WorkspaceProgressRow::stop() {
  if (!shown_) return;
  const QString taskId = shown_->task.id;
  stopping_ = taskId;
  render(shown_);
  detach(stopTask(QPointer(this), container_.read(workspaceTaskProvider(conversationId_)), taskId),
         "workspace stop");
}

// Static, with its arguments held by value: the coroutine may outlive the row, and the shared
// pointer keeps the notifier alive until cancel ends.
QCoro::Task<> WorkspaceProgressRow::stopTask(QPointer<WorkspaceProgressRow> self,
                                             std::shared_ptr<WorkspaceTaskNotifier> notifier,
                                             QString taskId) {
  try {
    co_await notifier->cancel();
  } catch (const std::exception& e) {
    logLine(QStringLiteral("workspace: stop ") + taskId + QStringLiteral(" failed: ") +
            errorText(e));
    // The row may have gone during the wait, so the failure is logged first and the widget touched
    // only after this check.
    if (!self) co_return;
    self->stopping_.reset();
    if (self->shown_) self->render(self->shown_);
    BrivoToast::error(self, QString::fromUtf8(kWorkspaceStopFailedText));
  }
}

// Follows the held task and not the label, so it is already empty while the row shrinks.
QString WorkspaceProgressRow::headlineText() const {
  return shown_ ? headline_->text() : QString();
}
QString WorkspaceProgressRow::captionText() const { return shown_ ? caption_->text() : QString(); }
QString WorkspaceProgressRow::stopLabel() const { return stop_->text(); }
bool WorkspaceProgressRow::stopEnabled() const { return stop_->isEnabled(); }

// The headline may wrap, so the height depends on the width left between the side margins, taken
// as at least 1 before the row has a real size.
int WorkspaceProgressRow::contentHeight() const {
  const int w = std::max(1, width() - 2 * kSide);
  return content_->layout()->totalHeightForWidth(w);
}

// Reports the current animated height, so the surrounding layout follows the row as it grows.
QSize WorkspaceProgressRow::sizeHint() const { return {QWidget::sizeHint().width(), height()}; }

void WorkspaceProgressRow::resizeEvent(QResizeEvent*) {
  // Aligned to the bottom: the row grows upwards from the composer.
  const int h = contentHeight();
  // With content 60 high and the row at 20, the top lands at -40: only the lowest 20 pixels show.
  content_->setGeometry(kSide, height() - h, std::max(1, width() - 2 * kSide), h);
}

void WorkspaceProgressRow::paintEvent(QPaintEvent*) {
  if (!content_->isVisible()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppPalette palette = AppPalette::of(this);
  p.setClipRect(rect());
  p.setBrush(palette.card);
  p.setPen(QPen(palette.hairline, 1));
  // The half-pixel inset centres the 1-pixel outline on whole pixels, keeping its straight edges
  // sharp.
  p.drawRoundedRect(QRectF(content_->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}
