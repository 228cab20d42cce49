/*
 * Draws one day and lets the user move between days. The constructor builds a fixed frame once;
 * only the widget in the content slot is replaced later. Arrows, jumps and the date picker merely
 * write the shown date to its provider, and the subscription to it redraws the title and jump row,
 * then follows that day's map, whose changes rebuild the content. Today's date comes through a
 * second subscription, fed by a timer that re-arms itself at each midnight.
 */
#include "features/daymap/presentation/screens/day_map_screen.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "core/design/bits.h"
#include "core/design/brand.h"
#include "core/design/design_context.h"
#include "core/design/page_header.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/di/core_providers.h"
#include "core/errors/detach.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/navigator.h"
#include "core/utils/time_format.h"
#include "core/widgets/date_picker_dialog.h"
#include "core/widgets/icon_action.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/refresh_button.h"
#include "core/widgets/state_views.h"
#include "core/widgets/text_action.h"
#include "core/widgets/thin_scroll_bar.h"
#include "features/daymap/presentation/providers/day_map_providers.h"
#include "features/daymap/presentation/widgets/add_to_day_sheet.h"
#include "features/daymap/presentation/widgets/day_timeline.h"

namespace {

// Days from today, left to right. The constructor fills jumps_ in this order and renderDay matches
// the two by index, so they must stay parallel.
constexpr int kJumps[] = {-1, 0, 1};

QString jumpLabel(int offset) {
  if (offset < 0) return QStringLiteral("Yesterday");
  if (offset > 0) return QStringLiteral("Tomorrow");
  return QStringLiteral("Today");
}

// The summary set off by a thin rule at its left.
class SummaryBlock final : public QWidget {
 public:
  explicit SummaryBlock(const QString& text) {
    setObjectName(QStringLiteral("day-map-summary"));
    auto* row = new QHBoxLayout(this);
    // The left margin of 14 leaves the text 12 pixels clear of the 2 pixel rule painted below.
    row->setContentsMargins(14, 2, 0, 2);
    text_ = new StyledText(text, TextStyle{.size = 15, .lineHeight = 1.45}, &ink);
    text_->setObjectName(QStringLiteral("day-map-summary-text"));
    row->addWidget(text_);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(QRectF(0, 0, 2, height()), ColorFade::fade(AppPalette::of(this).ink, 0.25));
  }

 private:
  StyledText* text_;
};

// A hairline across the page.
class Hairline final : public QWidget {
 public:
  Hairline() { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), AppPalette::of(this).hairline);
  }
};

// The strip under the floating pill: transparent at the top, the page's background from 35 %.
class FadeStrip final : public QWidget {
 public:
  FadeStrip(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TranslucentBackground); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const QColor page = AppPalette::of(this).background;
    QLinearGradient fade(0, 0, 0, height());
    // The page's own colour with zero alpha, so only the opacity changes along the fade. On a
    // strip 92 pixels high the background is solid from about pixel 32, just under the top margin
    // of 28.
    QColor clear = page;
    clear.setAlpha(0);
    fade.setColorAt(0, clear);
    fade.setColorAt(0.35, page);
    fade.setColorAt(1, page);
    QPainter(this).fillRect(rect(), fade);
  }
};

