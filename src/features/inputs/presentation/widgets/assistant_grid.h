#pragma once

#include <QWidget>
#include <functional>

#include "features/inputs/domain/memory_import.h"

class ProviderContainer;

// Every assistant in a grid of four columns (keys "import-assistant-" and the id); a tile hands
// the user over to its assistant. Under it, "I already have a response" skips the hand-off.
class AssistantGrid : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kColumns = 4;

  AssistantGrid(std::function<void(const ImportAssistant&)> onPick,
                std::function<void()> onHaveResponse, QWidget* parent = nullptr);
};
