/*
 * Draws the page of one area of the world and registers it as a screen. The screen listens to
 * worldProvider, and each state goes through render, which builds a whole new page and swaps it
 * into the scroll area unless the same known area is already drawn. areaPage gives each unit a
 * UnitCard, whose click runs an animation that uncovers the evidence and turns the chevron. A
 * refresh only asks the notifier to reload; the result comes back through the subscription.
 */
#include "features/profile/presentation/screens/world_area_screen.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtMath>

#include "core/design/bits.h"
#include "core/design/brivo_icons.h"
#include "core/design/motion.h"
#include "core/design/page_header.h"
#include "core/design/styled_text.h"
#include "core/design/surfaces.h"
#include "core/di/core_providers.h"
#include "core/errors/detach.h"
#include "core/utils/time_format.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/refresh_button.h"
#include "core/widgets/state_views.h"
#include "core/widgets/thin_scroll_bar.h"
#include "core/widgets/wrap_row.h"
#include "features/profile/presentation/providers/profile_providers.h"
#include "features/profile/presentation/widgets/world_grid.h"

namespace {

QWidget* gap(int height) {
  auto* space = new QWidget;
  space->setFixedHeight(height);
  return space;
}

// The chevron of a unit that opens: it turns half a turn as the unit opens.
class TurningChevron final : public QWidget {
 public:
  explicit TurningChevron(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(24, 24); }
  void setTurn(double turn) {
    turn_ = turn;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The origin moves to the centre before the rotation, so the icon, drawn from -12 to 12, turns
    // about its own middle. A turn of 0.5 is 90 degrees.
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(180 * turn_);
    paintIcon(p, QRectF(-12, -12, 24, 24), BrivoIcon::expandMore, AppPalette::of(this).muted, 22);
  }

 private:
  double turn_ = 0;
};

// A hairline across the card.
class FaintDivider final : public QWidget {
 public:
  FaintDivider() { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), AppPalette::of(this).hairline);
  }
};

// The tappable body of a unit card.
class UnitBlock final : public Tappable {
 public:
  explicit UnitBlock(QWidget* parent = nullptr) : Tappable(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A disabled block belongs to a unit without memories and gets no ink, as a tap does nothing
    // there.
    if (isEnabled()) paintInk(p, roundedPath(rect(), 18), AppPalette::of(this).ink);
  }
};

QWidget* evidenceOf(const QList<Memory>& memories, const Clock& clock) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 12, 0, 0);
  column->setSpacing(8);
  column->addWidget(new SectionCaps(QStringLiteral("From what I learned")));
  for (const Memory& memory : memories) {
    auto* line = new QHBoxLayout;
    line->setSpacing(10);
    line->addWidget(new StatusDot(false, 6), 0, Qt::AlignTop);
    // A time of exactly 0 ms since the epoch counts as no date, like an invalid one, and the line
    // then ends with the text.
    const bool dated = memory.createdAt.isValid() && memory.createdAt.toMSecsSinceEpoch() != 0;
    line->addWidget(new StyledText(memory.text, TextStyle{.size = 13.5, .lineHeight = 1.35}, &ink),
                    1);
    if (dated) {
      // Worked out once against the clock as the card is built; the text does not move on until
      // the page is built again.
      auto* when = new StyledText(QStringLiteral("  ") + shortTime(memory.createdAt, clock),
                                  TextStyle{.size = 11}, &muted);
      line->addWidget(when, 0, Qt::AlignTop);
    }
    // Only here do the line's widgets get box as their parent, as the line had no parent widget
    // until now.
    column->addLayout(line);
  }
  return box;
}

}  // namespace

// Confidence bar -------------------------------------------------------------------------------

