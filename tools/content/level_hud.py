"""The driving HUD and session object of every driving level: session_roots() gives the roots "Main" and "Canvas"."""
# The level generator (make_levels.py) puts these two roots into each level scene; run this file by
# itself to write the HUD's pictures (the gear button's two states) into the content folder.
#
# Layout: canvas units of a 1280x720 screen, scaled by the screen's height, so a wider phone gets
# more room at the sides while every control keeps its size. Thumbs rest at the bottom corners:
# steering bottom-left, pedals, horn and gears bottom-right; pause and camera in the top corners,
# lamps along the top middle, speed and fuel at the bottom centre where the eye falls off the road.
# No control is smaller than 48 units; labels are at least 16 units.
#
# Main must come before Canvas in the scene: the speedometer takes the player's car at its start,
# and the session spawns that car in its own start, which runs first for the earlier root.

import json
import math
import os
import struct
import zlib

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CONTENT = os.path.join(REPO, "content")

MAIN = "/Main"
CANVAS = "/Canvas"
GC = "GameController3"

WHITE = [1, 1, 1, 1]
INK = [0.07, 0.08, 0.1, 1]            # dark glyphs on the light lamp buttons
PAD = [0.08, 0.09, 0.11, 0.72]        # driving controls: dark glass over the road
PANEL = [0.1, 0.11, 0.14, 0.94]       # dialog boxes
SHADE = [0, 0, 0, 0.55]               # behind a dialog: dims the road and takes the presses
ACCENT = [1, 0.72, 0.2, 1]            # the action a dialog suggests
QUIET = [0.27, 0.29, 0.34, 1]         # the other actions
DANGER = [0.85, 0.2, 0.15, 1]

GEAR_DRIVE = "Hud/GearDrive"
GEAR_REVERSE = "Hud/GearReverse"
SIREN_CLIPS = ["Sounds/siren", "Sounds/siren_wail"]


# ---- building blocks ---------------------------------------------------------------------------

def call(target, component, method, *args):
    return {"target": target, "component": component, "method": method, "args": list(args)}


def box(anchor, size, pos=(0, 0), pivot=(0.5, 0.5), anchor_max=None):
    return {"type": "RectBox", "fields": {"anchorMin": list(anchor), "anchorMax": list(anchor_max or anchor),
                                          "pivot": list(pivot), "sizeDelta": list(size), "anchoredPosition": list(pos)}}


def fill(margin=0):
    return box((0, 0), (-2 * margin, -2 * margin), anchor_max=(1, 1))


def image(color, radius=0, raycast=True, sprite=None):
    f = {"color": color, "cornerRadius": radius}
    if not raycast:
        f["raycastTarget"] = False
    if sprite:
        f["sprite"] = sprite
    return {"type": "Image", "fields": f}


def text_comp(value, size, color=WHITE, bold=True, align=4):
    return {"type": "Text", "fields": {"text": value, "fontSize": size, "color": color, "bold": bold, "alignment": align}}


def obj(name, components, children=None, active=True):
    o = {"name": name, "components": components}
    if children:
        o["children"] = children
    if not active:
        o["active"] = False
    return o


def label(value, size=22, color=WHITE, bold=True, name="Label", rect=None):
    return obj(name, [rect or fill(4), text_comp(value, size, color, bold)])


def button(name, anchor, size, pos, caption, calls, color=PAD, caption_size=22, caption_color=WHITE,
           radius=14, active=True, extra=None, children=None):
    comps = [box(anchor, size, pos), image(color, radius), {"type": "Button", "fields": {"onClick": calls}}]
    return obj(name, comps + (extra or []), [label(caption, caption_size, caption_color)] + (children or []), active)


def hold_pad(name, anchor, size, pos, caption, down, up, color=PAD, caption_size=24, radius=20):
    """A control that acts while a finger holds it (pedals, arrows, horn)."""
    events = {"type": "PointerEvents", "fields": {"onPointerDown": down, "onPointerUp": up}}
    return obj(name, [box(anchor, size, pos), image(color, radius), events], [label(caption, caption_size)])


def dialog(name, title, message, buttons, size=(640, 330), active=False, extra=None):
    """A modal dialog: a shade over the whole screen and a box in its middle. `buttons` are
    (name, caption, calls, colour) from left to right along the box's bottom edge."""
    width = size[0]
    gap = 24
    bw = min(260, (width - gap * (len(buttons) + 1)) / len(buttons))
    row = []
    x0 = -((len(buttons) - 1) * (bw + gap)) / 2
    for i, (bname, caption, calls, color) in enumerate(buttons):
        row.append(obj(bname, [box((0.5, 0), (bw, 72), (x0 + i * (bw + gap), 62)), image(color, 14),
                               {"type": "Button", "fields": {"onClick": calls}}],
                       [label(caption, 22, INK if color == ACCENT else WHITE)]))
    inner = [label(title, 32, ACCENT, name="Title", rect=box((0.5, 1), (width - 40, 48), (0, -44))),
             label(message, 22, WHITE, False, name="Message", rect=box((0.5, 1), (width - 60, size[1] - 200), (0, -80), (0.5, 1)))]
    shade = [fill(), image(SHADE), {"type": "DialogHolder"}] + (extra or [])
    return obj(name, shade, [obj("Box", [box((0.5, 0.5), size), image(PANEL, 22)], inner + row)], active)


