/*
 * Builds and redraws the page of one connection from the state of its provider. A listener calls
 * render(), which shows a loading or error view, or else builds the page once and refills it with
 * each new state. The page is a column of fixed slots: filling empties and redraws the slots,
 * while the ask box and the tab pills stay the same widgets, so typed text outlives a refill. When
 * the page gives way to another view, forgetPage() must clear the pointers into it first.
 */
#include "features/connections/presentation/screens/connection_detail_screen.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QUuid>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/bits.h"
#include "core/design/page_header.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/di/core_providers.h"
#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/navigator.h"
#include "core/widgets/brivo_toast.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/icon_action.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/refresh_button.h"
#include "core/widgets/state_views.h"
#include "core/widgets/text_action.h"
#include "features/connections/domain/connection_rules.h"
#include "features/connections/presentation/widgets/connection_detail_parts.h"
#include "features/connections/presentation/widgets/connection_row.h"
#include "features/connections/presentation/widgets/form_parts.h"
#include "features/connections/presentation/widgets/handoff_sheet.h"
#include "features/settings/presentation/providers/settings_lists.h"
#include "features/settings/presentation/widgets/routine_form.h"

namespace {

// A rule in the hairline colour at 60 %.
class HairlineRule final : public QWidget {
 public:
  HairlineRule() { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), ColorFade::fade(AppPalette::of(this).hairline, 0.6));
  }
};

// The suggested routine: a rounded box in the secondary colour.
class SuggestionBox final : public QWidget {
 public:
  SuggestionBox() {
    setObjectName(QStringLiteral("connection-suggestion"));
    // The corners outside the rounded path aren't painted, so what lies behind the box has to show
    // through there.
    setAttribute(Qt::WA_TranslucentBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(roundedPath(QRectF(rect()), 20), AppPalette::of(this).secondary);
  }
};

// The name is used only while asking is possible: "Corner Shop" gives "Ask Corner Shop to get
// onions tomorrow", and for a disconnected entry the name is ignored.
QString askHint(const QString& name, bool enabled) {
  return enabled ? QStringLiteral("Ask ") + name + QStringLiteral(" to get onions tomorrow")
                 : QStringLiteral("Reconnect them to ask");
}

}  // namespace

ConnectionDetailScreen::ConnectionDetailScreen(ProviderContainer& container, QString id,
                                               QWidget* parent)
    : QWidget(parent), container_(container), id_(std::move(id)) {
  setObjectName(QStringLiteral("ConnectionDetailScreen"));
  outer_ = new QVBoxLayout(this);
  outer_->setContentsMargins(0, 0, 0, 0);
  outer_->setSpacing(0);
  addRefreshShortcut(this, [this] { detach(refresh(), "connection page: refresh"); });
  // Subscribes last, because Fire::now has render() called for the state already there, and
  // render() puts its view into outer_.
  detailSub_ = container_.listen(
      connectionDetailProvider(id_), [this](const AsyncValue<ConnectionDetail>&) { render(); },
      Fire::now);
}

ConnectionDetailScreen::~ConnectionDetailScreen() = default;

// Hands out a copy, so callers can hold it across a dialog while the provider moves on. Empty
// while there is no value, in which case the actions that need it return without doing anything.
std::optional<ConnectionDetail> ConnectionDetailScreen::shownDetail() const {
  const AsyncValue<ConnectionDetail> state = container_.readState(connectionDetailProvider(id_));
  if (const ConnectionDetail* detail = state.valueOrNull()) return *detail;
  return std::nullopt;
}

void ConnectionDetailScreen::setBody(QWidget* body, const QString& state) {
  if (body_ == body) return;
  replaceBody(outer_, body_, body);
  shown_ = state;
}

void ConnectionDetailScreen::render() {
  const AsyncValue<ConnectionDetail> state = container_.readState(connectionDetailProvider(id_));
  // A value is looked for before an error, so a state that carries both keeps the page and its
  // typed text.
  if (const ConnectionDetail* detail = state.valueOrNull()) {
    if (!page_) buildPage();
    fillPage(*detail);
    return;
  }
  // From here the page is replaced. Its pointers go first, so that page_ is null and the next
  // value builds a new page instead of filling the old one.
  forgetPage();
  if (state.hasError()) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(pagePadding(this));
    column->addWidget(
        new PageHeader(PageHeaderVariant::back, QStringLiteral("Connection"),
                       {.onBack = [this] { goBack(this, QStringLiteral("/connections")); },
                        .titleSize = PageHeader::kLargeTitleSize}));
    // The callback only invalidates the provider; the states that follow reach render() through
    // the listener, which swaps this view out.
    auto* error = new ErrorView(state.error(),
                                [this] { container_.invalidate(connectionDetailProvider(id_)); });
    error->setObjectName(QStringLiteral("connection-error"));
    column->addWidget(error, 1);
    setBody(box, QStringLiteral("error"));
    return;
  }
  auto* loading = new LoadingView;
  loading->setObjectName(QStringLiteral("connection-loading"));
  setBody(loading, QStringLiteral("loading"));
}

