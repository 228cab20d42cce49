#pragma once

class ProviderContainer;

// Plugs every feature into the registries the application shares: the screens of its routes,
// the live events it takes, and what it forgets of a user who leaves. Called once per container,
// before anything reads those registries.
void wireFeatures(ProviderContainer& container);
