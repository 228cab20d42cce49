#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <exception>
#include <memory>

#include "core/di/provider.h"
#include "features/calls/domain/call_language.h"
#include "features/calls/domain/phone_call.h"

class Analytics;
class CallsApi;

// Places a call the user asked for in the place-call sheet, and records how it went
// ("call_placed" or "call_place_failed"). Failures reach the caller.
class CallPlacer {
 public:
  CallPlacer(std::shared_ptr<CallsApi> api, std::shared_ptr<Analytics> analytics)
      : api_(std::move(api)), analytics_(std::move(analytics)) {}

  QCoro::Task<PhoneCall> place(QString who, CallLanguage language, QString note, QString number);

 private:
  std::shared_ptr<CallsApi> api_;
  std::shared_ptr<Analytics> analytics_;
};

extern const Provider<CallPlacer> callPlacerProvider;

// The sentence for a failed placement: the service's code first, then a bad request, else a
// general sentence (which alone is logged).
QString placeCallError(const std::exception_ptr& error);