def hide(name):
    """The bound call that closes the dialog root `name` of the HUD."""
    return call(f"{CANVAS}/{name}", "DialogHolder", "Hide")


# ---- the HUD -----------------------------------------------------------------------------------

def driving_controls():
    P = CANVAS
    wheel = obj("Wheel", [box((0, 0), (240, 240), (170, 170)), {"type": "CanvasGroup"}, image([0.14, 0.15, 0.18, 0.9], 120),
                          {"type": "PointerEvents"}],
                [obj("Rim", [box((0.5, 0.5), (200, 200)), image([0.25, 0.26, 0.3, 1], 100, raycast=False)]),
                 obj("Hub", [box((0.5, 0.5), (96, 96)), image([0.14, 0.15, 0.18, 1], 48, raycast=False)]),
                 obj("Spoke", [box((0.5, 0.5), (24, 100), (0, 60)), image(ACCENT, 6, raycast=False)])])
    pedals = "OnScreenPedals"
    left = hold_pad("SteerLeft", (0, 0), (112, 112), (350, 86), "\u25c0", [call(P, pedals, "OnLeftDown")],
                    [call(P, pedals, "OnLeftUp")], caption_size=34)
    right = hold_pad("SteerRight", (0, 0), (112, 112), (480, 86), "\u25b6", [call(P, pedals, "OnRightDown")],
                     [call(P, pedals, "OnRightUp")], caption_size=34)
    gas = hold_pad("Gas", (1, 0), (140, 150), (-90, 115), "GAS", [call(P, pedals, "OnGasDown")], [call(P, pedals, "OnGasUp")],
                   color=[0.12, 0.32, 0.16, 0.8])
    brake = hold_pad("Brake", (1, 0), (140, 150), (-250, 115), "BRAKE", [call(P, pedals, "OnBrakeDown")],
                     [call(P, pedals, "OnBrakeUp")], color=[0.38, 0.1, 0.08, 0.8])
    horn = hold_pad("Horn", (1, 0), (300, 76), (-170, 245), "HORN", [call(MAIN, GC, "OnBtnHorn")], [call(MAIN, GC, "OnBtnHornUp")])
    # The gearbox: one picture (drive or reverse lit, set by the HUD controller from the car) under
    # two see-through halves, drive above and reverse below, so the thumb pushes the way it goes.
    half = [0.05, 0.05, 0.07, 0.35]
    gears = obj("Gears", [box((1, 0), (96, 200), (-385, 125)), image(WHITE, 16, sprite=GEAR_DRIVE)],
                [obj("Drive", [box((0.5, 1), (96, 98), (0, -49)), image(half, 16),
                               {"type": "Button", "fields": {"onClick": [call(MAIN, GC, "OnBtnChangeGear", 1)]}}],
                     [label("D", 30)]),
                 obj("Reverse", [box((0.5, 0), (96, 98), (0, 49)), image(half, 16),
                                 {"type": "Button", "fields": {"onClick": [call(MAIN, GC, "OnBtnChangeGear", -1)]}}],
                     [label("R", 30)])], active=False)
    return obj("Controls", [fill()] + touch_controls_fade(), [wheel, left, right, brake, gas, horn, gears])


def touch_controls_fade():
    """The touch controls fade in on a touch or a click and out after a while of key or gamepad
    driving (always shown on a phone); only the chosen steering control shows."""
    P = f"{CANVAS}/Controls"
    return [{"type": "CanvasGroup"},
            {"type": "TouchControls", "fields": {"wheel": f"{P}/Wheel", "steerLeft": f"{P}/SteerLeft",
                                                 "steerRight": f"{P}/SteerRight"}}]


SPEED_TOP = 200          # km/h at the needle's end stop
SPEED_ANGLES = (-120, 120)  # the needle's angles at 0 and at SPEED_TOP, degrees clockwise from up


def speed_angle(kmh):
    return SPEED_ANGLES[0] + (SPEED_ANGLES[1] - SPEED_ANGLES[0]) * kmh / SPEED_TOP


def speed_scale():
    """The dial's scale: a tick every 20 km/h, longer and numbered every 40, on the needle's own
    sweep; the numbers stand upright."""
    marks = []
    for kmh in range(0, SPEED_TOP + 1, 20):
        a = math.radians(speed_angle(kmh))
        major = kmh % 40 == 0
        r, length, width = (78, 12, 3) if major else (80, 7, 2)
        at = (round(r * math.sin(a), 2), round(r * math.cos(a), 2))
        tick = obj(f"Tick{kmh}", [box((0.5, 0.5), (width, length), at), image([0.85, 0.87, 0.9, 1], 1, raycast=False)])
        tick["euler"] = [0, 0, 0.0 - speed_angle(kmh)]
        marks.append(tick)
        if major:
            n = (round(60 * math.sin(a), 2), round(60 * math.cos(a), 2))
            marks.append(label(str(kmh), 16, [0.85, 0.87, 0.9, 1], True, name=f"Number{kmh}", rect=box((0.5, 0.5), (40, 20), n)))
    return marks


