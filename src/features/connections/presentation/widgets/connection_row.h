#pragma once

#include <QStringList>
#include <QWidget>

#include "core/design/design_utils.h"
#include "features/connections/domain/connection.h"

class StyledText;

// A connection's picture: a shop front on a secondary circle for a business, the name's initial
// for a person.
class ConnectionAvatar : public QWidget {
  Q_OBJECT
 public:
  ConnectionAvatar(const Connection& connection, qreal diameter, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 private:
  qreal diameter_;
};

// One row of the connections list: the avatar, the name and up to three muted lines (role or
// category, with "Disconnected"; the active routines; the last activity), and a chevron. A tap
// anywhere is a click.
class ConnectionRow : public Tappable {
  Q_OBJECT
 public:
  explicit ConnectionRow(const Connection& connection, QWidget* parent = nullptr);

  // The muted lines under the name, in order.
  static QStringList detailLines(const Connection& connection);
  StyledText* nameText() const { return name_; }
  QList<StyledText*> detailTexts() const { return details_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  StyledText* name_;
  QList<StyledText*> details_;
};