// Lays out the parts that stay for the life of the page, in order from top to bottom. What depends
// on the connection is left to fillPage(), which has to follow, as the slots and the ask box's
// label are still empty here.
void ConnectionDetailScreen::buildPage() {
  QScrollArea* scroll = thinPageScroll();
  QVBoxLayout* column = pageColumn(scroll, this);
  // Each call adds an empty layout at the current end of the column, so the order of these calls
  // is the order on the page. A slot keeps its place while its content is cleared and put back.
  const auto slot = [column] {
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    column->addLayout(layout);
    return layout;
  };
  headerSlot_ = slot();
  infoSlot_ = slot();
  column->addWidget(fixedGap(18));
  // Stands directly in the column and not in a slot, so a refill keeps the text and the cursor.
  ask_ = new BrivoField(BrivoFieldOptions{
      .hint = QString(),
      .label = QString(),
      .minLines = 1,
      .maxLines = 3,
      .key = QStringLiteral("connection-ask"),
      .capitalization = TextCapitalization::sentences,
      .action = KeyboardAction::send,
      .onSubmit = [this](const QString&) { askBrivo(); },
  });
  column->addWidget(ask_);
  suggestionSlot_ = slot();
  column->addWidget(fixedGap(16));
  // Starts from tab_, which belongs to the screen, so a page built anew after an error opens on
  // the tab chosen before.
  tabs_ = new SegmentedPills(
      {QStringLiteral("Activity"), QStringLiteral("Routines"), QStringLiteral("About")}, tab_,
      [this](int index) { selectTab(index); });
  tabs_->setObjectName(QStringLiteral("connection-tabs"));
  column->addWidget(tabs_);
  column->addWidget(fixedGap(16));
  tabSlot_ = slot();
  column->addWidget(fixedGap(24));
  column->addWidget(new HairlineRule);
  column->addWidget(fixedGap(8));
  actionsSlot_ = slot();
  column->addStretch(1);
  // Marks the page as built: render() builds another only while this is null.
  page_ = scroll;
  setBody(scroll, QStringLiteral("page"));
}

