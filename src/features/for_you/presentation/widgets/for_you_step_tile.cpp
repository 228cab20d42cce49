/*
 * Draws one tracker step as a tile: a round mark with a line running down to the next step, beside
 * a column of title, time, detail, tag and references. The content is fixed at construction;
 * afterwards only the busy state changes, and the tile updates its pills and buttons from the
 * reference items it keeps. The mark and the line work out their colours while painting, from the
 * step's tone and optional colour pair, so they follow the theme in force at that moment. Taps on
 * references leave through a single callback.
 */
#include "features/for_you/presentation/widgets/for_you_step_tile.h"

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

QColor forYouToneColor(const AppPalette& p, ForYouTone tone) {
  switch (tone) {
    case ForYouTone::good:
      return p.success;
    case ForYouTone::attention:
      return p.warning;
    case ForYouTone::bad:
      return p.danger;
    case ForYouTone::muted:
      return p.muted;
    // Neutral shares the return after the switch, which also catches a value outside the enum.
    case ForYouTone::neutral:
      break;
  }
  return p.ink;
}

QColor forYouToneInk(const QWidget* w, ForYouTone tone,
                     const std::optional<ForYouColorPair>& pair) {
  const AppTheme* theme = AppTheme::of(w);
  // Without a theme the light variant is used.
  const bool dark = theme && theme->brightness == Brightness::dark;
  // A pair that yields an ink overrides the tone; otherwise the tone's palette colour applies.
  if (const auto ink = forYouPairInk(pair, dark)) return *ink;
  return forYouToneColor(AppPalette::of(w), tone);
}

namespace {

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
    // The dot has no character in the icon font. StepGlyph paints it as a circle and does not ask
    // for a code.
    case ForYouStepGlyph::dot:
      break;
  }
  return 0;
}

// The colours of a step's mark by its tone: fill, border and glyph.
struct MarkColors {
  QColor fill;
  QColor border;
  QColor glyph;
  bool tinted = false;  // the fill is the ink at 15 % laid over the card
};

// The pair's ink replaces the tone's colour, but the tone still decides where it goes. Good fills
// the disc with ink and draws the glyph in the card colour; attention and bad use a faint fill
// with an ink border and glyph; muted keeps the palette's secondary border even when a pair is
// given; neutral is an ink outline on the card colour.
MarkColors markColors(const QWidget* w, const ForYouStep& step) {
  const AppPalette& p = AppPalette::of(w);
  const QColor ink = forYouToneInk(w, step.tone, step.color);
  switch (step.tone) {
    case ForYouTone::good:
      return {ink, ink, p.card};
    case ForYouTone::attention:
    case ForYouTone::bad: {
      QColor tint = ink;
      tint.setAlphaF(0.15);
      return {tint, ink, ink, true};
    }
    case ForYouTone::muted:
      return {p.card, p.secondary, ink};
    case ForYouTone::neutral:
      break;
  }
  return {p.card, ink, ink};
}

// The glyph inside a mark (a filled dot for the dot glyph), in the glyph colour of its step.
class StepGlyph final : public QWidget {
 public:
  explicit StepGlyph(ForYouStep step) : step_(std::move(step)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor glyph = markColors(this, step_).glyph;
    if (step_.glyph == ForYouStepGlyph::dot) {
      painter.setBrush(glyph);
      painter.setPen(Qt::NoPen);
      // The radius is fixed, so the dot is 6 across whatever the size of the widget.
      painter.drawEllipse(QRectF(rect()).center(), 3, 3);
    } else {
      paintIconGlyph(painter, QRectF(rect()), glyphOf(step_.glyph), glyph, 13, IconStyle::rounded);
    }
  }

 private:
  ForYouStep step_;
};

