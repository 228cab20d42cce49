#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "core/utils/clock.h"
#include "features/connections/domain/connection.h"

// The parts of a connection's page below its header.

// A connection's activity, in the service's order: when and what kind, the summary, and the way to
// review a drafted hand-off ("activity-review-<id>") and to open its chat ("activity-chat-<id>").
class ConnectionActivityList : public QWidget {
  Q_OBJECT
 public:
  static constexpr auto kEmpty = "Nothing yet. What you ask Brivo about them shows up here.";

  ConnectionActivityList(const QList<ConnectionActivity>& items, const Clock& clock,
                         QWidget* parent = nullptr);

  // "5 Mar, 14:07 · Asked Brivo".
  static QString captionOf(const ConnectionActivity& item, const Clock& clock);

 signals:
  void review(const ConnectionActivity& item);
  void openChat(const QString& conversationId);
};

// The routines about a connection, each with its switch ("connection-routine-<id>"; a paused
// routine of a disconnected connection cannot be switched on), then "New routine" and "See all
// routines".
class ConnectionRoutineList : public QWidget {
  Q_OBJECT
 public:
  static constexpr auto kEmpty = "No routines about them yet.";

  ConnectionRoutineList(const QList<Routine>& routines, bool disconnected,
                        QWidget* parent = nullptr);

  // What the line under a routine's name says.
  static QString scheduleLine(const Routine& routine, bool disconnected);

 signals:
  void toggle(const Routine& routine, bool enabled);
  void edit(const Routine& routine);
  void add();
  void seeAll();
};

// Everything the user told about a connection, each value under its label, empty ones left out.
class ConnectionAbout : public QWidget {
  Q_OBJECT
 public:
  explicit ConnectionAbout(const Connection& connection, QWidget* parent = nullptr);

  // The label and value pairs shown, in order.
  static QList<std::pair<QString, QString>> entries(const Connection& connection);
};