// Runs again whenever render() has a value, tab changes included, so it has to be repeatable: each
// slot is cleared before it is filled.
void ConnectionDetailScreen::fillPage(const ConnectionDetail& detail) {
  const Connection& connection = detail.connection;
  const ConnectionDraft& d = connection.draft;
  // Kept for askBrivo() and syncBusy(), which both need it outside this call; it has to be set
  // before the syncBusy() at the end chooses the hint.
  disconnected_ = connection.disconnected;

  // Header.
  clearLayout(headerSlot_);
  auto* trailing = new QWidget;
  auto* trailingRow = new QHBoxLayout(trailing);
  trailingRow->setContentsMargins(0, 0, 0, 0);
  trailingRow->setSpacing(4);
  auto* refreshButton =
      new RefreshButton([this] { detach(refresh(), "connection page: refresh"); });
  refreshButton->setObjectName(QStringLiteral("connection-refresh"));
  trailingRow->addWidget(refreshButton);
  auto* edit = new IconAction(BrivoIcon::edit, QStringLiteral("Edit ") + d.name,
                              [this] { navigate(AppRoutes::editConnection(id_)); });
  edit->setObjectName(QStringLiteral("connection-edit"));
  trailingRow->addWidget(edit);
  header_ = new PageHeader(
      PageHeaderVariant::back, d.name,
      PageHeaderOptions{
          .subtitle = d.category + QStringLiteral(" · ") +
                      (d.kind == ConnectionKind::business ? QStringLiteral("Business or place")
                                                          : QStringLiteral("Person")),
          .trailing = trailing,
          .onBack = [this] { goBack(this, QStringLiteral("/connections")); },
          .titleSize = PageHeader::kLargeTitleSize});
  header_->setObjectName(QStringLiteral("connection-header"));
  headerSlot_->addWidget(header_);

  // Who and how.
  clearLayout(infoSlot_);
  infoSlot_->addWidget(fixedGap(16));
  auto* info = new QWidget;
  auto* infoRow = new QHBoxLayout(info);
  infoRow->setContentsMargins(0, 0, 0, 0);
  infoRow->setSpacing(14);
  infoRow->addWidget(new ConnectionAvatar(connection, 52), 0, Qt::AlignVCenter);
  auto* lines = new QVBoxLayout;
  lines->setSpacing(2);
  auto* number = new StyledText(connection.number(), TextStyle{.size = 16, .weight = 500}, &ink);
  number->setObjectName(QStringLiteral("connection-number"));
  lines->addWidget(number);
  if (!d.role.isEmpty()) lines->addWidget(new StyledText(d.role, TextStyle{.size = 14}, &muted));
  // One line covers both states, and being disconnected wins: an entry that is disconnected and
  // opted out shows only the first text, in the danger colour.
  if (connection.disconnected || d.optedOut) {
    const bool paused = connection.disconnected;
    auto* state = new StyledText(paused ? QStringLiteral("Disconnected · routines paused")
                                        : QStringLiteral("Opted out of messages"),
                                 TextStyle{.size = 14}, [paused](const AppPalette& p) {
                                   return paused ? p.danger : p.muted;
                                 });
    state->setObjectName(QStringLiteral("connection-state"));
    lines->addWidget(state);
  }
  infoRow->addLayout(lines, 1);
  infoSlot_->addWidget(info);

  // Ask.
  // The label is upper case, as its section caps were made.
  if (ask_->labelText())
    ask_->labelText()->setText((QStringLiteral("Ask Brivo about ") + d.name).toUpper());

  // Suggestion.
  clearLayout(suggestionSlot_);
  if (QWidget* suggestion = suggestionFor(connection)) {
    suggestionSlot_->addWidget(fixedGap(16));
    suggestionSlot_->addWidget(suggestion);
  }

  // Tabs.
  int enabledRoutines = 0;
  // Only routines switched on are counted: three routines with one switched off give a badge of 2.
  // The activity badge is the full length of its list.
  for (const Routine& routine : detail.routines) enabledRoutines += routine.enabled ? 1 : 0;
  tabs_->setBadges({int(detail.activity.size()), enabledRoutines, 0});
  tabs_->setSelected(tab_);
  clearLayout(tabSlot_);
  tabSlot_->addWidget(tabContent(detail));

  clearLayout(actionsSlot_);
  actionsSlot_->addWidget(actionsFor(connection));
  // The action buttons were just made and start enabled, so a refill during a running action has
  // to disable them again.
  syncBusy();
}

// Returns null when there is nothing to suggest: dismissed, disconnected, or any routine present,
// even one switched off. The caller then leaves out the gap as well.
QWidget* ConnectionDetailScreen::suggestionFor(const Connection& connection) {
  if (connection.suggestionDismissed || connection.disconnected) return nullptr;
  const std::optional<ConnectionDetail> detail = shownDetail();
  if (!detail || !detail->routines.isEmpty()) return nullptr;
  auto* box = new SuggestionBox;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(16, 14, 16, 12);
  column->setSpacing(6);
  column->addWidget(new SectionCaps(QStringLiteral("Suggested routine")));
  auto* text = new StyledText(suggestedRoutine(connection).instruction,
                              TextStyle{.size = 14.5, .lineHeight = 1.4}, &ink);
  text->setObjectName(QStringLiteral("connection-suggestion-text"));
  column->addWidget(text);
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  row->addWidget(new OutlinePill(
      QStringLiteral("Set it up"), [this] { detach(newRoutine(), "connection page: new routine"); },
      PillOptions{.expand = false,
                  .height = 38,
                  .fontSize = 14,
                  .padding = 16,
                  .key = QStringLiteral("connection-suggestion-setup")}));
  auto* notNow = new TextAction(QStringLiteral("Not now"), [this] {
    run([this]() -> QCoro::Task<> {
      const QString id = id_;
      auto list = container_.read(connectionsProvider);
      auto detail = container_.read(connectionDetailProvider(id));
      // The box isn't hidden here. It goes when the refreshed connection comes back with
      // suggestionDismissed set and the slot is refilled.
      co_await list->dismissSuggestion(id);
      co_await detail->refresh();
    });
  });
  notNow->setObjectName(QStringLiteral("connection-suggestion-dismiss"));
  row->addWidget(notNow);
  row->addStretch(1);
  column->addLayout(row);
  return box;
}

