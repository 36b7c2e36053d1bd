# The brush pickup of a driving level: a floating, turning sign that shows one brush the player has
# not unlocked yet, standing at one of the level's spawn points; driving through it unlocks the brush.
# Not run by itself: make_levels.py adds brush_pickup(level name) to each level's roots.
from world import LAYER_PLAYER, comp, mask, mat, obj, rend, shape

ROOT = "/BrushPickup"
SIGN_HEIGHT = 2.3    # metres above the road to the sign's centre: seen over the traffic, low enough to drive under
TRIGGER_RADIUS = 3.0  # metres: the road's half width, so either lane drives through it

# Where the sign may stand, (x, z) on a road's centre line (the level's coordinates in
# tools/content/README.md), away from start points, gas stations and the missions' and races' starts.
SPOTS = {
    "Level1": [(40, 60), (-60, -30), (45, -60), (60, 40), (-45, 0)],
    "Level2": [(-80, 20), (30, 70), (110, 10), (40, -90), (-60, 0)],
    "Level3": [(-100, 15), (35, 110), (120, 15), (20, -80), (-70, -80)],
}


def _materials():
    # The picture is white on clear and takes the sign's colour; the ring below glows from afar.
    picture = mat("Paint/PickupSign", "Unlit/Transparent", [1, 0.78, 0.2, 1])
    glow = mat("Paint/PickupGlow", "Unlit/Transparent", [1, 0.72, 0.2, 0.45])
    return picture, glow


def brush_pickup(level):
    """The root "BrushPickup" of `level` (Level1..Level3): the BrushUnlockController, its spawn
    points and the holder with its sign and trigger. The holder starts at the first spot; the
    controller moves it when the level starts."""
    spots = SPOTS[level]
    picture, glow = _materials()
    places = obj("SpawnPoints", children=[obj("P%d" % i, [x, 0, z]) for i, (x, z) in enumerate(spots)])
    sign = obj("Sign", [0, SIGN_HEIGHT, 0], comps=[shape("box", size=[2.4, 2.4, 0.04]), rend(picture, shadows=False, receive=False)])
    ring = obj("Glow", [0, 0.05, 0], comps=[shape("cylinder", radius=2.6, height=0.04, segments=32), rend(glow, shadows=False, receive=False)])
    picked = [{"target": ROOT, "component": "BrushUnlockController", "method": "OnPickedUp", "args": []}]
    holder = obj("Holder", [spots[0][0], 0, spots[0][1]], comps=[
        comp("BrushHolder", sign=ROOT + "/Holder/Sign", spinDegreesPerSecond=90),
        {"type": "SphereCollider", "fields": {"radius": TRIGGER_RADIUS, "center": [0, 1.2, 0], "isTrigger": True}},
        comp("TriggerEvents", mask=mask(LAYER_PLAYER), enter=picked)], children=[sign, ring])
    return obj("BrushPickup", comps=[comp("BrushUnlockController", holder=ROOT + "/Holder", spawnPointsContainer=ROOT + "/SpawnPoints")],
               children=[places, holder])
