#pragma once

#include "features/conversations/presentation/providers/thread_provider.h"
#include "features/conversations/thread/thread_list_model.h"
#include "features/conversations/thread/thread_rows.h"

// What an open thread screen does with each change of its thread, without drawing it: a change
// that raises the revision builds the list's rows afresh (threadRows) and hands them to the
// list's model, which works out the rows that changed; a streamed piece only updates the
// streaming row and hands the shown messages to the autoscroll, as the screen does.
class ThreadScreenRows {
 public:
  void operator()(const ThreadState& state) {
    if (state.revision != revision_) {
      revision_ = state.revision;
      model_.setRows(threadRows(state, ThreadLayout::chat));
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
        shown_ += shownMessages(state, ThreadLayout::chat).size();
      }
    }
  }
  int rows() const { return model_.rowCount(); }
  long long shown() const { return shown_; }

 private:
  ThreadListModel model_;
  qint64 revision_ = -1;
  std::optional<QString> streamingText_;
  long long shown_ = 0;
};
