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
#include "core/widgets/brivo_sheet.h"
#include "core/widgets/widget_link_context.h"
#include "core/widgets/wrap_row.h"
#include "features/for_you/presentation/widgets/for_you_action_runner.h"
#include "features/for_you/presentation/widgets/for_you_buttons.h"

namespace {

constexpr int kMostSegments = 12;

QColor toneColor(const AppPalette& p, ForYouTone tone) {
  switch (tone) {
    case ForYouTone::good:
      return p.success;
    case ForYouTone::attention:
      return p.warning;
    case ForYouTone::bad:
      return p.danger;
    case ForYouTone::muted:
      return p.muted;
    case ForYouTone::neutral:
      break;
  }
  return p.ink;
}

QColor inkOf(const QWidget* w, ForYouTone tone, const std::optional<ForYouColorPair>& pair) {
  const AppTheme* theme = AppTheme::of(w);
  const bool dark = theme && theme->brightness == Brightness::dark;
  if (const auto ink = forYouPairInk(pair, dark)) return *ink;
  return toneColor(AppPalette::of(w), tone);
}

char32_t glyphOf(ForYouStepGlyph glyph) {
  switch (glyph) {
    case ForYouStepGlyph::check:
      return 0xE5CA;
    case ForYouStepGlyph::alert:
      return 0xE645;  // priority_high
    case ForYouStepGlyph::cross:
      return 0xE5CD;
    case ForYouStepGlyph::clock:
      return 0xE8B5;
    case ForYouStepGlyph::spinner:
      return 0xE863;  // autorenew
    case ForYouStepGlyph::dot:
      break;
  }
  return 0;
}

// The bar of done steps.
class ProgressBar final : public QWidget {
 public:
  ProgressBar(ForYouProgressPlan plan) : plan_(plan) {
    setObjectName(QStringLiteral("for-you-tracker-bar"));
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
      if (plan_.filled > 0) bar(QRectF(0, 0, width() * plan_.filled, height()), p.primary);
      return;
    }
    const qreal gap = 4;
    const qreal each = (width() - gap * (plan_.segments - 1)) / std::max(1, plan_.segments);
    for (int i = 0; i < plan_.segments; ++i)
      bar(QRectF(i * (each + gap), 0, each, height()), i < plan_.done ? p.primary : p.secondary);
  }

 private:
  ForYouProgressPlan plan_;
};

// A step's round mark.
class StepMark final : public QWidget {
 public:
  StepMark(ForYouStep step) : step_(std::move(step)) { setFixedSize(22, 22); }
  QSize sizeHint() const override { return {22, 22}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& p = AppPalette::of(this);
    const QColor ink = inkOf(this, step_.tone, step_.color);
    QColor fill = p.card, border = ink, glyph = ink;
    switch (step_.tone) {
      case ForYouTone::good:
        fill = ink;
        glyph = p.card;
        break;
      case ForYouTone::attention:
      case ForYouTone::bad: {
        QColor tint = ink;
        tint.setAlphaF(0.15);
        painter.setBrush(p.card);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        fill = tint;
        break;
      }
      case ForYouTone::muted:
        border = p.secondary;
        break;
      case ForYouTone::neutral:
        break;
    }
    painter.setBrush(fill);
    painter.setPen(QPen(border, 2));
    painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    if (step_.glyph == ForYouStepGlyph::dot) {
      painter.setBrush(glyph);
      painter.setPen(Qt::NoPen);
      painter.drawEllipse(QPointF(11, 11), 3, 3);
    } else {
      paintIconGlyph(painter, QRectF(rect()), glyphOf(step_.glyph), glyph, 13, IconStyle::rounded);
    }
  }

 private:
  ForYouStep step_;
};

