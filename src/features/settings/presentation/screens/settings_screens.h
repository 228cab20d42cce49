#pragma once

class ScreenRegistry;

// Registers the settings screens for their routes ("/memory", "/routines", "/rules",
// "/passwords", "/sign-ins"); start-up calls it before the first page.
void registerSettingsScreens(ScreenRegistry& registry);
