#pragma once

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QUrl>
#include <list>
#include <optional>

#include "core/network/file_store.h"

class ProviderContainer;

// The pictures of assistant Markdown, fetched over https with a byte cap into the picture store
// on disk, and kept decoded in memory, the most recently used first, up to a count. A picture that
// could not be fetched or read is remembered as failed, so a row draws "Couldn't load the photo"
// instead of asking again.
class MarkdownImages final : public QObject {
  Q_OBJECT
 public:
  // A picture larger than this is not fetched to its end.
  static constexpr qint64 kMaxBytes = 8 * 1024 * 1024;
  static constexpr int kKept = 120;
  static constexpr auto kStoreName = "brivo_markdown_pictures";
  static constexpr FileStoreRules kStoreRules{std::chrono::days(30), 200};

  MarkdownImages(ProviderContainer& container, QObject* parent = nullptr);

  // The picture; none while it is on its way (the first ask starts the fetch); a null image when
  // it failed.
  std::optional<QImage> image(const QUrl& url);

 signals:
  void arrived(const QUrl& url);

 private:
  QCoro::Task<> fetch(QUrl url);
  void keep(const QUrl& url, QImage image);

  ProviderContainer& container_;
  QHash<QUrl, QImage> images_;
  std::list<QUrl> order_;  // most recent first
  QSet<QUrl> fetching_;
};
