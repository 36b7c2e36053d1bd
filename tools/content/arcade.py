"""The arcade road mode: the scenes "Game" (the endless road) and "scene" (the painted car's viewer)."""
# Writes content/scenes/Game.json and scene.json, the road segment's templates under
# content/resources/Arcade/ (teddy-bear figure, obstacle, effects, figure and obstacle layouts) and
# their materials. The road runs along +x: a segment is SEGMENT metres long with its next one born
# at its end; the car faces +x (its right axis is its heading, as the car's controller drives it).
import os
import random

import world
from world import comp, obj, shape, rend, box_collider, write_json

SEGMENT = 40.0       # metres of road per segment, along x
HALF_WIDTH = 6.0     # kerb to centre, metres (the walls stand just outside)
FIGURE_LAYOUTS = 4   # the first layouts are sparse; the last repeats for every later segment
ARCADE = os.path.join(world.RESOURCES, "Arcade")
UI_FONT = 30


def ui_box(anchor, size, pos=(0, 0), pivot=(0.5, 0.5)):
    return comp("RectBox", anchorMin=list(anchor), anchorMax=list(anchor), pivot=list(pivot), sizeDelta=list(size),
                anchoredPosition=list(pos))


def label(name, anchor, size, pos, text, font=UI_FONT, align=4, color=(1, 1, 1, 1), extra=()):
    return obj(name, None, None, [ui_box(anchor, size, pos), comp("Text", text=text, fontSize=font, color=list(color), alignment=align)]
               + list(extra))


def button(name, anchor, pos, text, method, color=(0.97, 0.56, 0.16, 1)):
    return obj(name, None, None,
               [ui_box(anchor, (300, 84), pos), comp("Image", color=list(color), cornerRadius=24),
                comp("Button", onClick=[{"target": "/Canvas", "component": "Arcade.Exit", "method": method, "args": []}])],
               [label("Label", (0.5, 0.5), (300, 84), (0, 0), text, 30)])


def emitter(colour, end_colour, rate=0, burst=0, lifetime=0.6, speed=4.0, spread=40, size=0.3, gravity=-9.0,
            additive=False, direction=(0, 1, 0), grow=1.0, max_particles=400):
    """A particle emitter; a burst plays when its object appears (the hit effects), a rate keeps
    going while its object is shown (the wall sparks)."""
    return comp("ParticleEmitter", playOnStart=True, rate=rate, burst=burst, lifetime=lifetime, lifetimeVariation=0.4,
                speed=speed, speedVariation=0.5, direction=list(direction), spread=spread, radius=0.2, startSize=size,
                sizeOverLife={"keys": [{"time": 0, "value": 1}, {"time": 1, "value": grow}]},
                colorOverLife={"colorKeys": [{"time": 0, "color": list(colour)}, {"time": 1, "color": list(end_colour)}],
                               "alphaKeys": [{"time": 0, "alpha": 1}, {"time": 1, "alpha": 0}]},
                gravity=[0, gravity, 0], blend=1 if additive else 0, maxParticles=max_particles)


