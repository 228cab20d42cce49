/*
 * Drives the context import from picking an assistant through pasting and reviewing to the saved
 * result. Each step publishes a changed copy of the state through update(), and edits to the paste
 * also schedule a delayed draft write. The draft timer, the pending draft and the draft counter
 * work together: a new edit replaces the waiting write and makes the outcome of a running one
 * outdated. read() and save() mark the state busy, hold the provider during the request, and check
 * that the notifier is still alive before touching it again.
 */
#include "features/inputs/presentation/providers/context_import_notifier.h"

#include "core/di/core_providers.h"
#include "core/errors/app_exception.h"
#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/errors/settle.h"
#include "core/utils/log.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/inputs/data/memory_import_api.h"
#include "features/profile/presentation/providers/profile_providers.h"
#include "features/settings/presentation/providers/settings_lists.h"

const NotifierProvider<ContextImportNotifier> contextImportProvider(
    [](Ref& ref) { return std::make_shared<ContextImportNotifier>(ref); }, Lifetime::whileWatched);

namespace {

void logNotSaved(const std::exception_ptr& error) {
  logLine(QStringLiteral("import draft not saved: ") + errorText(error));
}

// The write the closing sheet leaves behind: nobody waits for it, so it reports its own failure.
QCoro::Task<> writeOnClose(std::shared_ptr<ImportDraftStore> store, ImportDraft draft) {
  // The store and the draft are parameters taken by value, so this coroutine owns them and can
  // finish after the notifier is gone.
  const auto [failure] = co_await settle(store->write(std::move(draft)));
  if (failure) logNotSaved(failure);
}

bool allBlank(const QStringList& parts) {
  for (const QString& part : parts)
    if (!part.trimmed().isEmpty()) return false;
  return true;
}

}  // namespace

// Takes over a stored draft when it holds any text, and otherwise leaves the initial state. The
// uid seen here is kept for later comparison by storeOfCurrentUser().
ContextImportNotifier::ContextImportNotifier(Ref& ref)
    : ref_(ref),
      store_(ref.read(importDraftStoreProvider)),
      clock_(ref.read(clockProvider)),
      userId_(ref.watchState(currentUidProvider)) {
  // Text typed just before the sheet closes is written at once rather than lost with the timer.
  ref.onDispose([this] {
    // writePending() empties pending_ when it starts, so a write already under way is not started
    // a second time here.
    if (!draftTimer_.isActive() || !pending_) return;
    draftTimer_.cancel();
    if (auto store = storeOfCurrentUser()) detach(writeOnClose(store, *pending_), "import draft");
  });
  const std::optional<ImportDraft> draft = store_->read();
  if (!draft || allBlank(draft->parts)) return;
  ContextImportState restored;
  restored.stage = ImportStage::paste;
  restored.assistant = assistantFor(draft->assistant);
  // A draft kept before pastes were capped may hold more: it comes back capped too.
  restored.parts = keptParts(draft->parts);
  restored.draftNote = QString::fromUtf8(kDraftSaved);
  // Set directly, without scheduling a write, because this text has just come from the store.
  setState(std::move(restored));
}

// The change works on a copy that is published once, so observers see no half-made state. Inside
// the change, s holds the new values while state() still gives the old ones.
void ContextImportNotifier::update(const std::function<void(ContextImportState&)>& change) {
  ContextImportState next = state();
  change(next);
  setState(std::move(next));
}

// Gives null when the current uid is unavailable or differs from the one this notifier started
// with. This keeps one user's draft from being written or cleared after a change of account, so
// callers must test the result.
std::shared_ptr<ImportDraftStore> ContextImportNotifier::storeOfCurrentUser() const {
  const auto* uid = ref_.container().existing(currentUidProvider);
  return uid && uid->state() == userId_ ? store_ : nullptr;
}

// A failed copy takes precedence over the other messages, and then the prompt is shown so that it
// can be copied by hand. An assistant without a web page gets wording that does not depend on one
// being opened.
void ContextImportNotifier::choose(const ImportAssistant& assistant, bool copied, bool opened) {
  update([&](ContextImportState& s) {
    s.stage = ImportStage::paste;
    s.assistant = assistant;
    if (!copied)
      s.status = QStringLiteral("The prompt couldn't be copied. Copy it from below.");
    else if (!assistant.webUrl)
      s.status =
          QStringLiteral("Prompt copied. Paste it into the AI you already use and press Send.");
    else if (opened)
      s.status = QStringLiteral("Prompt copied. Paste it into your AI and press Send.");
    else
      s.status = QStringLiteral("Prompt copied. Use Open assistant below to paste it there.");
    s.showPrompt = !copied;
    s.error.reset();
  });
  // The draft holds the assistant's id as well as the parts, so a new assistant needs a write too.
  scheduleDraftWrite();
}

