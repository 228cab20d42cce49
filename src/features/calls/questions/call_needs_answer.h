#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "core/di/provider_container.h"
#include "features/calls/domain/phone_call.h"

class QVBoxLayout;
class ThreadComposer;

// The questions a finished call left (key "call-needs-answer"): each open one that was not
// answered on this device, tappable, with its choices as chips; the first question without
// choices, or the one last tapped, gets a composer for a typed answer. Nothing while the call
// runs or leaves no open question.
class CallNeedsAnswer final : public QWidget {
  Q_OBJECT
 public:
  explicit CallNeedsAnswer(ProviderContainer& container, QWidget* parent = nullptr);

  void setCall(const PhoneCall& call);
  // The open questions drawn, in order.
  const QList<PostCallQuestion>& shownQuestions() const { return shown_; }
  // The question the composer goes with, none when there is no composer.
  std::optional<QString> composerFor() const { return composerFor_; }
  ThreadComposer* composer() const;
  void tap(const QString& questionId);

 private:
  void render();
  void answer(const QString& questionId, const QString& text);

  ProviderContainer& container_;
  std::optional<PhoneCall> call_;
  QSet<QString> hidden_;
  std::optional<QString> tapped_;
  QList<PostCallQuestion> shown_;
  std::optional<QString> composerFor_;
  QVBoxLayout* column_;
  QWidget* content_ = nullptr;
  QPointer<ThreadComposer> composer_;
  Subscription hiddenSub_;
};