// The middle of the day row: the title over its caption, one tappable area.
class DayPicker final : public Tappable {
 public:
  // Takes the title from the screen, which keeps its own pointer to change the text; the layout
  // makes this widget its parent.
  explicit DayPicker(StyledText* title) {
    setObjectName(QStringLiteral("day-map-pick"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(2);
    // Presses go through the label to the button beneath, so the text counts as part of the
    // tappable area. The caption needs the same.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(title);
    auto* caption = new StyledText(QStringLiteral("TAP TO CHOOSE A DATE"),
                                   TextStyle{.size = 10.5, .letterSpacing = 1.2}, &muted);
    caption->setAlignment(Qt::AlignHCenter);
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(caption);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintInk(p, roundedPath(QRectF(rect()), 14), AppPalette::of(this).ink);
  }
};

// A jump of the jump row: its label, in ink when it is the day shown.
class JumpLabel final : public Tappable {
 public:
  JumpLabel(StyledText* text) {
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(2, 2, 2, 2);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    box->addWidget(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }

 protected:
  // Draws nothing itself: the child label is all there is to see, and renderDay restyles that
  // label to mark the current day.
  void paintEvent(QPaintEvent*) override {}
};

// The mascot in a soft glow of the accent colour.
class SoftGlow final : public QWidget {
 public:
  static constexpr int kSide = 150;
  explicit SoftGlow(QWidget* child) {
    setFixedSize(kSide, kSide);
    child->setParent(this);
    // There is no layout here, so the child is centred once from its size hint: a hint 92 pixels
    // wide lands at x = (150 - 92) / 2 = 29. A hint that changes later would not move it.
    const QSize size = child->sizeHint();
    child->setGeometry((kSide - size.width()) / 2, (kSide - size.height()) / 2, size.width(),
                       size.height());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QColor glow = AppPalette::of(this).accent;
    QRadialGradient soft(QPointF(kSide / 2.0, kSide / 2.0), kSide / 2.0);
    // The glow falls from 22 % opacity at the centre to nothing at the radius of 75, so the circle
    // shows no edge.
    glow.setAlphaF(0.22);
    soft.setColorAt(0, glow);
    glow.setAlphaF(0);
    soft.setColorAt(1, glow);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(soft);
    p.drawEllipse(QRectF(rect()));
  }
};

// Returns a block without a parent; the layout it is added to takes it over. The callback is moved
// into the button and runs on a later click, so what it captures must live as long as the block.
QWidget* connectCalendarBlock(std::function<void()> connect) {
  auto* block = new QWidget;
  block->setObjectName(QStringLiteral("day-map-calendar"));
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(0, 16, 0, 0);
  column->setSpacing(2);
  column->addWidget(new StyledText(QStringLiteral("Already use a calendar?"),
                                   TextStyle{.size = 15, .weight = 500}, &ink));
  column->addWidget(new StyledText(QStringLiteral("Bring Google Calendar into your Day Map."),
                                   TextStyle{.size = 13.5}, &muted));
  auto* button = new TextAction(QStringLiteral("Connect calendar"), std::move(connect),
                                TextActionStyle{.underlined = true});
  button->setObjectName(QStringLiteral("day-map-connect-calendar"));
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 6, 0, 0);
  row->addWidget(button);
  row->addStretch(1);
  column->addLayout(row);
  return block;
}

QWidget* emptyDayPicture() {
  auto* picture = new QWidget;
  picture->setObjectName(QStringLiteral("day-map-empty"));
  auto* column = new QVBoxLayout(picture);
  column->setContentsMargins(12, 24, 12, 24);
  column->setSpacing(10);
  // This stretch and its twin at the end keep the picture vertically centred when the page gives
  // it more height than it needs.
  column->addStretch(1);
  column->addWidget(new SoftGlow(new BrivoMascot(BrivoPose::hero, 92)), 0, Qt::AlignHCenter);
  auto* title = new StyledText(QStringLiteral("Your day, understood."),
                               TextStyle{.size = 20, .weight = 500}, &ink);
  title->setAlignment(Qt::AlignHCenter);
  column->addWidget(title);
  auto* line = new StyledText(
      QStringLiteral("Tell Brivo what's happening. It'll keep the shape of your day in view."),
      TextStyle{.size = 14, .lineHeight = 1.4}, &muted);
  line->setAlignment(Qt::AlignHCenter);
  column->addWidget(line);
  column->addStretch(1);
  return picture;
}

}  // namespace

// Julian day numbers run on across months and years, so 1 January against 31 December gives 1,
// with no calendar arithmetic.
int dayOffset(QDate day, QDate today) { return int(day.toJulianDay() - today.toJulianDay()); }

// Only offsets from -1 to 1 get a prefix. With today at Sunday 13 December, the 15th has offset 2,
// falls to the default and reads "Tuesday 15 December".
QString dayTitle(QDate day, QDate today) {
  QString prefix;
  switch (dayOffset(day, today)) {
    case 0:
      prefix = QStringLiteral("Today, ");
      break;
    case 1:
      prefix = QStringLiteral("Tomorrow, ");
      break;
    case -1:
      prefix = QStringLiteral("Yesterday, ");
      break;
    default:
      break;
  }
  return prefix + fullWeekdayName(day.dayOfWeek()) + QLatin1Char(' ') + QString::number(day.day()) +
         QLatin1Char(' ') + fullMonthName(day.month());
}

// For any today in 2026 this gives 1 January 2025 to 1 January 2028.
std::pair<QDate, QDate> DayMapScreen::pickerRange(QDate today) {
  return {QDate(today.year() - 1, 1, 1), QDate(today.year() + 2, 1, 1)};
}

DayMapScreen::DayMapScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(screenName(ScreenId::dayMap));
  // Today as the clock says now, before the shown day starts from it.
  container_.read(dayMapTodayProvider)->readNow();

