#pragma once

#include <QStringList>

#include "core/design/glass_panel.h"

class StyledText;

// A few sentences as a bulleted list on a frosted panel.
class DottedList : public GlassPanel {
  Q_OBJECT
 public:
  explicit DottedList(const QStringList& items, QWidget* parent = nullptr);
  QList<StyledText*> texts() const { return texts_; }

 private:
  QList<StyledText*> texts_;
};
