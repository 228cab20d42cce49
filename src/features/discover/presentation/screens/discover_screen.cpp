/*
 * Shows the Discover page and carries out what the user does on it. The constructor builds the
 * fixed parts once; after that each change of feed, tab, query or view ends in render(), which
 * reads the feed from the provider and swaps in a new body. Trying, sharing and starting a chat
 * are free coroutines that run detached from the screen: they hold it through a QPointer and test
 * that pointer after a wait before using it. The container comes by reference and has to outlive
 * them.
 */
#include "features/discover/presentation/screens/discover_screen.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/design/page_header.h"
#include "core/design/pills.h"
#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/navigator.h"
#include "core/platform/app_lifecycle.h"
#include "core/platform/clipboard.h"
#include "core/text/text_patterns.h"
#include "core/utils/log.h"
#include "core/widgets/brivo_toast.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/icon_action.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/refresh_button.h"
#include "core/widgets/state_views.h"
#include "core/widgets/thin_scroll_bar.h"
#include "features/apps/presentation/providers/apps_providers.h"
#include "features/conversations/presentation/providers/new_chat_provider.h"
#include "features/discover/presentation/widgets/discover_widgets.h"

namespace {

constexpr auto kCouldNotStart = "Couldn't start that. Try again.";
constexpr auto kCopied = "Copied";
constexpr auto kRoutinePrefix = "Set this up as a routine for me: ";
constexpr int kSearchReportLength = 3;  // the "search" event waits for a real query

// Prefers the navigator the widget sits in and falls back to the provider's. The first is wrapped
// with an empty owner, so the returned pointer neither counts nor deletes it and is valid just as
// long as the navigator itself.
std::shared_ptr<Navigator> navigatorOf(const QWidget* widget, ProviderContainer& container) {
  // The router outlives every screen; only the provider's navigator is owned here.
  if (Navigator* shown = widget ? Navigator::of(widget) : nullptr)
    return std::shared_ptr<Navigator>(std::shared_ptr<Navigator>(), shown);
  return container.read(navigatorProvider);
}

QCoro::Task<> reloadQuietly(std::shared_ptr<DiscoverNotifier> feed) {
  try {
    co_await feed->refresh();
  } catch (const std::exception& e) {
    // The screen shows the failure where there is nothing else to show.
    logLine(QString::fromLatin1("[discover] reload failed: ") + errorText(e));
  }
}

// Holds the notifier by shared pointer, so the change can finish after the screen has closed; the
// error is then dropped, as there is nowhere to show it.
QCoro::Task<> toggleSaveFrom(QPointer<QWidget> screen, std::shared_ptr<DiscoverNotifier> feed,
                             QString ideaId) {
  try {
    co_await feed->toggleSave(std::move(ideaId));
  } catch (const std::exception& e) {
    if (screen) showError(screen, e);
  }
}

QWidget* note(const QString& text) {
  auto* quiet = new QuietNote(text);
  quiet->setObjectName(QStringLiteral("discover-note"));
  return quiet;
}

}  // namespace

