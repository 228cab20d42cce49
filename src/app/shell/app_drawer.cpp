/*
 * Builds the drawer once, in its constructor, as a header, a scrolling list and a footer, and then
 * lets two subscriptions change it. The conversations go through render, which keeps the latest
 * value, to renderRecents; the waiting count goes to the badges of the navigation rows. Typing in
 * the search field runs renderRecents again on the kept value. The rows, the recents and "New
 * chat" navigate through goTo, which takes hold of the router before it closes the drawer.
 */
#include "app/shell/app_drawer.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/router/app_router.h"
#include "app/router/router_providers.h"
#include "app/shell/app_nav_destination.h"
#include "app/shell/drawer_account_card.h"
#include "app/shell/drawer_tiles.h"
#include "app/shell/recents_view.h"
#include "core/design/app_theme.h"
#include "core/design/bits.h"
#include "core/design/brand.h"
#include "core/design/brivo_icons.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/errors/detach.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/route_location.h"
#include "core/widgets/brivo_loader.h"
#include "core/widgets/text_action.h"
#include "core/widgets/thin_scroll_bar.h"
#include "features/conversations/presentation/providers/home_providers.h"
#include "features/conversations/presentation/widgets/conversation_actions.h"
#include "features/notifications/presentation/app_badge_sync.h"

namespace {

constexpr int kSidePadding = 12;
// The header and the footer are frosted: the background shows through a little.
constexpr qreal kHeaderOpacity = 0.9;
constexpr qreal kFooterOpacity = 0.8;

// The one-pixel rule lies on the side facing the list: at the bottom of the header, at the top of
// the footer. Colours are read at each paint, so a repaint is enough after a theme change.
class FrostedStrip : public QWidget {
 public:
  FrostedStrip(qreal opacity, bool ruleBelow, QWidget* parent)
      : QWidget(parent), opacity_(opacity), ruleBelow_(ruleBelow) {
    setAttribute(Qt::WA_TranslucentBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const AppPalette palette = AppPalette::of(this);
    QPainter p(this);
    p.fillRect(rect(), ColorFade::fade(palette.background, opacity_));
    p.fillRect(QRectF(0, ruleBelow_ ? height() - 1 : 0, width(), 1), palette.hairline);
  }

 private:
  qreal opacity_;
  bool ruleBelow_;
};

class Hairline : public QWidget {
 public:
  explicit Hairline(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), AppPalette::of(this).hairline);
  }
};

}  // namespace

