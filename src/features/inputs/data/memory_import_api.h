#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <chrono>
#include <memory>

#include "core/di/provider.h"
#include "features/inputs/domain/import_review.h"
#include "features/inputs/domain/memory_import.h"
#include "features/inputs/domain/review_choice.h"
#include "features/settings/domain/memory.h"

class ApiClient;

// The client of the context import on the service: the prompt to run elsewhere, the review of a
// pasted answer and the saving of the facts the user approved. The service's errors go through
// unchanged.
class MemoryImportApi {
 public:
  // Reading a long answer takes the service a while.
  static constexpr std::chrono::seconds kReviewDeadline{240};

  explicit MemoryImportApi(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

  // GET /v1/memories/import/prompt; a reply without a prompt is a FormatError.
  QCoro::Task<QString> prompt();
  // POST /v1/memories/import/review with the assistant's id and the text, trimmed.
  QCoro::Task<ImportReview> review(ImportAssistant assistant, QString text);
  // POST /v1/memories/import/save; the memories the service stored.
  QCoro::Task<QList<Memory>> save(ImportAssistant assistant, QList<ApprovedFact> facts);

 private:
  std::shared_ptr<ApiClient> client_;
};

extern const Provider<MemoryImportApi> memoryImportApiProvider;
