// Finding the driving session from the vehicle folder, by its interface alone.
#include "vehicle/PlayerSession.h"

#include "engine/runtime.h"
#include "engine/scene_object.h"

// Looks up the driving session by tag or by searching the scene, using dynamic_cast to cross
// between the interface and the engine component, since neither type derives from the other here.
PlayerSession* PlayerSession::OnMain(const eng::Runtime& world) {
  eng::SceneObject* main = world.FindWithTag("MAIN");
  return main ? main->Get<PlayerSession>() : nullptr;
}

// A session already marked for destruction is passed over, and the search goes on.
PlayerSession* PlayerSession::First(const eng::Runtime& world) {
  for (eng::SceneObject* root : world.Roots())
    for (PlayerSession* s : root->FindAllInChildren<PlayerSession>())
      if (!AsComponent(s)->PendingDestroy()) return s;
  return nullptr;
}

eng::Component* PlayerSession::AsComponent(PlayerSession* session) { return dynamic_cast<eng::Component*>(session); }

PlayerSession* PlayerSession::Of(eng::Component* component) { return dynamic_cast<PlayerSession*>(component); }
