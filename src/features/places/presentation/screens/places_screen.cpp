/*
 * Shows the saved places and lets the user search, add, edit and delete them. The fixed parts are
 * built once; render() replaces only the body below the search field, when the provider's state or
 * the search text changes. The actions ask through a sheet or a dialog, then call the notifier and
 * show a failure as an error. They never touch the rows themselves: the changed list comes back
 * through the subscription.
 */
#include "features/places/presentation/screens/places_screen.h"

#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/design/mascot_orb.h"
#include "core/design/page_header.h"
#include "core/design/pills.h"
#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "core/widgets/brivo_toast.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/refresh_button.h"
#include "core/widgets/state_views.h"
#include "core/widgets/thin_scroll_bar.h"
#include "features/places/presentation/providers/places_provider.h"
#include "features/places/presentation/widgets/place_row.h"
#include "features/places/presentation/widgets/place_sheet.h"

namespace {

constexpr auto kEmptyNote =
    "No saved places yet. Add home or work and Brivo will know where to send things.";
constexpr auto kNoMatch = "No place matches that.";

// The thin line between two rows.
class RowDivider final : public QWidget {
 public:
  RowDivider() { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), AppPalette::of(this).hairline);
  }
};

}  // namespace

bool PlacesScreen::matches(const Place& place, const QString& search) {
  // The text is matched as one piece: "gate 2" finds the note "Use Gate 2", but "2 gate" does not.
  // The emoji is not searched.
  const QString text = search.trimmed().toLower();
  if (text.isEmpty()) return true;
  for (const QString* field : {&place.label, &place.address, &place.area, &place.city, &place.note})
    if (field->toLower().contains(text)) return true;
  return false;
}

PlacesScreen::PlacesScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(screenName(ScreenId::places));
  auto* fill = new QVBoxLayout(this);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->setSpacing(0);
  // The scroll area takes all the spare height, so the bar added to the same layout further down
  // stays put while the list scrolls.
  auto* scroll = pageScroll(this);
  styleThinScrollBar(scroll->verticalScrollBar());
  fill->addWidget(scroll, 1);

  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(pagePadding(this, 16));
  column->setSpacing(0);
  auto* reload = new RefreshButton([this] { detach(refresh(), "places: refresh"); });
  reload->setObjectName(QStringLiteral("places-refresh"));
  column->addWidget(new PageHeader(
      PageHeaderVariant::back, QStringLiteral("Saved Places"),
      {.subtitle = QStringLiteral("The places Brivo already knows about."), .trailing = reload}));
  column->addSpacing(16);
  search_ = new SearchPill(
      QStringLiteral("Search your places"),
      [this](const QString& text) {
        // Stored before the call because render() filters by the member, also when a later change
        // of the list triggers it.
        searchText_ = text;
        render();
      },
      QStringLiteral("places-search"));
  column->addWidget(search_);
  column->addSpacing(8);
  // A slot of its own for the body lets render() swap it without rebuilding the search field,
  // which keeps its text and focus while the user types.
  bodySlot_ = new QVBoxLayout;
  bodySlot_->setSpacing(0);
  column->addLayout(bodySlot_);
  column->addStretch(1);
  scroll->setWidget(page);

  auto* bottom = new QWidget(this);
  auto* bar = new QVBoxLayout(bottom);
  const QMargins padding = pagePadding(this, 16);
  // The same side padding as the page's column, so the button lines up with the rows above it.
  bar->setContentsMargins(padding.left(), 8, padding.right(), padding.bottom());
  add_ = new InkPill(QStringLiteral("Add place"), [this] { detach(add(), "places: add"); },
                     {.icon = BrivoIcon::add, .key = QStringLiteral("places-add")});
  bar->addWidget(add_);
  fill->addWidget(bottom);
  addRefreshShortcut(this, [this] { detach(refresh(), "places: refresh"); });

  // Subscribed at the end because render() adds to bodySlot_, which must exist when the listener
  // first runs.
  subscriptions_.push_back(container_.listen(
      placesProvider, [this](const AsyncValue<QList<Place>>&) { render(); }, Fire::now));
}

