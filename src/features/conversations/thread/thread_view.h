#pragma once

#include <QAbstractScrollArea>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/design/page_margin.h"
#include "features/conversations/thread/message_row_layout.h"
#include "features/conversations/thread/thread_list_model.h"

class ClockAnimation;
class MediaThumbnails;
class TaskTimeline;
class ThreadRowWidgets;

// The thread list: a reversed list whose scroll offset 0 is the newest end at the bottom and
// whose offsets grow towards older rows. It lays out and paints only the rows in view, from a
// layout per row key that is dropped when the row's value changes; rows never laid out count
// with an estimated height, and row extents sit in a Fenwick tree, so one row's new height costs
// O(log n). Links, "Not sent. Tap to retry" and "Load earlier messages" are hit regions; the text
// of a row can be selected with the mouse and copied. A run of the assistant's steps is a
// TaskTimeline widget laid over its row, made only while the row is in view; whether it is open
// is kept by key when it leaves. The pictures and files of a message are MediaThumbnails laid
// over the row's media block the same way: made when the row comes into view, gone when it
// leaves. Rows near the view that were never laid out are laid out ahead while the event loop is
// idle (a turn of the clock at a time, nearest first, a bounded amount of text a turn), so that
// a scroll finds them ready.
class ThreadView final : public QAbstractScrollArea {
  Q_OBJECT
 public:
  static constexpr qreal kGap = 18;  // above every row but the topmost
  static constexpr qreal kSide = kPageMargin;
  static constexpr qreal kPadTop = 12;
  static constexpr qreal kPadBottom = 28;
  static constexpr Clock::Duration kScrollDuration{280};
  // Layouts kept for rows out of view while the view moves, beyond which the farthest are
  // dropped, at most kTrimStep a pass. Once it has rested for kRestBeforeTrim, only the rows
  // ahead and those of the newest end keep theirs: a long thread scrolled end to end holds no
  // more than one just opened.
  static constexpr int kCacheCap = 64;
  static constexpr int kTrimStep = 16;
  static constexpr Clock::Duration kRestBeforeTrim{1000};
  // Rows laid out ahead on each side of the view, and the characters of text one idle turn lays
  // out beyond its first row.
  static constexpr int kAheadRows = 12;
  static constexpr qsizetype kAheadText = 4000;

  explicit ThreadView(QWidget* parent = nullptr);
  ~ThreadView() override;

  void setModel(ThreadListModel* model);
  // Which painter draws the messages; set before the first rows are laid out.
  void setRowLayout(ThreadLayout layout) { rowLayout_ = layout; }
  ThreadLayout rowLayout() const { return rowLayout_; }
  ThreadListModel* model() const { return model_; }
  // Where Markdown pictures come from: none while loading, a null image for a failure.
  void setImageSource(std::function<std::optional<QImage>(const QUrl&)> source);
  // A fetched picture arrived: rows that show it are laid out again.
  void imageArrived(const QUrl& url);

  qreal offset() const { return offset_; }
  qreal maxExtent() const;
  qreal viewportExtent() const { return viewport()->height(); }
  // Moves without animation, clamped to the extents.
  void jumpTo(qreal offset);
  // Animates over 280 ms with an ease-out cubic, on the clock service.
  void animateTo(qreal offset);
  bool isAnimating() const;

  // Whether the row was measured; and whether it keeps its layout now (rows far from the view
  // keep only their height).
  bool isLaidOut(const QString& key) const;
  bool keepsLayout(const QString& key) const;
  // The offset at which the row's bottom meets the viewport's bottom, and the one at which its
  // top meets the viewport's top; none for a row that was never laid out.
  std::optional<qreal> revealOffset(const QString& key) const;
  std::optional<qreal> topOffset(const QString& key) const;
  // The row's box in the viewport, for a row laid out.
  std::optional<QRectF> rowRect(const QString& key) const;
  // Runs once after the next layout pass, where rows are measured on the new layout.
  void afterLayout(std::function<void()> callback);
  // Runs a layout pass now, with its after-layout callbacks.
  void layoutNow();
  // How many rows were laid out since the view was made.
  qint64 layoutCount() const { return layouts_; }
  int cachedLayouts() const;
  QString selectedText() const;
  // The steps widget over a row in view, or null.
  TaskTimeline* stepsWidget(const QString& key) const;
  // Rows of this kind are drawn by widgets the painter makes (the steps have their own).
  void setRowWidgets(ThreadRow::Kind kind, std::shared_ptr<ThreadRowWidgets> painter);
  // The widget over a row in view, or null.
  QWidget* rowWidget(const QString& key) const;
  // The media views over a message row in view, or null.
  MediaThumbnails* mediaWidget(const QString& key) const;
  // A widget under each assistant message in view, made by `make` when the row comes into view
  // (and again when the message changes) and gone when it leaves. It takes no room of the row:
  // the row is laid out without it.
  void setUnderAssistantMessages(std::function<QWidget*(const Message&, QWidget* parent)> make);
  // The widget under a message row in view, or null.
  QWidget* underMessageWidget(const QString& key) const;
  // The widget laid over the "live-task" row while that row is in view (the view takes it as a
  // child of its viewport); the row is as high as the widget's height for the list's width.
  void setLiveTaskWidget(QWidget* widget);
  QWidget* liveTaskWidget() const { return liveTask_; }

