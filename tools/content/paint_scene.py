# Writes the developer scene "PaintMode": one show car on a turntable in a lit showroom with paint
# mode's camera and screen open on it, so the screen can be looked at and tried without the garage.
# Run from anywhere: python3 tools/content/paint_scene.py. The output is the same on every run.
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from world import SCENES, SKY, W, obj, rend, shape, write_json  # noqa: E402
from paint_ui import paint_mode_roots  # noqa: E402  the paint camera and "PaintCanvas"

CAR = "Cars/CometGarage"
CAR_PATH = "/Showroom/Turntable/ShowCar"


def showroom():
    """The garage's look in small: a studio sky, a key and a fill light, the floor and the turntable
    with the show car on it, turned a little so its side and front both face the camera."""
    env = {"type": "RenderEnvironment", "fields": {"settings": {
        "skybox": SKY['studio'], "ambientLight": [0.4, 0.42, 0.46, 1], "sun": "/Showroom/Sun", "shadowDistance": 30,
        "shadowResolution": 1024, "fog": True, "fogColor": [0.36, 0.37, 0.4, 1], "fogDensity": 0.025}}}
    key = obj("Sun", euler=[42, -40, 0], comps=[{"type": "Light", "fields": {
        "type": 1, "color": [1, 0.97, 0.92, 1], "intensity": 1.05, "shadows": 2, "shadowStrength": 0.8, "shadowBias": 0.15}}])
    fill = obj("Fill", euler=[20, 150, 0], comps=[{"type": "Light", "fields": {"type": 1, "color": [0.7, 0.78, 1, 1], "intensity": 0.45}}])
    floor = obj("Floor", [0, 0, 0], comps=[shape("cylinder", radius=60, height=0.1, segments=64), rend(W['floor'], shadows=False)])
    ring = obj("Ring", [0, 0.06, 0], comps=[shape("cylinder", radius=3.35, height=0.06, segments=48), rend(W['ring'], shadows=False)])
    disc = obj("TurntableDisc", [0, 0.1, 0], comps=[shape("cylinder", radius=3.2, height=0.12, segments=48), rend(W['table'], shadows=False)])
    # The show car's body carries the paint mark (PaintObject) itself.
    car = {"prefab": CAR, "name": "ShowCar"}
    table = obj("Turntable", [0, 0.16, 0], euler=[0, -35, 0], children=[car])
    return obj("Showroom", comps=[env], children=[key, fill, floor, ring, disc, table])


def main():
    # No garage and no orbit camera here: apply, clean and cancel answer nobody, and the car stays put.
    roots = [showroom()] + paint_mode_roots(garage="/Main", orbit=None, camera_position=(0, 2.0, -7.6), camera_euler=(10, 0, 0),
                                            target=CAR_PATH, active=True)
    write_json(os.path.join(SCENES, "PaintMode.json"), {"objects": roots})
    print("paint mode scene written")


if __name__ == "__main__":
    main()
