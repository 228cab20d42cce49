/*
 * Shows a conversation's pane when it is given an id and the home body when it is not, a choice
 * fixed for the screen's life. It also reports its id to the shared open conversation id, both
 * times through a queued call.
 */
#include "features/conversations/presentation/screens/thread_screen.h"

#include <QCoreApplication>
#include <QVBoxLayout>

#include "features/conversations/home/new_chat_view.h"
#include "features/conversations/presentation/providers/conversations_providers.h"

ThreadScreen::ThreadScreen(ProviderContainer& container, std::optional<QString> conversationId,
                           ThreadLayout layout, bool atStart, QWidget* parent)
    : QWidget(parent), id_(std::move(conversationId)) {
  setObjectName(QStringLiteral("ThreadScreen"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  if (id_) {
    pane_ = new ThreadPane(container, *id_, layout, atStart);
    column->addWidget(pane_);
  } else {
    home_ = new NewChatView(container);
    column->addWidget(home_);
  }
  auto open = container.read(openConversationIdProvider);
  open_ = open;
  // Never during a build or a tear-down: a newer screen's id is written after this one's.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [weak = open_, id = id_] {
        if (auto open = weak.lock()) open->set(id);
      },
      Qt::QueuedConnection);
}

ThreadScreen::~ThreadScreen() {
  if (!id_) return;
  // The queued call copies the id and the weak pointer, because this screen is gone when it runs.
  // A home screen has no id to clear.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [weak = open_, id = *id_] {
        if (auto open = weak.lock()) open->clearIf(id);
      },
      Qt::QueuedConnection);
}
