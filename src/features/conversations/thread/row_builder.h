#pragma once

// The builder of one row's layout, shared by the chat's and the group's rows; private to the
// thread list's row layout.
#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QTextDocument>
#include <memory>

#include "features/conversations/thread/message_row_layout.h"

namespace row_parts {

inline constexpr qreal kUserShare = 0.78;       // of the window's width
inline constexpr qreal kAssistantShare = 0.94;  // of the window's width
inline constexpr qreal kBodySize = 15;
inline constexpr qreal kSmallSize = 11.5;
inline constexpr qreal kBubbleRadius = 20;
inline constexpr QMarginsF kBubblePadding(14, 10, 14, 10);
inline constexpr qreal kSendingOpacity = 0.7;
inline constexpr QSize kPlaceholder(SafeMarkdownDocument::kMaxImage, 120);
inline constexpr int kChatTile = 96;
inline constexpr int kGroupTile = 72;
inline constexpr qreal kMediaGap = 6;  // between the media and the text they go with

QFont fontOf(qreal size, int weight = 400);
std::shared_ptr<QTextDocument> plainDocument(const QString& text, const QFont& font, qreal width,
                                             Qt::Alignment align = Qt::AlignLeft);
// At most maxLines lines at the width, the last cut with an ellipsis.
QString elidedLines(const QString& text, const QFont& font, qreal width, int maxLines);
// The width the document's text takes on one line, in whole pixels.
qreal idealWidth(const QTextDocument& doc);

}  // namespace row_parts

class RowBuilder {
 public:
  RowBuilder(qreal width, const RowStyle& style)
      : width_(width), style_(style), layout_(std::make_unique<RowLayout>()) {}

  std::unique_ptr<RowLayout> build(const ThreadRow& row);

 private:
  const AppPalette& p() const { return style_.palette; }

  void add(RowLayout::Piece piece) { layout_->pieces_.push_back(std::move(piece)); }
  void addText(std::shared_ptr<QTextDocument> doc, const QPointF& at, const QColor& color,
               bool selectable = false);
  void message(const Message& m, bool streaming);
  void userBubble(const Message& m);
  void sentOrRetry(const Message& m);

  // The media block at the top of `box` (its height is the block's), below the row so far.
  void media(const QList<MediaRef>& refs, const QRectF& box, int tile, Qt::Alignment alignment,
             bool documentsApart);
  void assistantText(const Message& m);

  // A reply's pictures under its text, its documents apart as file cards.
  void assistantMedia(const Message& m, qreal maxWidth);
  std::shared_ptr<SafeMarkdownDocument> markdownDoc(const QString& markdown, qreal maxWidth);

  // A reply still streaming in: its closed blocks come from the list's cache while they stay
  // the same, and only the open last block is parsed for this piece.
  void streamingText(const Message& m);
  void activityLine(const Message& m);
  void systemNote(const Message& m);
  void thinking(const Conversation& c);
  void loadOlder(bool loading);
  void sentAt(const QDateTime& at, Qt::Alignment align);

  // "Not sent. Tap to retry" under a failed message: at the row's end in a chat, at its start in
  // a group thread (where every message starts at the left).
  void retry(bool atStart = false);

  // --- the group layout: every message a full-width row under its name -------------------

  void groupMessage(const Message& m);

  // The delivery or the time, at the right of a group message's name.
  QString groupStatus(const Message& m) const;
  void nameRow(const QString& name, const QString& status);
  void groupBubble(const Message& m, const QString& markdown);

  // Drawn under what was added after it: the pieces paint in order, so it goes first.
  void bubbleFill(qreal top, qreal content);
  void linkChips(const QString& text);
  qreal width_;
  const RowStyle& style_;
  std::unique_ptr<RowLayout> layout_;
  qreal y_ = 0;
};
