#pragma once

class ScreenRegistry;

// The screens of "/", "/c/:id", "/chats" and the intents.
void registerConversationScreens(ScreenRegistry& registry);