def materials():
    m = {}
    m["road"] = world.mat("Arcade/Road", "Standard", [0.2, 0.21, 0.23, 1], {"_Glossiness": 0.1})
    m["wall"] = world.mat("Arcade/Wall", "Standard", [0.85, 0.3, 0.2, 1], {"_Glossiness": 0.2})
    m["line"] = world.mat("Arcade/Line", "Standard", [0.95, 0.9, 0.6, 1], {"_Glossiness": 0.1})
    m["grass"] = world.mat("Arcade/Grass", "Standard", [0.3, 0.55, 0.25, 1], {"_Glossiness": 0.05})
    m["car"] = world.mat("Arcade/CarBody", "Standard", [0.92, 0.93, 0.95, 1], {"_Glossiness": 0.6})
    m["glass"] = world.mat("Arcade/Glass", "Standard", [0.1, 0.12, 0.16, 1], {"_Glossiness": 0.9})
    m["tyre"] = world.mat("Arcade/Tyre", "Standard", [0.05, 0.05, 0.05, 1])
    m["bear"] = world.mat("Arcade/Bear", "Standard", [0.62, 0.42, 0.24, 1], {"_Glossiness": 0.1})
    m["snout"] = world.mat("Arcade/Snout", "Standard", [0.9, 0.8, 0.62, 1], {"_Glossiness": 0.1})
    m["barrel"] = world.mat("Arcade/Barrel", "Standard", [0.95, 0.55, 0.1, 1], {"_Glossiness": 0.3})
    m["spark"] = world.mat("Arcade/Spark", "Standard", [1, 0.8, 0.3, 1], emission=[1, 0.7, 0.2, 1])
    m["splash"] = world.mat("Arcade/Splash", "Standard", [0.8, 0.05, 0.05, 1], emission=[0.5, 0.02, 0.02, 1])
    m["smoke"] = world.mat("Arcade/Smoke", "Standard", [0.55, 0.55, 0.55, 1])
    return m


def bear_parts(m):
    """A sitting teddy bear about 1.6 m tall, its origin at its feet."""
    return [
        obj("Body", [0, 0.6, 0], None, [shape("roundedBox", size=[0.9, 1.0, 0.7], edgeRadius=0.32), rend(m["bear"])]),
        obj("Head", [0, 1.35, 0], None, [shape("roundedBox", size=[0.7, 0.6, 0.6], edgeRadius=0.26), rend(m["bear"])]),
        obj("Snout", [0, 1.3, 0.3], None, [shape("roundedBox", size=[0.3, 0.22, 0.15], edgeRadius=0.07), rend(m["snout"])]),
        obj("EarL", [-0.28, 1.68, 0], [90, 0, 0], [shape("cylinder", radius=0.13, height=0.08), rend(m["bear"])]),
        obj("EarR", [0.28, 1.68, 0], [90, 0, 0], [shape("cylinder", radius=0.13, height=0.08), rend(m["bear"])]),
    ]


def templates(m):
    bear = obj("TedyBear", None, None, [box_collider([1.0, 1.8, 1.0], [0, 0.9, 0], trigger=True)], bear_parts(m))
    # A figure run down slowly lies where it was hit for a while.
    ragdoll = obj("RagDoll", None, [0, 0, 80], [comp("Arcade.destroyAfter", destroyTime=5)], bear_parts(m))
    barrel = obj("obstacle", None, None, [shape("cylinder", radius=0.6, height=1.4), rend(m["barrel"]),
                                          box_collider([1.2, 1.4, 1.2], trigger=True)])
    burst = [obj("Bit%d" % i, [0.5 * ((i * 7) % 5 - 2), 0.4 + 0.3 * (i % 3), 0.5 * ((i * 3) % 5 - 2)], None,
                 [shape("box", size=[0.35, 0.35, 0.35]), rend(m["splash"], shadows=False)]) for i in range(8)]
    explosion = obj("Explosion", None, None, [comp("Arcade.AutoDestroy", Time_To_Destroy=0.5),
                                              emitter([0.85, 0.05, 0.04, 1], [0.4, 0.0, 0.0, 1], burst=120, lifetime=0.5, speed=7,
                                                      spread=70, size=0.35)], burst)
    smoke = [obj("Puff%d" % i, [0.6 * ((i * 5) % 3 - 1), 0.6 + 0.4 * i, 0.6 * ((i * 2) % 3 - 1)], None,
                 [shape("roundedBox", size=[0.8, 0.8, 0.8], edgeRadius=0.35), rend(m["smoke"], shadows=False)]) for i in range(4)]
    hit = obj("ObstacleHit", None, None, [comp("Arcade.ParticleDestroy", lifeTime=1.0),
                                          emitter([1, 0.7, 0.2, 1], [0.35, 0.3, 0.3, 1], burst=90, lifetime=0.9, speed=6, spread=80,
                                                  size=0.4, gravity=-6, grow=2.5)], smoke)
    out = {"TedyBear": bear, "RagDoll": ragdoll, "obstacle": barrel, "Explosion": explosion, "ObstacleHit": hit}
    rng = random.Random(1809)
    # Figure layouts: a parent whose children mark where figures stand, in segment space.
    for n in range(FIGURE_LAYOUTS):
        count = 2 + 2 * n
        marks = [obj("Mark%d" % i, [round(rng.uniform(8, SEGMENT - 4), 1), 0, round(rng.uniform(-HALF_WIDTH + 1.2, HALF_WIDTH - 1.2), 1)])
                 for i in range(count)]
        out["Figures%d" % n] = obj("Figures%d" % n, None, None, None, marks)
    # Obstacle layouts: only the second is used by the road; the first stays as an easier set.
    out["Obstacles0"] = obj("Obstacles0", None, None, None, [obj("Mark0", [20, 0.6, 3])])
    out["Obstacles1"] = obj("Obstacles1", None, None, None,
                            [obj("Mark0", [14, 0.6, -3.5]), obj("Mark1", [27, 0.6, 2.5]), obj("Mark2", [36, 0.6, -0.5])])
    return out