ConfidenceBar::ConfidenceBar(double confidence, int percent, QWidget* parent)
    : QWidget(parent),
      confidence_(confidence),
      label_(QString::number(percent) + QStringLiteral("% confidence")) {
  setObjectName(QStringLiteral("confidence-bar"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The label is painted by hand, so assistive tools can read it only from this name.
  setAccessibleName(label_);
}

QSize ConfidenceBar::sizeHint() const {
  const QFontMetricsF fm(TextStyle{.size = 12}.font());
  // Of the 120, 12 are the gap before the label, which leaves 108 for the track at this width.
  return QSize(qCeil(120 + fm.horizontalAdvance(label_)), qCeil(fm.height()));
}

void ConfidenceBar::paintEvent(QPaintEvent*) {
  const AppPalette palette = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QFont font = TextStyle{.size = 12}.font();
  const qreal labelWidth = QFontMetricsF(font).horizontalAdvance(label_);
  // What the label and a gap of 12 leave: at width 200 with a label of 90 the track is 98 wide,
  // and a confidence of 0.5 fills 49. A widget too narrow for both gets a track of 0, not a
  // negative one.
  const qreal barWidth = std::max<qreal>(0, width() - labelWidth - 12);
  constexpr qreal kBar = 4;
  const QRectF track(0, (height() - kBar) / 2, barWidth, kBar);
  p.fillPath(stadiumPath(track), palette.hairline);
  if (confidence_ > 0)
    p.fillPath(stadiumPath(QRectF(track.topLeft(), QSizeF(barWidth * confidence_, kBar))),
               palette.ink);
  p.setFont(font);
  p.setPen(palette.muted);
  p.drawText(QRectF(barWidth + 12, 0, labelWidth + 1, height()),
             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label_);
}

// Unit card ------------------------------------------------------------------------------------

UnitCard::UnitCard(const LearningUnit& unit, const Clock& clock, QWidget* parent)
    : QWidget(parent) {
  auto* block = new UnitBlock;
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(18, 16, 14, 16);
  column->setSpacing(0);
  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(6);
  texts->addWidget(new SectionCaps(unit.topic));
  texts->addWidget(new StyledText(unit.statement, TextStyle{.size = 15, .lineHeight = 1.4}, &ink));
  head->addLayout(texts, 1);
  // Decides whether chevron_, evidence_ and motion_ exist: all three are made or all stay null.
  // toggle and applyOpenness test just one of them and rely on this.
  const bool opens = !unit.memories.isEmpty();
  if (opens) {
    chevron_ = new TurningChevron;
    head->addWidget(chevron_, 0, Qt::AlignTop);
  }
  column->addLayout(head);
  if (!unit.action.isEmpty()) {
    column->addSpacing(12);
    column->addWidget(new FaintDivider);
    column->addSpacing(12);
    column->addWidget(new SectionCaps(QStringLiteral("Because I know this")));
    column->addSpacing(6);
    column->addWidget(
        new StyledText(unit.action, TextStyle{.size = 14, .lineHeight = 1.4},
                       [](const AppPalette& p) { return ColorFade::fade(p.ink, 0.85); }));
  }
  column->addSpacing(14);
  column->addWidget(new ConfidenceBar(unit.confidence, unit.percent()));
  if (opens) {
    evidence_ = evidenceOf(unit.memories, clock);
    evidence_->setObjectName(QStringLiteral("unit-evidence"));
    column->addWidget(evidence_);
    motion_ = new ClockAnimation(this, kToggle);
    connect(motion_, &ClockAnimation::valueChanged, this, [this] { applyOpenness(); });
    connect(block, &QAbstractButton::clicked, this, [this] { toggle(); });
    // No valueChanged has come yet, so this call sets the first height and visibility; without it
    // the evidence would stand open while expanded_ is false.
    applyOpenness();
  } else {
    // Disabled, the block sends no clicks, so nothing needs connecting in this case.
    block->setEnabled(false);
  }
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(new RowCard({block}, 22, {}, false));
}

double UnitCard::openness() const { return motion_ ? motion_->value() : 0.0; }

void UnitCard::toggle() {
  if (!motion_) return;
  // Flips at once while openness() follows with the animation, so the two can differ until it
  // ends.
  expanded_ = !expanded_;
  if (expanded_)
    motion_->forward();
  else
    motion_->reverse();
}

void UnitCard::applyOpenness() {
  if (!evidence_) return;
  const double t = openness();
  // The cast holds because chevron_ is set only to a TurningChevron, in the same case that makes
  // evidence_. The chevron takes the plain value, the height below the eased one.
  static_cast<TurningChevron*>(chevron_)->setTurn(t);
  const int width = std::max(evidence_->width(), 1);
  // Wrapped text changes its height with the width, so the full height is measured anew at each
  // step. A full height of 120 and an eased value of 0.25 show 30. The width is at least 1, as it
  // can be 0 before the first layout.
  const int full = evidence_->hasHeightForWidth() ? evidence_->heightForWidth(width)
                                                  : evidence_->sizeHint().height();
  // Opens from the top: the lines are uncovered as the box grows.
  evidence_->setMaximumHeight(qRound(full * Ease::inOut(t)));
  // Hidden when closed, so the layout leaves it out altogether.
  evidence_->setVisible(t > 0);
}

// Screen ---------------------------------------------------------------------------------------

WorldAreaScreen::WorldAreaScreen(ProviderContainer& container, QString area, QWidget* parent)
    : QWidget(parent), container_(container), area_(std::move(area)) {
  setObjectName(screenName(ScreenId::worldArea));
  scroll_ = fillWithPageScroll(this);
  styleThinScrollBar(scroll_->verticalScrollBar());
  addRefreshShortcut(this, [this] { detach(refresh(), "world refresh"); });
  // Must come last: Fire::now runs render at once, and render needs scroll_ to be set. sub_ is
  // also the last member declared, so it is destroyed before shown_ and drawn_, which render uses.
  sub_ = container.listen(
      worldProvider, [this](const AsyncValue<World>& world) { render(world); }, Fire::now);
}

QCoro::Task<> WorldAreaScreen::refresh() {
  auto world = container_.read(worldProvider);
  // A failed reload over a held world leaves the page as it is, since the notifier keeps its
  // record. Nothing of the screen is used after the wait; code added here would have to allow for
  // the screen being gone.
  co_await world->refresh();
}

QList<UnitCard*> WorldAreaScreen::unitCards() const {
  // Searches at any depth, as the cards sit inside the box of areaPage. A replaced page is no
  // longer the scroll area's widget, so its cards are not found even before they are deleted.
  return scroll_->widget() ? scroll_->widget()->findChildren<UnitCard*>() : QList<UnitCard*>();
}

void WorldAreaScreen::render(const AsyncValue<World>& world) {
  const World* held = world.valueOrNull();
  const std::optional<WorldArea> area = held ? held->area(area_) : std::nullopt;
  // An area that is there but has no units counts as unknown, and ends in the empty view just like
  // a key the world does not have.
  const bool known = area && area->known();
  // The same area again keeps the page, and the units the user opened.
  if (known && shown_ == QLatin1String("area") && drawn_ == area) return;

  auto* page = new QWidget;
  auto* items = new QVBoxLayout(page);
  items->setContentsMargins(pagePadding(this));
  items->setSpacing(0);
  auto* reload = new RefreshButton([this] { detach(refresh(), "world refresh"); });
  reload->setObjectName(QStringLiteral("world-refresh"));
  auto* header = new PageHeader(
      PageHeaderVariant::back, {},
      {.trailing = reload, .onBack = [this] { goBack(this, QStringLiteral("/inputs")); }});
  header->backButton()->setObjectName(QStringLiteral("world-back"));
  items->addWidget(header);
  items->addWidget(gap(18));

  if (known) {
    items->addWidget(areaPage(*area));
    shown_ = QStringLiteral("area");
    drawn_ = area;
  } else {
    // drawn_ holds an area only while shown_ is "area"; the early return above depends on both.
    drawn_.reset();
    // An error takes the page only when no world is held. A retry sets no loading state, so this
    // view stays until the reload ends.
    if (!held && world.hasError()) {
      items->addWidget(new ErrorView(world.error(), [this] { detach(refresh(), "world retry"); }),
                       1);
      shown_ = QStringLiteral("error");
    } else if (!held) {
      items->addWidget(new LoadingView, 1);
      shown_ = QStringLiteral("loading");
    } else {
      auto* empty =
          new EmptyView(QString::fromUtf8(kUnknownArea), std::nullopt, BrivoPose::confused);
      empty->setObjectName(QStringLiteral("world-empty"));
      items->addWidget(empty, 1);
      shown_ = QStringLiteral("empty");
    }
  }
  items->addStretch(1);
  // Read before the old page is taken out, since that changes the bar's range. Setting it back is
  // clamped to the range of the new page: 400 becomes 250 if the bar then ends at 250.
  const int keepScroll = scroll_->verticalScrollBar()->value();
  // render can run because of a tap on a button in the old page, so that page must outlive the
  // current event. setWidget alone would delete it on the spot; takeWidget hands it over, and
  // deleteLater waits for the event loop.
  if (QWidget* old = scroll_->takeWidget()) old->deleteLater();
  scroll_->setWidget(page);
  scroll_->verticalScrollBar()->setValue(keepScroll);
}

QWidget* WorldAreaScreen::areaPage(const WorldArea& area) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new SoftCircle(new IconView(areaIcon(area.key), 30), 64), 0, Qt::AlignLeft);
  column->addSpacing(16);
  auto* title = new StyledText(area.title, pageTitleStyle(30), &ink);
  title->setObjectName(QStringLiteral("world-title"));
  column->addWidget(title);
  // Each optional part adds its own spacing inside its condition, so a missing one leaves no hole.
  if (!area.summary.isEmpty()) {
    column->addSpacing(8);
    column->addWidget(
        new StyledText(area.summary, TextStyle{.size = 15, .lineHeight = 1.45}, &muted));
  }
  if (!area.tags.isEmpty()) {
    column->addSpacing(14);
    auto* tags = new WrapRow(8);
    tags->setObjectName(QStringLiteral("world-tags"));
    for (const WorldTag& tag : area.tags) tags->add(new WorldTagChip(tag, 12));
    column->addWidget(tags);
  }
  if (!area.affinity.isEmpty()) {
    column->addSpacing(16);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new SectionCaps(QStringLiteral("Affinity")), 0, Qt::AlignVCenter);
    row->addWidget(new AffinityStack(area.affinity, 34, 4), 0, Qt::AlignVCenter);
    auto* names =
        new StyledText(area.affinity.join(QStringLiteral(" · ")), TextStyle{.size = 13}, &muted);
    names->setMaxLines(1);
    names->setObjectName(QStringLiteral("world-affinity"));
    row->addWidget(names, 1, Qt::AlignVCenter);
    column->addLayout(row);
  }
  column->addSpacing(28);
  column->addWidget(new SectionCaps(QStringLiteral("Learning units")));
  column->addSpacing(8);
  auto* heading = new QHBoxLayout;
  heading->addWidget(
      new StyledText(QStringLiteral("What I know, and why it matters"), pageTitleStyle(20), &ink),
      1);
  auto* count = new StyledText(QString::number(area.units.size()), TextStyle{.size = 14}, &muted);
  count->setObjectName(QStringLiteral("world-unit-count"));
  heading->addWidget(count, 0, Qt::AlignBottom);
  column->addLayout(heading);
  column->addSpacing(14);
  const auto clock = container_.read(clockProvider);
  // The names count places in the sorted list: "world-unit-0" is the unit of highest confidence,
  // and may be another unit after a reload.
  for (int i = 0; i < area.units.size(); ++i) {
    auto* card = new UnitCard(area.units[i], *clock);
    card->setObjectName(QStringLiteral("world-unit-") + QString::number(i));
    column->addWidget(card);
    column->addSpacing(12);
  }
  return box;
}

void registerProfileScreens(ScreenRegistry& registry) {
  // Without an id the key is empty. World::fromJson keeps no area with an empty key, so the page
  // shows the empty view once the world is loaded.
  registry.add(ScreenId::worldArea, [](ProviderContainer& container, const ScreenArgs& args) {
    return new WorldAreaScreen(container, args.id.value_or(QString()));
  });
}
