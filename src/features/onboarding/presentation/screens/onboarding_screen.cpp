/*
 * Builds a two-step introduction, a greeting and a page of choosable areas, and leads the user out
 * of it to the home screen. Both step bodies are built up front and kept stacked in one stage;
 * moving between them swaps their visibility at once and, when animating, plays a cross-fade of
 * two pictures on top. The chosen areas live in a set that the taps change, after which render()
 * brings chips and buttons in line with it. Leaving goes through finish(), whose finishing_ flag
 * is set before the first suspension and never cleared, so the choice is sent and the user marked
 * only once.
 */
#include "features/onboarding/presentation/screens/onboarding_screen.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/app_theme.h"
#include "core/design/design_context.h"
#include "core/design/design_utils.h"
#include "core/design/mascot_orb.h"
#include "core/design/motion.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_registry.h"
#include "core/utils/log.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/text_action.h"
#include "core/widgets/thin_scroll_bar.h"
#include "features/onboarding/presentation/providers/onboarding_providers.h"

namespace {

constexpr int kTopBarHeight = 52;
constexpr int kSidePadding = 24;

StyledText* centred(const QString& text, const TextStyle& style, StyledText::ColorFn color,
                    QWidget* parent) {
  auto* label = new StyledText(text, style, std::move(color), parent);
  label->setAlignment(Qt::AlignHCenter);
  return label;
}

// Chips in centred rows that wrap to the width they are given.
class ChipWrap final : public QWidget {
 public:
  static constexpr int kSpacing = 8;
  static constexpr int kRunSpacing = 10;

  explicit ChipWrap(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }

  // Reparenting hides a widget in Qt, so items added before the wrap is first shown appear with
  // it, while a later one would need its own show(). Positions are set only at the next resize.
  void add(QWidget* item) {
    item->setParent(this);
    items_.append(item);
    updateGeometry();
  }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return arrange(width, false); }
  // The preferred width puts all items on one row: chips of 60 and 80 give 60 + 8 + 80 = 148,
  // which arrange() accepts as a single row because it breaks only above the width.
  QSize sizeHint() const override {
    int width = 0;
    for (QWidget* item : items_) width += item->sizeHint().width() + (width ? kSpacing : 0);
    return {width, heightForWidth(width)};
  }
  // The narrowest width that cuts no item is that of the widest one; the height is what the
  // wrapped rows need at that width.
  QSize minimumSizeHint() const override {
    int widest = 0;
    for (QWidget* item : items_) widest = std::max(widest, item->sizeHint().width());
    return {widest, heightForWidth(widest)};
  }

 protected:
  void resizeEvent(QResizeEvent*) override { arrange(width(), true); }

 private:
  // Lays the items out greedily in rows; returns the height used.
  int arrange(int width, bool apply) const {
    // Rows are filled first and placed afterwards, because centring needs a row's full width. With
    // width 200 and items of 90, 80 and 70, the first two use 178; adding 8 + 70 would make 256,
    // so the third starts a new row. The rows then begin at x = 11 and x = 65. If each item is 36
    // high, the result is 36 + 10 + 36 = 82.
    QList<QList<QWidget*>> rows;
    int used = 0;
    for (QWidget* item : items_) {
      const int w = item->sizeHint().width();
      // An item wider than the whole width still gets a row and is narrowed to fit when placed.
      if (rows.isEmpty() || (used > 0 && used + kSpacing + w > width)) {
        rows.append(QList<QWidget*>());
        used = 0;
      }
      used += (used > 0 ? kSpacing : 0) + w;
      rows.last().append(item);
    }
    int y = 0;
    for (const auto& row : rows) {
      // Starting one gap below zero cancels the gap added after the last item, so 90 and 80 come
      // to 178 and not 186.
      int rowWidth = -kSpacing;
      int rowHeight = 0;
      for (QWidget* item : row) {
        rowWidth += item->sizeHint().width() + kSpacing;
        rowHeight = std::max(rowHeight, item->sizeHint().height());
      }
      if (y > 0) y += kRunSpacing;
      // Measuring and placing share this code, so the height reported to the layout matches what
      // resizeEvent() draws; only the latter moves widgets.
      if (apply) {
        int x = std::max(0, (width - rowWidth) / 2);
        for (QWidget* item : row) {
          const QSize size = item->sizeHint();
          item->setGeometry(x, y + (rowHeight - size.height()) / 2, std::min(size.width(), width),
                            size.height());
          x += size.width() + kSpacing;
        }
      }
      y += rowHeight;
    }
    return y;
  }

