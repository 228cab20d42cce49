// Every reader of outside JSON against a field nested far deeper than any record: each refuses it
// with a readable error instead of exhausting the stack.

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <functional>
#include <string>

#include "core/errors/app_exception.h"
#include "core/network/api_client.h"
#include "core/utils/json.h"
#include "fake_clock.h"
#include "fake_service.h"
#include "features/conversations/data/conversations_api.h"
#include "features/events/domain/app_event.h"
#include "features/settings/data/settings_api.h"
#include "features/tasks/data/tasks_api.h"
#include "run_until.h"

namespace {

// The brackets balance, 100000 opening and as many closing, so the field is well-formed JSON and
// only its depth can be the reason for refusing it.
std::string deepField() {
  constexpr int kDepth = 100000;
  return std::string(kDepth, '[') + std::string(kDepth, ']');
}

// One row of the table: the test runs read and compares the message it returns with error.
struct Reader {
  const char* name;
  const char* error;  // what the user would be shown
  // Serves the deep field where this reader finds it, reads it, and answers the message of what
  // the reader threw.
  std::function<QString(FakeService&, std::shared_ptr<ApiClient>)> read;
};

// Turns the outcome of a read into text, so that one comparison covers both ways it can end. Only
// exceptions derived from std::exception are caught.
template <class F>
QString errorOf(F&& work) {
  try {
    work();
  } catch (const std::exception& e) {
    // Gives the wording meant for the user rather than the raw text of the exception.
    return describeError(e);
  }
  // A reader that takes the deep field ends here, and this text matches none of the expected
  // errors, so the test fails.
  return QStringLiteral("(accepted)");
}

// The lambdas that use the service queue their reply before they make the call that consumes it.
// The deep value sits inside an otherwise ordinary record or body.
const Reader kReaders[] = {
    {"conversation list", kUnreadableReplyText,
     [](FakeService& service, std::shared_ptr<ApiClient> api) {
       service.enqueue("GET", "/v1/conversations",
                       FakeService::Response::json(
                           200, R"({"items":[{"id":"c1","title":)" + deepField() + "}]}"));
       return errorOf([&] { await(ConversationsApi(api).list()); });
     }},
    {"settings list", kUnreadableReplyText,
     [](FakeService& service, std::shared_ptr<ApiClient> api) {
       service.enqueue("GET", "/v1/memories",
                       FakeService::Response::json(
                           200, R"({"items":[{"id":"m1","text":)" + deepField() + "}]}"));
       return errorOf([&] { await(SettingsApi(api).memories()); });
     }},
    {"browser task list", kUnreadableReplyText,
     [](FakeService& service, std::shared_ptr<ApiClient> api) {
       service.enqueue("GET", "/v1/tasks",
                       FakeService::Response::json(
                           200, R"({"items":[{"id":"t1","goal":)" + deepField() + "}]}"));
       return errorOf([&] { await(TasksApi(api).latest("c1")); });
     }},
    {"reply to a change", kUnreadableReplyText,
     [](FakeService& service, std::shared_ptr<ApiClient> api) {
       // The status is 200, so the refusal has to come from reading the reply and not from a
       // failed request.
       service.enqueue(
           "PATCH", "/v1/conversations/c1",
           FakeService::Response::json(200, R"({"id":"c1","title":)" + deepField() + "}"));
       return errorOf([&] { await(ConversationsApi(api).rename("c1", "New")); });
     }},
    {"error body", "Request failed (409).",
     [](FakeService& service, std::shared_ptr<ApiClient> api) {
       // The request fails by its status here, and the body that would explain it cannot be read.
       // The message therefore falls back to the number 409 and does not mention the code "busy".
       service.enqueue("DELETE", "/v1/conversations/c1",
                       FakeService::Response::json(
                           409, R"({"error":{"code":"busy","detail":)" + deepField() + "}}"));
       return errorOf([&] { await(ConversationsApi(api).deleteConversation("c1")); });
     }},
    {"event frame", kFallbackErrorText,
     [](FakeService&, std::shared_ptr<ApiClient>) {
       // An event frame goes straight to its parser, so this reader needs neither the service nor
       // the client. Its expected text is the general fallback, not the one for unreadable
       // replies.
       const std::string frame =
           R"({"seq":1,"type":"accounts.updated","data":{"items":)" + deepField() + "}}";
       return errorOf([&] { AppEvent::fromFrameData(QString::fromStdString(frame)); });
     }},
};

// The order of the members matters: they are initialised as declared, and building the client
// needs the address of the running service and the network manager.
class OutsideJson : public ::testing::TestWithParam<Reader> {
 protected:
  FakeService service;
  std::shared_ptr<QNetworkAccessManager> http = std::make_shared<QNetworkAccessManager>();
  std::shared_ptr<ApiClient> api = std::make_shared<ApiClient>(
      service.baseUrl(), nullptr, http, std::make_shared<FakeClock>(), nullptr);
};

TEST_P(OutsideJson, ADeepFieldIsRefusedWithAReadableError) {
  EXPECT_EQ(GetParam().read(service, api), QString::fromUtf8(GetParam().error));
}

INSTANTIATE_TEST_SUITE_P(Readers, OutsideJson, ::testing::ValuesIn(kReaders), [](const auto& info) {
  // Googletest accepts only letters, digits and underscores in these names, so "conversation list"
  // becomes "conversation_list".
  std::string name = info.param.name;
  std::replace(name.begin(), name.end(), ' ', '_');
  return name;
});

}  // namespace
