#pragma once

#include <QWidget>

// One emoji drawn through the colour-emoji face, centred in a square: place and choice marks,
// which the text face would draw as a monochrome outline or not at all.
class EmojiGlyph : public QWidget {
  Q_OBJECT
 public:
  explicit EmojiGlyph(const QString& emoji, qreal size, QWidget* parent = nullptr);

  QString emoji() const { return emoji_; }
  void setEmoji(const QString& emoji);
  QSize sizeHint() const override;

  // The colour-emoji face at a logical pixel size.
  static QFont font(qreal size);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString emoji_;
  qreal size_;
};
