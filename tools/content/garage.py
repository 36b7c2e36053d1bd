"""Writes the garage scene content/scenes/Garage.json: the lit showroom with its turntable and every
catalogue car's show model (made at start under the turntable's car container), the garage screen
(name and power, paging arrows and swipe, lock badge and countdown, body and wheel swatches, tint,
plate, paint, drive and back, the money balance) and its dialogs (the colour locker's offer, the
advert offer, a time-locked colour's countdown, no advert ready) and the pop-up of the daily colour.

The screen is laid out on a 1280 x 720 canvas that follows the screen's height, so wider screens
(1920 x 1080, 2340 x 1080) keep every control at its edge and only gain room around the car."""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from level_hud import CONTENT, box, call, fill, image, obj, text_comp  # noqa: E402
import cars  # noqa: E402
import paint_ui  # noqa: E402

SCENE = os.path.join(CONTENT, "scenes", "Garage.json")
MAIN = "/Main"
CANVAS = "/Canvas"
GC = "GarageController2"
NCG = "NewColorGarage"

# The menus' warm palette, so the garage reads as the same game.
ORANGE = [0.97, 0.56, 0.16, 1.0]
INK = [0.16, 0.09, 0.05, 1.0]
HEADER = [0.17, 0.1, 0.07, 0.68]
GOLD = [1.0, 0.78, 0.32, 1.0]
CREAM = [1.0, 0.95, 0.86, 1.0]
BROWN = [0.29, 0.18, 0.12, 0.94]
PANEL = [0.22, 0.13, 0.09, 1.0]
SHADE = [0, 0, 0, 0.55]
COVER = [0.08, 0.05, 0.03, 0.62]

SWATCH = 56    # a colour button: a thumb's width at 720p
SWATCH_GAP = 10
MARGIN = 24

# The body colours every catalogue car offers after its own (cars.body_colours), by button: the
# lockers sit over the colours opened by an advert once (lock 2).
PALETTE = cars.body_colours([0.5, 0.5, 0.5])
BODY_BUTTONS = len(PALETTE)
LOCKER_BUTTONS = [i for i, c in enumerate(PALETTE) if c["lockType"] == 2]
WHEEL_COLOURS = cars.WHEEL_COLOURS


def anchored(anchor, size, pos, pivot=None):
    return box(anchor, size, pos, pivot or anchor)


def text(name, value, size, rect, color=CREAM, bold=True, align=4):
    return obj(name, [rect, text_comp(value, size, color, bold, align)])


def button(name, rect, caption, calls, color=ORANGE, caption_color=INK, caption_size=30, radius=24, active=True,
           children=None):
    comps = [rect, image(color, radius), {"type": "Button", "fields": {"onClick": calls}}]
    caption_obj = obj("Label", [fill(4), text_comp(caption, caption_size, caption_color, True)])
    return obj(name, comps, [caption_obj] + (children or []), active)


def padlock(name, size, pos, anchor=(0.5, 0.5), color=CREAM, hole=PANEL):
    """A padlock drawn from rounded boxes: the shackle, its hole and the body."""
    s = size
    return obj(name, [box(anchor, (s, s), pos), image([0, 0, 0, 0], raycast=False)], [
        obj("Shackle", [box((0.5, 1), (s * 0.62, s * 0.62), (0, -s * 0.31)), image(color, s * 0.31, raycast=False)]),
        obj("Hole", [box((0.5, 1), (s * 0.34, s * 0.4), (0, -s * 0.36)), image(hole, s * 0.17, raycast=False)]),
        obj("Body", [box((0.5, 0), (s * 0.84, s * 0.56), (0, s * 0.28)), image(color, s * 0.1, raycast=False)]),
    ])


# ---- the showroom --------------------------------------------------------------------------------

