#pragma once

// The sides of every page, between the window's edge and the page's content: the header's back
// circle, a thread's rows, the composer, cards and lists alike.
inline constexpr int kPageMargin = 20;
