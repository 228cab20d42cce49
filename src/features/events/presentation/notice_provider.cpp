#include "features/events/presentation/notice_provider.h"

const NotifierProvider<NoticeNotifier> noticeProvider([](Ref&) {
  return std::make_shared<NoticeNotifier>();
});
