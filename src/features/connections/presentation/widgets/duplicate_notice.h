#pragma once

#include <QList>
#include <QWidget>

#include "features/connections/domain/connection.h"

class PillButton;
class StyledText;

// Tells the user that a number is already saved for other entries, and offers to keep both, to
// merge into one of them (while editing) or to open one (while adding). Every pill rests while
// busy.
class DuplicateNotice : public QWidget {
  Q_OBJECT
 public:
  DuplicateNotice(QList<Connection> duplicates, bool merge, bool busy, QWidget* parent = nullptr);

  static QString message(const QList<Connection>& duplicates);
  StyledText* messageText() const { return message_; }
  QList<PillButton*> pills() const { return pills_; }
  void setBusy(bool busy);

 signals:
  void keepBoth();
  void mergeInto(const Connection& target);
  void open(const Connection& other);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  StyledText* message_;
  QList<PillButton*> pills_;
};
