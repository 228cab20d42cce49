/*
 * Hands rows to RowBuilder to be laid out, guesses heights for rows not laid out yet, and draws
 * and queries the finished layouts. A finished layout is a flat list of pieces in row coordinates,
 * plus tap areas and at most one selectable document. Painting, hit testing and text listing only
 * read that data, so one layout can be drawn repeatedly at different origins and loader phases.
 */
#include "features/conversations/thread/message_row_layout.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <cmath>

#include "core/text/readable_text.h"
#include "core/utils/time_format.h"
#include "core/widgets/brivo_loader.h"
#include "features/calls/domain/call_outcome.h"
#include "features/conversations/domain/conversation_labels.h"
#include "features/conversations/thread/row_builder.h"
#include "features/media/presentation/widgets/media_thumbnails.h"
#include "records/step_narration.h"

std::unique_ptr<RowLayout> layoutRow(const ThreadRow& row, qreal width, const RowStyle& style) {
  return RowBuilder(width, style).build(row);
}

// Works by arithmetic on the row's kind and text, with no font measuring or document, so it is
// cheap but approximate; the true height comes from layoutRow.
qreal estimatedRowHeight(const ThreadRow& row, qreal width) {
  using row_parts::kAssistantShare;
  using row_parts::kChatTile;
  using row_parts::kMediaGap;
  using row_parts::kUserShare;
  switch (row.kind) {
    case ThreadRow::Kind::loadOlder:
      return 32;
    case ThreadRow::Kind::status:
      return 36;
    case ThreadRow::Kind::steps:
      // A closed block shows at most its last rows, or its one-line summary.
      return row.entries.isEmpty() ? 0 : 24 * std::min<qreal>(4, row.entries.size());
    case ThreadRow::Kind::liveTask:
      return 380;
    case ThreadRow::Kind::card:
    case ThreadRow::Kind::callResult:
      return 180;
    case ThreadRow::Kind::liveCall:
      return 44;
    case ThreadRow::Kind::message:
      break;
  }
  const Message& m = row.message;
  constexpr qreal charWidth = 7.4;
  constexpr qreal lineHeight = 21;
  const auto lines = [&](qreal room) {
    // Wrapped lines plus one for each line break: 100 characters in a room of 300 give ceil(740 /
    // 300) = 3, and two breaks make it 5. Empty text still counts as one line, and the floor of 40
    // keeps a tiny or negative room from breaking the division.
    return std::max<qreal>(1, std::ceil(m.text.size() * charWidth / std::max<qreal>(room, 40)) +
                                  m.text.count(QLatin1Char('\n')));
  };
  // A line of tiles; a file card more for each document a reply shows apart.
  const qreal media = m.media.isEmpty() ? 0 : kChatTile + kMediaGap;
  switch (m.role) {
    case MessageRole::user:
      return lines(width * kUserShare - 28) * lineHeight + 20 + 18 + media;
    case MessageRole::assistant:
      return lines(width * kAssistantShare) * lineHeight + 18 + media;
    case MessageRole::activity:
      return 18;
    case MessageRole::system:
      return 30;
    case MessageRole::card:
      return 0;
  }
  return 0;
}

