#pragma once

#include <QList>
#include <QWidget>

#include "features/for_you/domain/for_you_row.h"

// A digest's rows in a column: each row's mark, its title on one line, its detail cut after a
// number of lines and its badge; a status row is a chip with its title. Drawn without actions,
// as a message's information card shows them: a row's button is not drawn, nor its badge then.
class ForYouDigestRows final : public QWidget {
  Q_OBJECT
 public:
  explicit ForYouDigestRows(QList<ForYouRow> rows, int detailLines = 4, QWidget* parent = nullptr);

  const QList<ForYouRow>& rows() const { return rows_; }

 private:
  QList<ForYouRow> rows_;
};
