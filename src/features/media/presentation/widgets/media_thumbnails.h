#pragma once

#include <QList>
#include <QWidget>
#include <functional>

#include "core/design/design_utils.h"
#include "records/media_ref.h"

// One tile of a media row: a picture that opens in the viewer, or a document's mark that opens
// in the desktop's application.
class MediaTile : public Tappable {
  Q_OBJECT
 public:
  static constexpr qreal kRadius = 14;
  MediaTile(MediaRef media, int size, QWidget* parent = nullptr);
  const MediaRef& media() const { return media_; }
  QSize sizeHint() const override { return {size_, size_}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  MediaRef media_;
  int size_;
};

// The media of a message or card: square tiles in a wrapping row and, when documents are shown
// apart, a file card for each document under the pictures.
class MediaThumbnails : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kGap = 6;

  MediaThumbnails(QList<MediaRef> media, int tileSize, Qt::Alignment alignment, bool documentsApart,
                  QWidget* parent = nullptr);

  // The height the block takes at a width, without making it: a list lays out its rows before
  // their widgets exist.
  static int heightFor(const QList<MediaRef>& media, int tileSize, bool documentsApart, int width);

  QList<MediaTile*> tiles() const { return tiles_; }
  QList<QWidget*> fileCards() const { return cards_; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  // Places the children for a width; the height they take.
  int place(int width, bool move) const;
  // Where the tiles and cards go at a width, through `at` (index, box); their height.
  static int arrange(int tiles, int cards, int tileSize, Qt::Alignment alignment, int width,
                     const std::function<void(int, const QRect&)>& at);

  int tileSize_;
  Qt::Alignment alignment_;
  QList<MediaTile*> tiles_;
  QList<QWidget*> cards_;
};
