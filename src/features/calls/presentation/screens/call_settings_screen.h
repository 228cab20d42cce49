#pragma once

#include <qcoro/qcorotask.h>

#include <QWidget>

#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "features/calls/domain/forward_setup.h"

class BrivoField;
class ForwardSteps;
class GreetingPreview;
class InkPill;
class QStackedLayout;
class QVBoxLayout;
class StyledText;

// The call assistant's settings (route "/calls/settings"): the user's own number, what callers
// hear, and the steps that switch forwarding of unanswered calls to Brivo on or off.
class CallSettingsScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit CallSettingsScreen(ProviderContainer& container, QWidget* parent = nullptr);

  // Saves the number; true once the service took it. A failure is shown here.
  QCoro::Task<bool> save(QString number);
  // Before a turn-on: the saved number, else the typed one or (unless changing) the suggested
  // one, saved now; false with "Add your number first." without any.
  QCoro::Task<bool> ready();

  BrivoField* numberField() const { return field_; }
  InkPill* saveButton() const { return save_; }
  QWidget* numberRow() const { return numberRow_; }
  StyledText* numberText() const { return number_; }
  GreetingPreview* greeting() const { return greeting_; }
  ForwardSteps* steps() const { return steps_; }
  StyledText* noLineText() const { return noLine_; }
  bool saving() const { return saving_; }
  bool changing() const { return changing_; }
  // "loading", "error" or "setup".
  QString shownBody() const;

 private:
  void render();

  ProviderContainer& container_;
  AsyncValue<ForwardSetup> setup_ = AsyncValue<ForwardSetup>::loading();
  bool saving_ = false;
  bool changing_ = false;
  QStackedLayout* bodies_;
  QWidget* setupBox_;
  QWidget* stateView_ = nullptr;
  QWidget* fieldBox_;
  BrivoField* field_;
  InkPill* save_;
  QWidget* numberRow_;
  StyledText* number_;
  QWidget* change_;
  GreetingPreview* greeting_;
  ForwardSteps* steps_;
  StyledText* noLine_;
  Subscription sub_;
};
