"""The developer scene "PaintTest": the desktop test painter over a board of named test objects."""
# Writes content/scenes/PaintTest.json and its materials. The painter sits on the camera: its ray is
# the screen's centre (the cross), and every panel behind the cross takes the stamp, the nearer
# panels smaller so the farther ones show around them. Left button: faint white paint while held
# with the bottom entry of the picker, one full stamp per press with any other entry; right button:
# random colours of the list at random angles; middle button: erase; the wheel scrolls the picker
# (the chosen entry is the one in the frame at the bottom).
# The camera also carries the brush engine, idle until something (the console) sets its target,
# e.g. `call /PaintCamera BrushPaint Target /PaintWorld/Crate`, then `... DoPaint`, `... Undo`.
import os

import world
from world import comp, obj, rend, shape, box_collider, write_json

# The test objects by the names the painter knows, nearest first: (name, side in metres, distance).
PANELS = (
    ("Crate", 0.5, 0.0),  # also the brush engine's target: it carries a PaintObject
    ("TeddyBearTransparentCutout", 1.1, 1.5),
    ("TeddyBearTransparent", 1.8, 3.0),
    ("TeddyBearCustomShader", 2.6, 4.5),
    ("Suburban_2016", 3.6, 6.0),
)
PANEL_COLOURS = ([0.8, 0.8, 0.82, 1], [0.55, 0.7, 0.85, 1], [0.85, 0.7, 0.55, 1], [0.6, 0.8, 0.6, 1], [0.75, 0.6, 0.8, 1])
EYE = 1.3  # the height of the camera and of the panels' centres

# The picker's entries, top to bottom: (brush texture, decal size). The bottom one is chosen at start.
ENTRIES = (
    ("Textures/Brushes/Emblems/Crown", 1.2),
    ("Textures/Brushes/Emblems/Bolt", 1.0),
    ("Textures/Brushes/Shapes/Heart", 0.8),
    ("Textures/Brushes/FlamesStripes/Flame", 1.5),
    ("Textures/Brushes/Shapes/Circle", 0.4),
)
ENTRY = 96  # canvas units per entry
COLOURS = ([0.9, 0.15, 0.1, 1], [0.1, 0.45, 0.95, 1], [0.1, 0.75, 0.3, 1], [1, 0.8, 0.1, 1], [0.1, 0.1, 0.12, 1])


def ui_box(anchor, size, pos=(0, 0), pivot=(0.5, 0.5)):
    return comp("RectBox", anchorMin=list(anchor), anchorMax=list(anchor), pivot=list(pivot), sizeDelta=list(size),
                anchoredPosition=list(pos))


def panels():
    out = []
    for (name, side, z), colour in zip(PANELS, PANEL_COLOURS):
        material = world.mat("PaintTest/" + name, "Standard", colour, {"_Glossiness": 0.2})
        # A plane faces up; turned about x it faces the camera.
        comps = [shape("plane", size=[side, 0, side]), rend(material), box_collider([side, 0.02, side])]
        if name == "Crate":
            comps.append(comp("PaintObject"))
        out.append(obj(name, [0, EYE, z], [-90, 0, 0], comps))
    return out


def canvas():
    height = ENTRY * len(ENTRIES)
    # The container's centre starts half its height above the screen's bottom, where the picker
    # counts entries from (the bottom entry chosen); the wheel moves it down an entry at a time.
    entries = [obj("Entry%d" % i, None, None,
                   [ui_box((0.5, 1), (ENTRY - 8, ENTRY - 8), (0, -ENTRY * (i + 0.5))),
                    comp("RawImage", texture=texture), comp("DecalProperties", size=size)])
               for i, (texture, size) in enumerate(ENTRIES)]
    picker = obj("Picker", None, None, [ui_box((0, 0), (ENTRY, height), (ENTRY / 2 + 8, height / 2))], entries)
    frame = obj("Chosen", None, None, [ui_box((0, 0), (ENTRY, ENTRY), (ENTRY / 2 + 8, ENTRY / 2)),
                                       comp("Image", color=[1, 0.72, 0.2, 0.35], raycastTarget=False)])
    buttons = [obj(name, None, None, [ui_box((1, 0), (40, 56), (-150 + 48 * i, 44)), comp("Image", color=[1, 1, 1, 0.8], cornerRadius=8)])
               for i, name in enumerate(("Left", "Middle", "Right"))]
    cross = obj("Cross", None, None, [ui_box((0.5, 0.5), (12, 12)), comp("Image", color=[1, 1, 1, 0.9], cornerRadius=6, raycastTarget=False)])
    help_text = obj("Help", None, None, [ui_box((0.5, 1), (900, 40), (0, -30)),
                                         comp("Text", text="left: paint   right: colours   middle: erase   wheel: pick",
                                              fontSize=22, color=[1, 1, 1, 1], alignment=4)])
    return obj("Canvas", None, None,
               [comp("RectBox"), comp("Canvas", referenceResolution=[1280, 720], matchWidthOrHeight=1),
                comp("UIScaller", LeftClick="/Canvas/Buttons/Left", RightClick="/Canvas/Buttons/Right",
                     ScrollClick="/Canvas/Buttons/Middle", Container="/Canvas/Picker")],
               [frame, picker, obj("Buttons", None, None, [comp("RectBox", anchorMin=[0, 0], anchorMax=[1, 1], sizeDelta=[0, 0])], buttons), cross, help_text])


def scene():
    root = "PaintWorld"
    backdrop = world.mat("PaintTest/Backdrop", "Standard", [0.22, 0.23, 0.26, 1], {"_Glossiness": 0.05})
    floor = obj("Floor", [0, 0, 4], None, [shape("plane", size=[30, 0, 30]), rend(backdrop, shadows=False)])
    preview = world.mat("PaintTest/Preview", "Projector/Brush", [1, 0, 0, 1])
    brushes = [texture for texture, _ in ENTRIES]
    cam = world.camera("PaintCamera", [0, EYE, -4], [0, 0, 0], fov=50, far=100,
                       extra=[comp("Painter", Decal2="Textures/Brushes/Shapes/Star", colors=list(COLOURS)),
                              comp("BrushPaint", brush=brushes, Brush="/PaintCamera/Brush")])
    cam["children"] = [obj("Brush", None, None, None, [obj("Preview", None, None, [comp("Projector", material=preview)])])]
    return {"objects": [
        obj(root, None, None, [world.env(root, world.SKY["studio"], [0.5, 0.5, 0.55, 1])],
            [world.sun([40, 30, 0], [1, 0.96, 0.9, 1], 1.0), floor] + panels()),
        cam,
        canvas(),
    ]}


if __name__ == "__main__":
    write_json(os.path.join(world.SCENES, "PaintTest.json"), scene())