  auto* fill = new QVBoxLayout(this);
  fill->setContentsMargins(0, 0, 0, 0);
  scroll_ = pageScroll(this);
  styleThinScrollBar(scroll_->verticalScrollBar());
  fill->addWidget(scroll_);

  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(pagePadding(this, kBottomRoom));
  column->setSpacing(0);

  auto* trailing = new QWidget;
  auto* actions = new QHBoxLayout(trailing);
  actions->setContentsMargins(0, 0, 0, 0);
  actions->setSpacing(8);
  // The refresh is a coroutine and the button wants a plain callback, so the task is detached
  // under a label. The other coroutine actions here do the same.
  auto* reload = new RefreshButton([this] { detach(refresh(), "day map: refresh"); });
  reload->setObjectName(QStringLiteral("day-map-refresh"));
  actions->addWidget(reload);
  actions->addWidget(new InkPill(QStringLiteral("+ Add"),
                                 [this] { detach(addToDay(), "day map: add"); },
                                 {.expand = false,
                                  .height = 36,
                                  .fontSize = 13.5,
                                  .padding = 16,
                                  .key = QStringLiteral("day-map-add")}));
  column->addWidget(
      new PageHeader(PageHeaderVariant::back, QStringLiteral("Day Map"),
                     {.trailing = trailing, .backLinkLabel = QStringLiteral("Back")}));
  column->addSpacing(18);

  auto* dayRow = new QHBoxLayout;
  dayRow->setSpacing(4);
  auto* previous =
      new IconAction(BrivoIcon::chevronLeft, QStringLiteral("Previous day"), [this] { step(-1); });
  previous->setObjectName(QStringLiteral("day-map-prev"));
  auto* next =
      new IconAction(BrivoIcon::chevronRight, QStringLiteral("Next day"), [this] { step(1); });
  next->setObjectName(QStringLiteral("day-map-next"));
  // Starts empty; the first renderDay, at the end of the constructor, fills it in.
  title_ = new StyledText({}, displayStyle(QColor(), 26), &ink);
  title_->setObjectName(QStringLiteral("day-map-title"));
  title_->setAlignment(Qt::AlignHCenter);
  title_->setScaleDown(true);
  auto* picker = new DayPicker(title_);
  connect(picker, &QAbstractButton::clicked, this,
          [this] { detach(chooseDate(), "day map: choose a date"); });
  dayRow->addWidget(previous, 0, Qt::AlignVCenter);
  dayRow->addWidget(picker, 1);
  dayRow->addWidget(next, 0, Qt::AlignVCenter);
  column->addLayout(dayRow);
  column->addSpacing(8);

  auto* jumpRow = new QHBoxLayout;
  jumpRow->setSpacing(0);
  jumpRow->addStretch(1);
  // A dot goes before every label but the first, giving "Yesterday · Today · Tomorrow".
  for (int offset : kJumps) {
    if (offset != kJumps[0]) {
      // On the labels' line: the dot and the labels share the row's middle.
      jumpRow->addWidget(new StyledText(QString::fromUtf8(" · "), TextStyle{.size = 13.5}, &muted),
                         0, Qt::AlignVCenter);
    }
    auto* text = new StyledText(jumpLabel(offset), TextStyle{.size = 13.5}, &muted);
    jumps_ << text;
    auto* jump = new JumpLabel(text);
    jump->setObjectName(QStringLiteral("day-map-jump-") + QString::number(offset));
    // The local variable jump hides the method of that name, hence the explicit this. The offset
    // is copied because the loop variable is gone by the time of a click.
    connect(jump, &QAbstractButton::clicked, this, [this, offset] { this->jump(offset); });
    jumpRow->addWidget(jump, 0, Qt::AlignVCenter);
  }
  jumpRow->addStretch(1);
  column->addLayout(jumpRow);
  column->addSpacing(18);

  auto* you =
      new ChipPill(QStringLiteral("You"), true, {}, new InitialAvatar(QStringLiteral("You"), 18));
  you->setObjectName(QStringLiteral("day-map-you"));
  column->addWidget(you, 0, Qt::AlignLeft);
  column->addSpacing(20);

  // Holds the current content widget, swapped by renderContent. The stretch hands it the height
  // left on a tall page.
  contentSlot_ = new QVBoxLayout;
  contentSlot_->setSpacing(0);
  column->addLayout(contentSlot_, 1);
  scroll_->setWidget(page);

  // A child of the screen itself and in no layout, so it stays put while the page scrolls;
  // resizeEvent gives it its place.
  floating_ = new FadeStrip(this);
  auto* strip = new QVBoxLayout(floating_);
  strip->setContentsMargins(20, 28, 20, 0);
  strip->addWidget(new OutlinePill(
      QStringLiteral("Add to Day Map"), [this] { detach(addToDay(), "day map: add"); },
      {.icon = BrivoIcon::add, .key = QStringLiteral("day-map-add-bottom")}));
  strip->addStretch(1);

