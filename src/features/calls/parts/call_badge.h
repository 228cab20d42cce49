#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "features/calls/domain/phone_call.h"

class QPainter;
struct AppPalette;

// A call in a circle: a running call's phone in the primary colour, a finished call's initial on
// the secondary colour. 40 across in a list row, 52 on the call's page, 36 on a result card.
class CallBadge final : public QWidget {
  Q_OBJECT
 public:
  CallBadge(const PhoneCall& call, qreal size, QWidget* parent = nullptr);
  void setCall(const PhoneCall& call);
  QSize sizeHint() const override;

  static void paint(QPainter& painter, const QRectF& box, const PhoneCall& call,
                    const AppPalette& palette);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  PhoneCall call_;
  qreal size_;
};

// A small capsule label: live (primary), failed (danger) or plain (secondary, muted text).
struct CallTagLook {
  QString label;
  bool live = false;
  bool failed = false;
  bool operator==(const CallTagLook&) const = default;
};

class CallTag final : public QWidget {
  Q_OBJECT
 public:
  explicit CallTag(CallTagLook look, QWidget* parent = nullptr);
  const CallTagLook& look() const { return look_; }
  QSize sizeHint() const override;

  static QSizeF sizeOf(const QString& label);
  static void paint(QPainter& painter, const QPointF& at, const CallTagLook& look,
                    const AppPalette& palette);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  CallTagLook look_;
};

// "Answered by Brivo" or "Called by Brivo".
QString directionTag(const PhoneCall& call);
// A list row's tags: the state unless the call ended normally, the direction, the length.
QList<CallTagLook> callRowTags(const PhoneCall& call);
// The call page's tags: "Important" for a finished call, the state, the direction.
QList<CallTagLook> callPageTags(const PhoneCall& call);

// A wrapping row of tags, 6 apart.
class CallTagRow final : public QWidget {
  Q_OBJECT
 public:
  explicit CallTagRow(QList<CallTagLook> tags = {}, QWidget* parent = nullptr);
  void setTags(QList<CallTagLook> tags);
  const QList<CallTagLook>& tags() const { return tags_; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  // Where each tag goes within `width`, from the top left: side by side, wrapping, 6 apart.
  static QList<QRectF> layout(const QList<CallTagLook>& tags, qreal width);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QList<CallTagLook> tags_;
};