AppDrawer::AppDrawer(ProviderContainer& container, const QString& path, std::function<void()> close,
                     QWidget* errorContext, QWidget* parent)
    : QWidget(parent),
      container_(container),
      path_(path),
      close_(std::move(close)),
      errorContext_(errorContext) {
  setObjectName(QStringLiteral("app-drawer"));
  setFixedWidth(kWidth);
  setAutoFillBackground(false);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // Header.
  auto* header = new FrostedStrip(kHeaderOpacity, true, this);
  auto* headerBox = new QVBoxLayout(header);
  headerBox->setContentsMargins(20, 18, 20, 14);
  headerBox->setSpacing(6);
  headerBox->addWidget(new BrivoWordmark(30, header), 0, Qt::AlignLeft);
  headerBox->addWidget(new StyledText(
      QStringLiteral("Your AI. On your side."), TextStyle{.size = 12},
      [](const AppPalette& p) { return p.muted; }, header));
  column->addWidget(header);

  // The scrolling list.
  list_ = new QScrollArea(this);
  list_->setObjectName(QStringLiteral("drawer-list"));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setWidgetResizable(true);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* items = new QVBoxLayout(content);
  items->setContentsMargins(kSidePadding, 12, kSidePadding, 16);
  items->setSpacing(2);

  searchPill_ = new SearchPill(
      QStringLiteral("Search chats"),
      [this](const QString& text) {
        // Kept in a field because a later update of the conversations has to be filtered by the
        // same text.
        search_ = text;
        renderRecents();
      },
      QStringLiteral("drawer-search"), false, content);
  items->addWidget(searchPill_);
  items->addSpacing(8);
  themeToggle_ = new ThemeToggleTile(container, content);
  items->addWidget(themeToggle_);
  items->addSpacing(6);

  // Rows and paths are appended in step, main destinations first and then the others. setPath and
  // showWaitingCount find a row's destination by its index in main() + more(), so another order
  // here would mark and count the wrong rows.
  auto addRows = [&](const QList<AppNavDestination>& destinations) {
    for (const AppNavDestination& d : destinations) {
      const QString target = d.path;
      auto* row = new DrawerTile(
          d.icon, d.label, d.isActive(path_), 0,
          [this, target] {
            // Home goes through goHome so that the fresh start is asked for before the navigation.
            if (target == QLatin1String("/"))
              goHome();
            else
              goTo(target);
          },
          content);
      navRows_ << row;
      navPaths_ << d.path;
      items->addWidget(row);
    }
  };
  addRows(AppNavDestination::main());
  items->addWidget(new SectionCaps(QStringLiteral("More"), QMargins(12, 16, 12, 6), 0.12, content));
  addRows(AppNavDestination::more());
  items->addSpacing(14);
  items->addWidget(new Hairline(content));
  items->addWidget(
      new SectionCaps(QStringLiteral("Recents"), QMargins(12, 14, 12, 6), 0.12, content));

  // Holds the recents view and, in its place, the loader or a note; renderRecents decides which of
  // them is there.
  recentsBlock_ = new QWidget(content);
  recentsBox_ = new QVBoxLayout(recentsBlock_);
  recentsBox_->setContentsMargins(0, 0, 0, 0);
  recentsBox_->setSpacing(0);
  recentsModel_ = new RecentsModel(this);
  recentsView_ = new RecentsView(recentsModel_, recentsBlock_);
  recentsView_->setPath(path_);
  recentsView_->setOnOpen([this](const QString& id) { goTo(AppRoutes::thread(id)); });
  recentsView_->setOnLongPress([this](const Conversation& c) { openActions(c); });
  recentsBox_->addWidget(recentsView_);
  items->addWidget(recentsBlock_);
  // Takes up the spare height when the content is shorter than the viewport, so the rows stay
  // together at the top.
  items->addStretch(1);
  list_->setWidget(content);
  column->addWidget(list_, 1);

  // Footer.
  auto* footer = new FrostedStrip(kFooterOpacity, false, this);
  auto* footerBox = new QVBoxLayout(footer);
  footerBox->setContentsMargins(kSidePadding, 10, kSidePadding, 10);
  footerBox->setSpacing(8);
  // The card may call back after the drawer has been deleted; the guarded pointer then makes the
  // call do nothing.
  QPointer<AppDrawer> self(this);
  accountCard_ = new DrawerAccountCard(
      container,
      [self] {
        if (self && self->close_) self->close_();
      },
      errorContext, footer);
  footerBox->addWidget(accountCard_);
  // The account card opens upwards over the list's foot: the list moves up with it, so the rows
  // at its foot stay in view instead of going under the footer (once the list has its new height).
  connect(accountCard_, &DrawerAccountCard::panelGrew, this, [this](int pixels) {
    // With the list as context object, Qt drops the queued call if the list is destroyed first.
    QMetaObject::invokeMethod(
        list_,
        [list = list_, pixels] {
          // A scroll bar clamps its value to its range, and the range grows only once the list has
          // become shorter. With the bar at its end at 100 and a panel 60 high, setting 160 too
          // early would leave it at 100.
          list->verticalScrollBar()->setValue(list->verticalScrollBar()->value() + pixels);
        },
        Qt::QueuedConnection);
  });
  auto* plus = new IconView(
      BrivoIcon::add, 18, [](const AppPalette& p) { return p.onPrimary; }, nullptr);
  newChat_ = new InkPill(QStringLiteral("New chat"), [this] { goHome(); },
                         {.leading = plus, .height = 44, .key = QStringLiteral("new-chat")});
  newChat_->setParent(footer);
  footerBox->addWidget(newChat_);
  buildLine_ = new BuildLine(container, footer);
  footerBox->addWidget(buildLine_);
  column->addWidget(footer);

  // Subscribed last: Fire::now asks for a first call at once, and the callbacks use the rows, the
  // model and the recents layout made above.
  conversationsSub_ = container.listen(
      conversationsProvider, [this](const AsyncValue<ConversationList>& v) { render(v); },
      Fire::now);
  waitingSub_ = container.listen(
      waitingCountProvider, [this](const int& waiting) { showWaitingCount(waiting); }, Fire::now);
}

// Lets an open drawer follow the router. A conversation such as "/c/42" makes no navigation row
// active, since no destination lies above it; the recents are given the path as well.
void AppDrawer::setPath(const QString& path) {
  path_ = path;
  for (int i = 0; i < navRows_.size(); ++i) {
    const auto& all = AppNavDestination::main() + AppNavDestination::more();
    navRows_[i]->setActive(all[i].isActive(path));
  }
  recentsView_->setPath(path);
}

// Finds a row by its destination's exact path, unlike isActive: "/calls" gives a row, "/calls/7"
// gives null.
DrawerTile* AppDrawer::navRow(const QString& path) const {
  const int i = navPaths_.indexOf(path);
  return i < 0 ? nullptr : navRows_[i];
}

QWidget* AppDrawer::recentsNote() const { return note_; }

void AppDrawer::render(const AsyncValue<ConversationList>& conversations) {
  conversations_ = conversations;
  renderRecents();
}

void AppDrawer::showWaitingCount(int waiting) {
  // While the list loads the count is unknown (negative): no badge.
  const int shown = std::max(waiting, 0);
  // Each row is set on every call, so an old count cannot stay behind. Only destinations with
  // showsWaitingCount get the number; the others get 0.
  const auto& all = AppNavDestination::main() + AppNavDestination::more();
  for (int i = 0; i < navRows_.size(); ++i)
    navRows_[i]->setCount(all[i].showsWaitingCount ? shown : 0);
}