def segment(m):
    walls = []
    for name, z in (("right", -HALF_WIDTH - 0.4), ("left", HALF_WIDTH + 0.4)):
        walls.append(obj(name, [SEGMENT / 2, 0.5, z], None,
                         [shape("box", size=[SEGMENT, 1.0, 0.8]), rend(m["wall"]), box_collider([SEGMENT, 1.0, 0.8], friction=0)]))
    lines = [obj("Line%d" % i, [2.5 + i * 5, 0.01, 0], None, [shape("box", size=[2.5, 0.02, 0.2]), rend(m["line"], shadows=False)])
             for i in range(int(SEGMENT / 5))]
    grass = [obj("Grass%d" % k, [SEGMENT / 2, -0.02, s * (HALF_WIDTH + 12)], None,
                 [shape("plane", size=[SEGMENT, 0, 22]), rend(m["grass"], shadows=False)]) for k, s in enumerate((-1, 1))]
    floor = obj("Floor", [SEGMENT / 2, 0, 0], None,
                [shape("plane", size=[SEGMENT, 0, 2 * HALF_WIDTH + 1.6]), rend(m["road"], shadows=False),
                 box_collider([SEGMENT, 0.2, 2 * HALF_WIDTH + 1.6], [0, -0.1, 0], friction=0)])
    road = comp("Arcade.Road", bornPoint="/Road/BornPoint", car="/Car", zombiePrefab="prefab:Arcade/TedyBear",
                obstaclePrefab="prefab:Arcade/obstacle",
                ZombieSpawnMap=["prefab:Arcade/Figures%d" % n for n in range(FIGURE_LAYOUTS)],
                ObstaclesSpawnMap=["prefab:Arcade/Obstacles0", "prefab:Arcade/Obstacles1"])
    return obj("Road", [0, 0, 0], None, [road], [floor, obj("BornPoint", [SEGMENT, 0, 0])] + walls + lines + grass)


def car_body(m, name="Body"):
    # The body carries the paint: the car's controller stamps the splashes onto its texture.
    return obj(name, [0, 0.75, 0], None,
               [shape("roundedBox", size=[4.2, 0.9, 2.0], edgeRadius=0.3), rend(m["car"])],
               [obj("Cabin", [-0.3, 0.7, 0], None, [shape("roundedBox", size=[2.2, 0.7, 1.7], edgeRadius=0.25), rend(m["glass"])])]
               + [obj("Wheel%d" % i, [x, -0.3, z], [0, 90, 0], [shape("wheel", radius=0.42, width=0.3), rend(m["tyre"])])
                  for i, (x, z) in enumerate(((1.3, 1.0), (1.3, -1.0), (-1.3, 1.0), (-1.3, -1.0)))])