def showroom():
    """The lit floor, the turntable and its car container; the lights and floor the show shots use."""
    def disc(name, y, radius, height, segments, material):
        return {"name": name, "position": [0, y, 0], "components": [
            {"type": "ShapeMesh", "fields": {"shape": "cylinder", "radius": radius, "height": height, "segments": segments}},
            {"type": "MeshRenderer", "fields": {"materials": [material], "castShadows": False}}]}

    env = {"type": "RenderEnvironment", "fields": {"settings": {
        "skybox": "Materials/World/SkyStudio", "ambientLight": [0.4, 0.42, 0.46, 1], "sun": "/GarageWorld/Sun",
        "shadowDistance": 30, "shadowResolution": 1024, "fog": True, "fogColor": [0.36, 0.37, 0.4, 1],
        "fogDensity": 0.025}}}
    sun = {"name": "Sun", "euler": [42, -40, 0], "components": [{"type": "Light", "fields": {
        "type": 1, "color": [1, 0.97, 0.92, 1], "intensity": 1.05, "shadows": 2, "shadowStrength": 0.8, "shadowBias": 0.15}}]}
    fill_light = {"name": "Fill", "euler": [20, 150, 0], "components": [{"type": "Light", "fields": {
        "type": 1, "color": [0.7, 0.78, 1, 1], "intensity": 0.45}}]}
    # The car container is what the controller fills; the turntable above it is what turns.
    turntable = {"name": "Turntable", "position": [0, 0.16, 0], "euler": [0, -35, 0], "children": [
        {"name": "Cars"}]}
    return {"name": "GarageWorld", "components": [env], "children": [
        sun, fill_light,
        disc("Floor", 0, 60, 0.1, 64, "Materials/World/GarageFloor"),
        disc("Ring", 0.06, 3.35, 0.06, 48, "Materials/World/TurntableRing"),
        disc("TurntableDisc", 0.1, 3.2, 0.12, 48, "Materials/World/Turntable"),
        turntable,
        # What the show camera circles: the middle of a car standing on the turntable.
        {"name": "Focus", "position": [0, 0.6, 0]}]}


CAMERA_POSITION = (0, 2.0, -8.6)
CAMERA_EULER = (9.25, 0, 0)


def camera():
    """The show camera circles the turntable by itself; a drag on the view turns it, the wheel or a
    pinch brings it nearer (driven by the view's gesture area, not by every press on the screen)."""
    orbit = {"type": "MouseOrbitImproved", "fields": {
        "target": "/GarageWorld/Focus", "distance": 8.7, "yMinLimit": 2, "yMaxLimit": 40, "spinSpeed": 8,
        "pinchSpeed": 0.4, "pointerEachFrame": False}}
    return {"name": "GarageCamera", "position": list(CAMERA_POSITION), "euler": list(CAMERA_EULER), "tag": "MainCamera",
            "components": [{"type": "Camera", "fields": {"fieldOfView": 45, "farClipPlane": 200, "nearClipPlane": 0.3}},
                           orbit]}


# ---- the controller ------------------------------------------------------------------------------

def main():
    C = CANVAS
    controller = {"type": GC, "fields": {
        "dialogNoConnection": f"{C}/NoConnection", "dialogNoVideo": f"{C}/NoVideo",
        "dialogShowVideo": f"{C}/VideoOffer", "dialogTimeRemain": f"{C}/TimeRemain",
        "btnNext": f"{C}/BtnNext", "btnPrevious": f"{C}/BtnPrev",
        "colorButtons": f"{C}/Tuning/Body/Swatches",
        "availableCarButtons": f"{C}/CarButtons", "lockObject": f"{C}/Lock",
        "carLockTimerText": f"{C}/Lock/Timer", "toneSlider": f"{C}/Tuning/Tint/Slider",
        "mainCanvas": C, "paintCanvas": "/PaintCanvas",
        "carContainer": "/GarageWorld/Turntable/Cars", "numberField": f"{C}/Tuning/Plate/Field",
        "powerText": f"{C}/Header/Power/Value", "maxSpeedText": f"{C}/Header/TopSpeed/Value",
        "updateText": f"{C}/DeviceInfo", "nameText": f"{C}/Header/CarName",
        "showDebugInfo": False, "followShownCar": True,
        "paintButtons": [f"{C}/CarButtons/BtnPaint"], "painter": "/PaintCamera", "viewCamera": "/GarageCamera",
        "partsScreen": f"{C}/Parts"}}
    lockers = [f"{C}/Tuning/Body/Swatches/Swatch{i}/Locker" for i in LOCKER_BUTTONS]
    offer = {"type": NCG, "fields": {"lockers": lockers, "dialog": f"{C}/LockerOffer", "noad": f"{C}/NoVideo"}}
    gui = {"type": "GarageGUIController", "fields": {"moneyTxt": f"{C}/Money/Amount", "wallet": MAIN,
                                                     "dialogNoVideo": f"{C}/NoVideo",
                                                     "partPriceLbl": f"{C}/Parts/Price", "partBuyBtn": f"{C}/Parts/BtnBuy",
                                                     "partInstalledLbl": f"{C}/Parts/Installed"}}
    return {"name": "Main", "tag": "MAIN", "components": [controller, offer, {"type": "PlayerMoney"}, gui, *parts_tuning()]}


