#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>

#include "core/di/provider_container.h"
#include "core/utils/clock.h"
#include "core/utils/lifetime_guard.h"
#include "features/inputs/data/import_draft_store.h"
#include "features/inputs/presentation/providers/context_import_state.h"

// One context import, from picking the assistant to the saved facts. It lives while the import
// sheet watches it, and while a review or a save it started is under way. The paste is kept on
// the device as a draft, written 500 ms after the last change (and at once when the sheet goes),
// so that closing the sheet or the program loses nothing. A paste keeps no more than
// kMaxKeptImportChars: what a paste or an edit would add past that is dropped.
class ContextImportNotifier final : public Notifier<ContextImportState> {
  Q_OBJECT
 public:
  static constexpr Clock::Duration kDraftDelay{500};
  static constexpr auto kDraftSaving = "Saving draft…";
  static constexpr auto kDraftSaved = "Draft saved on this device";
  static constexpr auto kDraftNotSaved = "Draft not saved on this device";
  static constexpr auto kDraftCleared = "Pasted draft cleared";
  static constexpr auto kNothingFound =
      "No personal details found. Paste the full response, or add your context as a list.";
  static constexpr auto kReviewFailed = " Your draft is safe.";
  static constexpr auto kSaveFailed = " Try again: anything already saved won't be added twice.";

  explicit ContextImportNotifier(Ref& ref);

  // The prompt was handed over (copied, and the assistant opened or not): on to the paste.
  void choose(const ImportAssistant& assistant, bool copied, bool opened);
  // A paste from an assistant the user does not name.
  void alreadyHaveResponse();
  void changeAssistant();
  void setPart(int index, const QString& text);
  void addPart();
  // Blank text is ignored; into the only empty part, else as a new part while there is room.
  void paste(const QString& text);
  QCoro::Task<> clearInput();
  void promptCopied(bool copied);
  // Sends the paste for review.
  QCoro::Task<> read();
  void backToPaste();
  void select(const QString& itemId, bool selected);
  void edit(const QString& itemId, const QString& text);
  void confirm(const QString& itemId, bool confirmed);
  // Approving a sensitive detail also ticks it; withdrawing the approval unticks it.
  void approveSensitive(const QString& itemId, bool approved);
  void resolve(const QString& itemId, ConflictChoice choice);
  void selectNonSensitive();
  // Saves the approved facts.
  QCoro::Task<> save();
  void startOver();

  bool draftPending() const { return draftTimer_.isActive(); }

 private:
  void update(const std::function<void(ContextImportState&)>& change);
  void changeChoice(const QString& itemId, const ReviewChoice::Changes& changes);
  // Marks a review or a save as running; the hold keeps the state alive until it ends.
  Subscription beginWork();
  void scheduleDraftWrite();
  // Forgets a draft write that has not happened yet.
  void dropPendingDraft();
  QCoro::Task<> writePending();
  // The draft store, while it still belongs to the signed-in user: a draft is never written
  // for a user who has left.
  std::shared_ptr<ImportDraftStore> storeOfCurrentUser() const;

  Ref& ref_;
  std::shared_ptr<ImportDraftStore> store_;
  std::shared_ptr<Clock> clock_;
  std::optional<QString> userId_;
  std::optional<ImportDraft> pending_;
  TimerHandle draftTimer_;
  quint64 drafts_ = 0;
  LifetimeGuard lifetime_;
};

extern const NotifierProvider<ContextImportNotifier> contextImportProvider;