def instruments():
    # The speedometer's needle points up from the dial's centre; Speedometr turns it and writes
    # the digital read-out in the gap below the sweep.
    readout = f"{CANVAS}/Instruments/Speedometer/Readout"
    dial = obj("Speedometer", [box((0.5, 0), (192, 192), (0, 100)), image([0.06, 0.07, 0.09, 0.85], 96, raycast=False)],
               [obj("Face", [box((0.5, 0.5), (174, 174)), image([0.16, 0.17, 0.2, 1], 87, raycast=False)])] + speed_scale() +
               [label("0 km/h", 20, WHITE, True, name="Readout", rect=box((0.5, 0.5), (120, 26), (0, -50))),
                obj("Needle", [box((0.5, 0.5), (6, 70), (0, 0), pivot=(0.5, 0)), image(ACCENT, 3, raycast=False),
                               {"type": "Speedometr", "fields": {"topSpeed": SPEED_TOP, "minAnglePointer": SPEED_ANGLES[0],
                                                                 "maxAnglePointer": SPEED_ANGLES[1], "readout": readout}}]),
                obj("Pin", [box((0.5, 0.5), (18, 18)), image(ACCENT, 9, raycast=False)])])
    # The fuel bar: its x scale shows the level (pivot at its left end, so it shrinks towards it);
    # the fill inside is the tinted image, which pulses on its own while the tank is low.
    fuel = obj("Fuel", [box((0.5, 0), (300, 40), (0, 226)), image([0.06, 0.07, 0.09, 0.8], 12, raycast=False)],
               [label("FUEL", 16, WHITE, True, name="Caption", rect=box((0, 0.5), (56, 32), (34, 0))),
                label("", 16, WHITE, True, name="Percent", rect=box((1, 0.5), (52, 32), (-30, 0))),
                obj("Track", [box((0, 0), (-134, -16), (7, 0), anchor_max=(1, 1)), image([0.2, 0.21, 0.24, 1], 6, raycast=False)],
                    [obj("Bar", [box((0, 0), (0, 0), pivot=(0, 0.5), anchor_max=(1, 1))],
                         [obj("Fill", [fill(), image([0.3, 0.85, 0.35, 1], 6, raycast=False), FUEL_PULSE])])])])
    refuel = button("BtnRefuel", (0.5, 0), (96, 56), (-210, 226), "+FUEL", [call(MAIN, GC, "OnBtnRefuel")],
                    color=[0.12, 0.32, 0.16, 0.85], caption_size=18)
    return obj("Instruments", [fill()], [dial, fuel, refuel])


def top_bar():
    lamp = []
    for name, caption, method, x in (("BtnLeftLight", "\u25c0", "OnBtnLeftLight", -165),
                                     ("BtnEmergency", "\u25b2", "OnBtnEmergency", -55),
                                     ("BtnRightLight", "\u25b6", "OnBtnRightLight", 55),
                                     ("BtnFrontLight", "HIGH", "OnBtnFrontLight", 165)):
        lamp.append(button(name, (0.5, 1), (96, 64), (x, -48), caption, [call(MAIN, GC, method)], color=[1, 1, 1, 0.6],
                           caption_size=28 if len(caption) == 1 else 20, caption_color=INK))
    siren = button("BtnSiren", (0.5, 1), (110, 64), (290, -48), "SIREN", [call(MAIN, GC, "OnBtnSirene")],
                   color=[0.2, 0.42, 1, 0.9], caption_size=20, active=False)
    pause = button("BtnPause", (0, 1), (84, 84), (58, -58), "II", [call(MAIN, GC, "SetPause")], caption_size=30)
    reset = button("BtnReset", (0, 1), (84, 64), (58, -160), "RESET", [call(MAIN, GC, "OnBtnResetCar")], caption_size=18,
                   active=False)
    camera = button("BtnCamera", (1, 1), (84, 84), (-58, -58), "CAM", [call(MAIN, GC, "OnBtnChangeCam")], caption_size=22)
    help_line = obj("CameraHelp", [box((0.5, 1), (520, 36), (0, -108)), image([0, 0, 0, 0.45], 10, raycast=False)]
                    + slide_and_fade_in(),
                    [label("Drag the screen to look around the car", 18, WHITE, False)], active=False)
    players = obj("PlayersCount", [box((0, 1), (300, 28), (160, -232), pivot=(0, 0.5)), text_comp("", 16, WHITE, False, 3)])
    return [pause, reset, camera] + lamp + [siren, help_line, players]


