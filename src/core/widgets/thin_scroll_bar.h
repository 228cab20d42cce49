#pragma once

class QScrollBar;

// A thin scroll bar with a rounded muted thumb and no track, in the colours of the theme
// applied now. Call again after a theme change.
void styleThinScrollBar(QScrollBar* bar);
