#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QStringList>
#include <QTextDocument>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "core/design/app_palette.h"
#include "core/design/brand.h"
#include "core/design/brivo_icons.h"
#include "features/conversations/thread/thread_rows.h"

class Clock;
class QPainter;

// Assistant Markdown as a document that reads nothing by itself: HTML is off, loadResource
// answers nothing, and images appear only when the owner hands their pictures in.
class SafeMarkdownDocument final : public QTextDocument {
 public:
  // How large a Markdown picture may be drawn.
  static constexpr int kMaxImage = 160;

  SafeMarkdownDocument(const QString& markdown, const QFont& font, const AppPalette& palette);

  // The https pictures the text shows, each with the link it is wrapped in (none when not).
  const std::map<QUrl, std::optional<QString>>& images() const { return images_; }
  // Draws the fetched picture (or, with a null image, the "Couldn't load the photo" mark).
  void setImage(const QUrl& url, const QImage& image, const AppPalette& palette);
  // What a tap at a document position opens: the link, or a picture's link else its address.
  std::optional<QString> linkAt(const QPointF& position) const;

 protected:
  QVariant loadResource(int type, const QUrl& name) override;

 private:
  void keepSafeImages(const QString& markdown, const AppPalette& palette);
  void style(const AppPalette& palette);

  std::map<QUrl, std::optional<QString>> images_;
};

// The closed blocks of a reply that is streaming in, parsed once. A blank line outside a code
// block closes every block above it, so as pieces arrive only the text after the last such line
// is parsed again; the finished reply is laid out afresh from its whole text.
struct StreamingMarkdown {
  QString key;
  QString closedSource;  // the raw text of the closed blocks
  qreal width = -1;
  std::optional<AppPalette> palette;
  std::shared_ptr<SafeMarkdownDocument> doc;
};

// Where a text divides into closed blocks and the open last one: just after the last blank line
// outside a fenced code block that the next line does not continue (an indented line does); 0
// when there is none.
qsizetype closedMarkdownEnd(const QString& text);

// The look every row is laid out with.
struct RowStyle {
  AppPalette palette;
  std::shared_ptr<Clock> clock;
  qreal windowWidth = 480;
  // A fetched Markdown picture: none while it loads, a null image when it failed.
  std::function<std::optional<QImage>(const QUrl&)> imageFor;
  // The parsed closed blocks of the streaming reply, kept by the list between layouts.
  StreamingMarkdown* streaming = nullptr;
  // The height of a row drawn by a widget of its own (a run of steps) at a width.
  std::function<qreal(const ThreadRow&, qreal)> hostedHeight;
  // Which painter draws the messages: the chat's bubbles, or the group's named full-width rows.
  ThreadLayout layout = ThreadLayout::chat;
};

// The pictures and files of a message: a block of the row that the list covers with the media
// views while the row is in view.
struct MediaBlock {
  QRectF rect;  // in the row
  int tileSize = 96;
  Qt::Alignment alignment = Qt::AlignLeft;
  bool documentsApart = false;
  bool operator==(const MediaBlock&) const = default;
};

// What a tap on a row reaches.
struct RowHit {
  enum class Kind { link, retry, loadOlder };
  Kind kind;
  QString target;  // the link
};

// A row laid out at one width: what it paints, where its taps land and which text is
// selectable. Made once per row value and width and kept until either changes.
class RowLayout {
 public:
  struct Piece {
    enum class Kind { fill, text, icon, mascot, loader, dot };
    Kind kind = Kind::fill;
    QRectF rect;
    QColor color;
    qreal radius = 0;
    std::shared_ptr<QTextDocument> doc;
    BrivoIcon icon = BrivoIcon::check;
    BrivoPose pose;
  };
  struct Hit {
    QRectF rect;
    RowHit hit;
  };

  qreal height() const { return height_; }
  qreal opacity() const { return opacity_; }
  // Where the widget of a row drawn by one (a card under its name in a group) begins.
  qreal hostedTop() const { return hostedTop_; }
  // Draws the row with its top left at origin; loaderPhase moves the hopping dots; a selection
  // (document positions) is highlighted in the selectable text.
  void paint(QPainter& painter, const QPointF& origin, qreal loaderPhase,
             std::optional<std::pair<int, int>> selection) const;
  std::optional<RowHit> hitAt(const QPointF& local) const;
  bool animates() const;
  // The text a drag selects, and where it sits in the row; null when the row has none.
  QTextDocument* selectableText() const { return selectable_.get(); }
  QPointF selectableOrigin() const { return selectableRect_.topLeft(); }
  QRectF selectableRect() const { return selectableRect_; }
  SafeMarkdownDocument* markdown() const { return markdown_; }
  // Where the message's media go; none when it has none.
  const std::optional<MediaBlock>& media() const { return media_; }
  // The plain texts the row draws, in drawing order.
  QStringList texts() const;
  // Where taps land, in the order they were laid out.
  QList<RowHit> hits() const;

 private:
  friend class RowBuilder;
  QList<Piece> pieces_;
  QList<Hit> hits_;
  std::shared_ptr<QTextDocument> selectable_;
  SafeMarkdownDocument* markdown_ = nullptr;
  std::optional<MediaBlock> media_;
  QRectF selectableRect_;
  qreal height_ = 0;
  qreal opacity_ = 1;
  qreal hostedTop_ = 0;
};

// Lays a row out at a width (the list's inner width).
std::unique_ptr<RowLayout> layoutRow(const ThreadRow& row, qreal width, const RowStyle& style);

// A height for a row that was never laid out, from its text alone.
qreal estimatedRowHeight(const ThreadRow& row, qreal width);

inline constexpr auto kRetryText = "Not sent. Tap to retry";
inline constexpr auto kNotSentText = "Not sent";
inline constexpr auto kSendingText = "Sending…";
// A link chip of a group message is at most this wide.
inline constexpr qreal kLinkChipMaxWidth = 220;
inline constexpr auto kLoadOlderText = "Load earlier messages";
inline constexpr auto kCouldNotLoadPhotoText = "Couldn't load the photo";