def minimap():
    """The map in the top-right corner under the camera button, and its MAP switch beside that
    button (the M key does the same). Minimap bakes the level's roads ("/LevelWorld/Roads") into Roads at
    start and moves the car's arrow and the markers' dots over it."""
    m = f"{CANVAS}/Minimap"
    roads = obj("Roads", [fill(6), {"type": "RawImage", "fields": {"raycastTarget": False}}])
    view = obj("View", [fill(), image([0.08, 0.1, 0.09, 0.85], 14, raycast=False)], [roads])
    fields = {"roadNetwork": "/LevelWorld/Roads", "view": f"{m}/View", "roads": f"{m}/View/Roads"}
    root = obj("Minimap", [box((1, 1), (212, 212), (-122, -218)), {"type": "Minimap", "fields": fields}], [view])
    switch = button("BtnMap", (1, 1), (84, 64), (-150, -58), "MAP", [call(m, "Minimap", "OnBtnMap")], caption_size=20)
    return [root, switch]


def rear_mirror():
    """The rear-view mirror at the top centre under the lamp buttons (a running mission's panel sits
    below it), and its MIRROR switch beside MAP. RearMirror (on Main) draws the car's view backwards into the glass; the frame shows while
    the player's "RearMirror" setting is on."""
    glass = obj("Glass", [fill(5), {"type": "RawImage", "fields": {"raycastTarget": False}}])
    frame = obj("RearMirror", [box((0.5, 1), (300, 84), (0, -126)), image([0.05, 0.05, 0.06, 0.95], 18, raycast=False)],
                [glass])
    switch = button("BtnMirror", (1, 1), (84, 64), (-242, -58), "MIRROR", [call(MAIN, "RearMirror", "OnBtnMirror")],
                    caption_size=15)
    return [frame, switch]


def mirror_camera():
    """The mirror's camera under Main: a short view distance, no shadows, mirrored like glass, and
    drawn every other frame (the glass is small and what it shows moves slowly across it)."""
    # Small details (layer 11) within 40 m and traffic (12) within 100 m: a mirror this size shows
    # nothing farther of them.
    cull = [0.0] * 32
    cull[11], cull[12] = 40.0, 100.0
    cam = {"fieldOfView": 42, "nearClipPlane": 0.3, "farClipPlane": 160, "renderShadows": False, "depth": -5,
           "drawEveryFrames": 2, "layerCullDistances": cull}
    return obj("RearMirrorCamera", [{"type": "Camera", "fields": cam},
                                    {"type": "CameraInverter", "fields": {"invertVector": [-1, 1, 1]}}], active=False)


def popup():
    # A short message across the top; a tap anywhere on it closes it.
    return obj("Popup", [box((0.5, 1), (600, 84), (0, -190)), image(PANEL, 16), {"type": "DialogHolder"},
                         {"type": "Button", "fields": {"onClick": [hide("Popup")]}},
                         {"type": "BringToTop"}] + slide_and_fade_in(),
               [label("", 22, WHITE, False, name="Message")], active=False)


def control_dialog():
    """The choice of steering, gearbox, damage and hands, shown when the level starts."""
    name = "SelectControls"
    root = f"{CANVAS}/{name}"
    size = (560, 620)
    rows = []

    def toggle(tname, caption, y, calls, group=False):
        path = f"{root}/Box/{tname}"
        fields = {"isOn": False, "graphic": f"{path}/Check", "onValueChanged": calls}
        if group:
            fields["group"] = root
        rows.append(obj(tname, [box((0.5, 1), (480, 56), (0, y)), image([0.2, 0.21, 0.25, 1], 10),
                                {"type": "Toggle", "fields": fields}],
                        [obj("Frame", [box((0, 0.5), (34, 34), (30, 0)), image([0.05, 0.05, 0.07, 1], 6, raycast=False)]),
                         obj("Check", [box((0, 0.5), (24, 24), (30, 0)), image(ACCENT, 4, raycast=False)]),
                         label(caption, 22, WHITE, True, rect=box((0, 0), (-70, 0), (35, 0), anchor_max=(1, 1)))]))

    toggle("Tilt", "Tilt the phone", -100, [call(root, "ToggleControls", "SelectTilt")], group=True)
    toggle("Arrows", "Arrow buttons", -162, [call(root, "ToggleControls", "SelectArrows")], group=True)
    toggle("WheelToggle", "Steering wheel", -224, [call(root, "ToggleControls", "SelectWheel")], group=True)
    toggle("Manual", "Manual gearbox (D / R)", -296, [call(root, "ToggleTransmission", "SetTransmission")])
    toggle("Damage", "Car damage", -358, [call(root, "ToggleCarDamage", "SetCarDamage")])
    toggle("Hands", "Driver's hands", -420, [call(root, "ToggleHands", "OnTggleStateChanged")])
    toggle("Shadows", "Shadows", -482, [call(CANVAS, "ToggleShadows", "OnTggleStateChanged")])
    quality = obj("Quality", [box((1, 1), (200, 22), (-110, -20)), text_comp("", 16, [0.62, 0.64, 0.7, 1], False, 5), {"type": "GraphicQuality", "fields": {"isShown": True}}])
    ok = obj("BtnOk", [box((0.5, 0), (220, 64), (0, 50)), image(ACCENT, 14),
                       {"type": "Button", "fields": {"onClick": [call(root, "ToggleControls", "OnBtnOkSelectedControls"),
                                                                 call(root, "ToggleTransmission", "OnBtnOk"),
                                                                 call(root, "ToggleCarDamage", "OnBtnOk"),
                                                                 hide(name)]}}],
             [label("DRIVE", 24, INK)])
    comps = [fill(), image(SHADE), {"type": "ToggleGroup"},
             {"type": "ToggleControls", "fields": {"toggleGSensor": f"{root}/Box/Tilt", "toggleArrows": f"{root}/Box/Arrows",
                                                   "toggleWheel": f"{root}/Box/WheelToggle"}},
             {"type": "ToggleTransmission", "fields": {"toggleTransmission": f"{root}/Box/Manual"}},
             {"type": "ToggleCarDamage", "fields": {"toggleCarDamage": f"{root}/Box/Damage"}},
             {"type": "ToggleHands", "fields": {"toggle": f"{root}/Box/Hands"}},
             {"type": "DialogHolder"}]
    title = label("Controls", 32, ACCENT, name="Title", rect=box((0.5, 1), (500, 48), (0, -44)))
    return obj(name, comps, [obj("Box", [box((0.5, 0.5), size), image(PANEL, 22)], [title, quality] + rows + [ok])], active=False)