void ContextImportNotifier::alreadyHaveResponse() {
  update([](ContextImportState& s) {
    s.stage = ImportStage::paste;
    s.assistant = otherAssistant();
    s.status.clear();
    s.showPrompt = false;
    s.error.reset();
  });
}

// The parts stay, so a user who picks another assistant finds the paste again.
void ContextImportNotifier::changeAssistant() {
  update([](ContextImportState& s) {
    s.stage = ImportStage::pick;
    s.error.reset();
  });
}

void ContextImportNotifier::setPart(int index, const QString& text) {
  if (index < 0 || index >= state().parts.size()) return;
  update([&](ContextImportState& s) {
    // The room is worked out from the other parts, since this one's old text is being replaced;
    // text past the limit is cut at its end.
    s.parts[index] = fittedPart(s.parts, index, text);
    s.error.reset();
  });
  scheduleDraftWrite();
}

void ContextImportNotifier::addPart() {
  if (state().parts.size() >= kMaxImportParts) return;
  update([](ContextImportState& s) { s.parts.append(QString()); });
}

void ContextImportNotifier::paste(const QString& text) {
  if (text.trimmed().isEmpty()) return;
  update([&](ContextImportState& s) {
    // Blank parts are replaced, however many there are, so the first paste does not leave empty
    // fields before it. Otherwise the text becomes a new part, unless the paste already has
    // kMaxImportParts of them.
    if (allBlank(s.parts)) {
      s.parts = QStringList{fittedPart({}, 0, text)};
    } else if (s.parts.size() < kMaxImportParts) {
      // Past the cap nothing of it fits: the parts stay as they are.
      const QString kept = fittedPart(s.parts, int(s.parts.size()), text);
      if (!kept.isEmpty()) s.parts.append(kept);
    }
    s.error.reset();
  });
  scheduleDraftWrite();
}

QCoro::Task<> ContextImportNotifier::clearInput() {
  // Must come before the store is cleared: a timer still waiting could otherwise write the old
  // text back afterwards.
  dropPendingDraft();
  update([](ContextImportState& s) {
    s.parts = QStringList{QString()};
    s.draftNote = QString::fromUtf8(kDraftCleared);
    s.error.reset();
  });
  if (auto store = storeOfCurrentUser()) co_await store->clear();
}

void ContextImportNotifier::promptCopied(bool copied) {
  update([copied](ContextImportState& s) {
    s.status = copied ? QStringLiteral("Prompt copied. Paste it into your AI and press Send.")
                      : QStringLiteral("The prompt couldn't be copied. Copy it from below.");
    s.showPrompt = !copied;
  });
}

// Marks the work as begun before the caller's first await, so the busy checks in read() and save()
// turn away a second call. The caller keeps the returned subscription in a local until its
// coroutine ends.
Subscription ContextImportNotifier::beginWork() {
  // The state stays while the service works, even once the sheet has closed.
  Subscription hold = ref_.container().keep(contextImportProvider);
  update([](ContextImportState& s) {
    s.busy = true;
    s.error.reset();
  });
  return hold;
}

void ContextImportNotifier::dropPendingDraft() {
  draftTimer_.cancel();
  pending_.reset();
  // Makes a write already running outdated, so its late result does not overwrite the note shown
  // now.
  ++drafts_;
}

// Each change restarts the delay and replaces the pending draft, so a quick run of edits ends in
// one write of the latest text.
void ContextImportNotifier::scheduleDraftWrite() {
  draftTimer_.cancel();
  ++drafts_;
  // A snapshot taken now, which the dispose handler can write without reading the state.
  pending_ = ImportDraft{state().assistant.id, state().parts};
  update([](ContextImportState& s) { s.draftNote = QString::fromUtf8(kDraftSaving); });
  draftTimer_ = clock_->singleShot(kDraftDelay, [this] { detach(writePending(), "import draft"); });
}

QCoro::Task<> ContextImportNotifier::writePending() {
  const auto alive = lifetime_.token();
  // Remembers which edit this write belongs to. If it starts at 4 and an edit raises the counter
  // to 5 during the write, the numbers differ and the note is left to the newer write.
  const quint64 draft = drafts_;
  // Taken out before the await, so closing the sheet during the write finds nothing pending.
  const std::optional<ImportDraft> pending = std::exchange(pending_, std::nullopt);
  auto store = storeOfCurrentUser();
  if (!pending || !store) co_return;
  // The note says "saved" only once the file is written: a user who closes the sheet trusting it
  // must find the paste again.
  const auto [failure] = co_await settle(store->write(*pending));
  if (failure) logNotSaved(failure);
  // A later change already says what it is doing.
  if (!alive || draft != drafts_) co_return;
  update([ok = !failure](ContextImportState& s) {
    s.draftNote = QString::fromUtf8(ok ? kDraftSaved : kDraftNotSaved);
  });
}