DiscoverScreen::DiscoverScreen(ProviderContainer& container, std::optional<QString> idea,
                               QWidget* parent)
    : QWidget(parent),
      container_(container),
      reporter_(container.read(discoverReporterProvider)),
      lifecycle_(container.read(appLifecycleProvider)),
      selectedTab_(QString::fromLatin1(kDiscoverForYouTab)),
      idea_(std::move(idea)),
      linkPending_(idea_.has_value()) {
  setObjectName(QStringLiteral("DiscoverScreen"));
  QScrollArea* scroll = fillWithPageScroll(this);
  styleThinScrollBar(scroll->verticalScrollBar());
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(pagePadding(this));
  column->setSpacing(0);
  scroll->setWidget(content);

  auto* actions = new QWidget;
  auto* actionRow = new QHBoxLayout(actions);
  actionRow->setContentsMargins(0, 0, 0, 0);
  actionRow->setSpacing(2);
  auto* refresh = new RefreshButton([this] { reload(); });
  refresh->setObjectName(QStringLiteral("discover-refresh"));
  actionRow->addWidget(refresh);
  searchToggle_ =
      new IconAction(BrivoIcon::search, QStringLiteral("Search ideas"), [this] { toggleSearch(); });
  searchToggle_->setObjectName(QStringLiteral("discover-search"));
  searchToggle_->setCheckable(true);
  actionRow->addWidget(searchToggle_);
  // The saved view's mark: in the primary colour while it is on, else in ink.
  savedToggle_ = new IconAction(
      BrivoIcon::bookmark, QString(), [this] { toggleSaved(); },
      IconActionStyle{
          .color = [this](const AppPalette& p) { return savedView_ ? p.primary : p.ink; }});
  savedToggle_->setObjectName(QStringLiteral("discover-saved"));
  savedToggle_->setCheckable(true);
  actionRow->addWidget(savedToggle_);
  column->addWidget(new PageHeader(
      PageHeaderVariant::back, QStringLiteral("Discover"),
      PageHeaderOptions{.subtitle = QStringLiteral("Use cases inspired by Brivo users."),
                        .trailing = actions,
                        .backLinkLabel = QStringLiteral("Back")}));
  column->addSpacing(14);

  search_ = new SearchPill(
      QString::fromUtf8(kSearchHint), [this](const QString&) { queryChanged(); },
      QStringLiteral("discover-search-field"), true);
  search_->hide();
  column->addWidget(search_);
  tabs_ = new DiscoverTabBar;
  connect(tabs_, &DiscoverTabBar::tabTapped, this, &DiscoverScreen::selectTab);
  column->addWidget(tabs_);
  column->addSpacing(8);
  bodyLayout_ = new QVBoxLayout;
  bodyLayout_->setContentsMargins(0, 0, 0, 0);
  bodyLayout_->setSpacing(0);
  column->addLayout(bodyLayout_);
  column->addStretch(1);

  addRefreshShortcut(this, [this] { reload(); });
  connect(lifecycle_.get(), &AppLifecycle::stateChanged, this,
          [this, last = lifecycle_->state()](AppLifecycleState state) mutable {
            // Reloads on the step into resumed, not on each report of it: inactive to resumed
            // loads, resumed to resumed does not. The variable last starts with the state at
            // construction and lives in the lambda, which is why the lambda is mutable.
            const bool shownAgain =
                state == AppLifecycleState::resumed && last != AppLifecycleState::resumed;
            last = state;
            if (shownAgain) reload();
          });
  // Kept alive while Discover shows: a chat started here and the try sheet's connector check.
  chatSub_ = container_.listen(newChatProvider, [](const NewChatState&) {});
  appsSub_ = container_.listen(appsProvider, [](const AsyncValue<QList<ConnectedApp>>&) {});
  // Comes after the widgets are built, because render() uses the search field, the tab bar, both
  // toggles and the body layout without null checks.
  feedSub_ =
      container_.listen(discoverProvider, [this](const AsyncValue<DiscoverFeed>&) { render(); });
  reporter_->report({DiscoverEventKind::open, {}, {}});
  render();
}

DiscoverScreen::~DiscoverScreen() = default;

void DiscoverScreen::setScreenArgs(const ScreenArgs& args) {
  if (args.idea && args.idea != idea_) {
    // With a feed already loaded, the render below queues the sheet at once; otherwise the link
    // stays pending until the feed's listener renders. Arguments without an idea leave the earlier
    // one in place.
    idea_ = args.idea;
    linkPending_ = true;
    render();
  }
}

void DiscoverScreen::selectTab(const QString& tab) {
  selectedTab_ = tab;
  reporter_->report({DiscoverEventKind::category, {}, tab});
  render();
}

