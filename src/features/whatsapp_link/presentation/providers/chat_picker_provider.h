#pragma once

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <exception>
#include <optional>

#include "core/di/provider_container.h"
#include "core/utils/clock.h"
#include "core/utils/lifetime_guard.h"
#include "core/utils/one_shot.h"
#include "features/whatsapp_link/domain/whatsapp_link.h"

class WaChatCache;
class WhatsAppLinkApi;

// What the chat picker shows and what the user chose.
struct ChatPickerState {
  WaTab tab = WaTab::contacts;
  QString query;  // trimmed
  QList<WaChat> items;
  std::optional<QString> next;
  bool loading = true;
  bool loadingMore = false;
  bool moreFailed = false;
  bool syncing = false;
  std::exception_ptr error;
  QList<WaChat> picked;     // in the order chosen, one per key
  bool ready = false;       // the choice is known, so it may be saved
  qint64 contactsCap = 10;  // never negative
  qint64 groupsCap = 5;

  qsizetype pickedIn(WaTab tab) const;
  bool atCap(WaTab tab) const;
  bool isPicked(const QString& chatKey) const;
  QStringList pickedKeys() const;
};

// The chat picker's state while it is shown: the cached first page at once, then the service's,
// further pages by cursor, searches on the service, a quiet reload every 3 s while the service
// still collects chats, and the chosen chats within the caps. When the link did not list the
// chosen chats, they are found in the pages before the choice may be saved.
class ChatPickerNotifier final : public Notifier<ChatPickerState> {
  Q_OBJECT
 public:
  static constexpr Clock::Duration kResync{3000};
  // Pages looked through per list for the chosen chats.
  static constexpr int kMaxPagesToFind = 200;
  // Pages that search asks the service for in any minute: the chats of most accounts are found
  // at once, and a service whose pages never end is not asked without pause.
  static constexpr int kFindPagesPerMinute = 60;

  explicit ChatPickerNotifier(Ref& ref);
  ~ChatPickerNotifier() override;

  QCoro::Task<> retry();
  QCoro::Task<> setTab(WaTab tab);
  QCoro::Task<> search(QString text);
  QCoro::Task<> loadMore();
  QCoro::Task<> retryMore();
  void toggle(const WaChat& chat);
  // Saves the choice; how many chats the service kept. Failures reach the caller.
  QCoro::Task<int> save();

 private:
  QCoro::Task<WaChatPage> fetch(WaTab tab, std::optional<QString> cursor, QString query);
  QCoro::Task<> load(bool quiet = false);
  QCoro::Task<> findPicked();
  // Waits until the search for the chosen chats may ask for another page; false when the picker
  // closed or another search started meanwhile.
  QCoro::Task<bool> paceFinding(quint64 search);
  QCoro::Task<> prefetchOtherTab();
  QCoro::Task<> start();
  // Adds the chats the service marks selected, unless the user touched them or the link listed
  // the choice.
  void merge(ChatPickerState& s, const QList<WaChat>& chats) const;

  Ref& ref_;
  std::shared_ptr<WhatsAppLinkApi> api_;
  std::shared_ptr<WaChatCache> cache_;
  std::shared_ptr<Clock> clock_;
  // When the search for the chosen chats asked for its pages of the last minute, oldest first.
  QList<QDateTime> findAsked_;
  quint64 findGeneration_ = 0;
  TimerHandle findPause_;
  std::shared_ptr<OneShot> findWake_;
  quint64 generation_ = 0;
  TimerHandle resync_;
  QSet<QString> touched_;
  qint64 selectedCount_ = 0;
  bool pickedKnown_ = false;
  LifetimeGuard lifetime_;
};

extern const NotifierProvider<ChatPickerNotifier> chatPickerProvider;
