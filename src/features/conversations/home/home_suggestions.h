#pragma once

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/design/design_utils.h"
#include "core/di/provider_container.h"
#include "core/network/file_store.h"
#include "core/utils/clock.h"
#include "core/utils/lifetime_guard.h"
#include "features/conversations/presentation/providers/home_chips.h"
#include "features/conversations/presentation/providers/home_suggestion.h"

class ClockAnimation;
class QPainter;
class DriftingRow;

// Draws the mark centred in box, like paintIcon.
void paintHomeIcon(QPainter& painter, const QRectF& box, HomeIcon icon, const QColor& color,
                   qreal size);

// The home pills' pictures in the one file store: "brivo_pill_art", kept 365 days, at most 200
// files, downloaded from the service's own address with the user's token.
extern const Provider<FileStore> pillArtCacheManagerProvider;
inline constexpr auto kPillArtStore = "brivo_pill_art";
inline constexpr FileStoreRules kPillArtRules{std::chrono::days(365), 200};

inline constexpr auto kNoDraftsText = "There are no drafted replies right now.";
inline constexpr auto kNoInvitesText = "You have no meeting invites today.";
inline constexpr auto kNothingOnWhatsAppText = "Nothing unread on WhatsApp right now.";

// The Discover entry (key "home-suggestion-discover"): a pill with a sparkle and "Discover",
// bordered in the primary colour, with a light band sweeping across it every 3 400 ms on the
// clock; where animations are off the band rests in the middle.
class DiscoverPill final : public Tappable {
  Q_OBJECT
 public:
  static constexpr Clock::Duration kSweep{3400};

  // A tap is the pill's `clicked`.
  explicit DiscoverPill(QWidget* parent = nullptr);

  // Where the band is, 0 to 1 across the pill.
  qreal bandPosition() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void syncSweep();
  ClockAnimation* sweep_;
};

// One chip: a pill at most 280 px wide with its picture (the served picture, else the app's
// logo, else its icon) and its label on one line.
class HomeSuggestionChip final : public Tappable {
  Q_OBJECT
 public:
  static constexpr int kMaxWidth = 280;

  // A tap is the chip's `clicked`.
  explicit HomeSuggestionChip(const HomeSuggestion& suggestion, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  const HomeSuggestion& suggestion() const { return suggestion_; }
  // The served picture once loaded; null while loading, after a failure or without one.
  const QImage& art() const { return art_; }
  void setArt(const QImage& art);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  HomeSuggestion suggestion_;
  QImage art_;
};

// The row of suggestions above the home composer (key "home-suggestions"): the Discover pill
// while its switch is on, then the chips drifting endlessly, faded at both edges. A tap starts a
// chat (through the home screen), runs a card action, opens a screen or fetches a conversation
// and opens it; one fetch at a time.
class HomeSuggestions final : public QWidget {
  Q_OBJECT
 public:
  // How often the row reads the time again (and on every return to the foreground).
  static constexpr Clock::Duration kClockEvery{30'000};

  explicit HomeSuggestions(ProviderContainer& container, QWidget* parent = nullptr);
  ~HomeSuggestions() override;

  const QList<HomeSuggestion>& chips() const { return chips_; }
  bool busy() const { return busy_; }
  void tap(const HomeSuggestion& suggestion);

 signals:
  // A chip starts a chat with its text (and the served pill's id); the home screen sends it.
  void chatStarted(const QString& text, std::optional<QString> pillId);

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void rebuild();
  // Adds or removes the Discover pill as its switch now reads.
  void syncDiscover();
  void showRow();
  void place();
  QCoro::Task<> openConversation(std::function<QCoro::Task<std::optional<QString>>()> fetch,
                                 QString emptyText, bool refreshAfter, bool whatsApp);
  // Refreshes the deck once the thread pushed for the conversation has closed again.
  void refreshWhenClosed(const QString& conversationId);
  // Each picture is asked for once while the row lives (the drifting row shows copies of every
  // chip, and a picture that failed would otherwise be asked for again on every rebuild).
  void showArt(HomeSuggestionChip* chip, const std::optional<QUrl>& address);
  QCoro::Task<> fetchArt(QUrl address);
  // Runs a served card action through the deck, which takes the card away or puts it back; a
  // failure shows as a toast.
  QCoro::Task<> runCardAction(QString chipId, ForYouCard card, ForYouAction action);
  void showRunning(const QString& chipId);

  ProviderContainer& container_;
  QHash<QUrl, QImage> art_;  // null while asked for, or when it could not be had
  QList<HomeSuggestion> chips_;
  bool busy_ = false;
  QSet<QString> running_;  // the chips whose card action runs
  DiscoverPill* discover_ = nullptr;
  DriftingRow* row_ = nullptr;
  QWidget* fadeLeft_;
  QWidget* fadeRight_;
  std::vector<Subscription> subscriptions_;
  TimerHandle clockTick_;
  Subscription threadClosed_;
  bool threadSeen_ = false;
  LifetimeGuard lifetime_;
};
