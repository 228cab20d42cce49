/*
 * Feeds messages to a real view without a service. SetUp puts the view in the window and attaches
 * the model; show() then turns messages into rows, hands them to the model and lets the follower
 * react. There is no follower until makeFollower() runs, so a test that needs one calls it before
 * show().
 */
#pragma once

#include <QVBoxLayout>
#include <memory>

#include "features/conversations/thread/thread_autoscroll.h"
#include "features/conversations/thread/thread_list_model.h"
#include "features/conversations/thread/thread_view.h"
#include "widget_fixture.h"

// A thread list filling the app's window, with its model and follower, fed rows directly.
class ThreadListFixture : public WidgetFixture {
 protected:
  ThreadListModel model;
  ThreadView* view = nullptr;
  std::unique_ptr<ThreadAutoscroll> autoscroll;
  QList<Message> messages;
  int placedCalls = 0;

  void SetUp() override {
    WidgetFixture::SetUp();
    auto* column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    view = new ThreadView;
    column->addWidget(view);
    view->setModel(&model);
    settle();
  }

  void makeFollower(bool atStart = false) {
    autoscroll = std::make_unique<ThreadAutoscroll>(view, atStart);
    // The follower is also the connection's context, so the counting ends when a new one replaces
    // it.
    QObject::connect(autoscroll.get(), &ThreadAutoscroll::placedAtStart, autoscroll.get(),
                     [this] { ++placedCalls; });
  }

  static Message message(const QString& id, MessageRole role, const QString& text, int minute = 0) {
    Message m;
    m.id = id;
    m.conversationId = "c1";
    m.role = role;
    m.text = text;
    m.createdAt = QDateTime(QDate(2026, 3, 5), QTime(9, 0), QTimeZone::utc()).addSecs(minute * 60);
    return m;
  }

  static QString lines(int n) {
    QStringList out;
    for (int i = 0; i < n; ++i) out << QString("Line %1 of a long answer that goes on.").arg(i);
    // The blank line between them makes each a Markdown paragraph of its own.
    return out.join("\n\n");
  }

  // Shows the messages as the list's rows and lets the list follow, as the screen does.
  void show(const QList<Message>& next, ThreadTail tail = {}) {
    messages = next;
    QList<ThreadRow> rows;
    for (const Message& m : next)
      rows.push_back({.kind = ThreadRow::Kind::message, .key = m.id, .message = m});
    model.setRows(rows);
    // The rows go in first, so the follower works on a list that already holds them.
    if (autoscroll) autoscroll->follow(messages, tail);
    settle();
    settle();
  }

  void animate() {
    // Thirty steps of 16 ms move the clock on by 480 ms, a frame at a time.
    for (int i = 0; i < 30; ++i) advance(16);
    settle();
  }
};