  QList<QWidget*> items_;
};

// Holds the step bodies on top of one another, each filling it, so that two can cross-fade.
class StepStage final : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // Hidden children are sized too, so the step that is not on already has the full size when
  // goToStep() shows it. The fade overlay is a child as well and follows a resize in mid-fade.
  void resizeEvent(QResizeEvent*) override {
    for (QObject* child : children())
      if (auto* widget = qobject_cast<QWidget*>(child)) widget->setGeometry(rect());
  }
};

}  // namespace

// Pictures of the two steps blended over the background. Fading live widgets would nest graphics
// effects (the orb has its own), which Qt cannot paint; pictures fade cleanly. Taps pass through
// to the step beneath.
class OnboardingScreen::StepFade final : public QWidget {
 public:
  explicit StepFade(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
  }

  // Raising comes last because goToStep() has just raised the new step, which would otherwise
  // cover the pictures.
  void start(QPixmap from, QPixmap to) {
    from_ = std::move(from);
    to_ = std::move(to);
    value_ = 0;
    setGeometry(parentWidget()->rect());
    show();
    raise();
  }
  void setValue(double value) {
    value_ = value;
    update();
  }
  // Hiding also tells stepOpacity() that no fade is running; clearing the pictures frees their
  // memory between fades.
  void end() {
    hide();
    from_ = {};
    to_ = {};
  }
  double value() const { return value_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The fill covers the live step beneath, which would otherwise show through the partly
    // transparent pictures. At value 0.25 the old step is drawn at 0.75 and the new one at 0.25.
    painter.fillRect(rect(), AppPalette::of(this).background);
    painter.setOpacity(1 - value_);
    painter.drawPixmap(0, 0, from_);
    painter.setOpacity(value_);
    painter.drawPixmap(0, 0, to_);
  }

 private:
  QPixmap from_;
  QPixmap to_;
  double value_ = 0;
};

namespace {

// The choice is sent without holding up the screen, which may be gone by the time it settles;
// a failure is only logged.
QCoro::Task<> sendLoggingFailure(SaveHelpAreas save, QStringList areas) {
  // Both arguments are held by value in the coroutine's frame, so they stay valid through the wait
  // even if the screen is destroyed.
  try {
    co_await save(std::move(areas));
  } catch (const std::exception& e) {
    logLine(QStringLiteral("[onboarding] memory not saved: ") + errorText(e));
  }
}

}  // namespace

// ---- step dots ----