void RowLayout::paint(QPainter& painter, const QPointF& origin, qreal loaderPhase,
                      std::optional<std::pair<int, int>> selection) const {
  painter.save();
  // Multiplied rather than set, so a fade already applied by the caller still holds: 0.5 outside
  // and 0.6 here draw at 0.3.
  painter.setOpacity(painter.opacity() * opacity_);
  painter.translate(origin);
  painter.setPen(Qt::NoPen);
  // What of the row the device shows: text outside it is not drawn (a long reply is mostly out of
  // view).
  const QPaintDevice* device = painter.device();
  // Maps the device's area back into row coordinates, so it has to come after the translation to
  // origin. Without a device it stays invalid and the text is drawn unclipped.
  const QRectF shown =
      device
          ? painter.transform().inverted().mapRect(QRectF(0, 0, device->width(), device->height()))
          : QRectF();
  // Pieces are painted in list order, so a background must come before whatever sits on it.
  for (const Piece& piece : pieces_) {
    switch (piece.kind) {
      case Piece::Kind::fill:
        painter.setBrush(piece.color);
        painter.drawRoundedRect(piece.rect, piece.radius, piece.radius);
        break;
      case Piece::Kind::dot:
        painter.setBrush(piece.color);
        painter.drawEllipse(piece.rect);
        break;
      case Piece::Kind::icon:
        paintIcon(painter, piece.rect, piece.icon, piece.color,
                  std::min(piece.rect.width(), piece.rect.height()));
        break;
      case Piece::Kind::mascot: {
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
        painter.drawImage(piece.rect, brandPicture(piece.pose.asset(), piece.rect.size(), ratio));
        break;
      }
      case Piece::Kind::loader: {
        // The dots span a width of at most twice the piece's height, starting at its left edge.
        // With a size of 40 and a diameter of 8 their centres lie at 4, 20 and 36, so the outer
        // dots touch both ends of the span.
        const qreal size = std::min(piece.rect.width(), piece.rect.height() * 2);
        const qreal d = BrivoLoader::dotDiameter(size);
        for (int i = 0; i < 3; ++i) {
          const BrivoLoader::Dot dot = BrivoLoader::dotAt(i, loaderPhase, size);
          QColor c = piece.color;
          // Scales the colour's own alpha, so a colour that is already translucent stays so.
          c.setAlphaF(c.alphaF() * dot.opacity);
          painter.setBrush(c);
          const QPointF centre(piece.rect.left() + d / 2 + i * (size - d) / 2,
                               piece.rect.center().y() - dot.lift);
          painter.drawEllipse(centre, d / 2, d / 2);
        }
        break;
      }
      case Piece::Kind::text: {
        painter.save();
        // A document draws from its own origin, so the painter moves to the piece and the clip
        // moves the opposite way: for a piece at y 30, a visible top of 500 in the row is 470 in
        // the document. The inner save and restore keep this shift from reaching the next piece.
        painter.translate(piece.rect.topLeft());
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, piece.color);
        if (shown.isValid()) context.clip = shown.translated(-piece.rect.topLeft());
        // The positions belong to the selectable document alone, so other texts in the row ignore
        // them. Equal ends select nothing.
        if (selection && piece.doc == selectable_ && selection->first != selection->second) {
          QAbstractTextDocumentLayout::Selection selected;
          selected.cursor = QTextCursor(piece.doc.get());
          selected.cursor.setPosition(selection->first);
          // Keeping the anchor makes the range run from first to second, in either direction, so a
          // backward drag needs no swapping.
          selected.cursor.setPosition(selection->second, QTextCursor::KeepAnchor);
          selected.format.setBackground(ColorFade::fade(piece.color, 0.25));
          context.selections.push_back(selected);
        }
        piece.doc->documentLayout()->draw(&painter, context);
        painter.restore();
        break;
      }
    }
  }
  painter.restore();
}

// The laid-out tap areas are tried first, in order, so the earlier one wins an overlap and all of
// them win over a Markdown link beneath. The link lookup takes document coordinates, hence the
// subtraction of the text's top left.
std::optional<RowHit> RowLayout::hitAt(const QPointF& local) const {
  for (const Hit& h : hits_)
    if (h.rect.contains(local)) return h.hit;
  if (markdown_ && selectableRect_.contains(local))
    if (const auto link = markdown_->linkAt(local - selectableRect_.topLeft()))
      return RowHit{RowHit::Kind::link, *link};
  return std::nullopt;
}

QStringList RowLayout::texts() const {
  QStringList out;
  for (const Piece& piece : pieces_)
    if (piece.kind == Piece::Kind::text && piece.doc) out << piece.doc->toPlainText();
  return out;
}

QList<RowHit> RowLayout::hits() const {
  QList<RowHit> out;
  for (const Hit& h : hits_) out << h.hit;
  return out;
}

// Only loader pieces use the loader phase in paint, so a row without one looks the same at every
// phase and needs no repaint as it advances.
bool RowLayout::animates() const {
  for (const Piece& piece : pieces_)
    if (piece.kind == Piece::Kind::loader) return true;
  return false;
}
