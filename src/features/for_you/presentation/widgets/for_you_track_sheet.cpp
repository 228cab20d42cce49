/*
 * Draws the sheet for one track and runs its actions one at a time. The opening function hands
 * copies of the card and the track to the sheet's content, which shows the title, the tracker and
 * either the action buttons or a stop pill. Taps from these all end in the same run step: it notes
 * the running id, redraws, awaits the action and redraws again. That one id decides both what
 * rests and where progress shows. A handled run closes the sheet, while an unhandled one leaves it
 * open.
 */
#include "features/for_you/presentation/widgets/for_you_track_sheet.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

#include "core/analytics/analytics.h"
#include "core/analytics/product_events.h"
#include "core/design/app_palette.h"
#include "core/design/app_theme.h"
#include "core/design/brivo_icons.h"
#include "core/design/design_utils.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/errors/detach.h"
#include "core/navigation/open_url.h"
#include "core/widgets/brivo_loader.h"
#include "core/widgets/brivo_sheet.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/widget_link_context.h"
#include "core/widgets/wrap_row.h"
#include "features/for_you/presentation/widgets/for_you_action_runner.h"
#include "features/for_you/presentation/widgets/for_you_buttons.h"
#include "features/for_you/presentation/widgets/for_you_card_parts.h"
#include "features/for_you/presentation/widgets/for_you_tracker_view.h"

namespace {

class TrackSheet final : public QWidget {
 public:
  // The arguments are moved into members first, so the body must read card_ and track_. The
  // parameter hides the function named track, hence the leading colons on that call. The event is
  // recorded here and not in render(), which runs again around an action.
  TrackSheet(BrivoSheet& sheet, ProviderContainer& container, ForYouCard card, ForYouRowTrack track)
      : sheet_(&sheet), container_(container), card_(std::move(card)), track_(std::move(track)) {
    setObjectName(QStringLiteral("for-you-track-sheet"));
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    ::track(*container_.read(analyticsProvider), QStringLiteral("for_you_row_track_opened"),
            forYouEventProperties(card_));
    render();
  }

 private:
  // Rebuilds the whole column from track_ and running_. The cast relies on the QVBoxLayout set in
  // the constructor.
  void render() {
    auto* column = static_cast<QVBoxLayout*>(layout());
    clearLayout(column);
    column->setSpacing(0);
    column->addWidget(new StyledText(track_.title,
                                     TextStyle{.size = 20, .weight = 600, .lineHeight = 1.3},
                                     [](const AppPalette& p) { return p.ink; }));
    column->addSpacing(18);
    auto* tracker = new ForYouTrackerSection(container_, card_, track_.tracker, false,
                                             running_.has_value(), running_);
    QObject::connect(tracker, &ForYouTrackerSection::actionTapped, this,
                     [this](const ForYouAction& a) { run(a); });
    column->addWidget(tracker);
    if (!track_.actions.isEmpty()) {
      column->addSpacing(24);
      ForYouButtonsOptions options;
      options.actions = track_.actions;
      options.busy = running_.has_value();
      options.row = true;
      options.showAbout = true;
      options.runningId = running_;
      options.keyFor = [](const QString& id) { return "for-you-track-action-" + id; };
      auto* buttons = new ForYouActionButtons(container_, card_, options);
      buttons->setObjectName(QStringLiteral("for-you-track-actions"));
      QObject::connect(buttons, &ForYouActionButtons::actionTapped, this,
                       [this](const ForYouAction& a) { run(a); });
      column->addWidget(buttons);
    } else if (track_.stop) {
      column->addSpacing(24);
      // The stop shows only when the track has no actions. It is turned into an ordinary action so
      // that it goes through run() like the others.
      ForYouAction stop;
      stop.id = track_.stop->id;
      stop.label = track_.stop->label;
      stop.about = track_.stop->about;
      PillOptions pill{
          .expand = true, .fitLabel = true, .height = 44, .fontSize = 14, .padding = 22};
      pill.key = QStringLiteral("for-you-track-stop");
      // An empty running_ equals no id, so the loader shows only while the stop itself runs.
      if (running_ == stop.id) {
        pill.leading = new BrivoLoader(16, std::nullopt);
        pill.leading->setObjectName(QStringLiteral("for-you-track-stop-progress"));
      }
      std::function<void()> tap;
      if (!running_) tap = [this, stop] { run(stop); };
      column->addWidget(new OutlinePill(stop.label, tap, pill));
      if (stop.about) {
        column->addSpacing(10);
        column->addWidget(new StyledText(*stop.about, TextStyle{.size = 12, .lineHeight = 1.4},
                                         [](const AppPalette& p) { return p.muted; }));
      }
    }
  }

  void run(const ForYouAction& action) {
    if (running_) return;
    // Set before render(), which reads it to rest the buttons and place the loader.
    running_ = action.id;
    render();
    // The lambda captures nothing because its coroutine can outlive this call: parameters are
    // copied into the coroutine's frame, while captures would go with the lambda.
    const auto go = [](QPointer<TrackSheet> self, std::shared_ptr<LinkContext> context,
                       ForYouCard card, ForYouAction action) -> QCoro::Task<> {
      const bool handled = co_await runForYouAction(context, card, action);
      // The sheet may have closed during the await; then no member may be touched.
      if (!self) co_return;
      self->running_.reset();
      self->render();
      if (handled && self->sheet_) self->sheet_->popWith(true);
    };
    // The sheet is the screen the run reports to.
    detach(go(QPointer(this), std::make_shared<WidgetLinkContext>(this, container_), card_, action),
           "track sheet action");
  }

  QPointer<BrivoSheet> sheet_;
  ProviderContainer& container_;
  ForYouCard card_;
  ForYouRowTrack track_;
  // The id of the action under way, empty when none is; it also blocks a second run.
  std::optional<QString> running_;
};

}  // namespace

QCoro::Task<> showForYouTrackSheet(std::shared_ptr<LinkContext> context, ForYouCard card,
                                   ForYouRowTrack track) {
  QWidget* over = context ? context->widget() : nullptr;
  ProviderContainer* container = context ? context->container() : nullptr;
  // Without a widget to open over or a container to read from, the task completes with nothing
  // shown.
  if (!over || !container) co_return;
  const BrivoSheet::Builder builder = [container, card, track](BrivoSheet& sheet) {
    return new TrackSheet(sheet, *container, card, track);
  };
  co_await showBrivoSheet<bool>(over, builder);
}