def car(m):
    sparks = [obj(name, [0.5, 0.4, z], None,
                  [emitter([1, 0.85, 0.4, 1], [1, 0.35, 0.05, 1], rate=160, lifetime=0.45, speed=6, spread=45, size=0.3,
                           additive=True, direction=(-1, 0.6, 0), gravity=-12)], [obj("Spark%d" % i, [-0.5 * i, 0.2 * (i % 2), 0], None,
                                                      [shape("box", size=[0.25, 0.08, 0.08]), rend(m["spark"], shadows=False)])
                                                  for i in range(4)], active=False)
              for name, z in (("RightSparks", -1.1), ("LeftSparks", 1.1))]
    controller = comp("Arcade.CarController", cam="/CamRig", speedImage="/Canvas/GameUI/SpeedGauge/Fill",
                      speedText="/Canvas/GameUI/SpeedText", decal="Textures/Brushes/Shapes/Circle",
                      ragDollPrefab="prefab:Arcade/RagDoll", explosionParticle="prefab:Arcade/Explosion",
                      obstacleParticle="prefab:Arcade/ObstacleHit", rightSparks="/Car/RightSparks", leftSparks="/Car/LeftSparks",
                      renderer="/Car/Body", skrejet="Sounds/wall_scrape", bum="Sounds/crash", explo="Sounds/coin",
                      obstacle="Sounds/crash", healthImage="/Canvas/GameUI/HealthGauge/Fill",
                      GameUI="/Canvas/GameUI", GameOverUI="/Canvas/GameOverUI")
    return obj("Car", [3, 0.1, 0], [0, 0, 0],
               [comp("RigidBody", mass=900, constraints=16 + 64, angularDrag=0.5, continuous=True),
                box_collider([4.2, 1.4, 2.0], [0, 0.9, 0], friction=0),
                comp("AudioSource", playOnAwake=False, volume=0.8), controller],
               [car_body(m)] + sparks, tag="Player")


def canvas():
    gauge = lambda name, y, colour: obj(name, None, None, [ui_box((0, 1), (260, 22), (160, y)), comp("Image", color=[0, 0, 0, 0.45], cornerRadius=8)],
                                         [obj("Fill", None, None, [comp("RectBox", anchorMin=[0, 0], anchorMax=[1, 1], sizeDelta=[0, 0]),
                                                                   comp("Image", color=list(colour), cornerRadius=8, fillAmount=1)])])
    game_ui = obj("GameUI", None, None, [comp("RectBox", anchorMin=[0, 0], anchorMax=[1, 1], sizeDelta=[0, 0])], [
        label("SpeedText", (0, 1), (300, 40), (180, -40), "Speed: 75", 28, 3),
        gauge("SpeedGauge", -74, (0.97, 0.56, 0.16, 1)),
        label("HealthLabel", (0, 1), (300, 32), (180, -104), "Health", 24, 3),
        gauge("HealthGauge", -134, (0.3, 0.85, 0.35, 1)),
        label("ScoreText", (1, 1), (240, 64), (-140, -48), "0", 56, 5, extra=[comp("Arcade.Score", text="/Canvas/GameUI/ScoreText")]),
        label("Help", (0.5, 0), (900, 36), (0, 30), "Steer: arrows or A / D   Run down the bears at speed", 22),
    ])
    over = obj("GameOverUI", None, None, [comp("RectBox", anchorMin=[0, 0], anchorMax=[1, 1], sizeDelta=[0, 0])], [
        obj("Fade", None, None, [comp("RectBox", anchorMin=[0, 0], anchorMax=[1, 1], sizeDelta=[0, 0]),
                                 comp("Image", color=[0.08, 0.02, 0.02, 0.0], raycastTarget=False)]),
        obj("Panel", None, None, [ui_box((0.5, 0.5), (560, 500)), comp("Image", color=[0.17, 0.1, 0.07, 0.85], cornerRadius=32)], [
            label("Title", (0.5, 1), (520, 70), (0, -60), "Game over", 52),
            label("ScoreText", (0.5, 1), (520, 50), (0, -125), "0", 40, extra=[comp("Arcade.Score", text="/Canvas/GameOverUI/Panel/ScoreText")]),
            button("BtnRetry", (0.5, 0.5), (0, 30), "Retry", "RetryGame"),
            button("BtnGarage", (0.5, 0.5), (0, -65), "Show the car", "Garage", (0.3, 0.55, 0.85, 1)),
            button("BtnMenu", (0.5, 0.5), (0, -160), "Menu", "Menu", (0.45, 0.45, 0.5, 1)),
        ]),
    ], active=False)
    return obj("Canvas", None, None, [comp("RectBox"), comp("Canvas", referenceResolution=[1280, 720], matchWidthOrHeight=1),
                                      comp("Arcade.Exit")], [game_ui, over])