def pause_menu():
    root = "PauseMenu"
    items = [("BtnContinue", "Continue", "OnBtnContinue", ACCENT), ("BtnRestart", "Restart", "OnBtnRestart", QUIET),
             ("BtnGarage", "Garage", "OnBtnGarage", QUIET), ("BtnMenu", "Main menu", "OnBtnMenu", QUIET)]
    rows = [obj(n, [box((0.5, 1), (320, 68), (0, -110 - 84 * i)), image(c, 14),
                    {"type": "Button", "fields": {"onClick": [call(MAIN, GC, m)]}}],
                [label(caption, 24, INK if c == ACCENT else WHITE)]) for i, (n, caption, m, c) in enumerate(items)]
    rows.append(share_button(f"{CANVAS}/{root}", -110 - 84 * len(items)))
    rows.append(settings_button(-110 - 84 * (len(items) + 1)))
    # Replay, saving it and photo mode share a row, so the box still fits a 720-pixel-high screen.
    y = -110 - 84 * (len(items) + 2)
    rows.append(replay_button(y, size=(100, 68), x=-110))
    rows.append(obj("BtnSaveReplay", [box((0.5, 1), (100, 68), (0, y)), image(QUIET, 14),
                                      {"type": "Button", "fields": {"onClick": [call(MAIN, "ReplayRecorder", "OnBtnSaveReplay")]}}],
                    [label("Save", 22)]))
    rows.append(obj("BtnPhoto", [box((0.5, 1), (100, 68), (110, y)), image(QUIET, 14),
                                 {"type": "Button", "fields": {"onClick": [call(MAIN, "PhotoMode", "OnBtnPhotoMode")]}}],
                    [label("Photo", 22)]))
    title = label("Paused", 34, ACCENT, name="Title", rect=box((0.5, 1), (360, 50), (0, -46)))
    return obj(root, [fill(), image(SHADE), share_component(root)],
               [obj("Box", [box((0.5, 0.5), (400, 440 + 3 * 84)), image(PANEL, 22)], [title] + rows)], active=False)


def settings_button(y):
    """Opens the settings screen over the pause menu; closing it comes back to the menu."""
    return obj("BtnSettings", [box((0.5, 1), (320, 68), (0, y)), image(QUIET, 14),
                               {"type": "Button", "fields": {"onClick": [call(f"{CANVAS}/SettingsPanel", "SettingsScreen", "Open")]}}],
               [label("Settings", 24, WHITE)])


def settings_panel():
    """The settings screen: its tabs and rows are made by the screen itself from the settings table."""
    return obj("SettingsPanel", [fill(), image(SHADE), {"type": "SettingsScreen"}], active=False)


def slider(name, caption, x, low, high, value):
    """A horizontal slider with its caption above: a track, the filled part and a round handle."""
    path = f"{CANVAS}/PhotoPanel/Bar/{name}"
    # Dragged, not walked to: the arrow keys fly photo mode's camera.
    fields = {"minValue": low, "maxValue": high, "value": value, "fillRect": f"{path}/Fill", "handleRect": f"{path}/Handle",
              "keyNavigation": False}
    return obj(name, [box((0.5, 0.5), (300, 16), (x, -14)), image([0.05, 0.05, 0.07, 1], 8),
                      {"type": "Slider", "fields": fields}],
               [obj("Fill", [box((0, 0), (0, 0), anchor_max=(0.5, 1)), image(ACCENT, 8, raycast=False)]),
                obj("Handle", [box((0.5, 0), (40, 40), anchor_max=(0.5, 1)), image(WHITE, 20, raycast=False)]),
                label(caption, 20, WHITE, False, name="Caption", rect=box((0.5, 1), (300, 30), (0, 28)))])


