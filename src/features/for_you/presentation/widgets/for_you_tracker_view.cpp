/*
 * Turns a tracker's data into a column of up to three parts: a progress bar, a now line and step
 * tiles. Free functions decide which parts show, how far apart they stand, which steps appear and
 * how the bar is divided; the section's render step then builds widgets from those answers. A
 * change of the mail switch rebuilds the column, while a change of the busy state is passed to the
 * tiles already drawn. A tapped reference comes back to the section, which records it and then
 * opens a mail, opens a link or emits a signal for its owner to run the action.
 */
#include "features/for_you/presentation/widgets/for_you_tracker_view.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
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
#include "features/for_you/presentation/widgets/for_you_step_tile.h"

namespace {

// Twelve steps still get a segment each; thirteen become one line.
constexpr int kMostSegments = 12;

// The bar of done steps.
class ProgressBar final : public QWidget {
 public:
  ProgressBar(ForYouProgressPlan plan) : plan_(plan) {
    setObjectName(QStringLiteral("for-you-tracker-bar"));
    // A height of 4 with the corner radius of 2 used below gives each piece fully round ends.
    setFixedHeight(4);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& p = AppPalette::of(this);
    const auto bar = [&](QRectF box, const QColor& color) {
      QPainterPath path;
      path.addRoundedRect(box, 2, 2);
      painter.fillPath(path, color);
    };
    if (plan_.line) {
      bar(QRectF(rect()), p.secondary);
      // Painted over the full-width background bar, so the order of the two calls matters. At zero
      // nothing is laid on top.
      if (plan_.filled > 0) bar(QRectF(0, 0, width() * plan_.filled, height()), p.primary);
      return;
    }
    const qreal gap = 4;
    // The gaps are taken off first and the rest is shared out: at width 100 with 5 segments, (100
    // - 16) / 5 gives 16.8 each, starting at 0, 20.8, 41.6 and so on, and the last ends at 100.
    // The max keeps a plan with no segments from dividing by zero.
    const qreal each = (width() - gap * (plan_.segments - 1)) / std::max(1, plan_.segments);
    for (int i = 0; i < plan_.segments; ++i)
      bar(QRectF(i * (each + gap), 0, each, height()), i < plan_.done ? p.primary : p.secondary);
  }

 private:
  ForYouProgressPlan plan_;
};

}  // namespace

// Walks the layout's own order and keeps a part only when there is something to draw for it.
// render() relies on this when it dereferences the progress and the now value without testing them
// again.
QList<ForYouTrackerPart> forYouTrackerParts(const ForYouTracker& tracker, bool home) {
  QList<ForYouTrackerPart> parts;
  const bool bar = tracker.layout.bar != ForYouBarStyle::none && tracker.progress.has_value();
  const bool steps = !(home ? tracker.homeList() : tracker.steps).isEmpty();
  for (ForYouTrackerPart part : tracker.layout.sections) {
    // A part listed twice in the layout is drawn once, at its first place.
    if (parts.contains(part)) continue;
    if ((part == ForYouTrackerPart::bar && bar) ||
        (part == ForYouTrackerPart::now && tracker.now.has_value()) ||
        (part == ForYouTrackerPart::steps && steps))
      parts.append(part);
  }
  return parts;
}

// On the full view the steps stand 18 from a neighbour, while the bar and the now line stay 8
// apart. The home card uses 12 throughout.
int forYouTrackerGap(ForYouTrackerPart above, ForYouTrackerPart below, bool home) {
  if (home) return 12;
  return above == ForYouTrackerPart::steps || below == ForYouTrackerPart::steps ? 18 : 8;
}

// Works on a copy, so the tracker keeps its mail references and they can return when the switch
// goes back on. Steps lose references but are not dropped, so the count matches what
// forYouTrackerParts() tested.
QList<ForYouStep> forYouTrackerSteps(const ForYouTracker& tracker, bool home, bool mailScreenOn) {
  QList<ForYouStep> steps = home ? tracker.homeList() : tracker.steps;
  if (!mailScreenOn)
    for (ForYouStep& step : steps) step = step.withoutMailRefs();
  return steps;
}

ForYouProgressPlan forYouProgressPlan(const ForYouProgress& progress, ForYouBarStyle style) {
  ForYouProgressPlan plan;
  // The total is raised to at least 1 before it serves as clamp bound and divisor. With done 3 of
  // 5 and a segmented style the plan is 5 segments, 3 done, filled 0.6; with 25 of 20 it is a
  // line, done is cut to 20 and filled is 1.
  const int total = std::max(1, progress.total);
  const int done = std::clamp(progress.done, 0, total);
  plan.line = style == ForYouBarStyle::line || total > kMostSegments;
  plan.filled = double(done) / total;
  plan.segments = plan.line ? 0 : total;
  plan.done = done;
  return plan;
}

// ---- a step's reference

