#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>

// Turns recorded speech into text on the service.
class Transcriber {
 public:
  virtual ~Transcriber() = default;
  // The transcript, trimmed and possibly empty. Throws ApiException or NetworkException.
  virtual QCoro::Task<QString> transcribe(QByteArray audio, QString mime) = 0;
};
