#pragma once

#include <QWidget>

#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "core/navigation/screen_registry.h"
#include "core/utils/clock.h"
#include "features/profile/domain/profile.h"

class ClockAnimation;
class QScrollArea;
class QVBoxLayout;

// The confidence of a unit: a thin bar filled in ink on a hairline track, and "82% confidence".
class ConfidenceBar : public QWidget {
  Q_OBJECT
 public:
  explicit ConfidenceBar(double confidence, int percent, QWidget* parent = nullptr);
  QString label() const { return label_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  double confidence_;
  QString label_;
};

// One learning unit: its topic, what the assistant believes and what it does because of it, the
// confidence, and (tapped open) the memories behind it. A unit without memories does not open.
class UnitCard : public QWidget {
  Q_OBJECT
 public:
  static constexpr Clock::Duration kToggle{180};

  UnitCard(const LearningUnit& unit, const Clock& clock, QWidget* parent = nullptr);

  bool expanded() const { return expanded_; }
  void toggle();
  // The evidence's share of its full height now (0 closed, 1 open).
  double openness() const;
  QWidget* evidence() const { return evidence_; }

 private:
  void applyOpenness();

  bool expanded_ = false;
  QWidget* evidence_ = nullptr;
  QWidget* chevron_ = nullptr;
  ClockAnimation* motion_ = nullptr;
};

// One area of the user's world (route "/inputs/world/:area"): what the assistant knows there and
// why. F5 and the refresh button reload the world.
class WorldAreaScreen : public QWidget {
  Q_OBJECT
 public:
  static constexpr auto kUnknownArea = "I don't know anything here yet.";

  WorldAreaScreen(ProviderContainer& container, QString area, QWidget* parent = nullptr);

  const QString& areaKey() const { return area_; }
  // "area", "loading", "error" or "empty".
  QString shownState() const { return shown_; }
  QList<UnitCard*> unitCards() const;

 private:
  void render(const AsyncValue<World>& world);
  QWidget* areaPage(const WorldArea& area);
  QCoro::Task<> refresh();

  ProviderContainer& container_;
  QString area_;
  QScrollArea* scroll_;
  QString shown_;
  std::optional<WorldArea> drawn_;
  Subscription sub_;
};

// The world area screen, under the Inputs page.
void registerProfileScreens(ScreenRegistry& registry);
