#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>
#include <optional>

#include "core/di/provider_container.h"
#include "features/workspace/domain/workspace_task.h"

class ClockAnimation;
class StyledText;
class TextAction;

inline constexpr auto kWorkspaceStopFailedText = "Couldn't stop it. Try again.";

// A slim row above a thread's composer while the conversation's workspace task is live
// ("workspace-progress"): what it is doing, its step, and Stop, which reads "Stopping…" from the
// tap until the service reports the task ended. It grows in and shrinks away over 200 ms, and
// takes no room without a live task.
class WorkspaceProgressRow final : public QWidget {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kResize{200};

  WorkspaceProgressRow(ProviderContainer& container, QString conversationId,
                       QWidget* parent = nullptr);

  // Another conversation's row: its newest task is asked for.
  void setConversationId(const QString& conversationId);
  const QString& conversationId() const { return conversationId_; }

  // The task shown, or none without a live one.
  std::optional<WorkspaceSnapshot> shown() const { return shown_; }
  QString headlineText() const;
  QString captionText() const;
  QString stopLabel() const;
  bool stopEnabled() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void watch();
  void render(const std::optional<WorkspaceSnapshot>& snapshot);
  void stop();
  static QCoro::Task<> stopTask(QPointer<WorkspaceProgressRow> self,
                                std::shared_ptr<class WorkspaceTaskNotifier> notifier,
                                QString taskId);
  int contentHeight() const;

  ProviderContainer& container_;
  QString conversationId_;
  std::optional<WorkspaceSnapshot> shown_;
  std::optional<QString> stopping_;
  QWidget* content_;
  QWidget* spinner_;
  StyledText* headline_;
  StyledText* caption_;
  TextAction* stop_;
  ClockAnimation* size_;
  Subscription subscription_;
};