// Makes a new widget for the chosen tab on each fill, so a list keeps no state of its own from one
// fill to the next. Any tab other than routines or about falls through to the activity.
QWidget* ConnectionDetailScreen::tabContent(const ConnectionDetail& detail) {
  if (tab_ == routines) {
    auto* list = new ConnectionRoutineList(detail.routines, detail.connection.disconnected);
    connect(list, &ConnectionRoutineList::toggle, this, [this](const Routine& routine, bool on) {
      if (busy_) {
        // A dropped switch goes back to what is saved.
        render();
        return;
      }
      run([this, routine, on]() -> QCoro::Task<> {
        auto routinesList = container_.read(routinesProvider);
        auto page = container_.read(connectionDetailProvider(id_));
        co_await routinesList->setEnabled(routine, on);
        co_await page->refresh();
      });
    });
    connect(list, &ConnectionRoutineList::edit, this, [this](const Routine& routine) {
      // Takes what it needs as parameters so that they live in the coroutine's frame while the
      // sheet is open; the list that sent the signal may be replaced by a refill meanwhile.
      const auto edit = [](QPointer<ConnectionDetailScreen> self, ProviderContainer& container,
                           Routine routine) -> QCoro::Task<> {
        co_await showEditRoutineSheet(self, container, routine);
        if (self) co_await self->refresh();
      };
      detach(edit(QPointer(this), container_, routine), "connection page: routine");
    });
    connect(list, &ConnectionRoutineList::add, this,
            [this] { detach(newRoutine(), "connection page: new routine"); });
    connect(list, &ConnectionRoutineList::seeAll, this,
            [this] { navigate(QStringLiteral("/routines")); });
    return list;
  }
  if (tab_ == about) return new ConnectionAbout(detail.connection);
  auto* list = new ConnectionActivityList(detail.activity, *container_.read(clockProvider));
  connect(list, &ConnectionActivityList::review, this, [this](const ConnectionActivity& item) {
    detach(handoff(item), "connection page: handoff");
  });
  connect(list, &ConnectionActivityList::openChat, this,
          [this](const QString& conversationId) { navigate(AppRoutes::thread(conversationId)); });
  return list;
}

// The first button swaps text and icon with the state, but both forms call toggleDisconnected(),
// which works out the direction itself.
QWidget* ConnectionDetailScreen::actionsFor(const Connection& connection) {
  auto* row = new QWidget;
  auto* buttons = new QHBoxLayout(row);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(8);
  const bool paused = connection.disconnected;
  auto* disconnect = new TextAction(
      paused ? QStringLiteral("Reconnect") : QStringLiteral("Disconnect"),
      [this] { detach(toggleDisconnected(), "connection page: disconnect"); },
      TextActionStyle{.icon = paused ? BrivoIcon::link : BrivoIcon::linkOff});
  disconnect->setObjectName(QStringLiteral("connection-disconnect"));
  auto* remove = new TextAction(
      QStringLiteral("Delete"), [this] { detach(deleteConnection(), "connection page: delete"); },
      TextActionStyle{.color = [](const AppPalette& p) { return p.danger; },
                      .icon = BrivoIcon::deleteOutline});
  remove->setObjectName(QStringLiteral("connection-delete"));
  buttons->addWidget(disconnect);
  buttons->addWidget(remove);
  buttons->addStretch(1);
  // Replaces the pointers to the last row's buttons, which went when the slot was cleared.
  // syncBusy() needs the new ones.
  busyControls_ = {disconnect, remove};
  return row;
}

// Brings the enabled states and the hint in line with busy_ and disconnected_. The ask box itself
// stays open for typing during an action; askBrivo() does the refusing.
void ConnectionDetailScreen::syncBusy() {
  for (const QPointer<QWidget>& control : std::as_const(busyControls_))
    if (control) control->setEnabled(!busy_);
  if (!ask_) return;
  const std::optional<ConnectionDetail> detail = shownDetail();
  const QString name = detail ? detail->connection.draft.name : QString();
  if (QPlainTextEdit* editor = ask_->textEdit())
    editor->setPlaceholderText(askHint(name, !disconnected_));
}

// Covers every pointer into the page, so a callback coming later finds null and not a widget that
// has been replaced. The chosen tab and disconnected_ stay.
void ConnectionDetailScreen::forgetPage() {
  page_ = nullptr;
  header_ = nullptr;
  headerSlot_ = infoSlot_ = suggestionSlot_ = tabSlot_ = actionsSlot_ = nullptr;
  ask_ = nullptr;
  tabs_ = nullptr;
  busyControls_.clear();
}

// Choosing the current tab again does nothing, so no second subscription or redraw is made.
void ConnectionDetailScreen::selectTab(int tab) {
  if (tab == tab_) return;
  tab_ = tab;
  // While the routines show, the user's routine list stays loaded and redraws the page.
  if (tab_ == routines)
    routinesSub_ = container_.listen(routinesProvider,
                                     [this](const AsyncValue<QList<Routine>>&) { render(); });
  else
    routinesSub_ = Subscription();
  render();
}