# ---- the garage screen ---------------------------------------------------------------------------

def header():
    """The car's name, its power and top speed, at the top in the middle."""
    def figure(name, caption, unit, x):
        return obj(name, [box((0.5, 0), (220, 40), (x, 22))], [
            text("Caption", caption, 16, box((0, 0.5), (96, 40), (48, 0)), GOLD, align=5),
            text("Value", "", 26, box((0.5, 0.5), (70, 40), (14, 0)), CREAM, align=5),
            text("Unit", unit, 16, box((1, 0.5), (56, 40), (-28, 0)), CREAM, False, align=3)])
    return obj("Header", [anchored((0.5, 1), (560, 116), (0, -16)), image(HEADER, 28, raycast=False)], [
        text("CarName", "", 38, box((0.5, 1), (520, 48), (0, -34))),
        figure("Power", "POWER", "hp", -118),
        figure("TopSpeed", "TOP", "km/h", 118)])


def lock_badge():
    """Over a locked car: the padlock and the unlock countdown."""
    return obj("Lock", [anchored((0.5, 1), (300, 116), (0, -148)), image([0.55, 0.12, 0.08, 0.9], 24, raycast=False)], [
        padlock("Padlock", 64, (-104, 0), hole=[0.55, 0.12, 0.08, 1]),
        text("Title", "LOCKED", 26, box((0.5, 1), (190, 36), (36, -22)), CREAM),
        text("Timer", "", 20, box((0.5, 0), (190, 56), (36, 36)), CREAM, False)], active=False)


def swatch(i, name, colour, click=None, locker=False):
    """One colour button. A body swatch (no `click`) is one of the controller's ColorButtons, bound
    and painted by it; a wheel swatch calls its own wheel colour. Each has a lock mark in its
    corner; a body swatch under a locker is covered until an advert opens it."""
    x = i * (SWATCH + SWATCH_GAP) + SWATCH / 2
    path = f"{CANVAS}/Tuning/Body/Swatches/{name}"
    comps = [box((0, 0.5), (SWATCH, SWATCH), (x, 0)), image(colour, 14), {"type": "Button", "fields": {"onClick": click or []}}]
    if click is None:
        comps.append({"type": "ColorButton", "fields": {"button": path, "image": path, "lockMark": f"{path}/LockMark"}})
    kids = [obj("LockMark", [box((1, 1), (24, 24), (-10, -10)), image(COVER, 12, raycast=False)],
                [padlock("Padlock", 18, (0, 0), color=CREAM, hole=[0.08, 0.05, 0.03, 1])], active=False)]
    if locker:
        kids.append(obj("Locker", [fill(), image(COVER, 14),
                                   {"type": "Button", "fields": {"onClick": [
                                       call(path, "ColorButton", "ShowColor"),
                                       call(f"{path}/Locker", "Locker", "OnBtnLock")]}},
                                   {"type": "Locker", "fields": {"index_": i}}],
                        [text("Play", "\u25b6", 22, fill(), GOLD)]))
    return obj(name, comps, kids)


