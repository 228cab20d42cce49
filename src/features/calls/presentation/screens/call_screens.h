#pragma once

class ScreenRegistry;

// Registers the calls' screens for their routes ("/calls", "/calls/settings" and a call's page);
// start-up calls it before the first page.
void registerCallScreens(ScreenRegistry& registry);