def rig():
    # The rig follows the car at its starting offset; the camera under it eases between its play
    # pose and the top view of the game over.
    cam = world.camera("Camera", [0, 0, 0], [22, 90, 0], fov=60, far=300,
                       extra=[comp("AudioListener"), comp("Arcade.CamControl", normPos="/CamRig/NormPos", topPos="/CamRig/TopPos")])
    return obj("CamRig", [-7, 5.5, 0], [0, 0, 0], None,
               [cam, obj("NormPos", [0, 0, 0], [22, 90, 0]), obj("TopPos", [9, 18, 0], [80, 90, 0])])


def game_scene(m):
    root = "Arcade"
    return {"objects": [
        obj(root, None, None, [world.env(root, world.SKY["day"], [0.55, 0.55, 0.6, 1]), comp("Arcade.Manager")],
            [world.sun([45, 60, 0], [1, 0.96, 0.9, 1], 1.1)]),
        segment(m), car(m), rig(), canvas(),
    ]}


def viewer_scene(m):
    root = "Viewer"
    floor = obj("Floor", [0, 0, 0], None, [shape("plane", size=[30, 0, 30]), rend(m["road"], shadows=False)])
    show = obj("ShowCar", [0, 0, 0], [0, 0, 0], [comp("Arcade.ShowPainted", renderer="/ShowCar/Body")], [car_body(m)])
    cam = world.camera("Camera", [-8, 2.5, 0], [12, 90, 0], fov=50, far=100)
    pivot = obj("Pivot", [0, 0.8, 0], [0, 30, 0], [comp("Arcade.Rotate", camera="/Pivot/Camera", speed=4)], [cam])
    ui = obj("Canvas", None, None, [comp("RectBox"), comp("Canvas", referenceResolution=[1280, 720], matchWidthOrHeight=1), comp("Arcade.Exit")], [
        label("Title", (0.5, 1), (900, 50), (0, -40), "Your car", 40),
        label("Help", (0.5, 1), (900, 30), (0, -80), "Right mouse button: turn   Wheel: zoom", 20),
        button("BtnRace", (1, 0), (-170, 60), "Race again", "RetryGame"),
        button("BtnMenu", (0, 0), (170, 60), "Menu", "Menu", (0.45, 0.45, 0.5, 1)),
    ])
    return {"objects": [
        obj(root, None, None, [world.env(root, world.SKY["studio"], [0.55, 0.55, 0.6, 1]), comp("Arcade.Manager")],
            [world.sun([40, 30, 0], [1, 0.96, 0.9, 1], 1.0), floor]),
        show, pivot, ui,
    ]}


if __name__ == "__main__":
    mats = materials()
    for name, root in templates(mats).items():
        write_json(os.path.join(ARCADE, name + ".json"), {"objects": [root]})
    write_json(os.path.join(world.SCENES, "Game.json"), game_scene(mats))
    write_json(os.path.join(world.SCENES, "scene.json"), viewer_scene(mats))