def photo_panel():
    """Photo mode's controls along the bottom: the lens and the light, the picture and the way back.
    The bar has a group of its own, which the capture hides; the root's is the dialog stack's."""
    root = f"{CANVAS}/PhotoPanel"
    bar_children = [
        slider("FieldOfView", "Field of view", -330, 20, 100, 60),
        slider("Exposure", "Exposure", 0, 0.25, 3, 1),
        obj("BtnCapture", [box((0.5, 0.5), (200, 64), (260, 0)), image(ACCENT, 14),
                           {"type": "Button", "fields": {"onClick": [call(MAIN, "PhotoMode", "OnBtnCapture")]}}],
            [label("Take picture", 22, INK)]),
        obj("BtnBack", [box((0.5, 0.5), (140, 64), (450, 0)), image(QUIET, 14),
                        {"type": "Button", "fields": {"onClick": [call(MAIN, "PhotoMode", "OnBtnExitPhotoMode")]}}],
            [label("Back", 22)]),
    ]
    bar_children.append(label("Arrows, a gamepad or a drag move the camera", 18, WHITE, False, name="Hint",
                              rect=box((0.5, 1), (700, 28), (0, 18))))
    bar = obj("Bar", [box((0, 0), (0, 120), (0, 60), anchor_max=(1, 0)), image([0.08, 0.09, 0.11, 0.72]),
                      {"type": "CanvasGroup"}], bar_children)
    share = {"type": "NativeShare", "fields": {
        "messageFormat": "A photo from {0}", "popup": f"{CANVAS}/SharePopup",
        "popupText": f"{CANVAS}/SharePopup/Box/Message", "hideWhileCapturing": f"{root}/Bar"}}
    return obj("PhotoPanel", [fill(), share], [bar], active=False)


def replay_button(y, size=(320, 68), x=0, anchor=(0.5, 1)):
    """Plays the drive so far back (the session's recorder on the main object)."""
    return obj("BtnReplay", [box(anchor, size, (x, y)), image(QUIET, 14),
                             {"type": "Button", "fields": {"onClick": [call(MAIN, "ReplayRecorder", "OnBtnReplay")]}}],
               [label("Replay", 24)])


# ---- screenshots and the screens' fades ------------------------------------------------------------

# The low-fuel image pulses by GuiDoScale; the tank plays it while the tank is low.
FUEL_PULSE = {"type": "GuiDoScale", "fields": {"scale": [0.12, 0.12, 0]}}


def slide_and_fade_in():
    """A message that comes down from above its place and fades in as it does."""
    return [{"type": "CanvasGroup", "fields": {"alpha": 0}},
            {"type": "CanvasGroupFader", "fields": {"fadeDuration": 0.3}},
            {"type": "TranslatingPanel", "fields": {"movingImmediatly": True}}]


def fade_in_box(dialog_root):
    """The box of a dialog fades in each time it is shown. The fade has a group of its own on the
    box: the dialog stack covers a dialog through the group on its root, and the two multiply. Real
    time, as a dialog may open over the pause menu."""
    box_ = next(c for c in dialog_root["children"] if c["name"] == "Box")
    box_["components"] += [{"type": "CanvasGroup", "fields": {"alpha": 0}},
                           {"type": "CanvasGroupFader", "fields": {"fadeDuration": 0.25, "unscaledTime": True}}]
    return dialog_root


def share_component(root):
    """The pause menu's NativeShare: a picture of the game without the menu, then the pop-up."""
    return {"type": "NativeShare", "fields": {
        "messageFormat": "A drive in {0}", "popup": f"{CANVAS}/SharePopup",
        "popupText": f"{CANVAS}/SharePopup/Box/Message", "hideWhileCapturing": f"{CANVAS}/{root}"}}


def share_button(share_path, y):
    return obj("BtnShare", [box((0.5, 1), (320, 68), (0, y)), image(QUIET, 14),
                            {"type": "Button", "fields": {"onClick": [call(share_path, "NativeShare", "Share")]}}],
               [label("Share a picture", 24)])


def share_popup():
    """Where the pause menu's picture went; the folder opens beside the game."""
    return fade_in_box(dialog("SharePopup", "Picture saved", "", [("BtnOk", "OK", [hide("SharePopup")], ACCENT)],
                              size=(760, 300)))


def drowned():
    wasted = obj("Wasted", [fill(), image([0.35, 0.02, 0.02, 0.45], raycast=False)],
                 [label("WASTED", 96, [1, 0.85, 0.8, 1], name="Title", rect=box((0.5, 0.5), (700, 120), (0, 150)))], active=False)
    restart = obj("RestartPanel", [box((0.5, 0.5), (520, 310), (0, -60)), image(PANEL, 22)],
                  [label("Your car is under water", 24, WHITE, False, name="Message", rect=box((0.5, 1), (480, 40), (0, -44))),
                   obj("BtnRestart", [box((0.5, 0), (210, 72), (-120, 62)), image(ACCENT, 14),
                                      {"type": "Button", "fields": {"onClick": [call(MAIN, GC, "OnBtnRestart")]}}],
                       [label("Restart", 24, INK)]),
                   obj("BtnMenu", [box((0.5, 0), (210, 72), (120, 62)), image(QUIET, 14),
                                   {"type": "Button", "fields": {"onClick": [call(MAIN, GC, "OnBtnMenu")]}}],
                       [label("Main menu", 24)]),
                   replay_button(148, (450, 64), 0, (0.5, 0))], active=False)
    return [wasted, restart]


