/*
 * Offers newly found chats for adding to the ones already read, within the caps for contacts and
 * groups. The two providers' values and the user's local choices, adds_ and preferredDrops_, go
 * through inputs into waNewChatsView, which yields the counts, the chats that could make room and
 * the keys to save. A tap changes only the local choices and draws the whole page again; the
 * choice is sent when add passes on the keys. busy_ takes the handlers off both buttons while a
 * request runs.
 */
#include "features/whatsapp_link/presentation/screens/whatsapp_new_chats_screen.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/page_header.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/screen_registry.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/state_views.h"
#include "core/widgets/thin_scroll_bar.h"
#include "features/whatsapp_link/presentation/providers/whatsapp_link_providers.h"
#include "features/whatsapp_link/presentation/screens/wa_navigation.h"
#include "features/whatsapp_link/presentation/widgets/wa_chat_row.h"

WhatsAppNewChatsScreen::WhatsAppNewChatsScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(screenName(ScreenId::whatsAppNewChats));
  fill_ = new QVBoxLayout(this);
  fill_->setContentsMargins(0, 0, 0, 0);
  fill_->setSpacing(0);
  const auto again = [this](const auto&) { render(); };
  subscriptions_.push_back(container_.listen(whatsAppLinkProvider, again));
  subscriptions_.push_back(container_.listen(waNewChatsProvider, again));
  // The listeners above aren't asked to fire at once, so the first draw is made here.
  render();
}

std::optional<WaNewChatsInputs> WhatsAppNewChatsScreen::inputs() const {
  const AsyncValue<WhatsAppLink> link = container_.readState(whatsAppLinkProvider);
  const AsyncValue<QList<WaChat>> fresh = container_.readState(waNewChatsProvider);
  // Empty until both values are there; a caller that dereferences the result must check that
  // first, as render does.
  if (!link.hasValue() || !fresh.hasValue()) return std::nullopt;
  return WaNewChatsInputs{.followed = link.value().picked.value_or(QList<WaChat>()),
                          .newChats = fresh.value(),
                          .maxContacts = link.value().maxContacts,
                          .maxGroups = link.value().maxGroups,
                          .adds = adds_.value_or(QSet<QString>()),
                          .preferredDrops = preferredDrops_};
}

