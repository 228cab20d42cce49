#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

#include "core/utils/clock.h"
#include "core/utils/lifetime_guard.h"

class OneShot;
typedef struct _GstElement GstElement;

// Encodes 16-bit PCM into an AAC-LC track of an MPEG-4 file through GStreamer (appsrc,
// audioconvert, audioresample, an AAC encoder, mp4mux, filesink). The encoder's threads are
// GStreamer's own; what they report is handed to the object's thread.
class AacFileEncoder final : public QObject {
  Q_OBJECT
 public:
  struct Format {
    int sampleRate = 16000;
    int channels = 1;
    int bitRate = 32000;
  };

  AacFileEncoder(QString path, Format format);
  ~AacFileEncoder() override;

  // The first of the AAC encoders this machine has, or an empty text when it has none.
  static QString encoderName();

  // Builds the pipeline and sets it playing; false (see errorString) when it cannot.
  bool start();
  // Native-endian 16-bit samples, interleaved, at the format's rate and channel count.
  void push(const QByteArray& pcm);
  // Ends the stream and waits, at most `limit`, until the file is complete; true when it is.
  QCoro::Task<bool> finish(std::shared_ptr<Clock> clock, Clock::Duration limit);
  // Stops at once; the file is left as it is for the caller to delete.
  void abort();

  QString errorString() const { return error_; }

 private:
  void teardown();
  void ended(const QString& error);

  QString path_;
  Format format_;
  GstElement* pipeline_ = nullptr;
  GstElement* source_ = nullptr;
  quint64 samples_ = 0;
  bool ended_ = false;
  QString error_;
  std::shared_ptr<OneShot> end_;
  LifetimeGuard lifetime_;
};