OnboardingStepDots::OnboardingStepDots(QWidget* parent)
    : QWidget(parent), change_(new ClockAnimation(this, kChange)) {
  change_->setValue(1);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(change_, &ClockAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void OnboardingStepDots::setStep(int step) {
  if (step == to_) return;
  // The previous target becomes the start, so a change made during a move begins from that
  // target's finished look, not from the widths on screen.
  from_ = to_;
  to_ = step;
  if (animationsDisabled(this)) {
    change_->setValue(1);
    // The value may already be 1 here, so the repaint is requested directly.
    update();
    return;
  }
  change_->setValue(0);
  change_->forward();
}

// Blends the dot's width before and after the change. Halfway from step 0 to step 1, dot 0 is 20 -
// 7 = 13 and dot 1 is 6 + 7 = 13. The widths always add up to 26, so the row keeps its length
// while the dots move.
qreal OnboardingStepDots::dotWidth(int index) const {
  const auto widthWhen = [index](int step) { return index == step ? kCurrentWidth : kDot; };
  const qreal t = change_->value();
  return widthWhen(from_) + (widthWhen(to_) - widthWhen(from_)) * t;
}

QColor OnboardingStepDots::dotColor(int index) const {
  const AppPalette palette = AppPalette::of(this);
  const auto colorWhen = [&](int step) {
    return index == step ? palette.primary : palette.secondary;
  };
  return lerpColor(colorWhen(from_), colorWhen(to_), change_->value());
}

QSize OnboardingStepDots::sizeHint() const {
  // One wide dot plus a small dot and gap for each other step: 20 + 1 * (6 + 6) = 32 wide and 6
  // high.
  return QSize(int(kCurrentWidth + (kCount - 1) * (kDot + kGap)), int(kDot));
}

void OnboardingStepDots::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  qreal x = 0;
  const qreal top = (height() - kDot) / 2;
  for (int i = 0; i < kCount; ++i) {
    const qreal w = dotWidth(i);
    painter.setBrush(dotColor(i));
    painter.drawRoundedRect(QRectF(x, top, w, kDot), kDot / 2, kDot / 2);
    x += w + kGap;
  }
}

// ---- screen ----

OnboardingScreen::OnboardingScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container), fade_(new ClockAnimation(this, kStepFade)) {
  // The build order matters: the top bar and stage come before the step bodies, which are parented
  // to the stage, and render() runs last because it uses the skip button, the chips and the
  // continue button.
  setObjectName(QStringLiteral("OnboardingScreen"));

  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(safeAreaInsets(this));
  outer->setSpacing(0);
  auto* column = new QWidget(this);
  column->setMaximumWidth(kMaxWidth);
  column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  outer->addStretch(1);
  // The large stretch gives the column nearly all the width until it reaches its maximum; the two
  // outer stretches then share the rest and centre it. With 1000 to divide, the column gets 480
  // and each side 260.
  outer->addWidget(column, 1000);
  outer->addStretch(1);

  auto* rows = new QVBoxLayout(column);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);

  auto* topBar = new QWidget(column);
  topBar->setFixedHeight(kTopBarHeight);
  auto* bar = new QHBoxLayout(topBar);
  bar->setContentsMargins(12, 0, 12, 0);
  bar->setSpacing(0);
  bar->addSpacing(8);
  dots_ = new OnboardingStepDots(topBar);
  dots_->setObjectName(QStringLiteral("onboarding-dots"));
  bar->addWidget(dots_, 0, Qt::AlignVCenter);
  bar->addStretch(1);
  // The tap handler is left empty here and attached by render().
  skip_ = new TextAction(QStringLiteral("Skip"), {}, {.color = &muted, .fontSize = 14}, topBar);
  skip_->setObjectName(QStringLiteral("onboarding-skip"));
  bar->addWidget(skip_, 0, Qt::AlignVCenter);
  rows->addWidget(topBar);

  stage_ = new StepStage(column);
  stage_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  rows->addWidget(stage_, 1);
  // The greeting must be built first, because fitHello() and eventFilter() take the first entry of
  // scrolls_ to be its scroll area.
  bodies_[0] = buildHello();
  bodies_[1] = buildHelpWith();
  bodies_[1]->hide();
  stepFade_ = new StepFade(stage_);

  connect(fade_, &ClockAnimation::valueChanged, this, &OnboardingScreen::applyFade);
  connect(fade_, &ClockAnimation::completed, this, &OnboardingScreen::endFade);
  render();
}

// Puts the content in a scrolling page with the button fixed below it, so the button stays in view
// however long the content is. The stretches centre short content. Content and button are both
// reparented here, so the body owns them.
QWidget* OnboardingScreen::stepFrame(QWidget* content, PillButton* button) {
  auto* body = new QWidget(stage_);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* scroll = pageScroll(body);
  auto* page = new QWidget;
  page->setAutoFillBackground(false);
  auto* centring = new QVBoxLayout(page);
  centring->setContentsMargins(kSidePadding, 0, kSidePadding, 0);
  centring->setSpacing(0);
  centring->addStretch(1);
  centring->addWidget(content);
  centring->addStretch(1);
  scroll->setWidget(page);
  scrolls_.append(scroll);
  layout->addWidget(scroll, 1);

  auto* foot = new QWidget(body);
  auto* footLayout = new QVBoxLayout(foot);
  footLayout->setContentsMargins(kSidePadding, 12, kSidePadding, 20);
  button->setParent(foot);
  footLayout->addWidget(button);
  layout->addWidget(foot);
  return body;
}

