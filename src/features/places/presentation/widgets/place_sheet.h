#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QWidget>
#include <optional>

#include "core/di/provider_container.h"
#include "features/location/presentation/widgets/address_search.h"
#include "features/places/domain/place.h"

class BrivoField;
class BrivoSwitch;
class InkPill;

// The form of one place, to add one or to edit the given one: an emoji, the label, the address
// search, the address with its parts, a note and whether it is the default. The pin that came
// with a search result, or with an edited place, is kept only while the address is the one it
// came with; a pin from the device's own position stays whatever the user types.
class PlaceSheet : public QWidget {
  Q_OBJECT
 public:
  // The emoji choices, in order (the gym and the heart carry the variation selector).
  static const QStringList& emojis();

  explicit PlaceSheet(ProviderContainer& container, std::optional<Place> initial = std::nullopt,
                      QWidget* parent = nullptr);

  // The form as it stands, the pin only while it holds.
  PlaceDraft draft() const;
  bool pinned() const;
  // Takes an address the search found.
  void takePick(const AddressPick& pick);
  void chooseEmoji(const QString& emoji);

  QString emoji() const { return emoji_; }
  BrivoField* labelField() const { return label_; }
  BrivoField* addressField() const { return address_; }
  BrivoField* areaField() const { return area_; }
  BrivoField* cityField() const { return city_; }
  BrivoField* noteField() const { return note_; }
  AddressSearch* search() const { return search_; }
  InkPill* saveButton() const { return save_; }
  BrivoSwitch* defaultSwitch() const { return default_; }

 signals:
  void saved(const PlaceDraft& draft);

 private:
  void render();

  std::optional<Place> initial_;
  QString emoji_;
  bool isDefault_ = false;
  std::optional<double> lat_;
  std::optional<double> lng_;
  std::optional<QString> placeId_;
  QString pinnedAddress_;
  bool pinnedHere_ = false;

  QList<QWidget*> emojiChoices_;
  BrivoField* label_;
  AddressSearch* search_;
  BrivoField* address_;
  QWidget* pinnedNote_;
  BrivoField* area_;
  BrivoField* city_;
  BrivoField* note_;
  BrivoSwitch* default_;
  InkPill* save_;
};

// Opens the form in the app's sheet; the draft once the user saves, none when the sheet is
// dismissed.
QCoro::Task<std::optional<PlaceDraft>> showPlaceSheet(QWidget* context,
                                                      ProviderContainer& container,
                                                      std::optional<Place> initial = std::nullopt);
