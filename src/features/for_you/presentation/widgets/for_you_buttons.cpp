/*
 * Builds the button at the end of a card row and a card's set of action buttons, and swaps that
 * set for a send countdown while one is pending for the card. Choosing the buttons is a step
 * without widgets, forYouButtonsPlan(); render() turns its result into pills and keeps it in
 * plan_, which setBusy() later compares against. Changes of cardSendsProvider lead to render(),
 * which either feeds the standing SendCountdown or drops it and rebuilds the buttons. Action taps
 * leave as signals, while countdown taps run on the SendCountdown itself.
 */
#include "features/for_you/presentation/widgets/for_you_buttons.h"

#include <QBuffer>
#include <QFile>
#include <QHBoxLayout>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/design/app_theme.h"
#include "core/design/brivo_icons.h"
#include "core/design/design_context.h"
#include "core/design/design_utils.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/di/core_providers.h"
#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/utils/log.h"
#include "core/widgets/brivo_loader.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/wrap_row.h"
#include "features/sends/presentation/providers/send_countdown.h"

namespace {

// A pill with a leading glyph painted in the pill's text colour.
class GlyphMark final : public QWidget {
 public:
  GlyphMark(char32_t glyph, qreal size, bool onPrimary)
      : glyph_(glyph), size_(size), onPrimary_(onPrimary) {
    // Rounded up so that a fractional size is not cut off: 12.5 gives a 13 pixel square.
    setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
  }
  QSize sizeHint() const override { return {int(std::ceil(size_)), int(std::ceil(size_))}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const AppPalette& p = AppPalette::of(this);
    paintIconGlyph(painter, QRectF(rect()), glyph_, onPrimary_ ? p.onPrimary : p.ink, size_,
                   IconStyle::rounded);
  }

 private:
  char32_t glyph_;
  qreal size_;
  bool onPrimary_;
};

}  // namespace

// ---- the row button

ForYouAction forYouRowAction(const ForYouRowButton& button) {
  // The art of the row button is not carried over, so the action keeps its default there.
  ForYouAction action;
  action.id = button.id;
  action.label = button.label;
  action.style = ForYouActionStyle::secondary;
  action.about = button.about;
  return action;
}

std::optional<QColor> forYouRowButtonInk(const ForYouRowButton& button, const AppPalette& palette,
                                         bool dark) {
  // A colour pair wins over the tone. The tone is matched exactly, and with any other value the
  // result is empty: the label then falls back to the plain ink and the outline to the hairline.
  if (const auto ink = forYouPairInk(button.color, dark)) return ink;
  if (button.tone == QLatin1String("ready")) return palette.successStrong;
  if (button.tone == QLatin1String("pending")) return palette.warning;
  return std::nullopt;
}

ForYouRowButtonPill::ForYouRowButtonPill(ProviderContainer& container, ForYouRowButton button,
                                         bool disabled, bool running, bool large, QWidget* parent)
    : QWidget(parent), container_(container), button_(std::move(button)), large_(large) {
  // Read from button_, because the parameter has already been moved from.
  setObjectName(keyFor(button_.id));
  setAccessibleName(button_.label);
  if (button_.about) setToolTip(*button_.about);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 0, 12, 0);
  row->setSpacing(4);
  setFixedHeight(large ? 32 : 28);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  // A running button counts as not enabled, so it takes no taps even when disabled is false. Both
  // flags must be set before fill(), which reads them and also needs the layout made above.
  enabled_ = !disabled && !running;
  running_ = running;
  fill();
}

std::optional<QColor> ForYouRowButtonPill::ink() const {
  const AppTheme* theme = AppTheme::of(this);
  // Without a theme the light half of the colour pair is used.
  return forYouRowButtonInk(button_, AppPalette::of(this),
                            theme && theme->brightness == Brightness::dark);
}

void ForYouRowButtonPill::setState(bool disabled, bool running) {
  const bool enabled = !disabled && !running;
  // Going from running to running and disabled changes neither flag (enabled stays false), so the
  // loader on show is left alone.
  if (enabled == enabled_ && running == running_) return;
  const bool content = running != running_ || enabled != enabled_;
  enabled_ = enabled;
  running_ = running;
  if (content) fill();
  update();
}

