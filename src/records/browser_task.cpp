/*
 * Reads browser tasks and their steps from JSON, derives the state to show, and compares and
 * hashes them. BrowserTask::fromJson flattens the nested "result" and "pending" objects into one
 * value; state then reduces its status and outcome to a BrowseState, which browseStateLabel and
 * isActive accept. TaskSnapshot combines the task with its step list. Equality and qHash for a
 * type must cover the same fields, so a field added to one belongs in the other.
 */
#include "records/browser_task.h"

#include <QHashFunctions>
#include <array>

#include "core/utils/json.h"

namespace {

// Used in both directions, by taskStatusWire and parseTaskStatus, so a status needs just one entry
// here. The array size must grow with it.
constexpr std::array<std::pair<TaskStatus, const char*>, 8> kTaskStatuses{{
    {TaskStatus::queued, "queued"},
    {TaskStatus::running, "running"},
    {TaskStatus::waitingUser, "waiting_user"},
    {TaskStatus::waitingApproval, "waiting_approval"},
    {TaskStatus::done, "done"},
    {TaskStatus::failed, "failed"},
    {TaskStatus::cancelled, "cancelled"},
    {TaskStatus::interrupted, "interrupted"},
}};

// The member object of a parent key, or null when the parent is not an object.
const Json& member(const Json& object, const char* key) {
  // Static because a reference to it is returned and must outlive the call. It is not an object,
  // so the callers' is_object checks skip the block.
  static const Json none;
  const auto it = object.find(key);
  return it != object.end() && it->is_object() ? *it : none;
}

size_t hashText(const std::optional<QString>& text, size_t seed) {
  // The presence flag is hashed along with the text, so an absent text and an empty one, which
  // compare unequal, are fed in differently.
  return text ? qHashMulti(seed, true, *text) : qHash(false, seed);
}

}  // namespace

QString taskStatusWire(TaskStatus status) {
  for (const auto& [value, wire] : kTaskStatuses)
    if (value == status) return QString::fromLatin1(wire);
  return QStringLiteral("running");
}

TaskStatus parseTaskStatus(const std::optional<QString>& wire) {
  if (wire)
    for (const auto& [value, text] : kTaskStatuses)
      if (*wire == QLatin1String(text)) return value;
  // A missing or unrecognised status counts as running, so such a task shows as working and
  // active.
  return TaskStatus::running;
}

QString browseStateLabel(BrowseState state) {
  switch (state) {
    case BrowseState::working:
      return QStringLiteral("Working");
    case BrowseState::waiting:
      return QStringLiteral("Waiting for you");
    case BrowseState::stopping:
      return QStringLiteral("Stopping");
    case BrowseState::done:
      return QStringLiteral("Done");
    case BrowseState::failed:
      return QStringLiteral("Failed");
    case BrowseState::noReply:
      return QStringLiteral("No reply");
    case BrowseState::stopped:
      return QStringLiteral("Stopped");
  }
  return {};
}

bool isActive(BrowseState state) {
  // Stopping still counts as active. BrowserTask::state never returns it, so that value has to
  // come from elsewhere.
  return state == BrowseState::working || state == BrowseState::waiting ||
         state == BrowseState::stopping;
}

BrowserTask BrowserTask::fromJson(const Json& json) {
  BrowserTask t;
  if (!json.is_object()) return t;
  t.id = readString(json, "id");
  t.conversationId = readStringOrNull(json, "conversationId");
  t.goal = readString(json, "goal");
  t.startUrl = readStringOrNull(json, "startUrl");
  const auto keep = json.find("keepSignIn");
  // Only a JSON true turns this on; a missing key, a number or the string "true" leaves it false.
  t.keepSignIn = keep != json.end() && keep->is_boolean() && keep->get<bool>();
  t.status = parseTaskStatus(readStringOrNull(json, "status"));
  t.outcome = readStringOrNull(json, "outcome");
  t.steps = readInt(json, "steps");
  t.elapsed = std::chrono::milliseconds(readInt(json, "elapsedMs"));
  t.finalUrl = readStringOrNull(json, "finalUrl");
  // Without a "result" object the summary, amount and payment keep their defaults; the same holds
  // for the "pending" fields below.
  if (const Json& result = member(json, "result"); result.is_object()) {
    t.summary = readStringOrNull(result, "summary");
    t.amount = readStringOrNull(result, "amount");
    if (const auto payment = result.find("payment"); payment != result.end())
      t.payment = PaymentRequest::parse(*payment);
  }
  t.error = readStringOrNull(json, "error");
  if (const Json& pending = member(json, "pending"); pending.is_object()) {
    t.question = readStringOrNull(pending, "question");
    t.cardId = readStringOrNull(pending, "cardId");
    t.kind = readStringOrNull(pending, "kind");
    t.secret = readStringOrNull(pending, "secret");
  }
  t.createdAt = readDate(json, "createdAt", QTimeZone::utc());
  return t;
}