def tuning_panel():
    """Bottom left: body swatches, wheel swatches, the tint slider and the plate."""
    row_h = SWATCH + 14
    body = obj("Body", [box((0, 1), (724, row_h), (362, -26 - row_h / 2))], [
        text("Caption", "BODY", 18, box((0, 0.5), (84, 30), (60, 0)), GOLD, align=3),
        obj("Swatches", [box((0, 0.5), (BODY_BUTTONS * (SWATCH + SWATCH_GAP), SWATCH),
                             (110 + BODY_BUTTONS * (SWATCH + SWATCH_GAP) / 2, 0))],
            [swatch(i, f"Swatch{i}", PALETTE[i]["color"], locker=i in LOCKER_BUTTONS) for i in range(BODY_BUTTONS)])])
    wheels = obj("Wheels", [box((0, 1), (724, row_h), (362, -26 - row_h * 1.5))], [
        text("Caption", "WHEELS", 18, box((0, 0.5), (84, 30), (60, 0)), GOLD, align=3),
        obj("Swatches", [box((0, 0.5), (len(WHEEL_COLOURS) * (SWATCH + SWATCH_GAP), SWATCH),
                             (110 + len(WHEEL_COLOURS) * (SWATCH + SWATCH_GAP) / 2, 0))],
            [swatch(i, f"Wheel{i}", c["color"], [call(MAIN, GC, "OnWheelColorButtonClick", i)])
             for i, c in enumerate(WHEEL_COLOURS)])])
    slider = obj("Slider", [box((0, 0.5), (250, 52), (110 + 125, 0)), image([0, 0, 0, 0]),
                            {"type": "Slider", "fields": {"fillRect": f"{CANVAS}/Tuning/Tint/Slider/Track/Fill",
                                                          "handleRect": f"{CANVAS}/Tuning/Tint/Slider/Handle",
                                                          "onValueChanged": [call(MAIN, GC, "SetToneValue")]}},
                            {"type": "PointerEvents", "fields": {"onPointerUp": [call(MAIN, GC, "OnApplyTuningState")]}}], [
        obj("Track", [box((0, 0.5), (0, 12), anchor_max=(1, 0.5)), image([0.08, 0.05, 0.03, 0.8], 6, raycast=False)],
            [obj("Fill", [box((0, 0), (0, 0), anchor_max=(0.5, 1)), image(GOLD, 6, raycast=False)])]),
        obj("Handle", [box((0.5, 0.5), (34, -12)), image(CREAM, 17, raycast=False)])])
    tint = obj("Tint", [box((0, 0), (360, 50), (180, 30))], [
        text("Caption", "TINT", 18, box((0, 0.5), (84, 30), (60, 0)), GOLD, align=3), slider])
    field = obj("Field", [box((0, 0.5), (190, 48), (110 + 95, 0)), image(CREAM, 12),
                          {"type": "InputField", "fields": {"characterLimit": 9, "fontSize": 24, "textColor": INK,
                                                            "placeholder": "PLATE",
                                                            "onValueChanged": [call(MAIN, GC, "OnCarNumberChanged")],
                                                            "onEndEdit": [call(MAIN, GC, "OnCarNumberSaved")]}}])
    plate = obj("Plate", [box((0, 0), (300, 50), (360 + 30 + 150, 30))], [
        text("Caption", "PLATE", 18, box((0, 0.5), (84, 30), (60, 0)), GOLD, align=3), field])
    height = 26 + 2 * row_h + 80
    return obj("Tuning", [anchored((0, 0), (724, height), (MARGIN, MARGIN)), image(HEADER, 24, raycast=False)],
               [body, wheels, tint, plate])


def car_buttons():
    """Offered only for a car that may be driven: drive, paint and parts, bottom right."""
    return obj("CarButtons", [fill()], [
        button("BtnPlay", anchored((1, 0), (280, 96), (-MARGIN, MARGIN)), "Drive",
               [call(MAIN, GC, "OnSelectLevelButtonClick")], caption_size=36),
        button("BtnPaint", anchored((1, 0), (133, 68), (-MARGIN - 147, MARGIN + 96 + 14)), "Paint",
               [call(MAIN, GC, "OnStartPainting")], color=BROWN, caption_color=CREAM, caption_size=28),
        button("BtnParts", anchored((1, 0), (133, 68), (-MARGIN, MARGIN + 96 + 14)), "Parts",
               [call(MAIN, "PartsScreen", "Open")], color=BROWN, caption_color=CREAM, caption_size=28)])


# ---- the parts screen ----------------------------------------------------------------------------

# The category cells by category number (the parts tuning tints cell n for category n), and the
# part cells by position in the open category.
CATEGORY_LABELS = ["FRONT", "REAR", "SILLS", "SPOILER", "TAIL LAMPS", "HEADLAMPS", "RIDE", "TINT", "WHEELS"]
PART_LABELS = ["STOCK", "TYPE 2", "TYPE 3", "TYPE 4"]
CELL_W, CELL_H, CELL_GAP = 112, 56, 8
CELLS_A_ROW = 5
PART_LOCKED = [0.72, 0.2, 0.12, 1.0]
PARTS = f"{CANVAS}/Parts"