void ForYouRowButtonPill::fill() {
  auto* row = static_cast<QHBoxLayout*>(layout());
  // The content is rebuilt from nothing each time. The cast above relies on the constructor having
  // installed a QHBoxLayout.
  clearLayout(row);
  setCursor(enabled_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
  const qreal s = large_ ? 13 : 12;
  // The ink function is handed to child widgets, so it holds a guarded pointer and falls back to
  // the palette's ink once the pill is gone.
  QPointer<ForYouRowButtonPill> self(this);
  // Captured by value, so the children keep the state they were built with; a change of enabled_
  // therefore needs another fill(), not just a repaint.
  const bool disabledText = !enabled_;
  // The art and the label are drawn in the button's ink, read on every paint to follow the theme.
  const auto ink = [self, disabledText](const AppPalette& p) {
    if (disabledText) return p.muted;
    return (self ? self->ink() : std::nullopt).value_or(p.ink);
  };
  // Reset before the early return below, so a running pill does not report a mark it no longer
  // shows.
  openMark_ = false;
  if (running_) {
    // The loader replaces the label as well as the art, at the art's size: 14, or 15 when large.
    row->addWidget(new BrivoLoader(2 + s, std::nullopt));
    return;
  }
  if (button_.art) {
    auto* art =
        new ForYouIconView(container_, button_.art, 2 + s, new QWidget,
                           [ink](const QWidget* view) { return ink(AppPalette::of(view)); });
    art->setObjectName(QStringLiteral("for-you-row-button-art"));
    row->addWidget(art);
  }
  auto* label = new StyledText(button_.label, TextStyle{.size = s, .weight = 600}, ink);
  label->setMaxLines(1);
  row->addWidget(label);
  if (!button_.art && button_.kind == QLatin1String("link")) {
    openMark_ = true;
    row->addWidget(new GlyphMark(0xE89E, s + 1, false));  // open_in_new
  }
}

void ForYouRowButtonPill::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette& p = AppPalette::of(this);
  const std::optional<QColor> ink = this->ink();
  // The pen is 1 wide and centred on the path, so the half pixel inset keeps the outline inside
  // the widget: the left edge at 0.5 covers 0 to 1.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.fillPath(stadiumPath(box), p.card);
  // The outline keeps the button's ink while disabled; only the label and art turn muted.
  painter.setPen(QPen(ink.value_or(p.hairline), 1));
  painter.drawPath(stadiumPath(box));
}

void ForYouRowButtonPill::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  // Letting go outside the pill cancels the tap.
  if (enabled_ && rect().contains(event->position().toPoint())) emit tapped();
}

// ---- the buttons

PillButton* forYouActionButton(ProviderContainer& container, const ForYouAction& action,
                               std::function<void()> onTap, const QString& key,
                               const ForYouActionButtonLook& look) {
  // For height and font size, full wins over compact, but the padding looks at compact alone: with
  // both set the pill is 40 high with font 13 and padding 14.
  PillOptions pill{.expand = look.full,
                   .fitLabel = look.full,
                   .height = look.full      ? 40.0
                             : look.compact ? 34.0
                                            : 44.0,
                   .fontSize = look.full      ? 13.0
                               : look.compact ? 12.0
                                              : 14.0,
                   .padding = look.compact ? 14.0 : 18.0};
  pill.key = key;
  // The leading slot: progress while running, else the action's own art, else the glyph of its
  // style.
  const std::optional<char32_t> glyph =
      look.filled || look.compact ? std::nullopt : forYouActionGlyph(action);
  // A filled pill gets nothing in this slot but the loader. A compact outlined one loses the glyph
  // but keeps its art.
  if (look.running) {
    pill.leading = new BrivoLoader(14, std::nullopt);
  } else if (!look.filled && action.art) {
    // The fallback is an empty widget, so art that cannot be drawn leaves a blank slot and not the
    // style's glyph.
    pill.leading = new ForYouIconView(container, action.art, look.compact ? 16 : 18, new QWidget);
    pill.leading->setObjectName(QStringLiteral("for-you-action-art"));
  } else if (glyph) {
    pill.leading = new GlyphMark(*glyph, 18, false);
  }
  // Emptying the callback is what turns the tap off, so it has to happen before the pill is built
  // with it.
  if (look.busy || look.running || action.disabled) onTap = {};
  PillButton* button = look.filled
                           ? static_cast<PillButton*>(new InkPill(action.label, onTap, pill))
                           : new OutlinePill(action.label, onTap, pill);
  button->setAccessibleName(action.label);
  if (action.about) button->setToolTip(*action.about);
  return button;
}