BrowseState BrowserTask::state() const {
  switch (status) {
    case TaskStatus::queued:
    case TaskStatus::running:
      return BrowseState::working;
    case TaskStatus::waitingUser:
    case TaskStatus::waitingApproval:
      return BrowseState::waiting;
    case TaskStatus::done:
      return BrowseState::done;
    case TaskStatus::cancelled:
    case TaskStatus::interrupted:
      return BrowseState::stopped;
    case TaskStatus::failed:
      // The outcome matters only for a failed task: "no_answer" becomes noReply, while any other
      // outcome, or none, is failed.
      return outcome == QStringLiteral("no_answer") ? BrowseState::noReply : BrowseState::failed;
  }
  return BrowseState::working;
}

bool BrowserTask::atPayment() const {
  // Either sign is enough: the outcome may name the handover without a parsed payment, or the
  // payment may be there under another outcome.
  return outcome == QStringLiteral("payment_handover") || payment.has_value();
}

// Not every field takes part: tasks differing only in conversationId, startUrl, keepSignIn,
// amount, question or createdAt compare equal. A change in those alone is invisible to code that
// relies on this comparison.
bool BrowserTask::operator==(const BrowserTask& o) const {
  return id == o.id && status == o.status && outcome == o.outcome && steps == o.steps &&
         elapsed == o.elapsed && finalUrl == o.finalUrl && summary == o.summary &&
         error == o.error && cardId == o.cardId && kind == o.kind && secret == o.secret &&
         payment == o.payment && goal == o.goal;
}

TaskStep TaskStep::fromJson(const Json& json) {
  TaskStep s;
  if (!json.is_object()) return s;
  s.step = readInt(json, "step");
  s.action = readStringOrNull(json, "action");
  s.target = readStringOrNull(json, "target");
  s.detail = readStringOrNull(json, "detail");
  s.outcome = readStringOrNull(json, "outcome");
  s.error = readStringOrNull(json, "error");
  s.url = readStringOrNull(json, "url");
  s.frameId = readStringOrNull(json, "frameId");
  s.at = readDateOrNull(json, "at", QTimeZone::utc());
  s.narration = readStringOrNull(json, "narration");
  return s;
}

// The detail, outcome and at fields are left out, so steps that differ only there are equal.
bool TaskStep::operator==(const TaskStep& o) const {
  return step == o.step && action == o.action && target == o.target && error == o.error &&
         url == o.url && frameId == o.frameId && narration == o.narration;
}

std::optional<TaskStep> TaskSnapshot::lastFramed() const {
  // Searches from the end, so later steps without a frame are passed over: if steps 1 and 2 have
  // frames and step 3 has none, step 2 is returned. An empty frameId counts as none.
  for (auto it = steps.crbegin(); it != steps.crend(); ++it)
    if (it->frameId && !it->frameId->isEmpty()) return *it;
  return std::nullopt;
}

qint64 TaskSnapshot::stepsTaken() const {
  // The task's own counter and the step list may disagree, so the larger wins: a counter of 3 with
  // a step numbered 5 gives 5. With no steps the counter stands.
  qint64 most = task.steps;
  for (const TaskStep& s : steps) most = std::max(most, s.step);
  return most;
}

size_t qHash(const BrowserTask& t, size_t seed) {
  // These fields and the texts below are the ones operator== compares, so equal tasks get equal
  // hashes for the same seed.
  seed = qHashMulti(seed, t.id, int(t.status), t.steps, qint64(t.elapsed.count()), t.goal);
  for (const auto* text :
       {&t.outcome, &t.finalUrl, &t.summary, &t.error, &t.cardId, &t.kind, &t.secret})
    seed = hashText(*text, seed);
  return t.payment ? qHashMulti(seed, true, *t.payment) : qHash(false, seed);
}

size_t qHash(const TaskStep& s, size_t seed) {
  seed = qHash(s.step, seed);
  // Each text is hashed with the previous result as its seed, so the same text in a different
  // field normally changes the hash.
  for (const auto* text : {&s.action, &s.target, &s.error, &s.url, &s.frameId, &s.narration})
    seed = hashText(*text, seed);
  return seed;
}
