#pragma once

#include <QSet>
#include <QString>
#include <optional>
#include <vector>

#include "features/conversations/presentation/providers/thread_provider.h"
#include "features/conversations/thread/thread_list_model.h"
#include "features/conversations/thread/thread_rows.h"

// Keeps a list's rows equal to threadRows of its thread as the thread changes, building only
// the rows a change reaches: those of the messages that changed (added at the end, replaced in
// place) and of the rows that depend on them: the run of steps a new line joins, the newest
// run's live mark, the live task card's place after the run's request, a card's busy mark, the
// streaming reply, "Load earlier messages" and the row that closes the list. A change it cannot
// place (a page merged in, a message taken out, another layout) builds every row again; the
// model announces only the rows that differ either way.
class ThreadRowsSync {
 public:
  explicit ThreadRowsSync(ThreadListModel& model) : model_(model) {}

  void update(const ThreadState& state, ThreadLayout layout,
              const std::optional<TaskSnapshot>& snapshot = std::nullopt, bool hasRun = false,
              const std::optional<PhoneCall>& liveCall = std::nullopt);

  // How many rows the last update built.
  qsizetype lastBuilt() const { return lastBuilt_; }

 private:
  // What the rows were last built from, and where the rows that depend on the whole thread are.
  struct Seen {
    MessageList messages;
    ThreadLayout layout = ThreadLayout::chat;
    bool hasMore = false;
    bool loadingOlder = false;
    std::optional<QString> streamingId;
    QSet<QString> resolving;
    std::optional<TaskSnapshot> snapshot;
    bool liveCard = false;
    bool active = false;
    ConversationStatus status = ConversationStatus::idle;
    // The run's request and the newest step line, as positions; -1 for none.
    qsizetype request = -1;
    qsizetype lastStep = -1;
    // Where the runs of steps that name a browser task start: the snapshot changes their lines.
    std::vector<qsizetype> taskRuns;
  };

  void rebuild(const ThreadState& state, Seen next, const std::optional<TaskSnapshot>& snapshot,
               bool hasRun, const std::optional<PhoneCall>& liveCall);

  ThreadListModel& model_;
  std::optional<Seen> seen_;
  qsizetype lastBuilt_ = 0;
};
