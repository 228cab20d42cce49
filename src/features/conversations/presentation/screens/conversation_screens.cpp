/*
 * Ties screen ids to the factories that build their widgets. A thread opens in the chat layout
 * with the id and start position taken from the arguments, conversations opens the list, and the
 * intent screens add their own entries through registerIntentScreens().
 */
#include "features/conversations/presentation/screens/conversation_screens.h"

#include "core/navigation/screen_registry.h"
#include "features/conversations/presentation/screens/conversations_screen.h"
#include "features/conversations/presentation/screens/intents_screen.h"
#include "features/conversations/presentation/screens/thread_screen.h"

void registerConversationScreens(ScreenRegistry& registry) {
  registry.add(ScreenId::thread,
               [](ProviderContainer& container, const ScreenArgs& args) -> QWidget* {
                 return new ThreadScreen(container, args.id, ThreadLayout::chat, args.startAtTop);
               });
  registry.add(ScreenId::conversations, [](ProviderContainer& container, const ScreenArgs&) {
    return static_cast<QWidget*>(new ConversationsScreen(container));
  });
  registerIntentScreens(registry);
}