def parts_tuning():
    """On "Main": the parts tuning of the shown car (handed over by the garage controller) and the
    screen that shows it, which sells locked parts for the wallet's money."""
    tuning = {"type": "TuningController", "fields": {
        "categoriesPanel": f"{PARTS}/Box/Categories/Cells", "partsPanel": f"{PARTS}/Box/Choices/Cells",
        "isGarage": True, "colorNormal": BROWN, "colorSelectedLocked": PART_LOCKED, "colorSelectedUnlocked": ORANGE}}
    screen = {"type": "PartsScreen", "fields": {
        "screen": PARTS, "covers": [f"{CANVAS}/Tuning", f"{CANVAS}/BtnMenu"], "tuning": MAIN, "wallet": MAIN,
        "gui": MAIN, "garage": MAIN, "categoryCells": f"{PARTS}/Box/Categories/Cells", "emptyNote": f"{PARTS}/Box/Empty"}}
    return [tuning, screen]


def cell(name, label, x, y, calls, lock=False, select=False):
    """One cell of the parts screen; a part cell's first child is its lock mark, which the parts
    tuning shows over a locked part."""
    comps = [box((0, 1), (CELL_W, CELL_H), (x + CELL_W / 2, y - CELL_H / 2)), image(BROWN, 14),
             {"type": "Button", "fields": {"onClick": calls, "selectOnShow": select}}]
    kids = []
    if lock:
        kids.append(obj("Lock", [box((1, 1), (24, 24), (-4, -4), (1, 1)), image(COVER, 12, raycast=False)],
                        [padlock("Padlock", 18, (0, 0), color=CREAM, hole=[0.08, 0.05, 0.03, 1])], active=False))
    kids.append(obj("Label", [fill(4), text_comp(label, 17, CREAM, True)]))
    return obj(name, comps, kids)