// A step's round mark: its glyph, or its art drawn in the glyph colour with the glyph as the
// fallback.
class StepMark final : public QWidget {
 public:
  StepMark(ProviderContainer& container, ForYouStep step) : step_(std::move(step)) {
    setFixedSize(kSide, kSide);
    if (step_.art) {
      // The colour callback captures its own copy of the step instead of the mark, and resolves
      // the colours against the view that asks.
      const ForYouStep colors = step_;
      auto* art = new ForYouIconView(
          container, step_.art, kArt, new StepGlyph(step_),
          [colors](const QWidget* view) { return markColors(view, colors).glyph; }, this);
      art->setObjectName(QStringLiteral("for-you-step-art"));
      // The division is on integers: a view 13 wide lands at (22 - 13) / 2 = 4, half a pixel left
      // of centre.
      art->move((kSide - art->width()) / 2, (kSide - art->height()) / 2);
    } else {
      auto* glyph = new StepGlyph(step_);
      // The glyph is created without a parent, so this hands it to the mark. With no layout its
      // geometry is set by hand, and rect() is already 22 by 22 because the size was fixed above.
      glyph->setParent(this);
      glyph->setGeometry(rect());
    }
  }
  QSize sizeHint() const override { return {kSide, kSide}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const MarkColors colors = markColors(this, step_);
    // The pen is 2 wide and centred on the edge, so the inset of 1 keeps the border inside the
    // widget: the circle spans 1 to 21 and its stroke 0 to 22.
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    // A translucent fill would mix with whatever lies behind the mark, so an opaque disc in the
    // card colour goes down first.
    if (colors.tinted) {
      painter.setBrush(AppPalette::of(this).card);
      painter.setPen(Qt::NoPen);
      painter.drawEllipse(circle);
    }
    painter.setBrush(colors.fill);
    painter.setPen(QPen(colors.border, 2));
    painter.drawEllipse(circle);
  }

 private:
  static constexpr int kSide = 22;
  static constexpr qreal kArt = 13;
  ForYouStep step_;
};

// A step's tag: a soft stadium with the text in small muted type.
class StepTag final : public QWidget {
 public:
  explicit StepTag(const QString& text) {
    setObjectName(QStringLiteral("for-you-step-tag"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2, 8, 2);
    auto* label =
        new StyledText(text, TextStyle{.size = 11}, [](const AppPalette& p) { return p.muted; });
    label->setMaxLines(1);
    row->addWidget(label);
    setMaximumWidth(160);
    // The Maximum policy keeps the tag from stretching past its text, and the width limit above
    // stops a long text from filling the row.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(stadiumPath(QRectF(rect())), AppPalette::of(this).cardHigh);
  }
};

// One step: its mark and the line down to the next, title and time, detail, tag and references.
class StepTile final : public ForYouStepTile {
 public:
  StepTile(ProviderContainer& container, const ForYouStep& step, bool last, bool full,
           std::optional<int> stepLines, bool busy, const std::optional<QString>& busyActionId,
           std::function<void(const ForYouStepRef&)> tapped)
      : container_(container),
        stepId_(step.id),
        tapped_(std::move(tapped)),
        tone_(step.tone),
        color_(step.color),
        last_(last) {
    setObjectName(ForYouTrackerSection::stepKey(step.id));
    auto* row = new QHBoxLayout(this);
    // The gap to the next step is part of this tile, so the connecting line can be painted across
    // it without a break. The last tile needs no gap.
    row->setContentsMargins(0, 0, 0, last ? 0 : (full ? 14 : 10));
    row->setSpacing(10);
    row->addWidget(new StepMark(container, step), 0, Qt::AlignTop);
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
      // An explicit line count wins over the default for the size: 1 on a full page gives one
      // line, not three.
      line->setMaxLines(stepLines.value_or(full ? 3 : 2));
      column->addWidget(line);
    }
    // With neither tag nor references run_ stays null. The list of references is then empty too,
    // so setBusy() does not touch it.
    if (step.tag || !step.refs.isEmpty()) {
      column->addSpacing(4);
      run_ = new WrapRow(6, 6);
      run_->setCentred(true);
      if (step.tag) run_->add(new StepTag(*step.tag));
      // One running action switches off all references of the tile, not just its own.
      const bool off = busy || busyActionId.has_value();
      for (const ForYouStepRef& ref : step.refs) {
        RefItem item{ref};
        if (ref.action) {
          // A reference with its own action is that action's button.
          item.running = busyActionId == ref.action->id;
          item.button = actionButton(ref, off, item.running);
          run_->add(item.button);
        } else {
          // The check for an action id matters because two empty optionals compare equal: without
          // it, a reference with no id would show as running whenever nothing runs.
          item.pill =
              new ForYouStepRefPill(ref, off, ref.actionId && busyActionId == ref.actionId, full);
          item.pill->setObjectName(QStringLiteral("for-you-step-ref-") + step.id + u'-' +
                                   ref.label);
          // The pill is the connection's context and the lambda holds copies, so the connection
          // ends with the pill and does not reach back into the tile.
          QObject::connect(item.pill, &QAbstractButton::clicked, item.pill,
                           [tapped = tapped_, ref] { tapped(ref); });
          run_->add(item.pill);
        }
        refs_.append(item);
      }
      column->addWidget(run_);
    }
    row->addLayout(column, 1);
  }