ForYouButtonsPlan forYouButtonsPlan(const ForYouCard& card, const ForYouButtonsOptions& options) {
  QList<ForYouAction> list;
  // A given but empty options.actions means no buttons; only an absent one falls back to the
  // card's list.
  for (const ForYouAction& a : options.actions.value_or(card.actions))
    if (a.style != ForYouActionStyle::fill && a.style != ForYouActionStyle::toggle) list.append(a);
  // The limit counts what is left after the filter: one fill action and three others with a limit
  // of 2 keep the first two others. A negative limit becomes 0.
  if (options.limit && list.size() > *options.limit) list.resize(std::max(0, *options.limit));

  ForYouButtonsPlan plan;
  for (qsizetype i = 0; i < list.size(); ++i) {
    const ForYouAction& a = list[i];
    ForYouPlannedButton button;
    button.action = a;
    // With highlightFirst the position alone decides, so a primary action in second place is
    // outlined and quietPrimary has no effect.
    button.filled = options.highlightFirst
                        ? i == 0
                        : a.style == ForYouActionStyle::primary && !options.quietPrimary;
    button.running = options.runningId && *options.runningId == a.id;
    button.enabled = !options.busy && !button.running && !a.disabled;
    // Follows the same glyph rule as forYouActionButton(), which works it out again for itself;
    // change the two together.
    button.styleIcon =
        !button.filled && !options.compact && !a.art && forYouActionGlyph(a).has_value();
    plan.buttons.append(button);
  }

  // The action is picked first (highlighted, then first primary, then first secondary) and only
  // then asked for its about. A primary action without one therefore leaves the line out, even if
  // a secondary action has one.
  std::optional<ForYouAction> about;
  if (options.highlightFirst && !list.isEmpty()) about = list.front();
  for (const ForYouAction& a : list)
    if (!about && a.style == ForYouActionStyle::primary) about = a;
  for (const ForYouAction& a : list)
    if (!about && a.style == ForYouActionStyle::secondary) about = a;
  if (!options.compact && options.showAbout && about && about->about) plan.about = about->about;
  return plan;
}

ForYouActionButtons::ForYouActionButtons(ProviderContainer& container, ForYouCard card,
                                         ForYouButtonsOptions options, QWidget* parent)
    : QWidget(parent), container_(container), card_(std::move(card)), options_(std::move(options)) {
  setObjectName(QStringLiteral("for-you-actions-") + card_.id);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  // Fire::now brings the first render(), so the layout and options_ must be ready before this
  // subscription.
  sub_ = container_.listen(
      cardSendsProvider, [this](const QMap<QString, PendingSend>&) { render(); }, Fire::now);
}

void ForYouActionButtons::setOptions(ForYouButtonsOptions options) {
  // During a countdown the new options are only stored; they take effect when the send is gone and
  // render() plans the buttons again.
  options_ = std::move(options);
  render();
}

std::function<void()> ForYouActionButtons::tapOf(const ForYouPlannedButton& planned) {
  if (!planned.enabled) return {};
  // The action is copied into the callback, so it stays valid after plan_ is replaced.
  return [this, action = planned.action] { emit actionTapped(action); };
}

void ForYouActionButtons::setBusy(bool busy) {
  if (options_.busy == busy) return;
  options_.busy = busy;
  // The flag is stored already, and render() will read it when the buttons return.
  if (countdown_) return;
  const ForYouButtonsPlan plan = forYouButtonsPlan(card_, options_);
  // Only whether they take taps moved: the same buttons rest or wake.
  ForYouButtonsPlan was = plan_, now = plan;
  // Setting enabled alike in both copies makes the comparison below cover everything except that
  // flag.
  for (ForYouPlannedButton& b : was.buttons) b.enabled = true;
  for (ForYouPlannedButton& b : now.buttons) b.enabled = true;
  const bool inPlace =
      was == now && buttons_.size() == plan.buttons.size() &&
      std::all_of(buttons_.begin(), buttons_.end(), [](const auto& b) { return b; });
  // Plan entries and widgets are paired by position, so a differing count or a deleted button
  // forces a full rebuild.
  if (!inPlace) {
    render();
    return;
  }
  // Uses plan, not the levelled copy: when busy is true each entry has enabled false and gets an
  // empty tap.
  for (qsizetype i = 0; i < buttons_.size(); ++i) buttons_[i]->setOnTap(tapOf(plan.buttons[i]));
  plan_ = plan;
}

