/*
 * Copies a dictation state with chosen fields replaced, and turns states into text: a clock label
 * and a one-line description.
 */
#include "features/dictation/domain/dictation_state.h"

// An empty optional keeps the old value, so a caller passes just what changes. The phase has no
// parameter here: DictationNotifier enters a new phase with a fresh DictationState instead.
DictationState DictationState::copyWith(std::optional<QList<qreal>> newLevels,
                                        std::optional<int> newSeconds,
                                        std::optional<bool> newSlowStart, bool clearNotice) const {
  DictationState next = *this;
  if (newLevels) next.levels = std::move(*newLevels);
  if (newSeconds) next.seconds = *newSeconds;
  if (newSlowStart) next.slowStart = *newSlowStart;
  if (clearNotice) next.notice.reset();
  return next;
}

// Minutes do not roll over into hours: 65 seconds give 1:05 and 3725 give 62:05.
QString DictationState::elapsedLabel() const {
  return QString::number(seconds / 60) + QLatin1Char(':') +
         QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString phaseName(DictationPhase phase) {
  switch (phase) {
    case DictationPhase::idle:
      return QStringLiteral("idle");
    case DictationPhase::starting:
      return QStringLiteral("starting");
    case DictationPhase::recording:
      return QStringLiteral("recording");
    case DictationPhase::transcribing:
      return QStringLiteral("transcribing");
  }
  // Reached when the value is none of the enumerators above.
  return QStringLiteral("idle");
}

QString DictationState::toString() const {
  QString text = QStringLiteral("DictationState(") + phaseName(phase) + QStringLiteral(", ") +
                 QString::number(levels.size()) + QStringLiteral(" levels, ") +
                 QString::number(seconds) + QLatin1Char('s');
  if (slowStart) text += QStringLiteral(", slow");
  if (notice) text += QStringLiteral(", \"") + *notice + QLatin1Char('"');
  return text + QLatin1Char(')');
}