void DiscoverScreen::toggleSearch() {
  searchOpen_ = !searchOpen_;
  // The query filters the list even while the field is hidden, so closing the search has to empty
  // it; otherwise the user would see a filtered list without tabs and without the words that
  // caused it.
  if (!searchOpen_ && !search_->text().isEmpty()) search_->setText(QString());
  render();
  // Follows render(), which is what makes the field visible.
  if (searchOpen_) search_->field()->setFocus();
}

void DiscoverScreen::toggleSaved() {
  savedView_ = !savedView_;
  render();
}

void DiscoverScreen::setSearchText(const QString& text) {
  // Opens the search first, so that a text set from code does not filter the list from behind a
  // hidden field. The check matters because toggleSearch() would close an open one.
  if (!searchOpen_) toggleSearch();
  search_->setText(text);
}

QStringList DiscoverScreen::shownIdeaIds() const { return shown_; }

void DiscoverScreen::queryChanged() {
  render();
  // Sent at most once per screen and without the words typed. Spaces at the ends do not count: "
  // sa " has two characters and reports nothing, "sav" has three and does.
  if (!searchReported_ && humanizer::trimmed(search_->text()).size() >= kSearchReportLength) {
    searchReported_ = true;
    reporter_->report({DiscoverEventKind::search, {}, {}});
  }
}

void DiscoverScreen::reload() {
  detach(reloadQuietly(container_.read(discoverProvider)), "discover: reload");
}

void DiscoverScreen::render() {
  const AsyncValue<DiscoverFeed> state = container_.readState(discoverProvider);
  // The value is looked at before the error, so a state that still carries a feed during or after
  // a failed reload keeps its list. The error and loading views appear when there is no feed at
  // all.
  const DiscoverFeed* feed = state.valueOrNull();
  if (feed) openLinked(*feed);
  renderHeaderActions(feed);
  search_->setVisible(searchOpen_);
  const bool searching = !humanizer::trimmed(search_->text()).isEmpty();
  // A search runs over all ideas and the saved view has its own list, so the tabs would have no
  // effect in either and are hidden. The selected tab is kept for the way back.
  tabs_->setVisible(feed && !searching && !savedView_);
  if (feed) tabs_->setTabs(discoverTabs(*feed), selectedTab_);
  if (feed) {
    setBody(ideaList(*feed));
    return;
  }
  // No cards are on screen in the error and loading views, so shownIdeaIds() has to be empty too.
  shown_.clear();
  if (state.hasError()) {
    auto* error = new ErrorView(state.error(), [this] { reload(); });
    error->setObjectName(QStringLiteral("discover-error"));
    setBody(error);
  } else {
    setBody(new LoadingView);
  }
}

void DiscoverScreen::renderHeaderActions(const DiscoverFeed* feed) {
  searchToggle_->setIcon(searchOpen_ ? BrivoIcon::close : BrivoIcon::search);
  searchToggle_->setTip(searchOpen_ ? QStringLiteral("Close search")
                                    : QStringLiteral("Search ideas"));
  searchToggle_->setChecked(searchOpen_);
  // Counts the saved ids as the feed holds them, zero without a feed. Ids that have no idea count
  // here but get no card.
  const qsizetype saved = feed ? feed->saved.size() : 0;
  savedToggle_->setTip(savedView_ ? QStringLiteral("Back to Discover feed")
                                  : QStringLiteral("Saved ideas, %1 saved").arg(saved));
  savedToggle_->setChecked(savedView_);
  savedToggle_->setIcon(savedView_ ? BrivoIcon::bookmarkAdded : BrivoIcon::bookmark);
}

// Takes over the new body through the layout. The old one is hidden at once but deleted later,
// since a tap inside it can lead here while its handler is still running: saving from a card
// changes the state, which renders the list anew.
void DiscoverScreen::setBody(QWidget* body) {
  if (body_) {
    bodyLayout_->removeWidget(body_);
    body_->hide();
    body_->deleteLater();
  }
  body_ = body;
  bodyLayout_->addWidget(body_);
}