QWidget* OnboardingScreen::buildHello() {
  auto* content = new QWidget;
  auto* items = new QVBoxLayout(content);
  items->setContentsMargins(0, 0, 0, 0);
  items->setSpacing(0);
  helloArt_ = new QWidget(content);
  helloArt_->setObjectName(QStringLiteral("onboarding-hello-art"));
  auto* art = new QVBoxLayout(helloArt_);
  // The gap of 28 under the mascot belongs to the picture's own layout, so it goes away together
  // with the picture.
  art->setContentsMargins(0, 0, 0, 28);
  art->addWidget(new MascotOrb(MascotState::idle, 84, helloArt_), 0, Qt::AlignHCenter);
  items->addWidget(helloArt_);
  auto* title = centred(QStringLiteral("Your AI. On your side."),
                        displayStyle(QColor(), 28).withWeight(500), &ink, content);
  title->setObjectName(QStringLiteral("onboarding-hello-title"));
  items->addWidget(title);
  items->addSpacing(12);
  items->addWidget(
      centred(QStringLiteral("Tell me what you want — food, a table, a plan, a message "
                             "to someone. I'll understand, find the right options "
                             "and get it done."),
              TextStyle{.size = 15, .lineHeight = 1.6}, &muted, content));
  auto* start = new InkPill(QStringLiteral("Get started"), [this] { goToStep(1); },
                            {.key = QStringLiteral("onboarding-get-started")});
  QWidget* frame = stepFrame(content, start);
  // The viewport is watched, not the screen, because its size is the room the greeting really has
  // once the top bar and button have taken theirs.
  scrolls_.last()->viewport()->installEventFilter(this);
  return frame;
}

bool OnboardingScreen::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && !scrolls_.isEmpty() &&
      watched == scrolls_.first()->viewport())
    fitHello();
  // The base filter returns false, so the viewport still handles its own resize.
  return QWidget::eventFilter(watched, event);
}

void OnboardingScreen::fitHello() {
  // In a short window the words matter more than the picture: the mascot goes before the
  // greeting would have to scroll under the button.
  QScrollArea* scroll = scrolls_.first();
  QWidget* page = scroll->widget();
  if (!page || !page->layout() || !helloArt_) return;
  const QSize room = scroll->viewport()->size();
  // A hidden picture is left out of the layout's height, so its height is added back and the sum
  // is the same either way. With 300 of text and a picture of 112, 412 is needed; in a room of 400
  // the picture is hidden and the next check again finds 412, so it does not flicker.
  // isVisibleTo() gives the right answer even before the window is shown.
  const int art = helloArt_->isVisibleTo(page) ? 0 : helloArt_->sizeHint().height();
  const int needed = page->layout()->totalHeightForWidth(room.width()) + art;
  helloArt_->setVisible(needed <= room.height());
}

QWidget* OnboardingScreen::buildHelpWith() {
  auto* content = new QWidget;
  auto* items = new QVBoxLayout(content);
  items->setContentsMargins(0, 0, 0, 0);
  items->setSpacing(0);
  auto* title = centred(QStringLiteral("What should I help with most?"), displayStyle(QColor(), 24),
                        &ink, content);
  title->setObjectName(QStringLiteral("onboarding-help-title"));
  items->addWidget(title);
  items->addSpacing(10);
  items->addWidget(centred(QStringLiteral("Pick a few. I'll learn the rest over time."),
                           TextStyle{.size = 14}, &muted, content));
  items->addSpacing(28);
  auto* wrap = new ChipWrap(content);
  for (const QString& area : kHelpAreas) {
    // The chip's label is the area itself, which is how render() matches a chip to the set.
    auto* chip = new ChipPill(
        area, false, [this, area] { toggleArea(area); }, nullptr, 14);
    chip->setObjectName(QStringLiteral("onboarding-area-") + area);
    wrap->add(chip);
    chips_.append(chip);
  }
  items->addWidget(wrap);
  continue_ =
      new InkPill(QStringLiteral("Continue"), {}, {.key = QStringLiteral("onboarding-continue")});
  return stepFrame(content, continue_);
}

// The set has no order of its own, so the fixed list is walked instead: tapping Travel and then
// Family still gives Family, Travel.
QStringList OnboardingScreen::chosen() const {
  QStringList out;
  for (const QString& area : kHelpAreas)
    if (chosen_.contains(area)) out.append(area);
  return out;
}

void OnboardingScreen::toggleArea(const QString& area) {
  // remove() returns false when the area was not chosen, and only then is it inserted.
  if (!chosen_.remove(area)) chosen_.insert(area);
  render();
}

