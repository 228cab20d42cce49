#pragma once

#include <QNetworkAccessManager>
#include <memory>

// A QNetworkAccessManager made on first use. Making one costs start-up time (Qt sets up its caches
// and its proxy handling), which a service that first sends after the first frame need not pay
// before it.
class LazyHttp {
 public:
  QNetworkAccessManager& get() {
    if (!http_) http_ = std::make_unique<QNetworkAccessManager>();
    return *http_;
  }

 private:
  std::unique_ptr<QNetworkAccessManager> http_;
};
