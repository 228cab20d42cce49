#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct ReadableRow {
  QString label;
  QString value;
  bool operator==(const ReadableRow&) const = default;
};

// A text as plain lines (shown as paragraphs) and labelled rows (a label and a value column).
struct ReadableDetail {
  QStringList lines;
  QList<ReadableRow> rows;
  bool operator==(const ReadableDetail&) const = default;
};
