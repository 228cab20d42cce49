#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

#include "core/di/provider.h"
#include "features/calls/domain/call_language.h"
#include "features/calls/domain/forward_setup.h"
#include "features/calls/domain/phone_call.h"

class ApiClient;

// The client of the service's /v1/calls endpoints. A call's id goes into a path as one segment.
// Failures of the service client reach the caller as they are.
class CallsApi {
 public:
  explicit CallsApi(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

  // The newest 50 calls, in the service's order.
  QCoro::Task<QList<PhoneCall>> list();
  QCoro::Task<PhoneCall> get(QString id);
  // Asks the assistant to call `to`: the note only when not blank, the language only when not
  // English.
  QCoro::Task<PhoneCall> place(QString caller, CallLanguage language, QString note, QString to);
  // The user's answer to the question the assistant waits on during the call.
  QCoro::Task<PhoneCall> answer(QString id, QString text);
  QCoro::Task<PhoneCall> deleteCall(QString id);
  QCoro::Task<PhoneCall> deleteRecording(QString id);
  // The recording's bytes, at most kMaxRecordingBytes.
  QCoro::Task<QByteArray> recording(QString id);
  QCoro::Task<ForwardSetup> forwardSetup();
  // Saves the user's own number; the number as the service stored it.
  QCoro::Task<QString> setForwardNumber(QString phone);

  // Far above an hour's speech at any bit rate a service would use.
  static constexpr qint64 kMaxRecordingBytes = 64 * 1024 * 1024;

 private:
  std::shared_ptr<ApiClient> client_;
};

extern const Provider<CallsApi> callsApiProvider;