  addRefreshShortcut(this, [this] { detach(refresh(), "day map: refresh"); });
  // Firing at once draws the first day from inside this call, so the title, jump labels and
  // content slot must exist by now. The subscription to today needs no such first call, as
  // renderDay has already read both dates.
  subscriptions_.push_back(container_.listen(
      dayMapDateProvider, [this](const QDate&) { renderDay(); }, Fire::now));
  subscriptions_.push_back(
      container_.listen(dayMapTodayProvider, [this](const QDate&) { renderDay(); }));
  armMidnight();
}

QDate DayMapScreen::shownDay() const { return container_.readState(dayMapDateProvider); }
QDate DayMapScreen::today() const { return container_.readState(dayMapTodayProvider); }

// Only writes the state; the drawing follows from the subscription, so every way of changing the
// day takes the same path.
void DayMapScreen::showDay(QDate day) { container_.read(dayMapDateProvider)->set(day); }
void DayMapScreen::step(int days) { showDay(shownDay().addDays(days)); }
// Counts from today, whereas step counts from the day shown. With today the 13th and the 20th on
// screen, jump(1) shows the 14th and step(1) the 21st.
void DayMapScreen::jump(int offset) { showDay(today().addDays(offset)); }

void DayMapScreen::armMidnight() {
  const auto clock = container_.read(clockProvider);
  const QDateTime now = clock->localNow();
  const QDateTime midnight(now.date().addDays(1), QTime(0, 0), clock->timeZone());
  // At 23:59:30 on an ordinary night this is 30000 ms. The floor of 1 keeps the delay positive
  // should the difference come out as zero or less.
  const qint64 wait = std::max<qint64>(1, now.msecsTo(midnight));
  // The timer fires once, so the callback arms the next one. Should it run slightly before
  // midnight, readNow finds the same date and publishes nothing, and the new timer covers the
  // remainder.
  midnight_ = clock->singleShot(Clock::Duration(wait), [this] {
    container_.read(dayMapTodayProvider)->readNow();
    armMidnight();
  });
}

void DayMapScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Back on the screen after a while (a thread opened on top of it, say): today may have moved.
  container_.read(dayMapTodayProvider)->readNow();
  // The wait is worked out afresh from the current time, and the new handle replaces the one from
  // before.
  armMidnight();
}

void DayMapScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // With no inset the bottom part is 12 + 4 = 16, which makes the strip 28 + 48 + 16 = 92 high.
  // The 28 matches the strip's top margin; a larger inset makes the strip taller and so lifts the
  // pill.
  const int bottom = std::max(safeAreaInsets(this).bottom(), 12) + 4;
  const int height = 28 + 48 + bottom;
  floating_->setGeometry(0, this->height() - height, width(), height);
  // The scroll area is a sibling covering the whole screen, so the strip has to stay above it.
  floating_->raise();
}

// Runs when either date changes. At midnight the shown day stays the same, so the title and the
// marked jump change while watchDay returns early and leaves the content alone.
void DayMapScreen::renderDay() {
  const QDate day = shownDay();
  const QDate now = today();
  title_->setText(dayTitle(day, now));
  const int offset = dayOffset(day, now);
  for (int i = 0; i < jumps_.size(); ++i) {
    // A day further than one from today matches no entry, and then all three labels are muted.
    const bool current = kJumps[i] == offset;
    jumps_[i]->setTextStyle(TextStyle{.size = 13.5, .weight = current ? 500 : 400});
    jumps_[i]->setColorFn(current ? StyledText::ColorFn(&ink) : StyledText::ColorFn(&muted));
  }
  watchDay();
}

void DayMapScreen::watchDay() {
  const QDate day = shownDay();
  // Keeps the running subscription when only today moved. The check for an active one lets the
  // first call through.
  if (day == watched_ && day_.active()) return;
  // Must come before the listen: that fires at once, and renderContent reads watched_ to know
  // which day to draw.
  watched_ = day;
  day_ = container_.listen(
      dayMapProvider(day), [this](const AsyncValue<DayMap>&) { renderContent(); }, Fire::now);
}

