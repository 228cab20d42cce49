#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "core/di/provider_container.h"
#include "core/utils/clock.h"

class ChipPill;
class ClockAnimation;
class PillButton;
class QScrollArea;
class ScreenRegistry;
class TextAction;

// Which of the two steps is on: a wide dot in the primary colour for the current one, a small
// one in the secondary colour for the other; widths and colours move over 200 ms.
class OnboardingStepDots : public QWidget {
  Q_OBJECT
 public:
  static constexpr Clock::Duration kChange{200};
  static constexpr int kCount = 2;
  static constexpr qreal kDot = 6;
  static constexpr qreal kCurrentWidth = 20;
  static constexpr qreal kGap = 6;

  explicit OnboardingStepDots(QWidget* parent = nullptr);

  void setStep(int step);
  int step() const { return to_; }
  // As painted now.
  qreal dotWidth(int index) const;
  QColor dotColor(int index) const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int from_ = 0;
  int to_ = 0;
  ClockAnimation* change_;
};

// The introduction a newly admitted user sees once per device (route "/onboarding"): a greeting,
// then the areas the assistant should help with most. Continuing sends the choice as one memory;
// continuing or skipping marks the user onboarded and goes home.
class OnboardingScreen : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxWidth = 480;
  static constexpr Clock::Duration kStepFade{250};

  explicit OnboardingScreen(ProviderContainer& container, QWidget* parent = nullptr);

  int step() const { return step_; }
  // The chosen areas in their fixed order.
  QStringList chosen() const;
  bool finishing() const { return finishing_; }

  void goToStep(int step);
  void toggleArea(const QString& area);
  // Sends the choice, then finishes.
  QCoro::Task<> continueOn();
  // Marks the user onboarded and goes home, once however often it is asked.
  QCoro::Task<> finish();

  TextAction* skipButton() const { return skip_; }
  OnboardingStepDots* dots() const { return dots_; }
  QWidget* stepBody(int step) const { return bodies_[step]; }
  // How visible a step's body is now (0 hidden, 1 shown), while the steps cross-fade.
  qreal stepOpacity(int step) const;

 protected:
  void paintEvent(QPaintEvent*) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class StepFade;

  QWidget* buildHello();
  QWidget* buildHelpWith();
  QWidget* stepFrame(QWidget* content, PillButton* button);
  void saveAreas();
  void render();
  void applyFade(double value);
  void endFade();
  void fitHello();

  ProviderContainer& container_;
  int step_ = 0;
  QSet<QString> chosen_;
  bool finishing_ = false;

  OnboardingStepDots* dots_;
  TextAction* skip_;
  QWidget* stage_;
  QWidget* bodies_[2] = {nullptr, nullptr};
  QList<QScrollArea*> scrolls_;
  QList<ChipPill*> chips_;
  // The greeting's mascot, left out where the greeting would not fit beside it.
  QWidget* helloArt_ = nullptr;
  PillButton* continue_ = nullptr;
  ClockAnimation* fade_;
  int outgoing_ = -1;  // the step fading out
  StepFade* stepFade_;
};

// Registers the onboarding screen for its route; start-up calls it before the first page.
void registerOnboardingScreen(ScreenRegistry& registry);
