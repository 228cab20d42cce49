/*
 * Lets the user find an address by typing or by pinning the device's position, and emits the
 * outcome through picked(). Typing goes through changed() and a debounce timer to search(), whose
 * suggestions become rows; clicking one runs pick() for the details. here() shares the location
 * and builds an address from the fix, the named place and the street. Each step changes the member
 * state and then calls render(), which rebuilds the rows from it. The coroutines guard the view
 * with a QPointer, since it can be closed during any wait.
 */
#include "features/location/presentation/widgets/address_search.h"

#include <QPainter>
#include <QPointer>
#include <QUuid>
#include <QVBoxLayout>

#include "core/design/brivo_icons.h"
#include "core/design/motion.h"
#include "core/design/pills.h"
#include "core/di/core_providers.h"
#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "core/widgets/brivo_toast.h"
#include "core/widgets/page_layout.h"
#include "features/location/data/device_location.h"
#include "features/location/presentation/providers/address_lookup.h"
#include "features/location/presentation/providers/live_location_provider.h"

namespace {

constexpr auto kNotFound = "Couldn't find that place. Try another.";
constexpr auto kLookupFailed = "Couldn't look that place up. Try again.";
constexpr auto kNoFix = "Could not get a fix on where you are.";

QString newSessionToken() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The thin bar under the field while a picked suggestion is looked up: a segment that runs
// along a hairline track.
class PickingBar final : public QWidget {
 public:
  explicit PickingBar(QWidget* parent)
      : QWidget(parent), run_(new ClockAnimation(this, Clock::Duration(1200))) {
    setFixedHeight(3);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(run_, &ClockAnimation::valueChanged, this, qOverload<>(&QWidget::update));
  }

 protected:
  // The animation runs only while the bar is visible, so a hidden bar causes no repaints.
  void showEvent(QShowEvent*) override { run_->repeat(); }
  void hideEvent(QHideEvent*) override { run_->stop(); }
  void paintEvent(QPaintEvent*) override {
    const AppPalette palette = AppPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(palette.hairline);
    p.drawRoundedRect(QRectF(rect()), 1.5, 1.5);
    const qreal segment = width() * 0.35;
    // The segment starts and ends fully outside the track. At width 200 it is 70 wide, and x runs
    // from -70 to 200 as the value goes from 0 to 1.
    const qreal x = -segment + (width() + segment) * run_->value();
    p.setBrush(palette.ink);
    p.drawRoundedRect(QRectF(x, 0, segment, height()), 1.5, 1.5);
  }

 private:
  ClockAnimation* run_;
};

}  // namespace

