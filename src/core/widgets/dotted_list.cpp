/*
 * Builds a glass panel whose content is one column of rows, each with a small painted dot beside a
 * wrapping text. The column function makes the rows and also appends each text to the list it is
 * given, which is how texts_ gets filled while the panel is constructed.
 */
#include "core/widgets/dotted_list.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/design/styled_text.h"

namespace {

class Bullet : public QWidget {
 public:
  Bullet() {
    setFixedSize(4, 4);
    setAttribute(Qt::WA_TranslucentBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppPalette::of(this).terracotta);
    p.drawEllipse(QRectF(rect()));
  }
};

QWidget* column(const QStringList& items, QList<StyledText*>& texts) {
  auto* box = new QWidget;
  box->setAttribute(Qt::WA_TranslucentBackground);
  auto* list = new QVBoxLayout(box);
  list->setContentsMargins(0, 0, 0, 0);
  list->setSpacing(0);
  for (const QString& item : items) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 5, 0, 5);
    row->setSpacing(0);
    auto* bulletBox = new QVBoxLayout;
    // The 7 px push puts the centre of the 4 px dot at 9, near the middle of a first text line of
    // about 14 × 1.4 = 19.6.
    bulletBox->setContentsMargins(0, 7, 0, 0);
    bulletBox->addWidget(new Bullet);
    // Takes up the spare height, so the dot stays by the first line when the text wraps.
    bulletBox->addStretch(1);
    row->addLayout(bulletBox);
    row->addSpacing(10);
    auto* text = new StyledText(item, TextStyle{.size = 14, .lineHeight = 1.4},
                                [](const AppPalette& p) { return p.ink; });
    texts.append(text);
    // Long texts wrap under themselves, not under the bullet.
    row->addWidget(text, 1);
    list->addLayout(row);
  }
  return box;
}

}  // namespace

DottedList::DottedList(const QStringList& items, QWidget* parent)
    : GlassPanel(nullptr, QMargins(18, 16, 18, 16), 20, {}, {}, parent) {
  layout()->addWidget(column(items, texts_));
}