// Rebuilds the recents from conversations_ and search_, and can be run again at any time. The
// error is looked at only when there is no value: then a note offers another try, and without an
// error the loader shows. With a value, the matching conversations are listed in their given
// order, or a note says there are none.
void AppDrawer::renderRecents() {
  // The fields are cleared as the widgets are deleted, so neither is left pointing at a deleted
  // widget on the paths that make no new one.
  delete std::exchange(note_, nullptr);
  delete std::exchange(loader_, nullptr);
  const ConversationList* list = conversations_.valueOrNull();
  if (!list) {
    // Emptied as well as hidden, so rows from an earlier value do not linger in the model.
    recentsModel_->setConversations({});
    recentsView_->hide();
    if (conversations_.hasError()) {
      showNote(QStringLiteral("Couldn't load your chats."), [this] {
        detach(container_.read(conversationsProvider)->refresh(), "conversations refresh");
      });
    } else {
      auto* loader = new BrivoLoader(20, std::nullopt, recentsBlock_);
      loader->setObjectName(QStringLiteral("drawer-recents-loading"));
      loader_ = loader;
      recentsBox_->addWidget(loader, 0, Qt::AlignLeft);
      recentsBox_->setContentsMargins(12, 8, 0, 8);
    }
    return;
  }
  // Undoes the margins set for the loader, which would otherwise indent the rows.
  recentsBox_->setContentsMargins(0, 0, 0, 0);
  QList<Conversation> shown;
  for (const Conversation& c : *list)
    if (matchesSearch(c, search_)) shown << c;
  recentsModel_->setConversations(shown);
  recentsView_->setVisible(!shown.isEmpty());
  if (shown.isEmpty()) {
    // A search of blanks alone counts as no search when the wording is chosen.
    const bool searching = !search_.trimmed().isEmpty();
    showNote(searching ? QStringLiteral("No chats found.") : QStringLiteral("Nothing here yet."),
             {});
  }
}

// Expects the earlier note to be gone, as renderRecents sees to: note_ holds only one, and the
// next render deletes it through that field. An empty action gives a note without "Try again".
void AppDrawer::showNote(const QString& text, std::function<void()> action) {
  auto* note = new QWidget(recentsBlock_);
  note->setObjectName(QStringLiteral("drawer-recents-note"));
  auto* row = new QHBoxLayout(note);
  row->setContentsMargins(12, 6, 4, 6);
  row->setSpacing(6);
  auto* label = new StyledText(
      text, TextStyle{.size = 13}, [](const AppPalette& p) { return p.muted; }, note);
  label->setObjectName(QStringLiteral("drawer-recents-note-text"));
  row->addWidget(label, 1);
  if (action)
    row->addWidget(
        new TextAction(QStringLiteral("Try again"), std::move(action), {.fontSize = 13}, note));
  recentsBox_->addWidget(note);
  note_ = note;
}

void AppDrawer::goTo(const QString& path) {
  // Found before the drawer goes: closing it may delete this widget.
  QPointer<AppRouter> router = AppRouter::of(this);
  if (!router) router = container_.existing(routerProvider);
  if (close_) close_();
  if (!router) return;
  // Home is entered with go, even when it is already shown; other paths are pushed on top of the
  // current page.
  if (path == QLatin1String("/")) {
    router->go(path);
    return;
  }
  // Only the path is compared, without the query: on "/feed?card=7" the "/feed" row just closes
  // the drawer, and no second copy of the page is pushed.
  const QString now = RouteLocation::parse(router->location()).path;
  if (now != path) router->push(path);
}

void AppDrawer::goHome() {
  container_.read(homeFreshStartProvider)->start();
  goTo(QStringLiteral("/"));
}

void AppDrawer::openActions(const Conversation& conversation) {
  QPointer<AppDrawer> self(this);
  const QString threadPath = AppRoutes::thread(conversation.id);
  ProviderContainer* container = &container_;
  auto leaveIfShown = [self, threadPath, container] {
    // The drawer may have gone while the sheet was up; then so has the page it was over.
    if (!self) return;
    QPointer<AppRouter> router = AppRouter::of(self);
    if (!router) router = container->existing(routerProvider);
    // Without a router, the path last given to the drawer stands in for the current one.
    const QString current = router ? RouteLocation::parse(router->location()).path : self->path_;
    // Leaves only this conversation's page and those below it. With "/c/42" as threadPath,
    // "/c/42/browser" counts, while "/c/421" does not because of the added slash.
    if (current != threadPath && !current.startsWith(threadPath + QLatin1Char('/'))) return;
    if (self->close_) self->close_();
    if (router) router->go(QStringLiteral("/"));
  };
  detach(showConversationActions(this, container_, conversation, leaveIfShown),
         "conversation actions");
}

// Polish arrives before the drawer is first shown and gives the scroll bar its first style; a
// theme change renews it. The event still goes on to QWidget for its normal handling.
bool AppDrawer::event(QEvent* event) {
  if (event->type() == themeChangeEventType() || event->type() == QEvent::Polish)
    styleThinScrollBar(list_->verticalScrollBar());
  return QWidget::event(event);
}

// Automatic filling is off, so the background is painted here; it is also what shows through the
// header and the footer.
void AppDrawer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), AppPalette::of(this).background);
}