ForYouStepRefPill::ForYouStepRefPill(ForYouStepRef ref, bool disabled, bool running, bool large,
                                     QWidget* parent)
    : Tappable(parent), ref_(std::move(ref)), large_(large) {
  // The label is hidden while the pill runs, so the name is set on the pill itself and stays.
  setAccessibleName(ref_.label);
  setAttribute(Qt::WA_TranslucentBackground);
  const qreal text = large_ ? 13 : 12;
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 0, 12, 0);
  row->setSpacing(4);
  // The colour callback asks for the enabled state each time it is called, so the label and the
  // mark need only a repaint when that state changes. The guarded pointer covers a call after the
  // pill is gone.
  const QPointer<const ForYouStepRefPill> self(this);
  const auto color = [self](const AppPalette& p) {
    return self && !self->isEnabled() ? p.muted : p.ink;
  };
  auto* label = new StyledText(ref_.label, TextStyle{.size = text, .weight = 600}, color);
  label->setMaxLines(1);
  // Lets a press on the text reach the pill, which is what handles taps.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(label, 1, Qt::AlignVCenter);
  label_ = label;
  // The same choice is made in trailingGlyph(); change both together. A reference with no open
  // kind gets the chevron.
  const char32_t glyph = ref_.open == ForYouRefOpen::link ? char32_t(0xE89E) : char32_t(0xE5CC);
  mark_ = new ForYouGlyph(glyph, text + 1, color, IconStyle::rounded);
  mark_->setObjectName(QStringLiteral("for-you-step-ref-mark"));
  mark_->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(mark_, 0, Qt::AlignVCenter);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  setFixedHeight(large_ ? 32 : 28);
  // Comes last because setState() uses the label, the mark and the layout made above.
  setState(disabled, running);
}

void ForYouStepRefPill::setState(bool disabled, bool running) {
  running_ = running;
  // Disabled for real, not only deaf to the mouse: Space would still open the link or run the
  // action, and a screen reader would call it available.
  setEnabled(!disabled && !running);
  // The loader is made once and afterwards only shown or hidden, so repeated runs do not add more
  // of them to the row.
  if (running_ && !progress_) {
    progress_ = new BrivoLoader(large_ ? 15 : 14, std::nullopt);
    progress_->setObjectName(QStringLiteral("for-you-step-ref-progress"));
    progress_->setAttribute(Qt::WA_TransparentForMouseEvents);
    static_cast<QHBoxLayout*>(layout())->insertWidget(0, progress_, 0, Qt::AlignCenter);
  }
  if (progress_) progress_->setVisible(running_);
  label_->setVisible(!running_);
  mark_->setVisible(!running_);
  label_->update();
  mark_->update();
  // Hidden children do not count in a layout's size hint, so swapping the label for the loader
  // changes the pill's width and the parent layout has to ask again.
  updateGeometry();
  update();
}

std::optional<char32_t> ForYouStepRefPill::trailingGlyph() const {
  if (running_) return std::nullopt;
  // open_in_new for a link, chevron_right for the rest.
  return ref_.open == ForYouRefOpen::link ? char32_t(0xE89E) : char32_t(0xE5CC);
}

QSize ForYouStepRefPill::sizeHint() const {
  return {layout()->sizeHint().width(), large_ ? 32 : 28};
}

void ForYouStepRefPill::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette& p = AppPalette::of(this);
  // Drawn in by half a pixel so that the 1-pixel outline falls inside the widget and is not cut at
  // its edges.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.fillPath(stadiumPath(box), p.card);
  paintInk(painter, stadiumPath(box), p.ink);
  // The outline goes last, over the fill and the ink.
  painter.setPen(QPen(p.hairline, 1));
  painter.drawPath(stadiumPath(box));
}

// ---- the section

