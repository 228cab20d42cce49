/*
 * Turns go, push and back requests into lines of one ordered list, while the reported location
 * stays "/".
 */
#pragma once

#include <QObject>
#include <QStringList>

#include "core/navigation/navigator.h"

// Remembers where the screens asked to go.
class RecordingNavigator final : public QObject, public Navigator {
 public:
  void go(const QString& location) override { calls << "go " + location; }
  void push(const QString& location) override { calls << "push " + location; }
  bool canPop() const override { return false; }
  // Adds no line to calls, so a test cannot see a pop there.
  void pop() override {}
  void back(const QString& fallback) override { calls << "back " + fallback; }
  QString location() const override { return QStringLiteral("/"); }
  QStringList calls;
};