def parts_screen():
    """Over the garage's bottom left: the shown car's categories and the parts of the open one
    (hidden until a category opens them); bottom right, a locked part's price and its buy button
    or the installed mark; top left, back to the garage in place of the menu button."""
    step = CELL_W + CELL_GAP
    rows = (len(CATEGORY_LABELS) + CELLS_A_ROW - 1) // CELLS_A_ROW
    cats_h = rows * CELL_H + (rows - 1) * CELL_GAP
    cats = [cell(f"Category{i}", label, (i % CELLS_A_ROW) * step, -(i // CELLS_A_ROW) * (CELL_H + CELL_GAP),
                 [call(MAIN, "TuningController", "OnBtnCategory", i)], select=i == 0)
            for i, label in enumerate(CATEGORY_LABELS)]
    parts = [cell(f"Part{i}", label, i * step, 0, [call(MAIN, "TuningController", "OnBtnPart", i)], lock=True)
             for i, label in enumerate(PART_LABELS)]
    pad, gap = 20, 20
    width = 724
    height = pad + cats_h + gap + CELL_H + pad

    def row(name, caption, top, h, cells, count):
        w = count * step - CELL_GAP
        return obj(name, [box((0, 1), (width, h), (width / 2, -top - h / 2))], [
            text("Caption", caption, 18, box((0, 1), (84, 30), (60, -15)), GOLD, align=3),
            obj("Cells", [box((0, 1), (w, h), (110 + w / 2, 0), (0.5, 1))], cells)])

    panel = obj("Box", [anchored((0, 0), (width, height), (MARGIN, MARGIN)), image(HEADER, 24, raycast=False)], [
        row("Categories", "PART", pad, cats_h, cats, CELLS_A_ROW),
        row("Choices", "TYPE", pad + cats_h + gap, CELL_H, parts, len(PART_LABELS)),
        obj("Empty", [box((0.5, 0.5), (width - 80, 60)), text_comp("No parts for this car", 22, CREAM, False)], active=False)])
    back = button("BtnBack", anchored((0, 1), (200, 72), (MARGIN, -MARGIN)), "Back",
                  [call(MAIN, "PartsScreen", "Back")], color=BROWN, caption_color=CREAM, caption_size=30)
    buy = button("BtnBuy", anchored((1, 0), (280, 96), (-MARGIN, MARGIN)), "Buy",
                 [call(MAIN, "PartsScreen", "Buy")], caption_size=36, active=False)
    installed = obj("Installed", [anchored((1, 0), (280, 96), (-MARGIN, MARGIN)), image(HEADER, 24, raycast=False)],
                    [text("Label", "INSTALLED", 26, fill(), GOLD)], active=False)
    price = obj("Price", [anchored((1, 0), (280, 48), (-MARGIN, MARGIN + 96 + 12)), image(HEADER, 18, raycast=False),
                          text_comp("", 24, CREAM, True)], active=False)
    # The back key leaves the screen as its back button does, so the choice is stored either way.
    stacked = {"type": "StackedDialog", "fields": {"backButton": f"{PARTS}/BtnBack"}}
    return obj("Parts", [fill(), {"type": "CanvasGroup"}, stacked], [panel, back, buy, installed, price], active=False)


def money():
    return obj("Money", [anchored((1, 1), (220, 64), (-MARGIN, -MARGIN)), image(HEADER, 24, raycast=False)], [
        obj("Coin", [box((0, 0.5), (40, 40), (34, 0)), image(GOLD, 20, raycast=False)],
            [text("Mark", "$", 24, fill(), INK)]),
        text("Amount", "0", 30, box((1, 0.5), (150, 50), (-85, 0)), CREAM, align=5)])


def dialog(name, title, message, buttons, picture=None, extra=None, countdown=False):
    """A modal box over a shade; `buttons` are (name, caption, calls, accent) left to right."""
    width, height = 600, 340
    bw, gap = 240, 24
    x0 = -((len(buttons) - 1) * (bw + gap)) / 2
    row = [button(n, box((0.5, 0), (bw, 76), (x0 + i * (bw + gap), 60)), caption, calls,
                  ORANGE if accent else BROWN, INK if accent else CREAM, 26)
           for i, (n, caption, calls, accent) in enumerate(buttons)]
    shift = 60 if picture else 0  # room for the colour's picture on the left
    inner = [text("Title", title, 32, box((0.5, 1), (width - 40, 48), (0, -40)), GOLD),
             text("Message", message, 22, box((0.5, 1), (width - 80 - 2 * shift, 110), (shift, -130)), CREAM, False,
                  align=3 if picture else 4)]
    if picture:
        inner.append(obj("Swatch", [box((0, 1), (96, 96), (90, -126)), image(CREAM, 18, raycast=False)]))
    if countdown:
        inner.append(text("Countdown", "00:00:00", 34, box((0.5, 1), (width - 200, 48), (60, -176)), GOLD))
    # The back key presses the dialog's first button (Back or OK), so it reverts what the button does.
    back = {"type": "StackedDialog", "fields": {"backButton": f"{CANVAS}/{name}/Box/{buttons[0][0]}"}}
    root = [fill(), image(SHADE), {"type": "CanvasGroup"}, back] + (extra or [])
    return obj(name, root, [obj("Box", [box((0.5, 0.5), (width, height)), image(PANEL, 28)], inner + row)], active=False)


def dialogs():
    C = CANVAS
    locker = dialog("LockerOffer", "NEW COLOUR", "Watch a short video to unlock this colour for every car.",
                    [("BtnBack", "Back", [call(MAIN, NCG, "Return"), call(f"{C}/LockerOffer", "DialogHolder", "Hide")], False),
                     ("BtnWatch", "Watch", [call(MAIN, NCG, "Unlock")], True)],
                    extra=[{"type": "DialogHolder"}])
    video = dialog("VideoOffer", "TRY IT FOR REAL", "Watch a short video and the colour is yours.",
                   [("BtnBack", "Back", [call(MAIN, GC, "OnCloseDialog"), call(f"{C}/VideoOffer", "DialogHolder", "Hide")], False),
                    ("BtnWatch", "Watch", [call(f"{C}/VideoOffer", "DialogHolder", "OnPositiveButtonClick")], True)],
                   picture=True, extra=[{"type": "DialogHolder", "fields": {"image": f"{C}/VideoOffer/Box/Swatch"}}])
    timed = dialog("TimeRemain", "NOT YET", "This colour opens by itself in", 
                   [("BtnOk", "OK", [call(MAIN, GC, "OnCloseDialog"), call(f"{C}/TimeRemain", "DialogHolder", "Hide")], True)],
                   picture=True, countdown=True,
                   extra=[{"type": "TimeDialogHolder", "fields": {"image": f"{C}/TimeRemain/Box/Swatch",
                                                                  "timeRemainingText": f"{C}/TimeRemain/Box/Countdown"}}])
    novideo = dialog("NoVideo", "NO VIDEO", "No video is ready just now. Try again in a moment.",
                     [("BtnOk", "OK", [call(MAIN, GC, "OnCloseDialog"), call(f"{C}/NoVideo", "DialogHolder", "Hide")], True)],
                     extra=[{"type": "DialogHolder"}])
    offline = dialog("NoConnection", "OFFLINE", "Videos need the internet. Check the connection and try again.",
                     [("BtnOk", "OK", [call(f"{C}/NoConnection", "DialogHolder", "Hide")], True)],
                     extra=[{"type": "DialogHolder"}])
    return [locker, video, timed, novideo, offline]


# The body colour whose wait is one day from the first visit (cars.body_colours' time lock), and
# the car whose colour list holds it.
DAILY_COLOUR = 6
DAILY_CAR = 0


def daily_popup():
    """Below the header: says the daily colour has opened; fades in, holds a few seconds, fades out."""
    return obj("DailyPopup", [anchored((0.5, 1), (520, 72), (0, -250)), image(BROWN, 24, raycast=False),
                              {"type": "CanvasGroup", "fields": {"alpha": 0, "blocksRaycasts": False}},
                              {"type": "TimedPopup", "fields": {"durationSeconds": 4, "fadeTime": 0.5}}],
               [text("Message", "", 26, fill(), GOLD)], active=False)


def daily_colour():
    """The daily colour's timer and opener; the pop-up shows when its day is over."""
    return obj("DailyColour", [{"type": "DailyBonus", "fields": {"carNum": DAILY_CAR, "colorNum": DAILY_COLOUR}},
                               {"type": "DailyColor", "fields": {"popup": f"{CANVAS}/DailyPopup",
                                                                 "popupText": f"{CANVAS}/DailyPopup/Message"}}])


def canvas():
    C = CANVAS
    # The band between the tuning panel (up to 280 from the bottom) and the header (down to 150
    # from the top): presses on the panels never turn the view or page the cars.
    swipe = obj("SwipeArea", [box((0, 0), (0, -430), (0, 65), anchor_max=(1, 1)),
                              {"type": "GestureDetector", "fields": {"touchOverlay": f"{C}/SwipeArea"}},
                              {"type": "GarageSwipe", "fields": {"garage": MAIN, "orbit": "/GarageCamera"}}])
    arrows = [
        button("BtnPrev", anchored((0, 0.5), (104, 168), (40, 40)), "<", [call(MAIN, GC, "Previous")], caption_size=64, radius=28),
        button("BtnNext", anchored((1, 0.5), (104, 168), (-40, 40)), ">", [call(MAIN, GC, "Next")], caption_size=64, radius=28)]
    back = button("BtnMenu", anchored((0, 1), (200, 72), (MARGIN, -MARGIN)), "Menu",
                  [call(MAIN, GC, "OnBtnMenu")], color=BROWN, caption_color=CREAM, caption_size=30)
    info = text("DeviceInfo", "", 14, anchored((0, 1), (420, 200), (MARGIN, -MARGIN - 84)), CREAM, False, align=0)
    children = [swipe, header(), lock_badge(), *arrows, back, money(), tuning_panel(), car_buttons(), info,
                parts_screen(), daily_popup()] + dialogs()
    comps = [{"type": "Canvas", "fields": {"matchWidthOrHeight": 1}},
             {"type": "DialogStack", "fields": {"onBack": [call(MAIN, GC, "OnBtnMenu")]}}]
    return obj("Canvas", comps, children)


def paint_roots():
    """Paint mode's roots from paint_ui.py: the paint camera with the brush engine (off until painting
    starts, when the controller puts it where the show camera stands and hands it the view) and the
    hidden "PaintCanvas", whose apply, clean and cancel call the controller and whose view buttons
    turn the paint camera round the car."""
    roots = paint_ui.paint_mode_roots(garage=MAIN, orbit="/PaintCamera", camera_position=CAMERA_POSITION,
                                      camera_euler=CAMERA_EULER)
    for root in roots:
        if root["name"] == "PaintCamera":
            root["active"] = False
            # Turned only by the view buttons: a drag on the car paints.
            root["components"].append({"type": "MouseOrbitImproved", "fields": {
                "target": "/GarageWorld/Focus", "distance": 6.5, "yMinLimit": 2, "yMaxLimit": 60,
                "autoRotate": False, "pointerEachFrame": False}})
    return roots


def scene():
    return {"objects": [showroom(), camera(), main(), canvas(), *paint_roots(),
                        obj("AdsRunAtStart", [{"type": "AdsRunAtStart"}]), daily_colour()]}


def write(path=SCENE):
    with open(path, "w") as out:
        json.dump(scene(), out, indent=1)
        out.write("\n")


if __name__ == "__main__":
    write()
    print("garage written to", SCENE)
