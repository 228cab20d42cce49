#pragma once

class LiveEvents;

// "app.updated" puts the app in place in the apps list and "accounts.updated" replaces the linked
// accounts, while those lists exist; a resync the service asks for reloads both.
void registerAppsEvents(LiveEvents& events);
