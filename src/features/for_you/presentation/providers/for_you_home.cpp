/*
 * Binds the provider to the default ForYouHome, which loads nothing.
 */
#include "features/for_you/presentation/providers/for_you_home.h"

const NotifierProvider<ForYouHome> forYouProvider([](Ref&) {
  return std::make_shared<ForYouHome>();
});
