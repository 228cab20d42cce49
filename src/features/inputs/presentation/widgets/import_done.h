#pragma once

#include <QWidget>
#include <functional>

class StyledText;

// The closing step: how many facts were saved, another import, or done.
class ImportDone : public QWidget {
  Q_OBJECT
 public:
  ImportDone(int saved, std::function<void()> onAgain, std::function<void()> onDone,
             QWidget* parent = nullptr);

  // "1 thing saved to What Brivo Knows.", else the number and " things".
  static QString savedLine(int saved);
};
