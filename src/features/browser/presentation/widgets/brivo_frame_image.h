#pragma once

#include <QString>
#include <optional>

#include "features/browser/domain/browser_frame.h"

// Where a frame's picture is fetched from. The full address, width included, is the key the frame
// store keeps it under, so each width of a frame is downloaded and kept on its own.
class BrivoFrameImage {
 public:
  static constexpr int kZoomWidth = 1200;

  // The served width for a logical width at a device pixel ratio: the first of 400, 800 and 1200
  // that covers it (1200 at most); none for a width under one pixel.
  static std::optional<int> servedWidthFor(double logicalWidth, double devicePixelRatio);
  // The address with "?w=" (or "&w=" after an existing query) and the width; unchanged without.
  static QString withWidth(const QString& address, std::optional<int> width);
  // The frame's address on the service with the width its class asks for; `screenWidth` and
  // `devicePixelRatio` describe the window, none when unknown.
  static QString addressOf(const BrowserFrame& frame, FrameWidth width, const QString& baseUrl,
                           std::optional<double> screenWidth, double devicePixelRatio);
};