void WhatsAppNewChatsScreen::render() {
  const AsyncValue<WhatsAppLink> link = container_.readState(whatsAppLinkProvider);
  const AsyncValue<QList<WaChat>> fresh = container_.readState(waNewChatsProvider);
  // Ticks all new chats once, when both values are first there. adds_ is optional so that a set
  // the user has emptied differs from one never filled: with three chats all unticked, the next
  // draw keeps zero ticks instead of restoring three. Chats that turn up later start unticked.
  if (!adds_ && link.hasValue() && fresh.hasValue()) {
    adds_.emplace();
    for (const WaChat& chat : fresh.value()) adds_->insert(chat.chatKey);
  }
  // Both point into the content about to be deleted, and the error and loading pages create no
  // buttons to replace them.
  add_ = nullptr;
  later_ = nullptr;
  QWidget* next = nullptr;
  const std::exception_ptr failure = link.hasError() ? link.error() : fresh.error();
  // An error takes the page only while one of the values is missing; with both in hand the list
  // stays.
  if (failure && (!link.hasValue() || !fresh.hasValue())) {
    next = new QWidget;
    auto* column = new QVBoxLayout(next);
    column->setContentsMargins(pagePadding(this));
    column->addWidget(new PageHeader(PageHeaderVariant::back, {}, {.onBack = [this] { back(); }}));
    column->addStretch(1);
    column->addWidget(new ErrorView(failure));
    column->addStretch(2);
  } else if (!link.hasValue() || !fresh.hasValue()) {
    next = new LoadingView;
  } else {
    const WaNewChatsInputs in = *inputs();
    const WaNewChatsView view = waNewChatsView(in);
    next = new QWidget;
    auto* outer = new QVBoxLayout(next);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* scroll = pageScroll(next);
    styleThinScrollBar(scroll->verticalScrollBar());
    outer->addWidget(scroll, 1);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(pagePadding(this, 16));
    column->setSpacing(12);
    column->addWidget(new PageHeader(PageHeaderVariant::back, {}, {.onBack = [this] { back(); }}));
    column->addSpacing(8);
    const qsizetype n = in.newChats.size();
    column->addWidget(
        new StyledText(QString::number(n) + QStringLiteral(" new ") +
                           (n == 1 ? QStringLiteral("chat") : QStringLiteral("chats")),
                       pageTitleStyle(28), [](const AppPalette& p) { return p.ink; }));
    column->addWidget(new QuietNote(QStringLiteral(
        "Add the ones Brivo should read, and it catches you up on them so you can reply.")));
    auto* count = new StyledText(
        QStringLiteral("Contacts ") + QString::number(view.contacts) + QStringLiteral(" of ") +
            QString::number(in.maxContacts) + QStringLiteral(" · Groups ") +
            QString::number(view.groups) + QStringLiteral(" of ") + QString::number(in.maxGroups),
        TextStyle{.size = 13}, [](const AppPalette& p) { return p.muted; });
    count->setObjectName(QStringLiteral("wa-new-count"));
    column->addWidget(count);
    for (const WaChat& chat : in.newChats) {
      auto* row = new WaChatRow(container_, chat, in.adds.contains(chat.chatKey), true, 0);
      connect(row, &WaChatRow::tapped, this, [this](const WaChat& tapped) {
        // QSet::remove returns true if the key was there, so this toggles the tick. adds_ is
        // filled by now, since rows are built only when both values exist.
        if (!adds_->remove(tapped.chatKey)) adds_->insert(tapped.chatKey);
        render();
      });
      column->addWidget(row);
    }
    if (!view.candidates.isEmpty()) {
      column->addSpacing(8);
      column->addWidget(new StyledText(QStringLiteral("To make room, Brivo stops reading:"),
                                       TextStyle{.size = 15, .weight = 500}));
      for (const WaChat& chat : view.candidates) {
        const bool dropped = view.drops.contains(chat.chatKey);
        auto* row = new WaChatRow(container_, chat, dropped, !dropped, 0);
        // in and view are locals of render, so the handler takes copies, and swapDrop works from
        // the state the tapped row was drawn from. Its result is a preference that the next
        // waNewChatsView call takes as input.
        connect(row, &WaChatRow::tapped, this, [this, in, view](const WaChat& tapped) {
          preferredDrops_ = swapDrop(in, view, tapped);
          render();
        });
        column->addWidget(row);
      }
    }
    column->addStretch(1);
    scroll->setWidget(page);

    // Sits outside the scroll area, so the buttons stay in view however long the list is.
    auto* bar = new QWidget;
    auto* buttons = new QHBoxLayout(bar);
    const QMargins padding = pagePadding(this, 16);
    buttons->setContentsMargins(padding.left(), 8, padding.right(), padding.bottom());
    buttons->setSpacing(12);
    later_ = new OutlinePill(QStringLiteral("Not now"),
                             busy_ ? std::function<void()>() : std::function<void()>([this] {
                               detach(notNow(), "put off the new chats");
                             }),
                             {.key = QStringLiteral("wa-new-later")});
    const QStringList keys = view.keysToSave;
    // Has no handler while a request runs or when nothing is ticked; with an empty choice, "Not
    // now" still works.
    add_ = new InkPill(
        QStringLiteral("Add"),
        busy_ || in.adds.isEmpty() ? std::function<void()>() : std::function<void()>([this, keys] {
          detach(add(keys), "add the new chats");
        }),
        {.key = QStringLiteral("wa-new-add")});
    buttons->addWidget(later_, 1);
    buttons->addWidget(add_, 1);
    outer->addWidget(bar);
  }
  // Keep the scroll where it was when the same page is drawn again.
  int scrolled = 0;
  if (content_)
    if (auto* old = content_->findChild<QScrollArea*>())
      scrolled = old->verticalScrollBar()->value();
  // A tap draws from inside the tapped row's own signal, so the old page is deleted later from the
  // event loop, not under the running handler.
  if (content_) {
    content_->hide();
    content_->deleteLater();
  }
  content_ = next;
  fill_->addWidget(content_);
  if (auto* scroll = content_->findChild<QScrollArea*>())
    scroll->verticalScrollBar()->setValue(scrolled);
}

void WhatsAppNewChatsScreen::back() { waNavigator(this, container_)->back(QStringLiteral("/")); }

// keys is taken by value because the request outlives the button handler that passed it, and the
// draw below replaces that button.
QCoro::Task<> WhatsAppNewChatsScreen::add(QStringList keys) {
  QPointer<WhatsAppNewChatsScreen> self(this);
  busy_ = true;
  render();
  // Taken before the request: the chats are added whether or not this page is still open when
  // the service answers, and the user is caught up on them in the thread either way.
  auto navigator = waNavigator(this, container_);
  auto actions = container_.read(waNewChatsActionsProvider);
  const auto request = [actions, keys] { return actions->add(keys); };
  auto [conversation, failure] = co_await settle(request);
  // With the page gone there is nowhere to show the failure. With it still open, the buttons get
  // their handlers back and the choices are kept for another try.
  if (failure) {
    if (!self) co_return;
    showError(this, failure);
    busy_ = false;
    render();
    co_return;
  }
  // The thread takes this page's place: back from it leads where this page came from. This page
  // goes wherever it stands, not whatever is on top: a page the user opened over it meanwhile
  // stays, and a page closed meanwhile has left the stack already. The thread goes on top first,
  // so the page below this one never shows in between.
  navigator->push(AppRoutes::thread(*conversation));
  // Checked only after the push: the thread opens even if this page was closed, and just the steps
  // below need the page.
  if (!self) co_return;
  navigator->remove(this);
  busy_ = false;
  render();
}

QCoro::Task<> WhatsAppNewChatsScreen::notNow() {
  QPointer<WhatsAppNewChatsScreen> self(this);
  busy_ = true;
  render();
  auto actions = container_.read(waNewChatsActionsProvider);
  const auto request = [actions] { return actions->dismiss(); };
  const auto [failure] = co_await settle(request);
  if (!self) co_return;
  if (failure) {
    showError(this, failure);
  } else {
    back();
    // back may have destroyed this page, so the pointer is checked again before busy_ is written.
    if (!self) co_return;
  }
  busy_ = false;
  render();
}
