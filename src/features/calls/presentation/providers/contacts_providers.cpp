/*
 * Reads the phone contacts service once, without watching it, and then publishes an empty list as
 * the loaded value.
 */
#include "features/calls/presentation/providers/contacts_providers.h"

#include "features/calls/data/phone_contacts.h"

const NotifierProvider<AllowedContactsNotifier> allowedContactsProvider(
    [](Ref& ref) { return std::make_shared<AllowedContactsNotifier>(ref); },
    Lifetime::whileWatched);

AllowedContactsNotifier::AllowedContactsNotifier(Ref& ref) {
  (void)ref.read(phoneContactsProvider);
  setData({});
}