void OnboardingScreen::render() {
  for (ChipPill* chip : chips_) chip->setSelected(chosen_.contains(chip->label()));
  skip_->setOnTap(finishing_ ? std::function<void()>()
                             : [this] { detach(finish(), "onboarding finish"); });
  // A second press while finishing would send the choice twice.
  continue_->setOnTap(finishing_ ? std::function<void()>()
                                 : [this] { detach(continueOn(), "onboarding continue"); });
}

void OnboardingScreen::goToStep(int step) {
  if (step == step_ || step < 0 || step > 1) return;
  // A fade still running is ended first, so its pictures and outgoing step are not mixed with the
  // new ones.
  if (fade_->isAnimating()) endFade();
  QWidget* from = bodies_[step_];
  QWidget* to = bodies_[step];
  // A screen that is not visible switches at once, with no pictures taken.
  const bool animate = !animationsDisabled(this) && isVisible();
  // The old step is pictured while it is still showing, before the swap below.
  const QPixmap before = animate ? from->grab() : QPixmap();
  outgoing_ = step_;
  step_ = step;
  dots_->setStep(step);
  to->show();
  to->raise();
  // The live swap is complete before the fade starts, so taps during the fade already reach the
  // new step.
  from->hide();
  if (!animate) {
    outgoing_ = -1;
    return;
  }
  // The step just shown has pending layouts; its picture must show it settled.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  stepFade_->start(before, to->grab());
  fade_->setValue(0);
  fade_->forward();
}

void OnboardingScreen::applyFade(double value) { stepFade_->setValue(value); }

// Runs both when the fade completes and when goToStep() cuts it short, so it stops the clock
// itself.
void OnboardingScreen::endFade() {
  fade_->stop();
  stepFade_->end();
  outgoing_ = -1;
}

// During a fade the answer comes from the overlay, since the live widgets have already been
// swapped: at value 0.25 the new step gives 0.25 and the old one 0.75. The step must be 0 or 1.
qreal OnboardingScreen::stepOpacity(int step) const {
  if (stepFade_->isVisible()) {
    if (step == step_) return stepFade_->value();
    if (step == outgoing_) return 1 - stepFade_->value();
    return 0;
  }
  return bodies_[step]->isVisibleTo(stage_) ? 1 : 0;
}

void OnboardingScreen::saveAreas() {
  const SaveHelpAreas save = *container_.read(saveHelpAreasProvider);
  // The chosen areas are copied out now, so later taps do not alter what is sent. An empty choice
  // is passed on too and ends without a request.
  detach(sendLoggingFailure(save, chosen()), "onboarding help areas");
}

QCoro::Task<> OnboardingScreen::continueOn() {
  if (finishing_) co_return;
  // The send is started but not awaited, so a slow or failing request does not delay leaving the
  // screen.
  saveAreas();
  co_await finish();
}

QCoro::Task<> OnboardingScreen::finish() {
  if (finishing_) co_return;
  // The screen may be destroyed during the wait below; the guarded pointer then turns null and no
  // member is touched afterwards.
  QPointer<OnboardingScreen> self(this);
  finishing_ = true;
  render();
  auto onboarded = container_.read(onboardedProvider);
  // The flag has to be set before navigating, or the guard would still see a user who has not
  // finished.
  co_await onboarded->complete();
  if (!self) co_return;
  // The guard reads the flag afresh on this navigation and now lets the home screen through.
  if (Navigator* router = Navigator::of(this)) router->go(QStringLiteral("/"));
}

bool OnboardingScreen::event(QEvent* event) {
  // Polish comes before the first showing and gives the scroll bars their initial style; a theme
  // change restyles them.
  if (event->type() == themeChangeEventType() || event->type() == QEvent::Polish)
    for (QScrollArea* scroll : scrolls_) styleThinScrollBar(scroll->verticalScrollBar());
  return QWidget::event(event);
}

void OnboardingScreen::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(rect(), AppPalette::of(this).background);
}

void registerOnboardingScreen(ScreenRegistry& registry) {
  registry.add(ScreenId::onboarding,
               [](ProviderContainer& container, const ScreenArgs&) -> QWidget* {
                 return new OnboardingScreen(container);
               });
}
