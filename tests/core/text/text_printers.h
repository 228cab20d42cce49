/*
 * Overloads of GoogleTest's PrintTo that write strings, rows and details as plain text in failed
 * assertions, with the detail printer handing its rows to the row printer.
 */
#pragma once

// Readable failure messages for the humaniser's types.

#include <QString>
#include <ostream>

#include "core/text/readable_text.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

inline void PrintTo(const ReadableRow& row, std::ostream* os) {
  *os << '(' << row.label.toStdString() << " | " << row.value.toStdString() << ')';
}

inline void PrintTo(const ReadableDetail& d, std::ostream* os) {
  *os << "lines [" << d.lines.join(" / ").toStdString() << "] rows [";
  for (const auto& row : d.rows) PrintTo(row, os);
  *os << ']';
}
