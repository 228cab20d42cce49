#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>

#include "core/design/brivo_icons.h"
#include "core/design/design_utils.h"
#include "records/media_ref.h"

class QFont;

// A file's name as it fits on up to maxLines lines of width: whole when it fits, else its start
// and its whole extension around an ellipsis ("Quarterly re….pdf").
namespace FileNames {
QString fitted(const QString& name, const QFont& font, qreal width, int maxLines);
}

// The icon of a file's kind.
namespace FileMarkIcon {
BrivoIcon iconFor(const QString& mime);
}

// A square mark for one file: its kind's icon, its name (or the kind's label) and its caption.
class FileMark : public QWidget {
  Q_OBJECT
 public:
  FileMark(QString name, QString mime, qint64 bytes, QWidget* parent = nullptr);

  QString shownName() const;
  QString caption() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString name_;
  QString mime_;
  qint64 bytes_;
};

// A card for one document: icon, name, caption and a share mark; a tap opens it in the desktop's
// default application.
class FileCard : public Tappable {
  Q_OBJECT
 public:
  static constexpr int kMaxWidth = 360;
  static constexpr int kHeight = 64;

  explicit FileCard(MediaRef media, QWidget* parent = nullptr);
  const MediaRef& media() const { return media_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  MediaRef media_;
};

// Opens the file through the user's file opener; a failure is logged and told in a toast over
// the tapped element's window. A second tap while the first opens does nothing.
void openFileFrom(QWidget* tapped, const MediaRef& media);
inline constexpr auto kCouldNotOpenFileText = "Couldn't open %1. Try again in a moment.";
