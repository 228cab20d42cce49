#pragma once

class ScreenRegistry;

// Registers the login and waitlist screens for their routes; start-up calls it before the
// router shows its first page.
void registerAuthScreens(ScreenRegistry& registry);
