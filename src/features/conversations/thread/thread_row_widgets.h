#pragma once

#include <QWidget>

#include "features/conversations/thread/thread_rows.h"

// Draws the rows of one kind with a widget each, laid over the row while it is in view. The list
// makes a row's widget when the row comes into view and lets it go when it leaves; a row whose
// value changes while shown gets its new value through `update`, and its height is measured
// again.
class ThreadRowWidgets {
 public:
  virtual ~ThreadRowWidgets() = default;
  virtual QWidget* make(const ThreadRow& row, QWidget* parent) = 0;
  virtual void update(QWidget* widget, const ThreadRow& row) = 0;
};
