/*
 * Ties the invite's fetch to its owner and gives the share sheet a fixed subject line.
 */
#include "features/invite/presentation/providers/invite_providers.h"

#include "core/platform/share_sheet.h"
#include "features/invite/data/invite_api.h"

namespace {

constexpr auto kShareSubject = "Join me on Brivo";

}  // namespace

const Provider<InviteOwner> inviteOwnerProvider([](Ref&) {
  return std::make_shared<InviteOwner>();
});

InviteNotifier::InviteNotifier(Ref& ref) {
  // The answer itself is dropped: the call is made for the dependency it registers on this ref, so
  // it must stay even though its result looks unused.
  ref.read(inviteOwnerProvider)->watch(ref);
  auto api = ref.watch(inviteApiProvider);
  // The lambda holds its own share of the api, so it stays alive for as long as the loader keeps
  // the lambda.
  load([api] { return api->get(); });
}

const NotifierProvider<InviteNotifier> inviteProvider(
    [](Ref& ref) { return std::make_shared<InviteNotifier>(ref); }, Lifetime::whileWatched);

const Provider<InviteSharer> inviteSharerProvider([](Ref& ref) {
  std::shared_ptr<ShareSheet> sheet = ref.watch(shareSheetProvider);
  return InviteSharer([sheet](QString text, std::optional<QRect> origin) {
    return sheet->share(std::move(text), QString::fromLatin1(kShareSubject), origin);
  });
});
