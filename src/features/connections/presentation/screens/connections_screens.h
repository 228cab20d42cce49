#pragma once

class ScreenRegistry;

// The list, the form and the page of trusted people and places.
void registerConnectionsScreens(ScreenRegistry& registry);