namespace {

constexpr int kDiscoverIdeaGap = 14;
constexpr int kDiscoverPickedShadowRoom = 12;

}  // namespace

QWidget* DiscoverScreen::ideaList(const DiscoverFeed& feed) {
  const QString query = humanizer::trimmed(search_->text());
  const bool searching = !query.isEmpty();
  // A query wins over the saved view, and the saved view over the tab. With a query the list
  // therefore shows hits from all ideas even while the saved view is on, and the saved note below
  // is left out.
  const QList<DiscoverCard> ideas = discoverCards(feed, selectedTab_, savedView_, query);
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 4, 0, 0);
  column->setSpacing(kDiscoverIdeaGap);
  if (savedView_ && !searching)
    column->addWidget(note(QString::fromUtf8(ideas.isEmpty() ? kNothingSaved : kSavedNote)));
  // An empty saved view without a query already has its note, so it gets no second message. An
  // empty tab gets the plain view, a search without hits the one that offers to ask instead.
  if (ideas.isEmpty() && (searching || !savedView_)) {
    auto* empty = new DiscoverEmpty(searching);
    // Keeps the trimmed query this list was built for, which becomes the text of the new chat.
    connect(empty, &DiscoverEmpty::askTapped, this, [this, query] {
      detach(startDiscoverChat(this, container_, query), "discover: ask instead");
    });
    column->addWidget(empty);
  }
  shown_.clear();
  for (const DiscoverCard& entry : ideas) {
    const DiscoverIdea& idea = entry.idea;
    auto* card = new DiscoverIdeaCard(idea, entry.saved, entry.picked);
    // The handlers copy the idea, or just its id, because the list of cards they come from ends
    // with this function while the widgets live on.
    connect(card, &DiscoverIdeaCard::tryTapped, this,
            [this, idea] { detach(tryDiscoverIdea(this, container_, idea), "discover: try"); });
    connect(card, &DiscoverIdeaCard::saveTapped, this, [this, id = idea.id] {
      detach(toggleSaveFrom(this, container_.read(discoverProvider), id), "discover: save");
    });
    connect(card, &DiscoverIdeaCard::shareTapped, this, [this, idea](std::optional<QRect> origin) {
      detach(shareDiscoverIdea(this, container_, idea, origin), "discover: share");
    });
    column->addWidget(card);
    // Room for the picked card's deeper shadow before the next card.
    if (entry.picked) column->addSpacing(kDiscoverPickedShadowRoom);
    shown_ << idea.id;
  }
  return box;
}

void DiscoverScreen::openLinked(const DiscoverFeed& feed) {
  if (!linkPending_ || !idea_) return;
  // Cleared before the lookup, so that the sheet opens once and not on every later render. An id
  // the feed does not contain is used up as well and is not tried again on the next load.
  linkPending_ = false;
  const DiscoverIdea* idea = feed.byId(*idea_);
  if (!idea) return;
  // After the frame that shows the feed, and only while the screen is still shown.
  QMetaObject::invokeMethod(
      this,
      [this, linked = *idea] {
        // Works on a copy of the idea, since the feed it was found in may have been replaced
        // before the event loop gets here.
        detach(tryDiscoverIdea(this, container_, linked), "discover: linked idea");
      },
      Qt::QueuedConnection);
}

