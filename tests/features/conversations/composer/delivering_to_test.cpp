/*
 * Puts a DeliveringTo widget in the fixture's window, clicks its buttons and checks what it asked
 * of the picker and what it shows meanwhile. FakePicker records the requests, and its live answer
 * waits on the same clock that is bound for the widget, so a test can look at the busy state
 * before it advances the clock and at the result afterwards. The widget is built on the container
 * that open() stores, so that container has to outlive it.
 */
#include "features/conversations/home/delivering_to.h"

#include "core/design/delivering_to_bar.h"
#include "core/widgets/brivo_toast.h"
#include "features/location/presentation/delivery_target.h"
#include "features/places/presentation/providers/places_provider.h"
#include "widget_fixture.h"

namespace {

// A picker whose live location comes back a second later with the test's answer.
class FakePicker final : public DeliveryPicker {
 public:
  explicit FakePicker(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {}
  QCoro::Task<std::optional<QString>> useCurrentLocation() override {
    ++liveAsks;
    co_await clock_->sleep(std::chrono::seconds(1));
    // The error is read after the wait, so a test may set it at any time before the second is up.
    // Left unset, the answer is nullopt.
    co_return std::optional<QString>(error);
  }
  QCoro::Task<> usePlace(QString id) override {
    places << id;
    co_return;
  }
  void show(QWidget*) override { ++shown; }

  std::optional<QString> error;
  int liveAsks = 0;
  QStringList places;
  int shown = 0;

 private:
  std::shared_ptr<Clock> clock_;
};

class DeliveringToTest : public WidgetFixture {
 protected:
  std::shared_ptr<FakePicker> picker = std::make_shared<FakePicker>(clock);
  std::unique_ptr<ProviderContainer> places;

  // Replaces the stored container, so a widget from an earlier call must be deleted before the
  // next one.
  DeliveringTo* open(std::optional<DeliveryTarget> target, std::optional<QString> defaultPlace) {
    std::optional<Place> place;
    if (defaultPlace) place = Place{.id = *defaultPlace, .label = QStringLiteral("Home")};
    places = std::make_unique<ProviderContainer>(std::vector<Binding>{
        bind(clockProvider, clock), bind(deliveryPickerProvider, picker),
        bindWith(deliveryTargetProvider,
                 [target](Ref&) { return std::make_shared<DeliveryTargetNotifier>(target); }),
        bindWith(defaultPlaceProvider,
                 [place](Ref&) { return std::make_shared<DefaultPlaceNotifier>(place); })});
    auto* widget = new DeliveringTo(*places, window.get());
    widget->setGeometry(0, 0, 480, 60);
    widget->show();
    settle();
    return widget;
  }
  // Destroys the window and its child widgets while the container is still there; the fixture's
  // own members go only after TearDown.
  void TearDown() override { window.reset(); }
  static void tap(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
};

TEST_F(DeliveringToTest, ShowsNothingUntilAPickerIsBound) {
  auto* widget = new DeliveringTo(container, window.get());
  settle();
  EXPECT_FALSE(widget->isVisibleTo(window.get()));
  EXPECT_EQ(widget->bar(), nullptr);
}

TEST_F(DeliveringToTest, SwitchingToTheLiveLocationIsBusyUntilItAnswersAndShowsItsError) {
  auto* widget =
      open(DeliveryTarget{.live = false, .place = PlaceLabel{"🏠", "Home", {}}}, QString("p1"));
  EXPECT_EQ(widget->bar()->place()->label, "Home");
  picker->error = QStringLiteral("Got your location, but couldn't name the area yet.");
  tap(widget->bar()->liveButton());
  // This click lands while the first request still sleeps, so the count has to stay at 1.
  tap(widget->bar()->liveButton());
  EXPECT_EQ(picker->liveAsks, 1);
  EXPECT_TRUE(widget->bar()->isBusy());
  advance(1000);
  EXPECT_FALSE(widget->bar()->isBusy());
  ASSERT_NE(BrivoToast::current(), nullptr);
  EXPECT_EQ(BrivoToast::current()->text(), *picker->error);
  BrivoToast::hide();
}

TEST_F(DeliveringToTest, LeavingTheLiveLocationGoesToTheDefaultPlaceOrNowhere) {
  auto* withDefault = open(DeliveryTarget{.live = true}, QString("p1"));
  tap(withDefault->bar()->liveButton());
  EXPECT_EQ(picker->places, QStringList{"p1"});
  delete withDefault;

  auto* without = open(DeliveryTarget{.live = true}, std::nullopt);
  tap(without->bar()->liveButton());
  // Both halves share one picker, so the "p1" here is the first half's; without a default place
  // nothing was added.
  EXPECT_EQ(picker->places, QStringList{"p1"});
  EXPECT_EQ(picker->liveAsks, 0);
  tap(without->bar()->placeButton());
  EXPECT_EQ(picker->shown, 1);
}

}  // namespace
