#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QString>
#include <QTimeZone>

#include "records/message.h"

// The long thread the thread list benchmarks show: 10,000 messages of bubbles, Markdown replies
// of 0.2 to 4 KB with lists, code and links, and notes; with media, one message in ten carries a
// photo (and a PDF in a reply).

inline constexpr int kMessages = 10000;
inline constexpr int kMediaEvery = 10;  // one message in this many carries media
inline constexpr int kPhotos = 8;       // distinct photos the media messages share

inline QString markdownReply(int i) {
  // Between 0.2 and 4 KB: a paragraph, a list, a code block and links, repeated.
  const int parts = 1 + (i * 7919) % 14;
  QString out = QStringLiteral(
                    "Here is what I found for request %1, with **the details** you "
                    "asked for and a [source](https://example.com/r/%1).\n\n")
                    .arg(i);
  for (int p = 0; p < parts; ++p) {
    out += QStringLiteral(
               "- Option %1: *a table at 8 pm*, see [the menu](https://example.com/m/%1)\n"
               "- Option %2: `book %2` to take it\n\n")
               .arg(p)
               .arg(p + 1);
    if (p % 3 == 1)
      out += QStringLiteral("```\nbook --place toit --time 20:00 --people %1\n```\n\n").arg(p + 2);
    if (p % 4 == 2)
      out += QStringLiteral(
          "The second floor is quieter; the terrace closes at 10 pm on "
          "weekdays and 11 pm on weekends, so pick early.\n\n");
  }
  return out;
}

// A camera-sized JPEG, as photos arrive.
inline QByteArray photo(int i) {
  QImage image(1600, 1200, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient gradient(0, 0, image.width(), image.height());
  gradient.setColorAt(0, QColor::fromHsv(i * 40 % 360, 120, 230));
  gradient.setColorAt(1, QColor::fromHsv((i * 40 + 90) % 360, 200, 120));
  p.fillRect(image.rect(), gradient);
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 85);
  return bytes;
}

inline MediaRef photoRef(int i) {
  return {QStringLiteral("p%1").arg(i % kPhotos),
          QStringLiteral("photo.jpg"),
          QStringLiteral("image/jpeg"),
          1600,
          1200,
          400000};
}

inline Message messageAt(int i, bool media = false) {
  Message m;
  m.id = QStringLiteral("m%1").arg(i);
  m.conversationId = QStringLiteral("c1");
  m.createdAt = QDateTime(QDate(2026, 3, 5), QTime(9, 0), QTimeZone::utc()).addSecs(60 * i);
  switch (i % 5) {
    case 0:
    case 2:
      m.role = MessageRole::user;
      m.text = QStringLiteral("Could you look at option %1 and book it if it is free?").arg(i);
      break;
    case 4:
      m.role = MessageRole::system;
      m.text = QStringLiteral("Brivo paused while you were away");
      break;
    default:
      m.role = MessageRole::assistant;
      m.text = markdownReply(i);
  }
  if (media && i % kMediaEvery == 0) m.media = {photoRef(i)};
  if (media && i % kMediaEvery == 1)
    m.media = {photoRef(i), MediaRef{QStringLiteral("d1"), QStringLiteral("Quote.pdf"),
                                     QStringLiteral("application/pdf"), 0, 0, 245760}};
  return m;
}
