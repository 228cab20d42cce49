#pragma once

#include <QList>
#include <QUrl>
#include <QWidget>
#include <functional>

class ProviderContainer;

// The two legal pages on the product's web site, whose host is a build setting.
struct LegalLinks {
  static QUrl terms();
  static QUrl privacy();
};

// "By continuing you agree to our Terms and Privacy Policy.", centred, with the two links opened
// in the system browser.
class LegalLine : public QWidget {
  Q_OBJECT
 public:
  LegalLine(ProviderContainer& container, QWidget* parent = nullptr);

  QString text() const;
  // Where a link is drawn now (for taps and tests): 0 is "Terms", 1 "Privacy Policy".
  QRectF linkRect(int link) const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  struct Word {
    QString text;
    int link;  // -1 for plain text
    QRectF box;
    qreal advance = 0;  // with its trailing space
    qreal inked = 0;    // without it
  };
  // The words are measured once and laid out again only for another width: the layout asks the
  // height for several widths many times while it settles.
  void measure() const;
  const QList<Word>& layoutWords(int width, qreal* height) const;
  int linkAt(const QPointF& pos) const;
  void open(int link);

  ProviderContainer& container_;
  mutable QList<Word> words_;
  mutable int laidWidth_ = -1;
  mutable qreal laidHeight_ = 0;
};
