#pragma once

#include <QList>
#include <QWidget>

#include "features/browser/domain/browse_timeline.h"

class QVBoxLayout;

// One block of the assistant's steps in a thread: a short list of what it did, the newest rows
// of a live block, or a one-line summary of a finished one that opens into every row. Whether
// it is open is the view's own state and survives new entries.
class TaskTimeline final : public QWidget {
  Q_OBJECT
 public:
  // Rows shown of a live block while it is closed.
  static constexpr int kCollapsedRows = 3;

  // `live`: the assistant still adds to this block; `waiting`: it waits for the user meanwhile.
  explicit TaskTimeline(QList<TimelineEntry> entries = {}, bool live = false, bool waiting = false,
                        QWidget* parent = nullptr);

  void setInputs(QList<TimelineEntry> entries, bool live, bool waiting);
  bool expanded() const { return expanded_; }
  void setExpanded(bool expanded);

 private:
  enum class ToggleMark { done, more, fewer };

  void rebuild();
  void addToggle(ToggleMark mark, const QString& label, const QString& action);
  void addStep(const TimelineEntry& entry, bool current, bool showHost);

  QList<TimelineEntry> entries_;
  bool live_ = false;
  bool waiting_ = false;
  bool expanded_ = false;
  QVBoxLayout* column_;
};
