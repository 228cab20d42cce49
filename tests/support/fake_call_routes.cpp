/*
 * Serves a simulated phone-call API from an in-memory list, with handlers registered by
 * installCallRoutes() and the work done in FakeCalls. HTTP handlers and the threads that play
 * calls share the records under mutex_, which is released before the conversations or the event
 * feed are called. A played call moves through its statuses with change(), which stores the fields
 * and then announces them. Answers to questions come the other way, through a hook the constructor
 * puts into the conversations. The runs have to be joined before that hook and the store go away.
 */
#include "fake_call_routes.h"

#include <QFile>
#include <algorithm>

#include "fake_conversation_routes.h"
#include "fake_routes.h"

namespace {

using Json = nlohmann::ordered_json;
using Response = FakeService::Response;
using fake_routes::error;
using fake_routes::fromLoopback;
using fake_routes::ok;
using fake_routes::segmentsOf;
using fake_routes::textOf;

// Decides whether a call still blocks others: place() refuses a new call and route() refuses a
// deletion while this holds. A status not listed here, such as "busy" or "completed", counts as
// ended.
bool running(const Json& call) {
  const std::string status = textOf(call, "status");
  return status == "placing" || status == "queued" || status == "initiated" ||
         status == "ringing" || status == "in-progress";
}

// Keeps ASCII digits only, so callers can measure a number however it is typed: "+91 98450 12345"
// gives 12 digits, and text without digits gives an empty string.
std::string digitsOf(const std::string& s) {
  std::string digits;
  for (char c : s)
    if (c >= '0' && c <= '9') digits += c;
  return digits;
}

// The "at" values rise from 0 to 24, which keeps the turns inside the durationSeconds of 31 stored
// by play() and the seed.
Json transcriptOf(const std::string& name) {
  return Json::array({
      {{"role", "assistant"},
       {"text", "Hi, this is Brivo, calling for Sam. Is this " + name + "?"},
       {"at", 0}},
      {{"role", "caller"}, {"text", "Yes, speaking."}, {"at", 5}},
      {{"role", "assistant"},
       {"text", "Sam asks if Saturday dinner at eight still works for you."},
       {"at", 8}},
      {{"role", "caller"}, {"text", "It does, but could we make it half past eight?"}, {"at", 15}},
      {{"role", "assistant"}, {"text", "I'll ask Sam and get back to you. Thanks!"}, {"at", 24}},
  });
}

}  // namespace

// Both references are kept, and the destructor still writes to the conversations, so both objects
// must outlive this one. The hook captures this, which is why copying is ruled out and the
// destructor removes it.
FakeCalls::FakeCalls(FakeConversations& conversations, FakeEventFeed& events)
    : conversations_(conversations), events_(events) {
  conversations_.resolveElsewhere = [this](const std::string& id, const Json& body) {
    return resolveQuestion(id, body);
  };
}

FakeCalls::~FakeCalls() {
  // The threads use the members and both references, so they must end before anything is torn
  // down. Destroying a std::thread that is still joinable would terminate the process.
  stopRuns();
  conversations_.resolveElsewhere = nullptr;
}

// Ends the played calls early and waits for them; pause() sees the flag within about 10 ms. A call
// keeps the status it had reached, so one stopped at "ringing" still counts as running. Don't call
// this with mutex_ held: a run may need it to finish, and the join would then wait forever.
void FakeCalls::stopRuns() {
  stopping_ = true;
  for (std::thread& run : runs_)
    if (run.joinable()) run.join();
  runs_.clear();
  // Lowered again so that a later run() can play; otherwise its first pause() would end it.
  stopping_ = false;
}

