#pragma once

class ScreenRegistry;

// The apps screen ("/apps", "/connectors"), an app's page ("/apps/:slug") and the wallet.
void registerAppsScreens(ScreenRegistry& registry);
