/*
 * Answers requests for pictures from memory and starts a background fetch for those it lacks. A
 * finished fetch stores its result, failed or not, and then emits arrived, so the owner can ask
 * again and get an answer at once. The map holds the pictures and the list their order of use, and
 * both must change together.
 */
#include "features/conversations/thread/markdown_images.h"

#include <QFile>
#include <QPointer>

#include "core/di/provider_container.h"
#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "core/network/image_stores.h"
#include "features/conversations/thread/message_row_layout.h"

namespace {
// Drawn at most 160 px wide or high: kept at twice that for sharp high-density screens.
constexpr int kKeptSide = 2 * SafeMarkdownDocument::kMaxImage;

// A kept file is read whole only when it is no larger than a fetch may be.
QImage readPicture(const QString& path) {
  QFile file(path);
  // A file that cannot be opened, is too large or does not decode comes out as a null image, which
  // the caller stores as a failure.
  if (!file.open(QIODevice::ReadOnly) || file.size() > MarkdownImages::kMaxBytes) return {};
  return QImage::fromData(file.readAll());
}
}  // namespace

MarkdownImages::MarkdownImages(ProviderContainer& container, QObject* parent)
    : QObject(parent), container_(container) {}

std::optional<QImage> MarkdownImages::image(const QUrl& url) {
  if (const auto found = images_.find(url); found != images_.end()) {
    order_.remove(url);
    order_.push_front(url);
    return *found;
  }
  // Other schemes and addresses without a host fail at once, with nothing fetched or remembered.
  if (url.scheme() != QLatin1String("https") || url.host().isEmpty()) return QImage();
  if (!fetching_.contains(url)) {
    // Marked before the fetch starts, because fetch removes the mark: set afterwards, it could
    // outlast a fetch that finished immediately and block later ones.
    fetching_.insert(url);
    detach(fetch(url), "markdown picture");
  }
  return std::nullopt;
}

// The url is taken by value since the coroutine can outlive the caller's reference.
QCoro::Task<> MarkdownImages::fetch(QUrl url) {
  QPointer self(this);
  const auto store = container_.read(imageStoresProvider)
                         ->store(QString::fromLatin1(kStoreName), kStoreRules, kMaxBytes);
  const auto start = [store, url] { return store->getFile(url.toString()); };
  const auto [path, failure] = co_await settle(start);
  // This object may have been destroyed during the wait, so no member is touched before this
  // check.
  if (!self) co_return;
  fetching_.remove(url);
  QImage image;
  if (!failure && path) image = readPicture(*path);
  // Only shrinks, keeping the proportions: 1000 by 500 becomes 320 by 160.
  if (!image.isNull() && (image.width() > kKeptSide || image.height() > kKeptSide))
    image = image.scaled(kKeptSide, kKeptSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  keep(url, std::move(image));
  emit arrived(url);
}

void MarkdownImages::keep(const QUrl& url, QImage image) {
  images_.insert(url, std::move(image));
  // Removing the url first keeps it in the list once; a duplicate would make the eviction below
  // drop a picture still in use.
  order_.remove(url);
  order_.push_front(url);
  while (int(order_.size()) > kKept) {
    images_.remove(order_.back());
    order_.pop_back();
  }
}
