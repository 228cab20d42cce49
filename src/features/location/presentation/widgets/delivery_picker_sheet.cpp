/*
 * Shows the "Deliver to" sheet, where the user chooses the current location or a saved place, or
 * goes on to manage places. The sheet listens to the target, the last fix, the live location and
 * the places, and any change makes render() build a new card of rows from all four. Choosing a
 * place hands it to the picker and closes at once; choosing the current location keeps the sheet
 * open until the share ends, because it may fail. The binding at the end makes this sheet the
 * application's picker.
 */
#include "features/location/presentation/widgets/delivery_picker_sheet.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "core/design/brivo_icons.h"
#include "core/design/emoji_glyph.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/design/surfaces.h"
#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "core/navigation/navigator.h"
#include "core/widgets/brivo_loader.h"
#include "core/widgets/brivo_sheet.h"
#include "core/widgets/brivo_toast.h"
#include "core/widgets/dialogs.h"
#include "features/location/presentation/providers/live_location_provider.h"
#include "features/places/presentation/providers/places_provider.h"

namespace {

constexpr auto kCurrentKey = "deliver-to-current";
constexpr int kRowHeight = 60;

// The object name of a place's row, by which row() can find it.
QString placeKey(const QString& id) { return QStringLiteral("deliver-to-") + id; }

}  // namespace

// ---- one choice ----

DeliveryChoiceRow::DeliveryChoiceRow(const QString& emoji, const QString& title,
                                     const QString& subtitle, QWidget* parent)
    : Tappable(parent) {
  // The visible title is the StyledText below, as paintEvent() does not draw the button's own
  // text.
  setText(title);
  setMinimumHeight(kRowHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 10, 16, 10);
  row->setSpacing(12);
  row->addWidget(new EmojiGlyph(emoji, 20, this), 0, Qt::AlignVCenter);
  auto* words = new QVBoxLayout;
  words->setSpacing(2);
  auto* titleText = new StyledText(title, TextStyle{.size = 15, .weight = 500}, &ink, this);
  titleText->setMaxLines(1);
  titleText->setAttribute(Qt::WA_TransparentForMouseEvents);
  words->addWidget(titleText);
  subtitle_ = new StyledText(subtitle, TextStyle{.size = 12.5}, &muted, this);
  subtitle_->setMaxLines(1);
  subtitle_->setAttribute(Qt::WA_TransparentForMouseEvents);
  subtitle_->setVisible(!subtitle.isEmpty());
  words->addWidget(subtitle_);
  row->addLayout(words, 1);
  loader_ = new BrivoLoader(16, std::nullopt, this);
  loader_->hide();
  row->addWidget(loader_, 0, Qt::AlignVCenter);
  check_ = new IconView(BrivoIcon::check, 20, &ink, this);
  check_->hide();
  row->addWidget(check_, 0, Qt::AlignVCenter);
  // Clicks pass through every child, the glyph, loader and check included, so a press anywhere
  // lands on the row itself.
  for (QWidget* child : findChildren<QWidget*>())
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Busy wins over selected: a row that is both shows the loader without the check and cannot be
// clicked until a later call with busy false. An empty subtitle is hidden, so it takes no space.
void DeliveryChoiceRow::setState(const QString& subtitle, bool selected, bool busy) {
  selected_ = selected;
  busy_ = busy;
  subtitle_->setText(subtitle);
  subtitle_->setVisible(!subtitle.isEmpty());
  loader_->setVisible(busy);
  check_->setVisible(!busy && selected);
  setEnabled(!busy);
}

void DeliveryChoiceRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  paintInk(p, roundedPath(QRectF(rect()), 12), AppPalette::of(this).ink);
}

// ---- the sheet ----

QString DeliveryPickerSheet::placeSubtitle(const Place& place) { return place.areaLine(); }