// One step: its mark and the line down to the next, title and time, detail, tag and references.
class StepTile final : public QWidget {
 public:
  StepTile(const ForYouStep& step, bool last, bool full, std::optional<int> stepLines, bool busy,
           const std::optional<QString>& busyActionId,
           std::function<void(const ForYouStepRef&)> tapped)
      : tone_(step.tone), color_(step.color), last_(last) {
    setObjectName(ForYouTrackerSection::stepKey(step.id));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, last ? 0 : (full ? 14 : 10));
    row->setSpacing(10);
    row->addWidget(new StepMark(step), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 2, 0, 0);
    column->setSpacing(2);
    const qreal caption = full ? 13 : 12;
    const auto muted = [](const AppPalette& p) { return p.muted; };
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    const bool quiet = step.tone == ForYouTone::muted;
    auto* title = new StyledText(
        step.title,
        TextStyle{.size = full ? 15.0 : 14.0, .weight = quiet ? 400 : 500, .lineHeight = 1.3},
        [quiet](const AppPalette& p) { return quiet ? p.muted : p.ink; });
    title->setMaxLines(2);
    head->addWidget(title, 1);
    if (step.when) {
      auto* when = new StyledText(*step.when, TextStyle{.size = caption, .lineHeight = 1.4}, muted);
      when->setMaxLines(1);
      when->setMaximumWidth(110);
      head->addWidget(when, 0, Qt::AlignTop);
    }
    column->addLayout(head);
    if (step.line) {
      auto* line = new StyledText(*step.line, TextStyle{.size = caption, .lineHeight = 1.4}, muted);
      line->setMaxLines(stepLines.value_or(full ? 3 : 2));
      column->addWidget(line);
    }
    if (step.tag || !step.refs.isEmpty()) {
      column->addSpacing(4);
      auto* run = new WrapRow(6);
      if (step.tag) {
        auto* tag = new StyledText(*step.tag, TextStyle{.size = 11}, muted);
        tag->setMaxLines(1);
        tag->setMaximumWidth(160);
        run->add(tag);
      }
      const bool off = busy || busyActionId.has_value();
      for (const ForYouStepRef& ref : step.refs) {
        const bool running = ref.actionId && busyActionId == ref.actionId;
        PillOptions pill{.expand = false,
                         .height = full ? 32.0 : 28.0,
                         .fontSize = full ? 13.0 : 12.0,
                         .padding = 12};
        pill.key = ref.action ? QStringLiteral("for-you-step-") + step.id +
                                    QStringLiteral("-button-") + ref.action->id
                              : QStringLiteral("for-you-step-ref-") + step.id + u'-' + ref.label;
        std::function<void()> tap;
        if (!off && !running) tap = [tapped, ref] { tapped(ref); };
        PillButton* button =
            ref.action && ref.action->style == ForYouActionStyle::primary
                ? static_cast<PillButton*>(new InkPill(ref.action->label, tap, pill))
                : new OutlinePill(ref.action ? ref.action->label : ref.label, tap, pill);
        run->add(button);
      }
      column->addWidget(run);
    }
    row->addLayout(column, 1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (last_) return;
    QPainter painter(this);
    const AppPalette& p = AppPalette::of(this);
    const QColor line = tone_ == ForYouTone::good ? inkOf(this, tone_, color_) : p.secondary;
    painter.fillRect(QRectF(10, 22, 2, height() - 22), line);
  }

 private:
  ForYouTone tone_;
  std::optional<ForYouColorPair> color_;
  bool last_;
};

}  // namespace

QList<ForYouTrackerPart> forYouTrackerParts(const ForYouTracker& tracker, bool home) {
  QList<ForYouTrackerPart> parts;
  const bool bar = tracker.layout.bar != ForYouBarStyle::none && tracker.progress.has_value();
  const bool steps = !(home ? tracker.homeList() : tracker.steps).isEmpty();
  for (ForYouTrackerPart part : tracker.layout.sections) {
    if (parts.contains(part)) continue;
    if ((part == ForYouTrackerPart::bar && bar) ||
        (part == ForYouTrackerPart::now && tracker.now.has_value()) ||
        (part == ForYouTrackerPart::steps && steps))
      parts.append(part);
  }
  return parts;
}

int forYouTrackerGap(ForYouTrackerPart above, ForYouTrackerPart below, bool home) {
  if (home) return 12;
  return above == ForYouTrackerPart::steps || below == ForYouTrackerPart::steps ? 18 : 8;
}

QList<ForYouStep> forYouTrackerSteps(const ForYouTracker& tracker, bool home, bool mailScreenOn) {
  QList<ForYouStep> steps = home ? tracker.homeList() : tracker.steps;
  if (!mailScreenOn)
    for (ForYouStep& step : steps) step = step.withoutMailRefs();
  return steps;
}

