#pragma once

#include <QColor>
#include <QWidget>
#include <chrono>
#include <functional>

class ClockAnimation;

// A soft edge laid over a scrolling body: the background colour fading to nothing, downwards
// (the top edge) or upwards (the bottom edge). It takes no touches.
class EdgeFade final : public QWidget {
  Q_OBJECT
 public:
  enum class Edge { top, bottom };
  // colour: the background it fades from, read at each paint.
  EdgeFade(Edge edge, std::function<QColor()> colour, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Edge edge_;
  std::function<QColor()> colour_;
};

// The page of a conversation (and of the home body): the header, then the body filling the rest
// with a 16 px fade at its top ("thread-top-fade") and a 20 px fade at its bottom
// ("thread-fade"), then the composer area, on the palette's background, which moves to the new
// theme's over 200 ms.
class ThreadFrame final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kTopFade = 16;
  static constexpr int kBottomFade = 20;
  static constexpr std::chrono::milliseconds kThemeFade{200};

  ThreadFrame(QWidget* header, QWidget* body, QWidget* composerArea, QWidget* parent = nullptr);

  QWidget* header() const { return header_; }
  QWidget* body() const { return body_; }
  QWidget* composerArea() const { return composerArea_; }
  // Puts another header or composer area in place of the one shown (which is deleted).
  void setHeader(QWidget* header);
  void setComposerArea(QWidget* composerArea);
  // The background drawn now.
  QColor background() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void placeFades();
  void themeChanged();

  QWidget* header_;
  QWidget* body_;
  QWidget* composerArea_;
  QWidget* bodyBox_;
  EdgeFade* topFade_;
  EdgeFade* bottomFade_;
  ClockAnimation* fade_;
  QColor from_;
  QColor to_;
};
