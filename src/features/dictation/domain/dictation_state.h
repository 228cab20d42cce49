#pragma once

#include <QList>
#include <QString>
#include <optional>

enum class DictationPhase { idle, starting, recording, transcribing };

// Where the one dictation of the application stands. A notice always comes with idle.
struct DictationState {
  DictationPhase phase = DictationPhase::idle;
  QList<qreal> levels;  // the latest input levels, oldest first
  int seconds = 0;
  bool slowStart = false;  // the microphone is taking long to start
  std::optional<QString> notice;

  static DictationState idle() { return {}; }
  bool operator==(const DictationState&) const = default;
};