ForYouTrackerSection::ForYouTrackerSection(ProviderContainer& container, ForYouCard card,
                                           ForYouTracker tracker, bool home, bool busy,
                                           std::optional<QString> busyActionId, QWidget* parent)
    : QWidget(parent),
      container_(container),
      card_(std::move(card)),
      tracker_(std::move(tracker)),
      home_(home),
      busy_(busy),
      busyActionId_(std::move(busyActionId)) {
  setObjectName(QStringLiteral("for-you-tracker"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Read before the first render(), which needs it to choose the steps' references. The listener
  // compares against the same field and redraws only on a real change.
  mailOn_ = *container_.read(mailScreenOnProvider);
  render();
  mailSwitch_ = container_.listen(mailScreenOnProvider, [this](const std::shared_ptr<bool>& on) {
    if (*on == mailOn_) return;
    mailOn_ = *on;
    render();
  });
}

// Stores the state as well as passing it on, so tiles made by a later render() start out with it.
void ForYouTrackerSection::setBusy(bool busy, std::optional<QString> busyActionId) {
  if (busy == busy_ && busyActionId == busyActionId_) return;
  busy_ = busy;
  busyActionId_ = std::move(busyActionId);
  // In place: drawing the steps again would drop the focus, the hover and a press under way.
  for (const QPointer<ForYouStepTile>& tile : tiles_)
    if (tile) tile->setBusy(busy_, busyActionId_);
}

void ForYouTrackerSection::render() {
  auto* column = static_cast<QVBoxLayout*>(layout());
  // The parts go later: a tap on one of them may be what asked for this.
  clearLayout(column);
  // Forgets the old tiles at once, so setBusy() reaches only those drawn below.
  tiles_.clear();
  const ForYouTracker& tracker = tracker_;
  const bool home = home_;
  const QList<ForYouTrackerPart> parts = forYouTrackerParts(tracker, home);
  for (qsizetype i = 0; i < parts.size(); ++i) {
    // Spacing goes before each part but the first: bar, now and steps on the full view give 8 and
    // then 18.
    if (i > 0) column->addSpacing(forYouTrackerGap(parts[i - 1], parts[i], home));
    switch (parts[i]) {
      case ForYouTrackerPart::bar: {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("for-you-tracker-progress"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        line->addWidget(new ProgressBar(forYouProgressPlan(*tracker.progress, tracker.layout.bar)),
                        1, Qt::AlignVCenter);
        if (tracker.progress->label) {
          auto* label = new StyledText(*tracker.progress->label, TextStyle{.size = 12},
                                       [](const AppPalette& p) { return p.muted; });
          label->setMaxLines(1);
          // The cap on a long label leaves the remaining width to the bar, which has the stretch.
          label->setMaximumWidth(120);
          line->addWidget(label);
        }
        column->addWidget(row);
        break;
      }
      case ForYouTrackerPart::now: {
        const ForYouNow now = *tracker.now;
        // The colour callback belongs to the text and holds its own copy of the now value. If the
        // section is gone it falls back to the tone's colour from the palette alone.
        QPointer<QWidget> self(this);
        auto* text = new StyledText(
            now.text, TextStyle{.size = 14, .lineHeight = 1.4}, [self, now](const AppPalette& p) {
              return self ? forYouToneInk(self, now.tone, now.color) : forYouToneColor(p, now.tone);
            });
        text->setObjectName(QStringLiteral("for-you-tracker-now"));
        text->setMaxLines(home ? tracker.layout.homeNowLines : tracker.layout.fullNowLines);
        column->addWidget(text);
        break;
      }
      case ForYouTrackerPart::steps: {
        const QList<ForYouStep> steps = forYouTrackerSteps(tracker, home, mailOn_);
        for (qsizetype s = 0; s < steps.size(); ++s) {
          const ForYouStep step = steps[s];
          // The tile is told whether it is the last one. The callback copies the step, since this
          // list ends with the case.
          ForYouStepTile* tile = forYouStepTile(
              container_, step, s + 1 == steps.size(), !home, tracker.layout.stepLines, busy_,
              busyActionId_, [this, step](const ForYouStepRef& ref) { refTapped(step, ref); });
          tiles_.append(tile);
          column->addWidget(tile);
        }
        break;
      }
    }
  }
}

// Records the tap first, then acts on it, so a reference whose target is absent is still counted.
// A reference's own action wins over its open kind.
void ForYouTrackerSection::refTapped(const ForYouStep& step, const ForYouStepRef& ref) {
  Json properties = forYouEventProperties(card_);
  properties["step_id"] = toStd(step.id);
  // Both a reference with its own action and one with no open kind are recorded as a button.
  properties["ref_open"] = toStd(ref.action ? QStringLiteral("button")
                                 : ref.open ? wireName(*ref.open)
                                            : QStringLiteral("button"));
  track(*container_.read(analyticsProvider), QStringLiteral("for_you_step_ref_tapped"), properties);
  if (ref.action) {
    emit actionTapped(*ref.action);
    return;
  }
  if (!ref.open) return;
  switch (*ref.open) {
    case ForYouRefOpen::mail:
      if (ref.mail) {
        WidgetLinkContext context(this, container_);
        openMailScreen(context, ref.mail->id, ref.mail->mailbox);
      }
      return;
    case ForYouRefOpen::link:
      if (ref.url) {
        const UrlOpener open = *container_.read(urlOpenerProvider);
        // The opener's task is detached and may still run after this returns, so its context is
        // shared and not a local as in the mail case.
        detach(open(std::make_shared<WidgetLinkContext>(this, container_), *ref.url),
               "open a step's link");
      }
      return;
    case ForYouRefOpen::action:
      if (ref.actionId) {
        // Only an id is known here, so an action is put together from it and the reference's label
        // for the owner to run.
        ForYouAction action;
        action.id = *ref.actionId;
        action.label = ref.label;
        action.style = ForYouActionStyle::secondary;
        emit actionTapped(action);
      }
      return;
  }
}
