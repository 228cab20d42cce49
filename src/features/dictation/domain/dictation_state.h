#pragma once

#include <QList>
#include <QString>
#include <optional>

enum class DictationPhase { idle, starting, recording, transcribing };

// Where the one dictation of the application stands. A notice always comes with idle.
struct DictationState {
  // The meter keeps this many of the newest levels: as many as the recording pill can show.
  static constexpr int kMaxLevels = 34;

  DictationPhase phase = DictationPhase::idle;
  QList<qreal> levels;  // the latest input levels, oldest first
  int seconds = 0;
  bool slowStart = false;  // the microphone is taking long to start
  std::optional<QString> notice;

  static DictationState idle() { return {}; }
  bool operator==(const DictationState&) const = default;

  // The same phase with some fields replaced; the notice stays unless cleared.
  DictationState copyWith(std::optional<QList<qreal>> levels, std::optional<int> seconds,
                          std::optional<bool> slowStart, bool clearNotice = false) const;
  // Minutes, ":" and two digits of seconds (0:05, 1:30, 12:00).
  QString elapsedLabel() const;
  QString toString() const;
};

QString phaseName(DictationPhase phase);
