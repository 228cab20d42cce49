/*
 * Reads workspace tasks and steps from JSON and builds the snapshots shown for them. A snapshot is
 * not changed in place: withTask and withStep return a new one made from the old task, steps and
 * headline, with blank narration never replacing the stored headline. mergeSteps keeps the list
 * ascending by step number, and both the headline search and the step count read its end as the
 * newest step.
 */
#include "features/workspace/domain/workspace_task.h"

#include <QHashFunctions>
#include <array>
#include <map>

#include "core/utils/json.h"

namespace {

// Both directions of the status mapping read this table. A status without a row here would be
// written as "running", and its wire text would be read as running.
constexpr std::array<std::pair<WorkspaceStatus, const char*>, 7> kStatuses{{
    {WorkspaceStatus::queued, "queued"},
    {WorkspaceStatus::running, "running"},
    {WorkspaceStatus::waitingUser, "waiting_user"},
    {WorkspaceStatus::done, "done"},
    {WorkspaceStatus::failed, "failed"},
    {WorkspaceStatus::cancelled, "cancelled"},
    {WorkspaceStatus::interrupted, "interrupted"},
}};

bool notBlank(const std::optional<QString>& text) { return text && !text->trimmed().isEmpty(); }

// Equal QDateTime values denote the same moment whatever their time zone, so hashing the
// milliseconds since the epoch keeps equal dates on equal hashes.
size_t hashDate(const std::optional<QDateTime>& at, size_t seed) {
  return at ? qHashMulti(seed, true, at->toMSecsSinceEpoch()) : qHash(false, seed);
}

}  // namespace

QString workspaceStatusWire(WorkspaceStatus status) {
  for (const auto& [value, wire] : kStatuses)
    if (value == status) return QString::fromLatin1(wire);
  return QStringLiteral("running");
}

WorkspaceStatus parseWorkspaceStatus(const std::optional<QString>& wire) {
  if (wire)
    for (const auto& [value, text] : kStatuses)
      if (*wire == QLatin1String(text)) return value;
  return WorkspaceStatus::running;
}

WorkspaceTask WorkspaceTask::fromJson(const Json& json) {
  WorkspaceTask t;
  t.id = readString(json, "id");
  t.status = parseWorkspaceStatus(readStringOrNull(json, "status"));
  t.conversationId = readString(json, "conversationId");
  t.goal = readString(json, "goal");
  t.outcome = readStringOrNull(json, "outcome");
  t.steps = readInt(json, "steps");
  t.narration = readStringOrNull(json, "narration");
  t.startedAt = readDateOrNull(json, "startedAt", QTimeZone::utc());
  t.endedAt = readDateOrNull(json, "endedAt", QTimeZone::utc());
  t.outMediaIds = readStringListOrNull(json, "outMediaIds").value_or(QStringList());
  return t;
}

// The end date overrides the status. Since an unknown status reads as running, a task that ended
// with one would otherwise count as live.
bool WorkspaceTask::isLive() const {
  return (status == WorkspaceStatus::queued || status == WorkspaceStatus::running ||
          status == WorkspaceStatus::waitingUser) &&
         !endedAt;
}

WorkspaceStep WorkspaceStep::fromJson(const Json& json) {
  WorkspaceStep s;
  s.step = readInt(json, "step");
  s.narration = readString(json, "narration");
  s.status = readString(json, "status");
  s.at = readDateOrNull(json, "at", QTimeZone::utc());
  return s;
}

QList<WorkspaceStep> mergeSteps(const QList<WorkspaceStep>& first,
                                const QList<WorkspaceStep>& second) {
  // The map both sorts and removes duplicates: with steps 1 and 2 in the first list and 2 and 3 in
  // the second, the result is 1, the second list's 2, then 3.
  std::map<qint64, WorkspaceStep> byNumber;
  for (const auto* list : {&first, &second})
    for (const WorkspaceStep& step : *list) byNumber[step.step] = step;
  QList<WorkspaceStep> out;
  for (auto& [number, step] : byNumber) out.append(std::move(step));
  return out;
}

WorkspaceSnapshot WorkspaceSnapshot::of(const WorkspaceTask& task) {
  return {task, {}, task.narration};
}

WorkspaceSnapshot WorkspaceSnapshot::fetched(const WorkspaceTask& task,
                                             QList<WorkspaceStep> steps) {
  std::optional<QString> headline = task.narration;
  // Searches backwards from the end, so the list must be in ascending order. With narrations
  // "Open", "Search" and a blank last one, "Search" becomes the headline.
  for (auto it = steps.crbegin(); it != steps.crend(); ++it)
    if (!it->narration.trimmed().isEmpty()) {
      headline = it->narration;
      break;
    }
  return {task, std::move(steps), std::move(headline)};
}

// Keeps the steps without comparing ids, so the caller must first make sure that `next` is the
// same task.
WorkspaceSnapshot WorkspaceSnapshot::withTask(const WorkspaceTask& next) const {
  return {next, steps, notBlank(next.narration) ? next.narration : storedHeadline};
}

WorkspaceSnapshot WorkspaceSnapshot::withStep(const WorkspaceStep& step) const {
  // A step whose number is already held replaces the old one, so a repeated event does not
  // lengthen the list.
  return {task, mergeSteps(steps, {step}),
          step.narration.trimmed().isEmpty() ? storedHeadline : std::optional(step.narration)};
}

QString WorkspaceSnapshot::headline() const {
  const QString stored = storedHeadline.value_or(QString()).trimmed();
  if (!stored.isEmpty()) return stored;
  return task.status == WorkspaceStatus::queued ? QStringLiteral("Getting ready\u2026")
                                                : QStringLiteral("Working on it\u2026");
}

QString WorkspaceSnapshot::caption() const {
  QStringList parts;
  if (task.status == WorkspaceStatus::waitingUser) parts << QStringLiteral("Waiting for you");
  if (const qint64 n = stepCount(); n > 0) parts << QStringLiteral("Step ") + QString::number(n);
  return parts.join(QStringLiteral(" \u00B7 "));
}

// Takes the highest of three figures, as the task's count can lag behind the steps and the list
// can have gaps. With a count of 2 and held steps 4 and 5, the size is 2 but the last number makes
// it 5.
qint64 WorkspaceSnapshot::stepCount() const {
  qint64 n = std::max<qint64>(task.steps, steps.size());
  if (!steps.isEmpty()) n = std::max(n, steps.back().step);
  return n;
}

size_t qHash(const WorkspaceTask& t, size_t seed) {
  // The optional fields are hashed apart with a presence flag, so that a missing text and an empty
  // one, which compare unequal, feed different input to the hash.
  seed = qHashMulti(seed, t.id, int(t.status), t.conversationId, t.goal, t.steps, t.outMediaIds);
  seed = t.outcome ? qHashMulti(seed, true, *t.outcome) : qHash(false, seed);
  seed = t.narration ? qHashMulti(seed, true, *t.narration) : qHash(false, seed);
  return hashDate(t.endedAt, hashDate(t.startedAt, seed));
}

size_t qHash(const WorkspaceStep& s, size_t seed) {
  return hashDate(s.at, qHashMulti(seed, s.step, s.narration, s.status));
}

size_t qHash(const WorkspaceSnapshot& s, size_t seed) {
  seed = qHashMulti(seed, s.task, qHashRange(s.steps.begin(), s.steps.end()));
  return s.storedHeadline ? qHashMulti(seed, true, *s.storedHeadline) : qHash(false, seed);
}