DeliveryPickerSheet::DeliveryPickerSheet(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("deliver-to"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(4, 0, 4, 12);
  column->setSpacing(0);
  column->addWidget(new StyledText(QStringLiteral("Deliver to"),
                                   TextStyle{.size = 22, .weight = 500}, &ink, this));
  column->addSpacing(16);
  rowsSlot_ = new QVBoxLayout;
  rowsSlot_->setSpacing(0);
  column->addLayout(rowsSlot_);
  column->addSpacing(16);
  manage_ = new OutlinePill(QString(),
                            [this] {
                              // The navigator and the container are taken before the sheet closes,
                              // so nothing after closeSheet() needs a member of this widget.
                              Navigator* navigator = Navigator::of(this);
                              ProviderContainer& container = container_;
                              closeSheet();
                              if (navigator)
                                navigator->push(QStringLiteral("/places"));
                              else
                                container.read(navigatorProvider)->push(QStringLiteral("/places"));
                            },
                            {.key = QStringLiteral("deliver-to-manage")});
  column->addWidget(manage_);

  // Generic because the four providers hold different types. The value passed in is ignored;
  // render() reads all the states again, so the order of notifications does not matter.
  const auto redraw = [this](const auto&) { render(); };
  subscriptions_.push_back(container_.listen(deliveryTargetProvider, redraw));
  subscriptions_.push_back(container_.listen(lastFixProvider, redraw));
  subscriptions_.push_back(container_.listen(liveLocationProvider, redraw));
  subscriptions_.push_back(container_.listen(placesProvider, redraw));
  render();
}

// Looks only in the current card, so a row of a replaced card that still awaits deletion is not
// found. Null for an unknown key.
DeliveryChoiceRow* DeliveryPickerSheet::row(const QString& key) const {
  return card_ ? card_->findChild<DeliveryChoiceRow*>(key) : nullptr;
}

void DeliveryPickerSheet::render() {
  const std::optional<DeliveryTarget> target = container_.readState(deliveryTargetProvider);
  const std::optional<GeoPoint> fresh = container_.read(lastFixProvider)->fresh();
  const AsyncValue<std::optional<LivePlace>> live = container_.readState(liveLocationProvider);
  // Points into the local copy above, which has to stay in scope as long as the pointer is used.
  const std::optional<LivePlace>* named = live.valueOrNull();
  const AsyncValue<QList<Place>> placesState = container_.readState(placesProvider);
  const QList<Place>* placesOrNull = placesState.valueOrNull();
  // Places that have not loaded count as an empty list: the current location can still be chosen,
  // and the button below offers to add a place.
  const QList<Place> places = placesOrNull ? *placesOrNull : QList<Place>();

  QList<QWidget*> rows;
  const std::optional<QString> area = currentArea(named ? *named : std::nullopt, fresh);
  auto* current = new DeliveryChoiceRow(QString::fromUtf8(kPlacePin),
                                        QStringLiteral("Use current location"), QString());
  current->setObjectName(QString::fromUtf8(kCurrentKey));
  // Ticked only for a live target. Without a known area the subtitle invites the user to look for
  // one.
  current->setState(area.value_or(QStringLiteral("Find where you are now")), target && target->live,
                    busy_);
  connect(current, &QAbstractButton::clicked, this,
          [this] { detach(useCurrent(), "deliver to: current location"); });
  rows << current;
  for (const Place& place : places) {
    const PlaceLabel label = place.asLabel();
    auto* row = new DeliveryChoiceRow(label.emoji, place.label, QString());
    row->setObjectName(placeKey(place.id));
    // A live target never ticks a saved place. The target carries a place's label rather than its
    // id, so labels are what is compared.
    row->setState(placeSubtitle(place), target && !target->live && target->place == label, false);
    // Copied for the click handler, which outlives this local list.
    const QString id = place.id;
    connect(row, &QAbstractButton::clicked, this, [this, id] {
      // Not awaited: the sheet closes at once, and the target's listeners show the new choice when
      // it arrives.
      detach(container_.read(deliveryPickerProvider)->usePlace(id), "deliver to: place");
      closeSheet();
    });
    rows << row;
  }
  if (card_) {
    card_->hide();
    // Deferred, because useCurrent() calls render() from within the click of a row in this very
    // card.
    card_->deleteLater();
  }
  card_ = new RowCard(rows, 20, QMargins(4, 4, 4, 4));
  rowsSlot_->addWidget(card_);
  manage_->setLabel(places.isEmpty() ? QStringLiteral("Add a place")
                                     : QStringLiteral("Manage places"));
}

// Does nothing when the widget is not inside a BrivoSheet.
void DeliveryPickerSheet::closeSheet() {
  if (BrivoSheet* sheet = BrivoSheet::of(this)) sheet->popWith(true);
}

QCoro::Task<> DeliveryPickerSheet::useCurrent() {
  // A second call during a share is ignored, though the busy row is disabled as well.
  if (busy_) co_return;
  QPointer<DeliveryPickerSheet> self(this);
  busy_ = true;
  render();
  // The local pointer keeps the picker alive through the wait.
  auto picker = container_.read(deliveryPickerProvider);
  const auto [error, failure] = co_await settle(picker->useCurrentLocation());
  if (!self) co_return;
  // Cleared before the outcome is shown, so after an error the row is enabled again and the user
  // can retry.
  busy_ = false;
  render();
  // Two kinds of failure arrive here: an exception caught by settle(), and an error text the
  // picker returned. The outer optional is settle()'s, the inner one the picker's, so a present
  // outer value with nothing inside means success and closes the sheet.
  if (failure) {
    showError(this, failure);
  } else if (error && *error) {
    BrivoToast::error(this, **error);
  } else {
    closeSheet();
  }
}

QCoro::Task<> showDeliveryPicker(QWidget* context, ProviderContainer& container) {
  if (!context) co_return;
  // The builder keeps this address rather than a copy, so the container has to outlive the sheet.
  ProviderContainer* scope = &container;
  const BrivoSheet::Builder builder = [scope](BrivoSheet&) -> QWidget* {
    return new DeliveryPickerSheet(*scope);
  };
  co_await showBrivoSheet<bool>(context, builder);
}

void SheetDeliveryPicker::show(QWidget* context) {
  detach(showDeliveryPicker(context, ref_.container()), "deliver to: sheet");
}

Binding deliveryPickerBinding() {
  return bindWith(deliveryPickerProvider, [](Ref& ref) {
    // The cast gives the lambda the interface's pointer type, which the provider is declared with.
    return std::static_pointer_cast<DeliveryPicker>(std::make_shared<SheetDeliveryPicker>(ref));
  });
}