  void setBusy(bool busy, const std::optional<QString>& busyActionId) override {
    const bool off = busy || busyActionId.has_value();
    for (RefItem& item : refs_) {
      if (item.pill) {
        item.pill->setState(off, item.ref.actionId && busyActionId == item.ref.actionId);
        continue;
      }
      // The QPointer is null once its button has been destroyed, and such an item is skipped.
      if (!item.button || !item.ref.action) continue;
      const bool running = busyActionId == item.ref.action->id;
      // If action A starts while B stands beside it, A's state flips and its button is replaced,
      // while B keeps its widget and only loses its tap. When A ends, A is replaced again and B
      // gets its tap back.
      if (running == item.running) {
        // An empty function stands for no tap. An action that is itself disabled keeps it even
        // when nothing is busy.
        item.button->setOnTap(off || item.ref.action->disabled ? std::function<void()>()
                                                               : tapOf(item.ref));
        continue;
      }
      // Only the button whose own action starts or stops running is drawn again: its leading
      // slot turns to progress or back. Running, it is disabled and holds no focus anyway.
      PillButton* fresh = actionButton(item.ref, off, running);
      // The item must point to the new button and state afterwards, or the next call would compare
      // and update against the old ones.
      run_->replace(item.button, fresh);
      item.button = fresh;
      item.running = running;
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (last_) return;
    QPainter painter(this);
    const AppPalette& p = AppPalette::of(this);
    // Only a good step colours its line, with its pair's ink if there is one; after any other tone
    // the line keeps the secondary colour.
    const QColor line =
        tone_ == ForYouTone::good ? forYouToneInk(this, tone_, color_) : p.secondary;
    // The mark sits in the tile's top left corner, 22 wide, so x 10 with width 2 centres the line
    // under it. In a tile 60 high the line is 38 long and ends at the bottom edge, past the
    // margin.
    painter.fillRect(QRectF(10, 22, 2, height() - 22), line);
  }

 private:
  // A reference as drawn: its pill, or the button of its own action.
  struct RefItem {
    // A copy, since the step passed to the constructor is not kept and setBusy() needs the
    // reference later.
    ForYouStepRef ref;
    QPointer<ForYouStepRefPill> pill;
    QPointer<PillButton> button;
    bool running = false;
  };

  std::function<void()> tapOf(const ForYouStepRef& ref) const {
    return [tapped = tapped_, ref] { tapped(ref); };
  }
  // The reference must have an action, as it is dereferenced unchecked; both callers test for it
  // first. The key joins step and action ids, so a replacement button gets the same key as the one
  // before.
  PillButton* actionButton(const ForYouStepRef& ref, bool off, bool running) const {
    return forYouActionButton(container_, *ref.action, tapOf(ref),
                              ForYouTrackerSection::stepButtonKey(stepId_, ref.action->id),
                              {.filled = ref.action->style == ForYouActionStyle::primary,
                               .busy = off,
                               .running = running,
                               .compact = true});
  }

  // Held by reference and used again when setBusy() builds a button, so the container must outlive
  // the tile.
  ProviderContainer& container_;
  QString stepId_;
  std::function<void(const ForYouStepRef&)> tapped_;
  WrapRow* run_ = nullptr;
  QList<RefItem> refs_;
  ForYouTone tone_;
  std::optional<ForYouColorPair> color_;
  bool last_;
};

}  // namespace

ForYouStepTile* forYouStepTile(ProviderContainer& container, const ForYouStep& step, bool last,
                               bool full, std::optional<int> stepLines, bool busy,
                               const std::optional<QString>& busyActionId,
                               std::function<void(const ForYouStepRef&)> tapped) {
  // The tile is created without a parent, so the caller must put it into a layout or parent that
  // will own it.
  return new StepTile(container, step, last, full, stepLines, busy, busyActionId,
                      std::move(tapped));
}