AddressSearch::AddressSearch(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container), session_(newSessionToken()) {
  setObjectName(QStringLiteral("address-search-view"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  field_ = new SearchPill(
      QStringLiteral("Search for a place"), [this](const QString& text) { changed(text); },
      QStringLiteral("address-search"));
  column->addWidget(field_);
  progress_ = new PickingBar(this);
  progress_->setObjectName(QStringLiteral("address-search-picking"));
  progress_->hide();
  column->addWidget(progress_);
  resultsSlot_ = new QVBoxLayout;
  resultsSlot_->setSpacing(0);
  column->addLayout(resultsSlot_);
  hereSlot_ = new QVBoxLayout;
  hereSlot_->setSpacing(0);
  column->addLayout(hereSlot_);
  offNote_ =
      new QuietNote(QStringLiteral("Place search is off right now. Type the address below."));
  offNote_->setObjectName(QStringLiteral("address-search-off"));
  offNote_->hide();
  column->addWidget(offNote_);
  render();
}

void AddressSearch::changed(const QString& text) {
  // Cancelled on every change, also when the text has become too short, so a waiting search for
  // older text never starts.
  debounce_.cancel();
  const QString trimmed = text.trimmed();
  // Counted after trimming: " a " is one letter, so it starts no search and clears the rows, while
  // "ab" is enough.
  if (trimmed.size() >= kMinLetters) {
    debounce_ = container_.read(clockProvider)->singleShot(kDebounce, [this, trimmed] {
      detach(search(trimmed), "address search");
    });
    return;
  }
  if (!results_.isEmpty()) {
    results_.clear();
    render();
  }
}

QCoro::Task<> AddressSearch::search(QString text) {
  // Answers may come back out of order. If search 4 starts while 3 is waiting, requests_ is 4 and
  // the answer to 3 is dropped.
  const quint64 number = ++requests_;
  QPointer<AddressSearch> self(this);
  auto lookup = container_.read(addressLookupProvider);
  const auto [answer, failure] = co_await settle(lookup->search(text, session_));
  // Only the newest search of a view that is still open may change what is shown.
  if (!self || number != requests_) co_return;
  if (failure) {
    // A failed search empties the rows but leaves searchOff_ alone, since a failure does not say
    // that the service has turned search off.
    results_.clear();
  } else {
    // No list at all means search is off and hides the field; an empty list only means no matches.
    searchOff_ = !answer->has_value();
    results_ = answer->has_value() ? (*answer)->mid(0, kMaxResults) : QList<PlaceSuggestion>();
  }
  render();
}

QCoro::Task<> AddressSearch::pick(PlaceSuggestion suggestion) {
  // One look-up at a time. The rows are also disabled by render(), but pick() is public and can be
  // called directly.
  if (picking_) co_return;
  QPointer<AddressSearch> self(this);
  picking_ = true;
  render();
  auto lookup = container_.read(addressLookupProvider);
  const auto [details, failure] = co_await settle(lookup->details(suggestion.placeId, session_));
  if (!self) co_return;
  if (failure) {
    BrivoToast::error(this, QString::fromUtf8(kLookupFailed));
  } else if (!details->has_value()) {
    BrivoToast::error(this, QString::fromUtf8(kNotFound));
  } else {
    const PlaceDetails& found = **details;
    // The suggestion's own description stands in when the details carry no address text.
    AddressPick chosen{
        .address = found.address.isEmpty() ? suggestion.description : found.address,
        .area = found.area,
        .city = found.city,
        .lat = found.lat,
        .lng = found.lng,
        .placeId = found.placeId,
    };
    // A receiver may delete this view while handling the signal, so self is checked again before
    // any member is touched.
    emit picked(chosen);
    if (!self) co_return;
    debounce_.cancel();
    // Cleared through the field, whose change clears the results too.
    field_->setText(QString());
    // The chosen address replaces an earlier pin of the device's position, so the row below stops
    // naming it.
    pinnedTo_.reset();
    results_.clear();
    session_ = newSessionToken();
  }
  // Reached after failures too, so the rows become clickable again and another suggestion can be
  // tried.
  picking_ = false;
  render();
}

QCoro::Task<> AddressSearch::here() {
  if (locating_) co_return;
  QPointer<AddressSearch> self(this);
  ProviderContainer& container = container_;
  locating_ = true;
  render();
  auto live = container.read(liveLocationProvider);
  const std::optional<QString> error = co_await live->shareNow();
  if (!self) co_return;
  locating_ = false;
  render();
  // The fix decides, not the error. A share that got a position but could not save it still pins,
  // and so does an earlier fix that is still fresh when the device gives no new one.
  const std::optional<GeoPoint> fix = container.read(lastFixProvider)->fresh();
  if (!fix) {
    BrivoToast::error(this, error.value_or(QString::fromUtf8(kNoFix)));
    co_return;
  }
  // The named place is used only after a successful share; after a failure the state may still
  // name where the user was before.
  std::optional<LivePlace> named;
  if (!error) {
    const AsyncValue<std::optional<LivePlace>> state = container.readState(liveLocationProvider);
    if (const std::optional<LivePlace>* value = state.valueOrNull()) named = *value;
  }
  const QString name = named ? named->label.trimmed() : QString();
  const QString city = named ? named->city.trimmed() : QString();
  // The part before the first comma: "Soho, London" gives "Soho".
  const QString area = name.section(QLatin1Char(','), 0, 0).trimmed();
  auto device = container.read(deviceLocationProvider);
  const std::optional<QString> street = co_await device->streetAddress(*fix);
  if (!self) co_return;
  // An area equal to the city, ignoring case, is left empty so the form does not repeat it: the
  // label "London" with the city "london" fills only the city.
  AddressPick chosen{
      .address = street.value_or(QString()),
      .area = area.toLower() == city.toLower() ? QString() : area,
      .city = city,
      .lat = fix->lat,
      .lng = fix->lng,
      .placeId = std::nullopt,
  };
  emit picked(chosen);
  if (!self) co_return;
  pinnedTo_ = name.isEmpty() ? QStringLiteral("your location") : name;
  render();
  BrivoToast::success(this, street ? QStringLiteral("Pinned. Add your flat number to the address.")
                                   : QStringLiteral("Pinned. Add the flat and street below."));
}

// Brings the widgets in line with the state. Whoever changes results_, picking_, locating_,
// searchOff_ or pinnedTo_ has to call this afterwards, as nothing else redraws the rows.
void AddressSearch::render() {
  field_->setVisible(!searchOff_);
  progress_->setVisible(picking_);
  offNote_->setVisible(searchOff_);

  if (resultsBox_) {
    resultsBox_->hide();
    // Deletion is deferred because render() can run inside the click of one of these rows, through
    // pick(). Hiding takes the old rows off the screen until then.
    resultsBox_->deleteLater();
    resultsBox_ = nullptr;
  }
  if (!results_.isEmpty()) {
    resultsBox_ = new QWidget;
    auto* rows = new QVBoxLayout(resultsBox_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const PlaceSuggestion& suggestion : results_) {
      // The click handler holds its own copy of the suggestion, since results_ may be replaced
      // while the row exists.
      auto* row = new LinkRow(
          suggestion.mainText.isEmpty() ? suggestion.description : suggestion.mainText,
          suggestion.secondaryText,
          [this, suggestion] { detach(pick(suggestion), "address search: pick"); },
          new IconView(BrivoIcon::locationOn, 20), new QWidget);
      row->setObjectName(QStringLiteral("address-result-") + suggestion.placeId);
      row->setEnabled(!picking_);
      rows->addWidget(row);
    }
    resultsSlot_->addWidget(resultsBox_);
  }

  // The row is drawn anew so that its second line follows the state.
  if (here_) {
    here_->hide();
    here_->deleteLater();
  }
  QString second;
  // A running search for the position takes precedence over an earlier pin.
  if (locating_)
    second = QString::fromUtf8("Finding you…");
  else if (pinnedTo_)
    second = QStringLiteral("Pinned to ") + *pinnedTo_;
  here_ = new LinkRow(
      QStringLiteral("Use where I am now"), second,
      [this] { detach(here(), "address search: here"); }, new IconView(BrivoIcon::myLocation, 20),
      new QWidget);
  here_->setObjectName(QStringLiteral("address-search-here"));
  here_->setEnabled(!locating_);
  hereSlot_->addWidget(here_);
}
