#pragma once

class ScreenRegistry;

// The WhatsApp link, its chat picker and its new chats.
void registerWhatsAppScreens(ScreenRegistry& registry);