void PlacesScreen::render() {
  const AsyncValue<QList<Place>> state = container_.readState(placesProvider);
  const QList<Place>* list = state.valueOrNull();
  QWidget* body = nullptr;
  // A held list wins over everything else: loading and error appear only when there is no list to
  // show.
  if (!list && !state.hasError()) {
    shown_ = QStringLiteral("loading");
    body = new LoadingView;
    body->setMinimumHeight(200);
  } else if (!list) {
    shown_ = QStringLiteral("error");
    body = new ErrorView(state.error(), [this] { detach(refresh(), "places: retry"); });
  } else if (list->isEmpty()) {
    shown_ = QStringLiteral("empty");
    body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(12, 48, 12, 24);
    column->setSpacing(18);
    column->addWidget(new MascotOrb(MascotState::idle, 96), 0, Qt::AlignHCenter);
    column->addWidget(new QuietNote(QString::fromUtf8(kEmptyNote), Qt::AlignHCenter));
  } else {
    QList<Place> shown;
    for (const Place& place : *list)
      if (matches(place, searchText_)) shown << place;
    // This differs from the empty list above: three places and the search "zzz" give "no-match",
    // while no places at all give "empty" whatever the search says.
    if (shown.isEmpty()) {
      shown_ = QStringLiteral("no-match");
      body = new QWidget;
      auto* column = new QVBoxLayout(body);
      column->setContentsMargins(12, 40, 12, 24);
      column->addWidget(new QuietNote(QString::fromUtf8(kNoMatch), Qt::AlignHCenter));
    } else {
      shown_ = QStringLiteral("rows");
      body = new QWidget;
      auto* column = new QVBoxLayout(body);
      column->setContentsMargins(0, 0, 0, 0);
      column->setSpacing(0);
      for (int i = 0; i < shown.size(); ++i) {
        // Dividers go between rows only, so three rows get two.
        if (i > 0) column->addWidget(new RowDivider);
        auto* row = new PlaceRow(shown[i]);
        // edit() and remove() take the place by value, so their coroutines keep a copy of their
        // own after a render has discarded the row that sent it.
        connect(row, &PlaceRow::editRequested, this,
                [this](const Place& place) { detach(edit(place), "places: edit"); });
        connect(row, &PlaceRow::deleteRequested, this,
                [this](const Place& place) { detach(remove(place), "places: delete"); });
        column->addWidget(row);
      }
    }
  }
  body->setObjectName(QStringLiteral("places-body"));
  if (body_) {
    // Hiding takes the old body out of view and layout at once. The deletion waits for the event
    // loop, since deleting directly would destroy a widget still in the middle of a call if one
    // inside the old body led here.
    body_->hide();
    body_->deleteLater();
  }
  body_ = body;
  bodySlot_->addWidget(body_);
}

QCoro::Task<> PlacesScreen::add() {
  // The screen can be closed while the sheet is open or the request runs. The guard then turns
  // null, so it is tested after each co_await before the screen is used again.
  QPointer<PlacesScreen> self(this);
  ProviderContainer& container = container_;
  const std::optional<PlaceDraft> draft = co_await showPlaceSheet(this, container);
  // No draft means there is nothing to save, so this ends without a message.
  if (!draft || !self) co_return;
  auto places = container.read(placesProvider);
  // settle() hands a failure back as a value, so the guard can be tested before anything is shown.
  const auto [saved, failure] = co_await settle(places->add(*draft));
  if (!self) co_return;
  if (failure) {
    showError(this, failure);
    co_return;
  }
  // The sheet's draft carries the text as typed, so " Home " must be trimmed to read "Saved Home".
  BrivoToast::success(this, QStringLiteral("Saved ") + draft->label.trimmed());
}

QCoro::Task<> PlacesScreen::edit(Place place) {
  QPointer<PlacesScreen> self(this);
  ProviderContainer& container = container_;
  const std::optional<PlaceDraft> draft = co_await showPlaceSheet(this, container, place);
  if (!draft || !self) co_return;
  auto places = container.read(placesProvider);
  const auto [saved, failure] = co_await settle(places->edit(place.id, *draft));
  // Success needs no step here: the notifier has already put the edited place into the list, and
  // the subscription redraws it.
  if (self && failure) showError(this, failure);
}

QCoro::Task<> PlacesScreen::remove(Place place) {
  QPointer<PlacesScreen> self(this);
  ProviderContainer& container = container_;
  const bool yes = co_await confirm(this, QStringLiteral("Delete"),
                                    QStringLiteral("Delete ") + place.label + QStringLiteral("?"),
                                    QStringLiteral("Brivo won't use this address any more."), true);
  if (!yes || !self) co_return;
  auto places = container.read(placesProvider);
  // The row disappears before the service answers, and the notifier puts it back on failure, so
  // only the error is left to show.
  const auto [failure] = co_await settle(places->remove(place.id));
  if (self && failure) showError(this, failure);
}

// Needs neither a guard nor error handling: the screen is not used after the co_await, and the
// notifier's refresh() keeps failures to its own state.
QCoro::Task<> PlacesScreen::refresh() {
  auto places = container_.read(placesProvider);
  co_await places->refresh();
}

// The screen takes no arguments of its own; the container is all it is built from.
void registerPlacesScreens(ScreenRegistry& registry) {
  registry.add(ScreenId::places, [](ProviderContainer& container, const ScreenArgs&) {
    return new PlacesScreen(container);
  });
}
