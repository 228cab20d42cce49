#pragma once

#include <qcoro/qcorotask.h>

#include <QWidget>
#include <functional>
#include <optional>

#include "core/di/provider_container.h"
#include "features/calls/domain/forward_setup.h"
#include "features/calls/presentation/providers/forward_providers.h"

class QVBoxLayout;
class StyledText;

// What callers hear when Brivo picks up (key "greeting-preview"), with the user's first name, and
// the warnings while no name or no number is saved.
class GreetingPreview final : public QWidget {
  Q_OBJECT
 public:
  GreetingPreview(ProviderContainer& container, bool numberSaved, QWidget* parent = nullptr);
  void setNumberSaved(bool saved);
  StyledText* greetingText() const { return greeting_; }
  StyledText* nameWarning() const { return noName_; }
  StyledText* numberWarning() const { return noNumber_; }

  // The greeting for a first name (empty: none).
  static QString greeting(const QString& firstName);

 private:
  void render();

  QString firstName_;
  bool numberSaved_;
  StyledText* greeting_;
  StyledText* noName_;
  StyledText* noNumber_;
  Subscription me_;
};

// The code card of the forwarding help: the code to dial, what it does, and Dial and Copy.
class KeypadCode final : public QWidget {
  Q_OBJECT
 public:
  KeypadCode(const QString& code, bool on, qint64 ringTime, bool copied, std::function<void()> copy,
             std::function<void()> dial, QWidget* parent = nullptr);
};

// The steps that switch the network's forwarding of unanswered calls to Brivo on or off: the
// status, the button that sends the code (the desktop cannot dial: the code is copied and the
// keypad help shown), the question whether it worked, and the help with the codes.
class ForwardSteps final : public QWidget {
  Q_OBJECT
 public:
  using Readiness = std::function<QCoro::Task<bool>()>;

  ForwardSteps(ProviderContainer& container, Readiness ready, QWidget* parent = nullptr);

  // The set-up shown: its line, last answered call, ring seconds and phone.
  void setSetup(const ForwardSetup& setup);

  QCoro::Task<> send(QString code, bool on);
  QCoro::Task<> confirm(bool worked);

  bool countsOn() const;
  QString shownCode() const;
  bool helpOpen() const { return helpOpen_; }
  bool busy() const { return busy_; }
  bool copied() const { return copied_; }
  std::optional<bool> sentDirection() const { return sent_; }
  StyledText* statusTitle() const { return statusTitle_; }
  StyledText* statusLine() const { return statusLine_; }

 private:
  void render();
  QCoro::Task<> copy();

  ProviderContainer& container_;
  Readiness ready_;
  ForwardSetup setup_;
  ForwardingFlag flag_;
  bool helpOpen_ = false;
  bool busy_ = false;
  std::optional<bool> sent_;
  bool copied_ = false;
  QString sentCode_;
  StyledText* statusTitle_;
  StyledText* statusLine_;
  QWidget* dot_;
  QVBoxLayout* below_;
  QWidget* belowBox_ = nullptr;
  Subscription flagSub_;
};