QCoro::Task<> tryDiscoverIdea(QPointer<QWidget> screen, ProviderContainer& container,
                              DiscoverIdea idea) {
  // Counts the tap itself, so it is sent even if the sheet is then dismissed. Choosing to run the
  // idea adds a second event for the way chosen; going to set up apps adds none.
  container.read(discoverReporterProvider)->report({DiscoverEventKind::tryIt, idea.id, {}});
  // Reads what is known now and does not wait: while the apps are still loading, the sheet opens
  // without naming any connector.
  const AsyncValue<QList<ConnectedApp>> apps = container.readState(appsProvider);
  const QStringList missing = missingConnectorNames(idea.connectors, apps.valueOrNull());
  if (!screen) co_return;
  const std::optional<DiscoverTryChoice> choice =
      co_await showDiscoverTrySheet(screen, idea, missing);
  if (!choice || !screen) co_return;
  if (std::holds_alternative<DiscoverSetUpApps>(*choice)) {
    navigatorOf(screen, container)->push(QString::fromLatin1("/connectors"));
    co_return;
  }
  auto reporter = container.read(discoverReporterProvider);
  // std::get throws for another alternative, so a new kind of choice needs its own branch above
  // this line.
  switch (std::get<DiscoverRun>(*choice).execution) {
    case DiscoverExecution::once:
      reporter->report({DiscoverEventKind::once, idea.id, {}});
      co_await startDiscoverChat(screen, container, idea.instruction);
      break;
    // A routine is set up by asking for it in a chat: the instruction "Plan my week" is sent as
    // "Set this up as a routine for me: Plan my week". The intent below passes on the headline and
    // starts no chat.
    case DiscoverExecution::routine:
      reporter->report({DiscoverEventKind::routine, idea.id, {}});
      co_await startDiscoverChat(screen, container,
                                 QString::fromUtf8(kRoutinePrefix) + idea.instruction);
      break;
    case DiscoverExecution::intent:
      reporter->report({DiscoverEventKind::intent, idea.id, {}});
      navigatorOf(screen, container)->push(AppRoutes::newIntentWith(idea.headline));
      break;
  }
}

QCoro::Task<> startDiscoverChat(QPointer<QWidget> screen, ProviderContainer& container,
                                QString text) {
  // Taken before the wait: the screen may be gone when the chat has started.
  const std::shared_ptr<Navigator> navigator = navigatorOf(screen, container);
  auto chat = container.read(newChatProvider);
  std::optional<QString> id;
  try {
    id = co_await chat->start(std::move(text));
  } catch (const std::exception& e) {
    logLine(QString::fromLatin1("[discover] chat not started: ") + errorText(e));
  }
  // Tested before the id: once the screen is gone, a chat that did start is not opened and a
  // failure stays in the log.
  if (!screen) co_return;
  if (!id) {
    showMessage(screen, QString::fromUtf8(kCouldNotStart));
    co_return;
  }
  // Waits until the chat is closed again, so that the reload below fetches the feed for a screen
  // the user has come back to.
  co_await navigator->pushAndWait(AppRoutes::thread(*id));
  if (screen) co_await reloadQuietly(container.read(discoverProvider));
}

QCoro::Task<> shareDiscoverIdea(QPointer<QWidget> screen, ProviderContainer& container,
                                DiscoverIdea idea, std::optional<QRect> origin) {
  container.read(discoverReporterProvider)->report({DiscoverEventKind::share, idea.id, {}});
  const QString text = discoverShareText(idea);
  // Both are taken before the wait: the screen may be gone when the sheet closes.
  auto sharer = container.read(discoverSharerProvider);
  auto clipboard = container.read(clipboardProvider);
  // Carries the failure out of the handler, because C++ does not allow co_await inside a catch
  // block and the clipboard has to be awaited.
  bool shared = true;
  try {
    co_await (*sharer)(text, origin);
  } catch (const std::exception&) {
    // No share sheet on this desktop, or it failed: the text goes to the clipboard instead.
    shared = false;
  }
  if (shared) co_return;
  try {
    // The text was passed to the sharer as a copy, so it is still whole here. If the clipboard
    // fails too, the error is shown in place of the "Copied" toast.
    co_await clipboard->setText(text);
  } catch (const std::exception& e) {
    if (screen) showError(screen, e);
    co_return;
  }
  if (screen) BrivoToast::success(screen, QString::fromUtf8(kCopied));
}

void registerDiscoverScreens(ScreenRegistry& screens) {
  screens.add(ScreenId::discover, [](ProviderContainer& container, const ScreenArgs& args) {
    return new DiscoverScreen(container, args.idea);
  });
}
