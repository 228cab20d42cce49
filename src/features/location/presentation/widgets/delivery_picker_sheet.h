#pragma once

#include <qcoro/qcorotask.h>

#include <QWidget>
#include <vector>

#include "core/design/design_utils.h"
#include "core/di/provider_container.h"
#include "features/location/presentation/delivery_target.h"

class BrivoLoader;
class EmojiGlyph;
class IconView;
class OutlinePill;
class QVBoxLayout;
class StyledText;

// One choice of the "Deliver to" sheet: an emoji, a title, a subtitle when there is one, and at
// its end a loader while busy or else a check while selected. The whole row is tappable.
class DeliveryChoiceRow final : public Tappable {
  Q_OBJECT
 public:
  DeliveryChoiceRow(const QString& emoji, const QString& title, const QString& subtitle,
                    QWidget* parent = nullptr);

  void setState(const QString& subtitle, bool selected, bool busy);
  bool isSelected() const { return selected_; }
  bool isBusy() const { return busy_; }
  StyledText* subtitleText() const { return subtitle_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  StyledText* subtitle_;
  BrivoLoader* loader_;
  IconView* check_;
  bool selected_ = false;
  bool busy_ = false;
};

// Where deliveries go: the current location, each saved place, and a way to the places screen.
// It follows the target, the fix, the named place and the places while it is open.
class DeliveryPickerSheet final : public QWidget {
  Q_OBJECT
 public:
  explicit DeliveryPickerSheet(ProviderContainer& container, QWidget* parent = nullptr);

  // The current-location row: shares once and closes, or shows why it could not.
  QCoro::Task<> useCurrent();
  bool busy() const { return busy_; }
  DeliveryChoiceRow* row(const QString& key) const;
  OutlinePill* manageButton() const { return manage_; }

  // The subtitle of a saved place's row: its area and city.
  static QString placeSubtitle(const Place& place);

 private:
  void render();
  void closeSheet();

  ProviderContainer& container_;
  QVBoxLayout* rowsSlot_;
  QWidget* card_ = nullptr;
  OutlinePill* manage_;
  bool busy_ = false;
  std::vector<Subscription> subscriptions_;
};

// Opens the sheet over the context; completes when it closes.
QCoro::Task<> showDeliveryPicker(QWidget* context, ProviderContainer& container);

// The picker start-up binds: the location's two choices and the sheet above.
class SheetDeliveryPicker final : public LiveDeliveryPicker {
 public:
  using LiveDeliveryPicker::LiveDeliveryPicker;
  void show(QWidget* context) override;
};

// Binds deliveryPickerProvider to the sheet's picker: the delivery bar appears.
Binding deliveryPickerBinding();
