/*
 * Runs the rename and delete flow of one conversation as a coroutine. A sheet is shown first; its
 * two rows change nothing themselves but close it with an Action, and the coroutine resumes with
 * that value. It then asks for a new title or a confirmation, and calls the object read from
 * conversationsProvider once the answer is in. Each wait can outlive the widget that started it,
 * so the context is held by a guarded pointer throughout.
 */
#include "features/conversations/presentation/widgets/conversation_actions.h"

#include <QPointer>
#include <QVBoxLayout>

#include "core/design/brivo_icons.h"
#include "core/widgets/brivo_sheet.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/page_layout.h"
#include "features/conversations/presentation/providers/conversations_providers.h"

namespace {

enum class Action { rename, remove };

QWidget* buildSheet(BrivoSheet& sheet, const Conversation& conversation) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 8);
  column->setSpacing(4);
  auto* title = new StyledText(
      conversation.displayTitle(), TextStyle{.size = 16, .weight = 500},
      [](const AppPalette& p) { return p.ink; }, content);
  title->setMaxLines(2);
  column->addWidget(title);
  column->addSpacing(8);
  // The row callbacks hold the sheet weakly, so a tap handled after its destruction does nothing.
  QPointer<BrivoSheet> owner(&sheet);
  auto* rename = new LinkRow(
      QStringLiteral("Rename"), {},
      [owner] {
        if (owner) owner->popWith(Action::rename);
      },
      new IconView(BrivoIcon::edit, 20));
  rename->setObjectName(QStringLiteral("conversation-rename"));
  column->addWidget(rename);
  const auto danger = [](const AppPalette& p) { return p.danger; };
  auto* remove = new LinkRow(
      QStringLiteral("Delete"), {},
      [owner] {
        if (owner) owner->popWith(Action::remove);
      },
      new IconView(BrivoIcon::deleteOutline, 20, danger));
  remove->setObjectName(QStringLiteral("conversation-delete"));
  remove->titleText()->setColorFn(danger);
  column->addWidget(remove);
  return content;
}

}  // namespace

QCoro::Task<> showConversationActions(QWidget* context, ProviderContainer& container,
                                      Conversation conversation, std::function<void()> onDeleted) {
  QPointer<QWidget> guard(context);
  // Named, not a temporary: GCC 12 destroys a lambda converted to std::function inside a
  // co_await expression twice.
  const BrivoSheet::Builder builder = [conversation](BrivoSheet& sheet) {
    return buildSheet(sheet, conversation);
  };
  const std::optional<Action> action = co_await showBrivoSheet<Action>(context, builder);
  // No choice ends the flow, and so does a context destroyed while the sheet was open, since the
  // dialogs below are shown over it.
  if (!action || !guard) co_return;
  auto list = container.read(conversationsProvider);
  try {
    if (*action == Action::rename) {
      const std::optional<QString> title =
          co_await promptText(guard, conversation.title, QStringLiteral("Rename conversation"));
      if (!title) co_return;
      co_await list->rename(conversation.id, *title);
      co_return;
    }
    const bool confirmed = co_await confirm(
        guard, QStringLiteral("Delete"), QStringLiteral("Delete this conversation?"),
        QStringLiteral("Its messages are deleted for good."), true);
    if (!confirmed) co_return;
    co_await list->deleteConversation(conversation.id);
    // Reached once the deletion has finished without an exception, so a failed or declined delete
    // does not trigger the callback.
    if (onDeleted) onDeleted();
  } catch (const std::exception&) {
    if (guard) showError(guard, std::current_exception());
  }
}