// A file that can't be opened gives empty bytes, which route() then serves as an empty body with
// status 200.
QByteArray FakeCalls::recordingBytes() {
  QFile file(QStringLiteral(BRIVO_FAKE_RECORDING));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

Json FakeCalls::addCall(Json c) {
  std::lock_guard lock(mutex_);
  // The counter moves only when an id is made up: "call-1", then "call-2". A given id is kept and
  // not checked for duplicates; lookups then find the newest holder.
  if (!c.contains("id")) c["id"] = "call-" + std::to_string(++nextId_);
  const Json defaults{{"direction", "outbound"},
                      {"to", "+919876543210"},
                      {"callerName", ""},
                      {"note", nullptr},
                      {"status", "completed"},
                      {"summary", nullptr},
                      {"durationSeconds", nullptr},
                      {"hasRecording", false},
                      {"conversationId", nullptr},
                      {"pendingQuestion", nullptr},
                      {"startedAt", FakeConversations::isoNow(std::chrono::minutes(-1))},
                      {"endedAt", nullptr},
                      {"transcript", nullptr},
                      {"questions", Json::array()}};
  // Only absent keys are filled in, so a null passed on purpose stays null.
  for (const auto& [key, value] : defaults.items())
    if (!c.contains(key)) c[key] = value;
  // Newest first means last added first, whatever startedAt says. The list route cuts from the
  // tail and /_fake/call-run picks the front, so both depend on this. Inserting also invalidates
  // pointers from find().
  calls_.insert(calls_.begin(), c);
  return c;
}

Json FakeCalls::call(const std::string& id) const {
  std::lock_guard lock(mutex_);
  for (const Json& c : calls_)
    if (textOf(c, "id") == id) return c;
  return nullptr;
}

std::vector<Json> FakeCalls::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void FakeCalls::setForwardSetup(std::optional<Json> setup) {
  std::lock_guard lock(mutex_);
  forward_ = std::move(setup);
}

std::optional<Json> FakeCalls::forwardSetup() const {
  std::lock_guard lock(mutex_);
  return forward_;
}

// The caller must hold mutex_ and may use the pointer only until it unlocks or calls_ changes. It
// can't lock here itself, since std::mutex isn't recursive.
Json* FakeCalls::find(const std::string& id) {
  for (Json& c : calls_)
    if (textOf(c, "id") == id) return &c;
  return nullptr;
}

// Fields are merged at the top level only: a nested value such as "questions" is replaced whole.
Json FakeCalls::change(const std::string& id, const Json& fields) {
  Json changed;
  {
    std::lock_guard lock(mutex_);
    Json* c = find(id);
    if (!c) return nullptr;
    for (const auto& [key, value] : fields.items()) (*c)[key] = value;
    changed = *c;
  }
  // The live update carries no transcript: the client fetches the call for it.
  Json update = changed;
  update.erase("transcript");
  // The push comes after the lock is released and after the fields are stored, so a client that
  // reacts by fetching the call can read the new state.
  events_.push({{"type", "call.updated"}, {"data", update}});
  return changed;
}

Response FakeCalls::place(const Json& body) {
  const std::string to = body.is_object() ? textOf(body, "to") : std::string();
  const std::string caller = body.is_object() ? textOf(body, "caller") : std::string();
  // A body that isn't a JSON object leaves the number empty and ends here too, so the code below
  // can treat the body as an object.
  if (digitsOf(to).size() < 8) return error(400, "bad_number", "That number can't be dialed.");
  {
    // The scope ends before addCall(), which takes the same mutex.
    std::lock_guard lock(mutex_);
    for (const Json& c : calls_)
      if (running(c))
        return error(409, "call_in_progress", "A call is already going. Wait for it to end.");
  }
  // Call and conversation point at each other, so linking takes two steps: the conversation is
  // made first for its id, and receives the callId once the call has one.
  const Json conversation = conversations_.addConversation(
      {{"title", "Call with " + caller}, {"kind", "call"}, {"emoji", "📞"}});
  // "queued" counts as running, so another POST gets 409 until this call ends or is changed.
  // Placing doesn't start it: run() moves it on.
  Json call = addCall({{"to", to},
                       {"callerName", caller},
                       {"note", body.contains("note") ? body["note"] : Json(nullptr)},
                       {"status", "queued"},
                       {"conversationId", conversation["id"]},
                       {"startedAt", FakeConversations::isoNow()}});
  conversations_.update(textOf(conversation, "id"), {{"callId", call["id"]}});
  return ok(call);
}

// Offered each card id the conversations pass on through the hook; nullopt says that it isn't a
// question of a call with a conversation. The answer's body is ignored, as any choice closes the
// question.
std::optional<Json> FakeCalls::resolveQuestion(const std::string& id, const Json&) {
  std::string conversationId;
  {
    std::lock_guard lock(mutex_);
    for (Json& c : calls_) {
      for (Json& q : c["questions"]) {
        if (!q.is_object() || textOf(q, "id") != id) continue;
        q["open"] = false;
        conversationId = textOf(c, "conversationId");
      }
    }
  }
  if (conversationId.empty()) return std::nullopt;
  Json conversation = conversations_.conversation(conversationId);
  if (!conversation.is_null()) {
    // Stops at zero: a count of 1 drops to 0, and answering the same question again leaves it
    // there.
    const int left = std::max(0, conversation.value("needsYou", 0) - 1);
    conversations_.update(conversationId, {{"needsYou", left}});
    // The copy was taken before the update, so it is patched to make the event carry the new
    // count.
    conversation["needsYou"] = left;
    events_.push({{"type", "conversation.updated"},
                  {"conversationId", conversationId},
                  {"data", conversation}});
  }
  return Json{{"message",
               {{"id", id},
                {"conversationId", conversationId},
                {"role", "system"},
                {"text", "Answered."},
                {"createdAt", FakeConversations::isoNow()}}}};
}

Response FakeCalls::route(const FakeService::Request& request) {
  // A target such as /v1/calls/call-3/answer splits into v1, calls, call-3 and answer, so the id
  // is at index 2 and the action at index 3.
  const std::vector<std::string> s = segmentsOf(request.target);
  if (s.size() < 3) return error(404, "not_found", "No such route.");
  const std::string& id = s[2];
  // A unique_lock, because the recording branch releases it early. Until then it also protects the
  // pointer c.
  std::unique_lock lock(mutex_);
  Json* c = find(id);
  if (!c) return error(404, "not_found", "That call no longer exists.");
  // Only this fetch counts down, not the list. With a count of 2 the first GET leaves 1 and shows
  // no summary; the second reaches 0 and already returns it.
  if (s.size() == 3 && request.method == "GET") {
    // A finished call's summary is written a little after its end.
    if (auto left = fetchesLeft_.find(id); left != fetchesLeft_.end() && --left->second <= 0) {
      (*c)["summary"] = pendingSummary_[id];
      // Dropping the counter keeps later fetches from writing the summary again over a changed
      // one.
      fetchesLeft_.erase(left);
    }
    return ok(*c);
  }
  if (s.size() == 3 && request.method == "DELETE") {
    if (running(*c)) return error(409, "call_running", "The call is still going.");
    // Copied before the erase, which invalidates c. The "deleted" status exists only in the reply.
    Json gone = *c;
    gone["status"] = "deleted";
    calls_.erase(calls_.begin() + (c - calls_.data()));
    return ok(gone);
  }
  if (s.size() == 4 && s[3] == "answer" && request.method == "POST") {
    if ((*c)["pendingQuestion"].is_null())
      return error(409, "not_waiting", "Brivo is no longer waiting on that.");
    // Parsing without exceptions turns malformed JSON into a discarded value, which then counts as
    // an empty answer.
    const Json body = Json::parse(request.body, nullptr, false);
    Json& turns = (*c)["transcript"];
    if (!turns.is_array()) turns = Json::array();
    turns.push_back({{"role", "caller"}, {"text", body.is_object() ? textOf(body, "text") : ""}});
    (*c)["pendingQuestion"] = nullptr;
    return ok(*c);
  }
  if (s.size() == 4 && s[3] == "recording") {
    if (!c->value("hasRecording", false)) return error(404, "not_found", "No recording.");
    if (request.method == "DELETE") {
      (*c)["hasRecording"] = false;
      return ok(*c);
    }
    // Reading the file needs nothing from the store, so other requests needn't wait for it. The
    // pointer c must not be used from here on.
    lock.unlock();
    Response audio{200, recordingBytes().toStdString(), "audio/mpeg"};
    return audio;
  }
  return error(404, "not_found", "No such route.");
}

// Calling it again for the same call restarts the count and replaces the waiting text.
void FakeCalls::writeSummaryAfter(const std::string& id, int fetches, std::string summary) {
  std::lock_guard lock(mutex_);
  fetchesLeft_[id] = fetches;
  pendingSummary_[id] = std::move(summary);
}

bool FakeCalls::run(const std::string& id) {
  if (call(id).is_null()) return false;
  runs_.emplace_back([this, id] { play(id); });
  return true;
}

// Runs on its own thread. With a runStep of 1500 ms the call rings after about 1.5 s, is in
// progress at 3 s and completes at 4.5 s. If the call is deleted meanwhile, the changes find
// nothing and do nothing.
void FakeCalls::play(std::string id) {
  // Sleeps in 10 ms slices so that stopRuns() needn't wait a whole step. False tells play() to
  // leave at once.
  const auto pause = [this] {
    for (auto waited = std::chrono::milliseconds(0); waited < runStep && !stopping_;
         waited += std::chrono::milliseconds(10))
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !stopping_;
  };
  if (!pause()) return;
  change(id, {{"status", "ringing"}});
  if (!pause()) return;
  change(id, {{"status", "in-progress"}});
  if (!pause()) return;
  const Json before = call(id);
  const std::string name =
      textOf(before, "callerName").empty() ? std::string("them") : textOf(before, "callerName");
  const std::string conversationId = textOf(before, "conversationId");
  // The id derives from the call, as in "call-3-q1", and resolveQuestion() looks it up. Playing
  // the call again reuses the id and opens the question anew.
  const Json questions =
      Json::array({{{"id", id + "-q1"},
                    {"question", name + " asks to make it 8:30 instead. What should I tell them?"},
                    {"options", Json::array({"8:30 works", "Keep it at 8", "Not now"})},
                    {"open", true}}});
  {
    // Written directly because the event wouldn't carry it, and before "completed" is announced so
    // that a fetch made on that event finds the transcript.
    std::lock_guard lock(mutex_);
    if (Json* c = find(id)) (*c)["transcript"] = transcriptOf(name);
  }
  // The countdown must be set before the call is announced as completed, or a quick client's first
  // fetch wouldn't count.
  writeSummaryAfter(id, fetchesBeforeSummary,
                    name + " can make Saturday dinner, but asks to move it to 8:30.");
  change(id, {{"status", "completed"},
              {"endedAt", FakeConversations::isoNow()},
              {"durationSeconds", 31},
              {"hasRecording", true},
              {"questions", questions}});
  if (conversationId.empty()) return;
  // Set to 1 rather than raised, to match the single open question stored above.
  conversations_.update(conversationId, {{"needsYou", 1}});
  const Json message =
      conversations_.addMessage({{"conversationId", conversationId},
                                 {"role", "assistant"},
                                 {"title", "Call with " + name},
                                 {"text", name + " can make Saturday, and asks for 8:30."}});
  events_.push(
      {{"type", "message.created"}, {"conversationId", conversationId}, {"data", message}});
  // The conversation is read only now, after its update and the new message.
  events_.push({{"type", "conversation.updated"},
                {"conversationId", conversationId},
                {"data", conversations_.conversation(conversationId)}});
}

// Adds the calls from oldest to newest, since addCall() puts each at the front. The call with the
// open question comes last and so is the one /_fake/call-run plays by default.
void FakeCalls::seedForLocalRuns() {
  const auto ago = [](int minutes) {
    return FakeConversations::isoNow(std::chrono::minutes(-minutes));
  };
  setForwardSetup(Json{{"phone", nullptr},
                       {"line", "+91 80 4718 2200"},
                       {"suggested", "+91 98450 12345"},
                       {"lastAnswered", nullptr},
                       {"ringSeconds", 20}});
  const Json asha = conversations_.addConversation(
      {{"title", "Call with Asha"}, {"kind", "call"}, {"emoji", "📞"}, {"needsYou", 1}});
  addCall({{"to", "+919812345678"},
           {"callerName", "Ravi (plumber)"},
           {"status", "no-answer"},
           {"startedAt", ago(60 * 30)},
           {"endedAt", ago(60 * 30 - 1)}});
  addCall({{"direction", "inbound"},
           {"to", "+914023456789"},
           {"callerName", "Dr. Rao's clinic"},
           {"status", "completed"},
           {"summary", "The clinic moved Thursday's appointment to 11."},
           {"durationSeconds", 74},
           {"startedAt", ago(60 * 26)},
           {"endedAt", ago(60 * 26 - 1)},
           {"transcript", Json::array()}});
  addCall({{"to", "+912223456789"},
           {"callerName", "City Bank"},
           {"status", "busy"},
           {"startedAt", ago(60 * 5)},
           {"endedAt", ago(60 * 5)}});
  addCall({{"to", "+911123456789"},
           {"callerName", ""},
           {"status", "failed"},
           {"startedAt", ago(90)},
           {"endedAt", ago(90)}});
  const Json call = addCall(
      {{"to", "+919876543210"},
       {"callerName", "Asha"},
       {"note", "Ask if Saturday dinner at 8 still works"},
       {"status", "completed"},
       {"summary", "Asha can make Saturday dinner, but asks to move it to 8:30."},
       {"durationSeconds", 31},
       {"hasRecording", true},
       {"conversationId", asha["id"]},
       {"startedAt", ago(20)},
       {"endedAt", ago(19)},
       {"transcript", transcriptOf("Asha")},
       {"questions",
        Json::array({{{"id", "asha-q1"},
                      {"question", "Asha asks to make it 8:30 instead. What should I tell her?"},
                      {"options", Json::array({"8:30 works", "Keep it at 8", "Not now"})},
                      {"open", true}}})}});
  conversations_.update(textOf(asha, "id"), {{"callId", call["id"]}});
  const Json message =
      conversations_.addMessage({{"conversationId", asha["id"]},
                                 {"role", "assistant"},
                                 {"title", "Call with Asha"},
                                 {"text", "Asha can make Saturday, and asks for 8:30."},
                                 {"createdAt", ago(19)}});
  (void)message;
}

void installCallRoutes(FakeService& service, FakeCalls& calls) {
  service.on("GET", "/v1/calls", [&calls](const FakeService::Request&) {
    std::vector<Json> items = calls.calls();
    // Trims a copy; older calls stay stored and can still be fetched by id.
    if (items.size() > 50) items.resize(50);
    return ok(Json{{"items", items}});
  });
  service.on("POST", "/v1/calls", [&calls](const FakeService::Request& request) {
    return calls.place(Json::parse(request.body, nullptr, false));
  });
  // Needs its own handler, because route() would take "inbound" for a call id.
  service.on("GET", "/v1/calls/inbound/number", [&calls](const FakeService::Request&) {
    const std::optional<Json> setup = calls.forwardSetup();
    if (!setup) return error(404, "not_found", "No set-up yet.");
    return ok(*setup);
  });
  service.on("PUT", "/v1/calls/inbound/number", [&calls](const FakeService::Request& request) {
    const Json body = Json::parse(request.body, nullptr, false);
    const std::string phone = body.is_object() ? textOf(body, "phone") : std::string();
    if (digitsOf(phone).size() < 8) return error(400, "bad_number", "That number isn't valid.");
    // A first PUT creates the set-up, so a GET that answered 404 before now succeeds. The phone is
    // stored as typed, not reduced to digits.
    Json setup = calls.forwardSetup().value_or(Json{{"line", nullptr}});
    setup["phone"] = phone;
    setup["suggested"] = nullptr;
    calls.setForwardSetup(setup);
    return ok(Json{{"phone", phone}});
  });
  for (const char* method : {"GET", "DELETE", "POST"})
    service.onPrefix(method, "/v1/calls/", [&calls](const FakeService::Request& request) {
      return calls.route(request);
    });
  service.on("POST", "/_fake/call-run", [&calls](const FakeService::Request& request) {
    if (!fromLoopback(request)) return error(403, "forbidden", "Only from this machine.");
    const Json body = Json::parse(request.body, nullptr, false);
    std::string id = body.is_object() ? textOf(body, "callId") : std::string();
    // With no calls stored the id stays empty, run() finds nothing and the request gets 400.
    if (id.empty()) {
      const std::vector<Json> all = calls.calls();
      if (!all.empty()) id = textOf(all.front(), "id");
    }
    if (!calls.run(id)) return error(400, "bad_request", "Name a stored call as callId.");
    // Answers as soon as the thread has started, before the first status change.
    return Response::empty(204);
  });
}
