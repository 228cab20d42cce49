#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "core/design/glass_panel.h"
#include "records/conversation.h"
#include "records/message.h"

class ThreadView;

// What lies below the newest message; a change of it is followed like new content.
struct ThreadTail {
  ConversationStatus status = ConversationStatus::idle;
  QString activity;
  std::optional<QString> run;
  std::optional<QString> frameId;
  int steps = 0;
  bool operator==(const ThreadTail&) const = default;
};

// Decides where the thread list scrolls when its content changes: it follows the newest end
// while the reader is there ("pinned"), shows a long new message from its top, holds the
// reader's place while they read older messages, opens at the oldest message on request and
// brings one message into view on request.
class ThreadAutoscroll final : public QObject {
  Q_OBJECT
 public:
  static constexpr qreal kAway = 80;
  // A new long message's top lands this far down the viewport.
  static constexpr qreal kLongTop = 0.3;
  static constexpr qreal kTolerance = 1;
  static constexpr qreal kIgnoredMove = 0.5;
  static constexpr int kMaxAttempts = 3;

  ThreadAutoscroll(ThreadView* view, bool atStart, QObject* parent = nullptr);

  // After every change of the list and of a streaming reply's text: the newest message shown and
  // the newest before it that is not a step (the anchor that holds the reader's place).
  void follow(const Message& newest, const std::optional<QString>& anchor, const ThreadTail& tail);
  // The same, from all the messages shown.
  void follow(const QList<Message>& messages, const ThreadTail& tail);
  void jumpToLatest();
  void reveal(const QString& messageId);

  static bool awayFromLatest(qreal offset) { return offset > kAway; }

  bool pinned() const { return pinned_; }
  bool placed() const { return placed_; }
  int attempts() const { return attempts_; }

 signals:
  // The list opened at its oldest message has been placed there.
  void placedAtStart();

 private:
  struct Signature {
    QString text;
    std::optional<MessageCard> card;
    ThreadTail tail;
    bool operator==(const Signature&) const = default;
  };

  void holdPlace();
  void goToBottom();
  void placeNewest(const QString& id);
  void placeAtStart();
  std::optional<qreal> anchorPosition() const;

  QPointer<ThreadView> view_;
  bool atStart_;
  bool pinned_ = true;
  bool placed_ = false;
  int attempts_ = 0;
  std::optional<QString> newestId_;
  std::optional<Signature> sig_;
  std::optional<QString> anchorId_;
  // Where the anchor sat in the viewport after the last follow (its reveal offset less the
  // scroll offset).
  std::optional<qreal> anchorAt_;
};

// The frosted "Jump to latest" pill.
class JumpToLatestButton final : public GlassPanel {
  Q_OBJECT
 public:
  explicit JumpToLatestButton(std::function<void()> onTap, QWidget* parent = nullptr);
};

// "Reconnecting…" while the thread has stalled and the connection banner says nothing.
class ReconnectingHint final : public QWidget {
  Q_OBJECT
 public:
  explicit ReconnectingHint(QWidget* parent = nullptr);
  void setState(bool stalled, bool bannerShown);
  bool shown() const { return shown_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool shown_ = false;
};