def fuel_dialogs():
    # No "Use cans" button: nothing in the game gives the player cans yet, so it could only ever
    # open "No cans left". The cans dialog stays for the session's RefuelWithCans.
    help_ = dialog("FuelHelp", "Out of fuel",
                   "The tank is empty. Watch a short video for 20 litres, or pause and restart the level.",
                   [("BtnWatch", "Watch video", [call(MAIN, GC, "OnBtnRefuel")], ACCENT)])
    cans = dialog("CansDialog", "No cans left",
                  "The trunk is empty. Watch a video for fuel, or pause and restart the level.",
                  [("BtnWatch", "Watch video", [call(MAIN, GC, "OnBtnRefuel"), hide("CansDialog")], ACCENT),
                   ("BtnOk", "OK", [hide("CansDialog")], QUIET)])
    no_net = dialog("NoConnection", "No connection", "Videos need the internet. Check the connection and try again.",
                    [("BtnOk", "OK", [hide("NoConnection")], ACCENT)])
    no_video = dialog("NoVideo", "No video yet", "There is no video to watch right now. Try again in a minute.",
                      [("BtnOk", "OK", [hide("NoVideo")], ACCENT)])
    return [help_, cans, no_net, no_video]


SELECTABLES = ("Button", "Toggle", "Slider")


def leave_keys_to_the_car(node):
    """The driving controls are touched, never walked over with the arrow keys, which steer."""
    for comp in node.get("components", []):
        if comp["type"] in SELECTABLES:
            comp.setdefault("fields", {})["keyNavigation"] = False
    for child in node.get("children", []):
        leave_keys_to_the_car(child)
    return node


def select_the_confirm_button(node):
    """A dialog's accent button takes the key and pad selection when it shows, so Enter or the
    pad's south button answers at once."""
    comps = node.get("components", [])
    accent = any(c["type"] == "Image" and c.get("fields", {}).get("color") == ACCENT for c in comps)
    for comp in comps:
        if comp["type"] == "Button" and accent:
            comp.setdefault("fields", {})["selectOnShow"] = True
            return True
    for child in node.get("children", []):
        if select_the_confirm_button(child):
            return True
    return False


# What the back key does to each dialog of the stack: press the named button of the dialog (its
# choice as it stands), or None to close it; "keep" dialogs stay until one of their buttons is used.
BACK_KEY = {"PhotoPanel": "Bar/BtnBack", "FuelHelp": None, "CansDialog": None, "NoConnection": None, "NoVideo": None,
            "SharePopup": None, "PauseMenu": "Box/BtnContinue", "SelectControls": "Box/BtnOk", "RestartPanel": "keep",
            "SettingsPanel": None}


def stack_the_dialogs(dialogs):
    """Every dialog of BACK_KEY joins the canvas's dialog stack: one is seen at a time, the newest,
    and the back key closes it. The group is how the stack hides the ones beneath."""
    for d in dialogs:
        back = BACK_KEY.get(d["name"], "not stacked")
        if back == "not stacked":
            continue
        fields = {}
        if back == "keep":
            fields["closable"] = False
        elif back:
            fields["backButton"] = f"{CANVAS}/{d['name']}/{back}"
        if d["name"] == "SelectControls":
            fields["layer"] = 1  # the level's first question: whatever the start brings waits behind it
        d["components"] += [{"type": "CanvasGroup"}, {"type": "StackedDialog", "fields": fields}]
    return dialogs


def canvas():
    driving = [driving_controls(), instruments()] + rear_mirror() + top_bar() + minimap()
    children = [leave_keys_to_the_car(n) for n in driving]
    dialogs = stack_the_dialogs(fuel_dialogs() + [popup(), pause_menu(), photo_panel(), share_popup(), control_dialog()] +
                                drowned() + [settings_panel()])
    for d in dialogs:
        select_the_confirm_button(d)
    children += dialogs
    return {"name": "Canvas",
            "components": [{"type": "RectBox"},
                           {"type": "Canvas", "fields": {"referenceResolution": [1280, 720], "matchWidthOrHeight": 1}},
                           {"type": "OnScreenPedals"},
                           {"type": "SteeringWheel", "fields": {"steeringWheel": f"{CANVAS}/Controls/Wheel"}},
                           # On the canvas, which is always active, so the stored setting reaches the lights at start.
                           {"type": "ToggleShadows", "fields": {"toggle": f"{CANVAS}/SelectControls/Box/Shadows"}},
                           # The session reads Escape itself: with no dialog open it pauses.
                           {"type": "DialogStack", "fields": {"handlesBackKey": False}}],
            "children": children}


