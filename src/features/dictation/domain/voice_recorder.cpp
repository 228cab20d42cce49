/*
 * Reads a recorded file whole or deletes it, and maps input loudness to the meter's scale.
 */
#include "features/dictation/domain/voice_recorder.h"

#include <QFile>
#include <algorithm>
#include <cmath>

QByteArray FileVoiceClip::bytes() const {
  QFile file(path_);
  // A file that will not open gives empty bytes, which DictationNotifier reports as not heard.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

void FileVoiceClip::remove() { QFile::remove(path_); }

double VoiceRecorder::levelOf(double dbfs) {
  if (!std::isfinite(dbfs)) return kFloor;
  return std::clamp((dbfs + 60.0) / 60.0, kFloor, 1.0);
}
