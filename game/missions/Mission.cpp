// The mission base's description for scene files.
#include "missions/Mission.h"
#include "engine/reflect_codec.h"

void Mission::Describe(eng::TypeBuilder<Mission>& t) {
  t.Field("player", &Mission::player);
}
