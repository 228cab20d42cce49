#pragma once

#include "features/conversations/presentation/providers/thread_provider.h"
#include "features/conversations/thread/thread_list_model.h"
#include "features/conversations/thread/thread_rows.h"
#include "features/conversations/thread/thread_rows_sync.h"

// What an open thread screen does with each change of its thread, without drawing it: a change
// that raises the revision brings the list's rows up to date (ThreadRowsSync, building the rows
// the change reaches); a streamed piece only updates the streaming row; every change looks for a
// waiting human check, and the newest end of the thread goes to the autoscroll, as the screen
// does.
class ThreadScreenRows {
 public:
  void operator()(const ThreadState& state) {
    if (state.revision != revision_) {
      revision_ = state.revision;
      sync_.update(state, ThreadLayout::chat);
      follow(state);
    }
    const Message* streaming = state.streaming();
    const std::optional<QString> text =
        streaming ? std::optional(streaming->text) : std::optional<QString>();
    if (text != streamingText_) {
      streamingText_ = text;
      if (streaming) {
        model_.updateRow({.kind = ThreadRow::Kind::message,
                          .key = streaming->id,
                          .message = *streaming,
                          .streaming = true});
        follow(state);
      }
    }
    if (checks_(state.messages)) ++shown_;
  }
  int rows() const { return model_.rowCount(); }
  long long shown() const { return shown_; }

 private:
  void follow(const ThreadState& state) {
    const ShownEnd end = shownEnd(state, ThreadLayout::chat);
    if (end.newest) shown_ += end.newest->text.size() + (end.anchor ? 1 : 0);
  }

  ThreadListModel model_;
  ThreadRowsSync sync_{model_};
  PendingCheckWatch checks_;
  qint64 revision_ = -1;
  std::optional<QString> streamingText_;
  long long shown_ = 0;
};
