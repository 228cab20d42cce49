#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

#include "core/di/provider_container.h"
#include "core/navigation/screen_registry.h"
#include "features/discover/presentation/providers/discover_providers.h"

class AppLifecycle;
class DiscoverTabBar;
class IconAction;
class QVBoxLayout;
class SearchPill;

// The Discover screen ("/discover"): ideas by tab, a search over all of them, the saved ideas,
// and per idea try, save and share. With an idea id it opens that idea's try sheet once the feed
// has loaded. The feed is fetched anew on every visit, when the window is shown again, after a
// chat started here is closed, and with the refresh button or F5.
class DiscoverScreen final : public QWidget, public RoutedScreen {
  Q_OBJECT
 public:
  static constexpr auto kSearchHint = "Try “saving money” or “parents”…";
  static constexpr auto kNothingSaved = "Nothing saved yet. Tap the bookmark on any idea.";
  static constexpr auto kSavedNote = "Ideas you've saved for later.";

  DiscoverScreen(ProviderContainer& container, std::optional<QString> idea,
                 QWidget* parent = nullptr);
  ~DiscoverScreen() override;

  // A new, different idea id opens its sheet once more.
  void setScreenArgs(const ScreenArgs& args) override;

  void selectTab(const QString& tab);
  void toggleSearch();
  void toggleSaved();
  void setSearchText(const QString& text);

  QString selectedTab() const { return selectedTab_; }
  bool searchOpen() const { return searchOpen_; }
  bool savedView() const { return savedView_; }
  // The ids of the idea cards shown, in order.
  QStringList shownIdeaIds() const;

 private:
  void render();
  void renderHeaderActions(const DiscoverFeed* feed);
  void setBody(QWidget* body);
  QWidget* ideaList(const DiscoverFeed& feed);
  void openLinked(const DiscoverFeed& feed);
  void queryChanged();
  void reload();

  ProviderContainer& container_;
  std::shared_ptr<DiscoverReporter> reporter_;
  std::shared_ptr<AppLifecycle> lifecycle_;
  QString selectedTab_;
  bool searchOpen_ = false;
  bool savedView_ = false;
  bool searchReported_ = false;
  std::optional<QString> idea_;
  bool linkPending_ = false;
  QStringList shown_;
  IconAction* searchToggle_;
  IconAction* savedToggle_;
  SearchPill* search_;
  DiscoverTabBar* tabs_;
  QVBoxLayout* bodyLayout_;
  QWidget* body_ = nullptr;
  Subscription feedSub_;
  Subscription appsSub_;
  Subscription chatSub_;
};

// Tries an idea: reports it, asks how on the try sheet (naming the connectors still to set up),
// then starts a chat, opens the connectors or the new intent.
QCoro::Task<> tryDiscoverIdea(QPointer<QWidget> screen, ProviderContainer& container,
                              DiscoverIdea idea);
// Starts a chat with the text and opens it; once it is closed the feed loads again.
QCoro::Task<> startDiscoverChat(QPointer<QWidget> screen, ProviderContainer& container,
                                QString text);
// Reports the share, then hands the idea's text to the share sheet, or, without one, to the
// clipboard with "Copied".
QCoro::Task<> shareDiscoverIdea(QPointer<QWidget> screen, ProviderContainer& container,
                                DiscoverIdea idea, std::optional<QRect> origin);

void registerDiscoverScreens(ScreenRegistry& screens);
