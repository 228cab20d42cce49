/*
 * Shows the conversations in a centred, scrolling column whose body switches between loading,
 * error, empty and the rows. The subscription made at the end of the constructor drives render(),
 * which picks the body from the provider's state. setBody() swaps the widget and records the
 * state's name, while showRows() keeps one list view and feeds its model. A refresh only asks the
 * provider to reload; what comes of it arrives through the same subscription.
 */
#include "features/conversations/presentation/screens/conversations_screen.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "core/design/app_theme.h"
#include "core/design/menu_button.h"
#include "core/di/core_providers.h"
#include "core/errors/detach.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/navigator.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/refresh_button.h"
#include "core/widgets/screen_header.h"
#include "core/widgets/state_views.h"
#include "core/widgets/thin_scroll_bar.h"
#include "features/conversations/presentation/widgets/conversation_actions.h"
#include "features/conversations/thread/conversation_list_view.h"

namespace {
// Rows past this one all enter together.
constexpr int kLastStagger = 12;
}  // namespace

// Row 0 enters at 350 ms, row 3 at 350 + 180 = 530 ms, and row 12 with all rows after it at 350 +
// 720 = 1070 ms, so a long list doesn't keep its last rows waiting.
Clock::Duration ConversationsScreen::rowEntrance(int index) {
  return std::chrono::milliseconds(350 + 60 * std::min(index, kLastStagger));
}

ConversationsScreen::ConversationsScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container), model_(new ConversationListModel(this)) {
  setObjectName(QStringLiteral("ConversationsScreen"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  styleThinScrollBar(scroll_->verticalScrollBar());
  shadeUnderMenu(scroll_);
  outer->addWidget(scroll_);

  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* centring = new QHBoxLayout(content);
  centring->setContentsMargins(screenListPadding(this));
  auto* column = new QWidget(content);
  column->setMaximumWidth(kMaxWidth);
  centring->addStretch(1);
  // The stretch of 1000 against 1 on either side gives the column nearly all the width until it
  // reaches kMaxWidth. Beyond that the two side stretches share the rest: 1000 px inside the
  // margins leave 160 px on each side.
  centring->addWidget(column, 1000);
  centring->addStretch(1);
  scroll_->setWidget(content);

  auto* items = new QVBoxLayout(column);
  items->setContentsMargins(0, 0, 0, 0);
  items->setSpacing(0);
  auto* refreshButton = new RefreshButton([this] { detach(refresh(), "conversations refresh"); });
  refreshButton->setObjectName(QStringLiteral("conversations-refresh"));
  header_ = new ScreenHeader(QStringLiteral("Conversations"),
                             QStringLiteral("Everything I've done for you, kept as threads."), 18,
                             nullptr, refreshButton);
  items->addWidget(header_);
  items->addSpacing(20);
  bodyLayout_ = new QVBoxLayout;
  bodyLayout_->setContentsMargins(0, 0, 0, 0);
  items->addLayout(bodyLayout_, 1);
  items->addStretch(0);
  addRefreshShortcut(this, [this] { detach(refresh(), "conversations refresh"); });

  // Fire::now runs render() during this call, so the subscription comes last: bodyLayout_ must
  // exist by then.
  subscription_ = container_.listen(
      conversationsProvider, [this](const AsyncValue<ConversationList>& state) { render(state); },
      Fire::now);
}

// Nothing of the screen is used after the wait, so the coroutine can finish after the screen is
// gone.
QCoro::Task<> ConversationsScreen::refresh() {
  auto list = container_.read(conversationsProvider);
  co_await list->refresh();
}

QStringList ConversationsScreen::rowIds() const { return list_ ? list_->rowIds() : QStringList(); }

// The navigator around this widget comes first; the container's own serves a screen that has none
// around it.
void ConversationsScreen::open(const QString& id) {
  if (Navigator* navigator = Navigator::of(this))
    navigator->go(AppRoutes::thread(id));
  else
    container_.read(navigatorProvider)->go(AppRoutes::thread(id));
}

void ConversationsScreen::render(const AsyncValue<ConversationList>& state) {
  // A list being reloaded, or whose reload failed, stays on screen.
  if (const ConversationList* list = state.valueOrNull()) {
    if (list->isEmpty()) {
      // A repeated empty state keeps the view already shown instead of building the same one
      // again. The loading state below does likewise.
      if (shown_ == QLatin1String("empty")) return;
      auto* view = new EmptyView(
          QStringLiteral("No chats yet"),
          QStringLiteral("Ask Brivo something on Home and your chats will show up here."),
          BrivoPose::sleeping);
      view->setObjectName(QStringLiteral("conversations-empty"));
      setBody(view, QStringLiteral("empty"));
      return;
    }
    showRows(*list);
    return;
  }
  // Reached only without a list to show. The view is built anew each time, because the error may
  // differ from the one on screen.
  if (state.hasError()) {
    auto* view = new ErrorView(state.error(), [this] { detach(refresh(), "conversations retry"); });
    view->setObjectName(QStringLiteral("conversations-error"));
    setBody(view, QStringLiteral("error"));
    return;
  }
  if (shown_ == QLatin1String("loading")) return;
  auto* view = new LoadingView;
  view->setMinimumHeight(160);
  view->setObjectName(QStringLiteral("conversations-loading"));
  setBody(view, QStringLiteral("loading"));
}

// The old body goes through deleteLater() because the call can come from inside it, as when its
// retry button sets off a reload. list_ is cleared along with its view, since showRows() takes a
// null list_ as the sign to build a new one and would otherwise use a deleted widget.
void ConversationsScreen::setBody(QWidget* body, const QString& state) {
  if (body_ && body_ != body) {
    bodyLayout_->removeWidget(body_);
    body_->hide();
    body_->deleteLater();
    if (body_ == list_) list_ = nullptr;
  }
  body_ = body;
  shown_ = state;
  if (body_->parent() != this) bodyLayout_->addWidget(body_);
}

void ConversationsScreen::showRows(const ConversationList& list) {
  if (!list_) {
    // A list shown again after another state enters afresh.
    model_->setConversations({});
    list_ = new ConversationListView(model_, &ConversationsScreen::rowEntrance);
    connect(list_, &ConversationListView::opened, this, &ConversationsScreen::open);
    connect(list_, &ConversationListView::actionsRequested, this, [this](const Conversation& c) {
      detach(showConversationActions(this, container_, c), "conversation actions");
    });
    setBody(list_, QStringLiteral("list"));
  }
  // A new view is in place, with an empty model, before its rows arrive. When the list is already
  // shown, this is the only step: the view stays and just the model changes.
  model_->setConversations(list);
}