void ForYouActionButtons::clear() {
  auto* column = static_cast<QVBoxLayout*>(layout());
  while (QLayoutItem* item = column->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  // deleteLater() leaves the old box alive until control returns to the event loop, so its
  // QPointer is not null yet. Without this reset renderCountdown() would take the dying box for
  // the one on show.
  countdownBox_ = nullptr;
  countdownButtons_.clear();
}

void ForYouActionButtons::render() {
  const QMap<QString, PendingSend> sends = container_.readState(cardSendsProvider);
  if (const auto found = sends.constFind(card_.id); found != sends.cend()) {
    // Every change of any card's send comes here: the countdown standing decides for itself
    // whether it draws anything new.
    if (!countdown_) {
      clear();
      countdown_ = container_.read(sendCountdownsProvider)->make(*found, {}, this, true);
      connect(countdown_, &SendCountdown::changed, this, [this] { renderCountdown(); });
    } else {
      countdown_->setSend(*found);
    }
    renderCountdown();
    return;
  }
  clear();
  if (countdown_) {
    // The old box may still hold tap callbacks until its deferred deletion; their guarded pointers
    // turn null here, so a late tap does nothing.
    delete countdown_.data();
    countdown_ = nullptr;
  }
  auto* column = static_cast<QVBoxLayout*>(layout());

  const ForYouButtonsPlan plan = forYouButtonsPlan(card_, options_);
  plan_ = plan;
  buttons_.clear();
  const bool full = options_.row;
  QList<QWidget*> buttons;
  for (const ForYouPlannedButton& planned : plan.buttons) {
    const QString key = options_.keyFor ? options_.keyFor(planned.action.id)
                                        : QStringLiteral("for-you-action-") + planned.action.id;
    // busy carries the whole "not enabled" state, be it a busy view, a disabled action or a
    // running one.
    PillButton* button = forYouActionButton(container_, planned.action, tapOf(planned), key,
                                            {.filled = planned.filled,
                                             .busy = !planned.enabled,
                                             .running = planned.running,
                                             .compact = options_.compact,
                                             .full = full});
    buttons.append(button);
    buttons_.append(button);
  }
  if (!buttons.isEmpty()) {
    if (full) {
      auto* row = new QWidget;
      auto* line = new QHBoxLayout(row);
      line->setContentsMargins(0, 0, 0, 0);
      line->setSpacing(8);
      // Equal stretch shares the width where the minimum sizes allow it: two buttons in 208 get
      // 100 each beside the gap of 8.
      for (QWidget* b : buttons) line->addWidget(b, 1);
      column->addWidget(row);
    } else {
      auto* wrap = new WrapRow(options_.compact ? 6 : 8, options_.compact ? 6 : 10);
      for (QWidget* b : buttons) wrap->add(b);
      column->addWidget(wrap);
    }
  }
  if (plan.about) {
    auto* about = new StyledText(*plan.about, TextStyle{.size = 12, .lineHeight = 1.4},
                                 [](const AppPalette& p) { return p.muted; });
    about->setObjectName(QStringLiteral("foryou-about-") + card_.id);
    column->addWidget(about);
  }
}

std::function<void()> ForYouActionButtons::countdownTap(const SendButton& button) {
  if (!button.enabled) return {};
  // The guarded pointer is copied, so the callback does not depend on this widget's countdown_
  // still being the same.
  return [countdown = countdown_, action = button.action] {
    if (countdown) detach(countdown->run(action), "For You send countdown");
  };
}

void ForYouActionButtons::renderCountdown() {
  if (!countdown_) return;
  QList<SendButton> buttons;
  for (const SendButton& b : countdown_->buttons())
    if (!b.key.isEmpty()) buttons.append(b);  // editing belongs to the chat's card
  // While the countdown's shape holds, the buttons only wake or rest: "Stop" stays the widget the
  // user may be pressing, whatever the ticks redraw meanwhile.
  const QString shape = countdown_->shape();
  // This path touches neither the status line nor the labels. A new text appears only when shape()
  // or the number of buttons changes with it.
  if (countdownBox_ && countdownShape_ == shape && countdownButtons_.size() == buttons.size()) {
    for (qsizetype i = 0; i < buttons.size(); ++i)
      if (countdownButtons_[i]) countdownButtons_[i]->setOnTap(countdownTap(buttons[i]));
    return;
  }
  clear();
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("for-you-send-countdown"));
  auto* line = new QHBoxLayout(box);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  line->addWidget(new StyledText(countdown_->statusLine(), TextStyle{.size = 13, .weight = 600},
                                 [](const AppPalette& p) { return p.ink; }),
                  1);
  for (const SendButton& b : buttons) {
    PillOptions pill{.expand = false, .height = 34, .fontSize = 12, .padding = 14};
    pill.key = b.key;
    const std::function<void()> tap = countdownTap(b);
    PillButton* button = b.primary ? static_cast<PillButton*>(new InkPill(b.label, tap, pill))
                                   : new OutlinePill(b.label, tap, pill);
    countdownButtons_.append(button);
    line->addWidget(button);
  }
  static_cast<QVBoxLayout*>(layout())->addWidget(box);
  countdownBox_ = box;
  countdownShape_ = shape;
}