// Builds a new widget for the state of the watched day and swaps it in whole. A map takes
// precedence over an error, so a failed refresh still draws the map already held; the error view
// appears only when there is none.
void DayMapScreen::renderContent() {
  const AsyncValue<DayMap> state = container_.readState(dayMapProvider(watched_));
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("day-map-content"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Points into the local state above, so it is valid only within this call; callbacks that run
  // later must not capture it.
  const DayMap* map = state.valueOrNull();
  const auto openConnectors = [this] {
    if (Navigator* navigator = Navigator::of(this))
      navigator->push(QStringLiteral("/connectors"));
    else
      container_.read(navigatorProvider)->push(QStringLiteral("/connectors"));
  };
  if (!map && !state.hasError()) {
    shown_ = QStringLiteral("loading");
    column->addSpacing(40);
    column->addWidget(new LoadingView);
  } else if (!map) {
    shown_ = QStringLiteral("error");
    // Copied so that a retry concerns the day that failed, whatever watched_ says by then.
    const QDate day = watched_;
    column->addWidget(
        new ErrorView(state.error(), [this, day] { container_.invalidate(dayMapProvider(day)); }));
  } else {
    // Free stretches alone do not make a timeline: a day whose single entry is "You're free" gets
    // the empty picture, together with the fixed text instead of the service's summary.
    const bool timed = std::any_of(map->items.begin(), map->items.end(), [](const DayItem& item) {
      return item.kind != DayItemKind::free;
    });
    if (timed) {
      shown_ = QStringLiteral("timed");
      if (!map->summary.isEmpty()) {
        column->addWidget(new SummaryBlock(map->summary));
        column->addSpacing(22);
      }
      // The same clock supplies the zone in which the screen reckons today and midnight.
      column->addWidget(new DayTimeline(map->items, container_.read(clockProvider)->timeZone()));
      if (!map->calendarConnected) {
        column->addSpacing(18);
        column->addWidget(new Hairline);
        column->addWidget(connectCalendarBlock(openConnectors));
      }
    } else {
      shown_ = QStringLiteral("empty");
      column->addWidget(new SummaryBlock(QString::fromUtf8(kEmptySummary)));
      auto* picture = emptyDayPicture();
      picture->setMinimumHeight(300);
      // Here the picture itself takes the spare height, which is why the stretch below leaves this
      // state out.
      column->addWidget(picture, 1);
      if (!map->calendarConnected) column->addWidget(connectCalendarBlock(openConnectors));
    }
  }
  // What is left of the page's height goes below the content, never into it.
  if (shown_ != QStringLiteral("empty")) column->addStretch(1);
  // The rebuild can start from a button inside the old content, such as the error view's retry, so
  // deleting at once could destroy a widget whose handler is still running. Hiding it first takes
  // it out of view and out of the layout until the event loop deletes it.
  if (content_) {
    content_->hide();
    content_->deleteLater();
  }
  content_ = content;
  contentSlot_->addWidget(content_, 1);
}

QCoro::Task<> DayMapScreen::chooseDate() {
  // The screen may be destroyed while the dialog is open. The pointer then turns null, and nothing
  // of this may be touched after the wait until it has been checked. A cancelled dialog gives no
  // date and leaves the day as it is.
  QPointer<DayMapScreen> self(this);
  const auto [first, last] = pickerRange(today());
  const std::optional<QDate> picked = co_await pickDate(this, shownDay(), first, last);
  if (self && picked) showDay(*picked);
}

QCoro::Task<> DayMapScreen::addToDay() {
  QPointer<DayMapScreen> self(this);
  // Kept as a local reference so that the code after the wait does not go through a member; the
  // container itself must outlive the sheet.
  ProviderContainer& container = container_;
  const std::optional<ChatStarted> started = co_await showAddToDaySheet(this, container);
  // Ends here when the screen has gone or the sheet closed without starting a chat; otherwise the
  // conversation's thread opens, through the nearest navigator or else the container's.
  if (!self || !started) co_return;
  const QString thread = AppRoutes::thread(started->conversationId);
  if (Navigator* navigator = Navigator::of(this))
    navigator->go(thread);
  else
    container.read(navigatorProvider)->go(thread);
}

QCoro::Task<> DayMapScreen::refresh() {
  // Picks the notifier before waiting, so the refresh finishes for the day it began with even if
  // the user moves on. Nothing of the screen is used after the wait, hence no guard pointer here.
  auto day = container_.read(dayMapProvider(shownDay()));
  co_await day->refresh();
}

void registerDayMapScreens(ScreenRegistry& registry) {
  // Each call makes a new screen without a parent, so whoever asks for it has to take it over. The
  // route's arguments are ignored, since the starting day comes from the date provider.
  registry.add(ScreenId::dayMap, [](ProviderContainer& container, const ScreenArgs&) {
    return new DayMapScreen(container);
  });
}
