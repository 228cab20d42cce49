#pragma once

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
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
#include "features/apps/domain/connected_apps.h"
#include "features/for_you/domain/for_you_deck.h"
#include "features/whatsapp_link/presentation/providers/wa_pills.h"

class AppsGateway;
class ClockAnimation;
class QPainter;
class DriftingRow;

// The marks of the suggestion chips, by their Material Symbols code point.
enum class HomeIcon : char32_t {
  wallet = 0xE850,            // account_balance_wallet
  repeat = 0xE040,            // repeat
  assignmentReturn = 0xE860,  // assignment_return
  calendarMonth = 0xEBCC,     // calendar_month
  savings = 0xE2EB,           // savings
  trendingUp = 0xE8E5,        // trending_up
  mail = 0xE158,              // mail
  eventAvailable = 0xE614,    // event_available
  chat = 0xE0B7,              // chat
  link = 0xE157,              // link
  sparkle = 0xE65F,           // auto_awesome
  chatBubble = 0xE0CB,        // chat_bubble_outline
  draft = 0xE66D,             // draft
  description = 0xE873,       // description
  receipt = 0xE8B0,           // receipt
  restaurant = 0xE56C,        // restaurant
  payments = 0xEF63,          // payments
};

// Draws the mark centred in box, like paintIcon.
void paintHomeIcon(QPainter& painter, const QRectF& box, HomeIcon icon, const QColor& color,
                   qreal size);

// One chip of the home suggestion row (key "home-suggestion-" and its id).
struct HomeSuggestion {
  QString id;
  QString label;
  HomeIcon icon = HomeIcon::chatBubble;
  std::optional<QString> app;  // the tool-kit whose logo the chip may show
  std::optional<HomePillImage> image;
  std::optional<QString> text;   // a tap starts a chat with it
  std::optional<QString> route;  // a tap pushes it
  bool accented = false;
  bool opensDrafts = false;
  bool opensMeetings = false;
  bool opensWhatsApp = false;
  std::optional<ForYouCard> card;
  std::optional<ForYouAction> action;
  std::optional<HomePill> pill;  // none for the chips the client composes

  // The chip of a served pill, or none for a pill whose card, action or screen is unusable.
  static std::optional<HomeSuggestion> fromPill(const HomePill& pill,
                                                const QList<ForYouCard>& liveCards);
  // The in-app location a pill's screen name leads to, or none (nothing usable, or home itself).
  static std::optional<QString> screenRoute(const QString& screen);

  bool operator==(const HomeSuggestion&) const = default;
};

// A served pill's icon name as an icon; an outlined chat bubble for a name not known.
HomeIcon homePillIcon(const QString& name);

// What the row is made from.
struct HomeSuggestionInputs {
  std::optional<ForYouDeck> deck;
  QDateTime now;
  std::optional<QList<ConnectedApp>> apps;
  std::optional<int> meetingInvites;
  std::optional<WhatsAppLink> whatsApp;
};

// The chips in order: the served ones when the deck has a pill list (even an empty one), else
// the ones the client composes from what it knows.
QList<HomeSuggestion> homeSuggestions(const HomeSuggestionInputs& inputs);

inline constexpr auto kNoDraftsText = "There are no drafted replies right now.";
inline constexpr auto kNoInvitesText = "You have no meeting invites today.";
inline constexpr auto kNothingOnWhatsAppText = "Nothing unread on WhatsApp right now.";

// The base address and a served picture's path, when the path is a pill picture's: any other
// path could point the request elsewhere ("@other.host/x" after the base), so it is not fetched.
std::optional<QUrl> pillArtAddress(const QString& baseUrl, const QString& path);

// The home pills' pictures in the one file store: "brivo_pill_art", kept 365 days, at most 200
// files, downloaded from the service's own address with the user's token.
extern const Provider<FileStore> pillArtCacheManagerProvider;
inline constexpr auto kPillArtStore = "brivo_pill_art";
inline constexpr FileStoreRules kPillArtRules{std::chrono::days(365), 200};

// The Discover entry (key "home-suggestion-discover"): a pill with a sparkle and "Discover",
// bordered in the primary colour, with a light band sweeping across it every 3 400 ms on the
// clock; where animations are off the band rests in the middle.
class DiscoverPill final : public Tappable {
  Q_OBJECT
 public:
  static constexpr Clock::Duration kSweep{3400};

  explicit DiscoverPill(std::function<void()> onTap, QWidget* parent = nullptr);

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

  HomeSuggestionChip(const HomeSuggestion& suggestion, std::function<void()> onTap,
                     QWidget* parent = nullptr);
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
  using StartChat = std::function<void(const QString& text, std::optional<QString> pillId)>;
  // How often the row reads the time again (and on every return to the foreground).
  static constexpr Clock::Duration kClockEvery{30'000};

  HomeSuggestions(ProviderContainer& container, StartChat onStart, QWidget* parent = nullptr);
  ~HomeSuggestions() override;

  const QList<HomeSuggestion>& chips() const { return chips_; }
  bool busy() const { return busy_; }
  void tap(const HomeSuggestion& suggestion);

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void rebuild();
  void place();
  QCoro::Task<> openConversation(std::function<QCoro::Task<std::optional<QString>>()> fetch,
                                 QString emptyText, bool refreshAfter, bool whatsApp);
  void openThread(const QString& conversationId, bool refreshAfter);
  // Each picture is asked for once while the row lives (the drifting row shows copies of every
  // chip, and a picture that failed would otherwise be asked for again on every rebuild).
  void showArt(HomeSuggestionChip* chip, const std::optional<QUrl>& address);
  QCoro::Task<> fetchArt(QUrl address);

  ProviderContainer& container_;
  StartChat onStart_;
  QHash<QUrl, QImage> art_;  // null while asked for, or when it could not be had
  QList<HomeSuggestion> chips_;
  bool busy_ = false;
  DiscoverPill* discover_ = nullptr;
  DriftingRow* row_ = nullptr;
  QWidget* fadeLeft_;
  QWidget* fadeRight_;
  std::vector<Subscription> subscriptions_;
  std::shared_ptr<AppsGateway> apps_;
  TimerHandle clockTick_;
  Subscription threadClosed_;
  bool threadSeen_ = false;
  LifetimeGuard lifetime_;
};
