// The mission base's description for scene files.
#include "missions/Mission.h"

void Mission::Describe(eng::TypeBuilder<Mission>& t) {
  t.Field("player", &Mission::player);
}