QCoro::Task<> ContextImportNotifier::read() {
  if (state().busy || !canReadParts(state().parts)) co_return;
  Subscription hold = beginWork();
  // The notifier may be disposed of during the await, so this token is tested before any member is
  // used afterwards.
  const auto alive = lifetime_.token();
  auto api = ref_.read(memoryImportApiProvider);
  // The assistant and the text are copied before the await, so later edits do not alter the
  // request.
  const ImportAssistant assistant = state().assistant;
  const QString text = joinedParts(state().parts);
  auto [reviewed, failed] = co_await settle(api->review(assistant, text));
  if (!alive) co_return;
  // Named again: a lambda may not capture a structured binding in every compiler this builds with.
  auto& review = reviewed;
  const auto& failure = failed;
  // A failure or an empty review leaves the stage and the parts as they are and sets an error, so
  // the user can try again. The review is read only once a failure is ruled out.
  update([&](ContextImportState& s) {
    s.busy = false;
    if (failure) {
      s.error = describeError(failure) + QString::fromUtf8(kReviewFailed);
    } else if (review->items.isEmpty()) {
      s.error = QString::fromUtf8(kNothingFound);
    } else {
      // Choices from an earlier review are dropped, and each new item starts unticked with its own
      // text.
      s.choices.clear();
      for (const ReviewItem& item : review->items)
        s.choices.insert(item.id, ReviewChoice::defaultFor(item));
      s.stage = ImportStage::review;
      s.review = std::move(*review);
    }
  });
}

// Discards the review with its choices but leaves the parts, which can be edited and read again.
void ContextImportNotifier::backToPaste() {
  update([](ContextImportState& s) {
    s.stage = ImportStage::paste;
    s.review.reset();
    s.choices.clear();
    s.error.reset();
  });
}

void ContextImportNotifier::changeChoice(const QString& itemId,
                                         const ReviewChoice::Changes& changes) {
  const auto held = state().choices.constFind(itemId);
  // An id without a choice is ignored, so a late change cannot add an entry for an item outside
  // the review.
  if (held == state().choices.cend()) return;
  // Built as a value of its own before the update, since held points into the state about to be
  // replaced.
  const ReviewChoice next = held->copyWith(changes);
  update([&](ContextImportState& s) { s.choices.insert(itemId, next); });
}

void ContextImportNotifier::select(const QString& itemId, bool selected) {
  changeChoice(itemId, {.selected = selected});
}

void ContextImportNotifier::edit(const QString& itemId, const QString& text) {
  changeChoice(itemId, {.text = text});
}

void ContextImportNotifier::confirm(const QString& itemId, bool confirmed) {
  changeChoice(itemId, {.confirmed = confirmed});
}

void ContextImportNotifier::approveSensitive(const QString& itemId, bool approved) {
  // Approval also ticks the fact and its withdrawal unticks it, because willKeep() asks for both
  // flags.
  changeChoice(itemId, {.selected = approved, .approvedSensitive = approved});
}

void ContextImportNotifier::resolve(const QString& itemId, ConflictChoice choice) {
  changeChoice(itemId, {.conflict = choice});
}

void ContextImportNotifier::selectNonSensitive() {
  if (!state().review) return;
  update([](ContextImportState& s) {
    s.choices = withNonSensitiveSelected(s.review->items, s.choices);
  });
}

QCoro::Task<> ContextImportNotifier::save() {
  if (state().busy || !state().review) co_return;
  const QList<ApprovedFact> facts = approvedFacts(state().review->items, state().choices);
  // Checked before the work begins, so an empty selection sends no request and never shows as
  // busy.
  if (facts.isEmpty()) co_return;
  Subscription hold = beginWork();
  const auto alive = lifetime_.token();
  auto api = ref_.read(memoryImportApiProvider);
  const auto [saved, failure] = co_await settle(api->save(state().assistant, facts));
  if (!alive) co_return;
  // The review, the choices and the draft are left in place, so the same save can be tried again.
  if (failure) {
    update([&, failed = failure](ContextImportState& s) {
      s.busy = false;
      s.error = describeError(failed) + QString::fromUtf8(kSaveFailed);
    });
    co_return;
  }
  // The draft goes only after the service has answered without an error. The waiting write is
  // dropped first, or it could bring the draft back after the clear.
  dropPendingDraft();
  if (auto store = storeOfCurrentUser()) co_await store->clear();
  // Clearing the store was another await, so the notifier may have gone in the meantime.
  if (!alive) co_return;
  // The service now holds new memories, so what these two providers had loaded is out of date.
  ref_.container().invalidate(memoriesProvider);
  ref_.container().invalidate(profileProvider);
  // Counts the memories read from the reply, which can be fewer than the facts sent.
  update([count = int(saved->size())](ContextImportState& s) {
    s.busy = false;
    s.stage = ImportStage::done;
    s.saved = count;
    s.parts = QStringList{QString()};
    s.review.reset();
    s.choices.clear();
  });
}

void ContextImportNotifier::startOver() {
  // Without this, the timer would still write the old paste after the reset.
  dropPendingDraft();
  setState(ContextImportState{});
}