def main_object():
    C = CANVAS
    gui = {
        "btnPause": f"{C}/BtnPause", "pauseGui": f"{C}/PauseMenu", "resetBtn": f"{C}/BtnReset", "sirenBtn": f"{C}/BtnSiren",
        "emergencyBtn": f"{C}/BtnEmergency", "leftLightBtn": f"{C}/BtnLeftLight", "rightLightBtn": f"{C}/BtnRightLight",
        "frontLightBtn": f"{C}/BtnFrontLight",
        "emergencyBtnColor": [1, 0.55, 0.1, 1], "turnLightBtnColor": [0.35, 1, 0.35, 1],
        "frontLightBtnColor": [0.45, 0.75, 1, 1], "inactiveBtnColor": [1, 1, 1, 0.6],
        "btnGears": f"{C}/Controls/Gears", "driveGearSprite": GEAR_DRIVE, "reverseGearSprite": GEAR_REVERSE,
        "popup": f"{C}/Popup", "cameraTPSFreeHelp": f"{C}/CameraHelp", "playersCountText": f"{C}/PlayersCount",
        "selectControlGui": f"{C}/SelectControls",
        "gasIndicator": f"{C}/Instruments/Fuel/Track/Bar", "gasLevel": f"{C}/Instruments/Fuel/Track/Bar/Fill",
        "gasText": f"{C}/Instruments/Fuel/Percent",
        "refuelWithCansDialog": f"{C}/CansDialog", "noConnectionDialog": f"{C}/NoConnection", "noVideoDialog": f"{C}/NoVideo",
        "helpWhenFuelEnded": f"{C}/FuelHelp", "dialogStack": C,
    }
    session = {"singlePlayerSpawnPoints": "/StartPoints", "cameraController": "/WorldCamera", "enableGasoline": True,
               "defaultGameType": 0, "commonCanvas": C, "sirenClips": SIREN_CLIPS}
    mirror = {"mirrorCamera": f"{MAIN}/RearMirrorCamera", "view": f"{C}/RearMirror/Glass", "frame": f"{C}/RearMirror",
              "textureWidth": 288, "textureHeight": 72}
    return {"name": "Main", "tag": "MAIN",
            "components": [{"type": "GameController3", "fields": session}, {"type": "GuiController3", "fields": gui},
                           {"type": "RearMirror", "fields": mirror},
                           {"type": "ReplayRecorder"},
                           {"type": "TuningController", "fields": {"isGarage": False}},  # puts the stored parts on the car
                           {"type": "PhotoMode", "fields": {
                               "canvas": C, "panel": f"{C}/PhotoPanel", "pauseMenu": f"{C}/PauseMenu",
                               "fovSlider": f"{C}/PhotoPanel/Bar/FieldOfView", "exposureSlider": f"{C}/PhotoPanel/Bar/Exposure",
                               "share": f"{C}/PhotoPanel"}}],
            "children": [mirror_camera()]}


def session_roots(level_name):
    """The roots "Main" and "Canvas" of the driving level `level_name` (Level1..Level3), as
    JSON-ready dicts, in the order they must appear in the scene. Every level has the same HUD."""
    if level_name not in ("Level1", "Level2", "Level3"):
        raise ValueError(f"not a driving level: {level_name}")
    return [main_object(), canvas()]


# ---- the HUD's pictures --------------------------------------------------------------------------

def _png(width, height, pixel):
    """An RGBA PNG whose pixel(x, y) (y from the top) gives (r, g, b, a) bytes."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(pixel(x, y))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    head = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")


def _gear_picture(reverse):
    """96 x 200: the half of the engaged direction lit (amber drive above, red reverse below),
    the other half dark; the buttons' own letters sit on top."""
    w, h = 96, 200
    lit = (214, 138, 20, 255) if not reverse else (200, 60, 50, 255)
    dark = (30, 32, 38, 235)

    def pixel(x, y):
        top = y < h // 2
        if abs(y - h // 2) < 2:
            return (0, 0, 0, 0)  # a seam between the halves
        return lit if top != reverse else dark
    return _png(w, h, pixel)


def write_hud_assets(content=CONTENT):
    """Writes the gear pictures and their texture resources; the same bytes every run."""
    for resource, file, reverse in ((GEAR_DRIVE, "textures/hud/gear_drive.png", False),
                                    (GEAR_REVERSE, "textures/hud/gear_reverse.png", True)):
        png = os.path.join(content, file)
        os.makedirs(os.path.dirname(png), exist_ok=True)
        with open(png, "wb") as f:
            f.write(_gear_picture(reverse))
        res = os.path.join(content, "resources", resource + ".json")
        os.makedirs(os.path.dirname(res), exist_ok=True)
        with open(res, "w") as f:
            json.dump({"asset": "Texture", "fields": {"file": file, "filterMode": 1, "wrapMode": 1}}, f, indent=1)
            f.write("\n")
    # The second siren sound of the power-up: a slower, wider wail than the synthesiser's default.
    with open(os.path.join(content, "resources", "Sounds", "siren_wail.json"), "w") as f:
        json.dump({"asset": "Sound", "fields": {"recipe": "siren", "params": {"high": 1150, "low": 620, "toneSeconds": 1.1,
                                                                               "glide": 0.5, "cycles": 1}}}, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    write_hud_assets()
    print("HUD pictures written under", CONTENT)
