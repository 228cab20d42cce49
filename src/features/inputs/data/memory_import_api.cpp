/*
 * Carries the three calls of the context import over JSON: fetch the prompt, send a pasted answer
 * for review, send the approved facts. Each call awaits the shared client and turns the reply into
 * a domain type, so callers never see raw JSON. The assistant's id travels as the source of both
 * the review and the save.
 */
#include "features/inputs/data/memory_import_api.h"

#include "core/network/api_client.h"
#include "core/network/network_providers.h"
#include "core/utils/json.h"

const Provider<MemoryImportApi> memoryImportApiProvider([](Ref& ref) {
  return std::make_shared<MemoryImportApi>(ref.watch(apiClientProvider));
});

namespace {

const QString kImport = QStringLiteral("/v1/memories/import/");

}  // namespace

QCoro::Task<QString> MemoryImportApi::prompt() {
  const Json reply = co_await client_->getJson(kImport + QStringLiteral("prompt"));
  // A reply that is not an object becomes an empty string here, so it ends in the same FormatError
  // as a missing or blank prompt.
  const QString prompt = reply.is_object() ? readString(reply, "prompt").trimmed() : QString();
  if (prompt.isEmpty()) throw FormatError("The server sent no prompt.");
  co_return prompt;
}

QCoro::Task<ImportReview> MemoryImportApi::review(ImportAssistant assistant, QString text) {
  const Json body{{"source", toStd(assistant.id)}, {"text", toStd(text.trimmed())}};
  const Json reply =
      co_await client_->postJson(kImport + QStringLiteral("review"), body,
                                 std::chrono::duration_cast<ApiClient::Duration>(kReviewDeadline));
  co_return ImportReview::fromJson(reply);
}

QCoro::Task<QList<Memory>> MemoryImportApi::save(ImportAssistant assistant,
                                                 QList<ApprovedFact> facts) {
  Json list = Json::array();
  for (const ApprovedFact& fact : facts) {
    Json one{{"text", toStd(fact.text)}};
    // The key is left out, not sent as null, when the fact replaces nothing.
    if (fact.replaces) one["replaces"] = toStd(*fact.replaces);
    list.push_back(std::move(one));
  }
  const Json body{{"source", toStd(assistant.id)}, {"facts", std::move(list)}};
  const Json reply = co_await client_->postJson(kImport + QStringLiteral("save"), body);
  QList<Memory> saved;
  // Rows without an id are skipped, so the list can be shorter than the facts sent.
  for (const Json& row : asJsonList(readMember(reply, "saved")))
    if (!readString(row, "id").isEmpty()) saved.append(Memory::fromJson(row));
  co_return saved;
}
