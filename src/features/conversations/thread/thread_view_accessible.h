#pragma once

// Lets assistive technology read a thread list's rows; the thread list installs it once.
void installThreadViewAccessibility();