ForYouProgressPlan forYouProgressPlan(const ForYouProgress& progress, ForYouBarStyle style) {
  ForYouProgressPlan plan;
  const int total = std::max(1, progress.total);
  const int done = std::clamp(progress.done, 0, total);
  plan.line = style == ForYouBarStyle::line || total > kMostSegments;
  plan.filled = double(done) / total;
  plan.segments = plan.line ? 0 : total;
  plan.done = done;
  return plan;
}

ForYouTrackerSection::ForYouTrackerSection(ProviderContainer& container, ForYouCard card,
                                           ForYouTracker tracker, bool home, bool busy,
                                           std::optional<QString> busyActionId, QWidget* parent)
    : QWidget(parent), container_(container), card_(std::move(card)) {
  setObjectName(QStringLiteral("for-you-tracker"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const bool mailOn = *container_.read(mailScreenOnProvider);
  const QList<ForYouTrackerPart> parts = forYouTrackerParts(tracker, home);
  for (qsizetype i = 0; i < parts.size(); ++i) {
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
          label->setMaximumWidth(120);
          line->addWidget(label);
        }
        column->addWidget(row);
        break;
      }
      case ForYouTrackerPart::now: {
        const ForYouNow now = *tracker.now;
        QPointer<QWidget> self(this);
        auto* text = new StyledText(
            now.text, TextStyle{.size = 14, .lineHeight = 1.4}, [self, now](const AppPalette& p) {
              return self ? inkOf(self, now.tone, now.color) : toneColor(p, now.tone);
            });
        text->setObjectName(QStringLiteral("for-you-tracker-now"));
        text->setMaxLines(home ? tracker.layout.homeNowLines : tracker.layout.fullNowLines);
        column->addWidget(text);
        break;
      }
      case ForYouTrackerPart::steps: {
        const QList<ForYouStep> steps = forYouTrackerSteps(tracker, home, mailOn);
        for (qsizetype s = 0; s < steps.size(); ++s) {
          const ForYouStep step = steps[s];
          column->addWidget(new StepTile(
              step, s + 1 == steps.size(), !home, tracker.layout.stepLines, busy, busyActionId,
              [this, step](const ForYouStepRef& ref) { refTapped(step, ref); }));
        }
        break;
      }
    }
  }
}

void ForYouTrackerSection::refTapped(const ForYouStep& step, const ForYouStepRef& ref) {
  Json properties = forYouEventProperties(card_);
  properties["step_id"] = toStd(step.id);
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
        detach(open(std::make_shared<WidgetLinkContext>(this, container_), *ref.url),
               "open a step's link");
      }
      return;
    case ForYouRefOpen::action:
      if (ref.actionId) {
        ForYouAction action;
        action.id = *ref.actionId;
        action.label = ref.label;
        action.style = ForYouActionStyle::secondary;
        emit actionTapped(action);
      }
      return;
  }
}

// ---- the track sheet

namespace {

class TrackSheet final : public QWidget {
 public:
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
  void render() {
    auto* column = static_cast<QVBoxLayout*>(layout());
    while (QLayoutItem* item = column->takeAt(0)) {
      if (QWidget* w = item->widget()) w->deleteLater();
      delete item;
    }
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
      ForYouAction stop;
      stop.id = track_.stop->id;
      stop.label = track_.stop->label;
      stop.about = track_.stop->about;
      PillOptions pill{
          .expand = true, .fitLabel = true, .height = 44, .fontSize = 14, .padding = 22};
      pill.key = QStringLiteral("for-you-track-stop");
      if (running_ == stop.id) pill.leading = new QWidget;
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
    running_ = action.id;
    render();
    const auto go = [](QPointer<TrackSheet> self, std::shared_ptr<LinkContext> context,
                       ForYouCard card, ForYouAction action) -> QCoro::Task<> {
      const bool handled = co_await runForYouAction(context, card, action);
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
  std::optional<QString> running_;
};

}  // namespace

QCoro::Task<> showForYouTrackSheet(std::shared_ptr<LinkContext> context, ForYouCard card,
                                   ForYouRowTrack track) {
  QWidget* over = context ? context->widget() : nullptr;
  ProviderContainer* container = context ? context->container() : nullptr;
  if (!over || !container) co_return;
  const BrivoSheet::Builder builder = [container, card, track](BrivoSheet& sheet) {
    return new TrackSheet(sheet, *container, card, track);
  };
  co_await showBrivoSheet<bool>(over, builder);
}
