#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

#include "features/media/presentation/composer_attachments.h"

// The operating system refused access to the camera or the pictures.
class PickerAccessDenied : public std::runtime_error {
 public:
  explicit PickerAccessDenied(AttachSource source);
  AttachSource source() const { return source_; }

 private:
  AttachSource source_;
};

QString attachSourceName(AttachSource source);

// Where the user picks files from. It hands back the chosen files' paths; the attachment list
// measures each file before it reads it.
class MediaPicker {
 public:
  virtual ~MediaPicker() = default;
  // A photo taken now, or none when the user gave up. Its file is the picker's, in the user's
  // private folder: the caller removes it once read.
  virtual QCoro::Task<std::optional<QString>> takePhoto() = 0;
  // Up to most pictures (none below 1).
  virtual QCoro::Task<QStringList> pickImages(int most) = 0;
  // Up to one more than most documents, so choosing too many is noticed and said.
  virtual QCoro::Task<QStringList> pickFiles(int most) = 0;
};