 signals:
  // The user scrolled (wheel, scroll bar, keys); towardsOlder when away from the newest end.
  void userScrolled(bool towardsOlder);
  // A scroll by the user or an animation came to rest.
  void scrollEnded();
  void offsetChanged(qreal offset);
  void linkActivated(const QString& link);
  void retryRequested(const QString& key);
  void loadOlderRequested();
  void laidOut();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // "Copy": the selection, else the text of the row under the pointer.
  void contextMenuEvent(QContextMenuEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Entry {
    QString key;
    qreal height = 0;
    bool measured = false;
    std::unique_ptr<RowLayout> layout;
    qreal layoutWidth = -1;
  };
  struct Selection {
    QString key;
    int anchor = 0;
    int position = 0;
  };

  qreal innerWidth() const;
  qreal extentOf(int row) const;
  void rebuildTree();
  void addToTree(int row, qreal delta);
  qreal prefix(int count) const;
  qreal total() const;
  int rowAtContentY(qreal y) const;
  qreal rowTop(int row) const;  // content y from the top
  qreal screenY(qreal contentY) const;
  std::pair<int, int> visibleRange() const;
  RowStyle rowStyle() const;
  void ensureLaidOut();
  void layRow(int row, const RowStyle& style);
  // The first row whose layout stays wherever the view is: those in view at the newest end and
  // the rows ahead of them. A reader who scrolls far back and returns finds them laid out; laying
  // them out again would also scatter their many small blocks over the memory the older rows
  // freed, which then could not go back to the system.
  int firstKeptAtNewestEnd() const;
  // Drops the layouts of rows more than `keep` rows from the view, farthest first, while more
  // than `cap` are kept, but for those of the newest end; at most kTrimStep a call. Whether any
  // such layout is left.
  bool trimCache(int first, int last, int keep, int cap);
  // After the view has rested, lets go of every layout beyond the rows ahead and those of the
  // newest end, a few a turn.
  void scheduleRestTrim();
  void trimAtRest();
  void scheduleLayout();
  void layoutPass();
  // Lays out rows near the view on the clock's next idle turn, until none is left.
  void scheduleAhead();
  void layAhead();
  // The rows near the view still to be laid out, nearest first.
  std::vector<int> rowsAhead() const;
  void setOffset(qreal offset, bool clamp = true);
  void syncScrollBar();
  void userScroll(qreal newOffset);
  int rowAtScreen(const QPointF& point) const;
  std::optional<int> textPosition(int row, const QPointF& viewportPoint) const;
  void syncTicker();
  void copy(const QString& text);
  // The widget of a row, made when missing, holding the row's inputs.
  QWidget* hostFor(const ThreadRow& row);
  bool hosted(const ThreadRow& row) const;
  qreal hostedHeight(const ThreadRow& row, qreal width);
  // Puts the steps widgets over their rows in view and lets go of the others.
  void placeHosted();
  // Puts the media views over the media blocks of the rows in view and lets go of the others.
  void placeMedia(int first, int last);
  bool mediaInView() const;
  // Puts the widgets under the assistant messages in view and lets go of the others.
  void placeUnderMessages(int first, int last);

  QPointer<ThreadListModel> model_;
  std::vector<Entry> entries_;
  std::vector<qreal> tree_;
  qreal offset_ = 0;
  std::optional<AppPalette> laidWith_;
  bool layoutQueued_ = false;
  TimerHandle ahead_;
  TimerHandle rest_;
  qreal restOffset_ = -1;
  bool syncing_ = false;
  std::vector<std::function<void()>> afterLayout_;
  std::function<std::optional<QImage>(const QUrl&)> images_;
  mutable StreamingMarkdown streaming_;
  ClockAnimation* scroll_;
  ClockAnimation* ticker_;
  qreal scrollFrom_ = 0;
  qreal scrollTo_ = 0;
  std::optional<Selection> selection_;
  QPointF pressAt_;
  bool dragged_ = false;
  qint64 layouts_ = 0;
  struct Hosted {
    QWidget* widget = nullptr;
    ThreadRow inputs;
  };
  std::map<ThreadRow::Kind, std::shared_ptr<ThreadRowWidgets>> painters_;
  std::map<QString, Hosted> hosted_;
  std::map<QString, bool> expandedSteps_;
  struct MediaHosted {
    MediaThumbnails* widget = nullptr;
    QList<MediaRef> media;
    MediaBlock block;
  };
  std::map<QString, MediaHosted> media_;
  struct UnderMessage {
    QWidget* widget = nullptr;
    QString conversationId;
    QString text;
  };
  std::function<QWidget*(const Message&, QWidget*)> underMessages_;
  std::map<QString, UnderMessage> under_;
  bool placeQueued_ = false;
  ThreadLayout rowLayout_ = ThreadLayout::chat;
  QPointer<QWidget> liveTask_;
};
