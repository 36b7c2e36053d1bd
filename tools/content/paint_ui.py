# Paint mode's scene roots: the paint camera with its brush engine, and the "PaintCanvas" screen.
# Not run by itself: the garage's generator (and the PaintMode developer scene) call paint_mode_roots().
from level_hud import ACCENT, INK, PANEL, QUIET, SHADE, WHITE, box, call, fill, image, label, obj, text_comp
from world import mat
from brushes import catalogue

CANVAS = "/PaintCanvas"
CAMERA = "/PaintCamera"
BP = "BrushPaint"
PC = "PaintController"
TOOLS = "PaintToolbar"

BRUSH_BUTTONS = 12   # the brush panel's grid, 3 across: more than any category holds
CATEGORY_BUTTONS = 6  # two columns of three; the catalogue has four categories today
CHIP = [0.2, 0.21, 0.25, 1]      # a control's resting face on the panels
DIM = [0.62, 0.64, 0.7, 1]       # captions above the controls
GLASS = [0.08, 0.09, 0.11, 0.82]  # the side panels: dark glass over the showroom

# Brush colours: the paint the stamps take (SetBrushColor).
BRUSH_COLOURS = [[0.86, 0.1, 0.08, 1], [1, 0.55, 0.1, 1], [1, 0.86, 0.15, 1], [0.2, 0.75, 0.3, 1],
                 [0.15, 0.5, 0.95, 1], [0.55, 0.3, 0.85, 1], [0.96, 0.96, 0.96, 1], [0.08, 0.08, 0.09, 1]]
# Body colours (PaintButton): the car's own colour and the free shared ones of every catalogue car.
BODY_COLOURS = [(0, "Own", [0.45, 0.47, 0.52, 1]), (1, "", [0.92, 0.92, 0.9, 1]), (2, "", [0.15, 0.16, 0.18, 1]),
                (3, "", [0.1, 0.52, 0.5, 1])]


def _button(name, anchor, size, pos, caption, calls, color=CHIP, caption_size=20, pivot=(0.5, 0.5), children=None):
    caption_color = INK if color == ACCENT else WHITE
    kids = [label(caption, caption_size, caption_color)] if caption else []
    return obj(name, [box(anchor, size, pos, pivot), image(color, 12), {"type": "Button", "fields": {"onClick": calls}}],
               kids + (children or []))


def _swatch(name, pos, color, calls, caption=""):
    """A 56 wide colour button: a light rim round the colour, so dark colours show on the dark panel."""
    kids = [obj("Colour", [box((0, 0), (-8, -8), anchor_max=(1, 1)), image(color, 9, raycast=False)])]
    if caption:
        kids.append(label(caption, 16, INK if sum(color[:3]) > 1.5 else WHITE))
    return obj(name, [box((0, 1), (56, 56), pos, (0, 1)), image([0.72, 0.74, 0.78, 1], 12), {"type": "Button", "fields": {"onClick": calls}}],
               kids)


def _caption(name, text, anchor, pos, width=268):
    return obj(name, [box(anchor, (width, 24), pos, (0, 1)), text_comp(text, 16, DIM, True, 3)])


def _toggle(name, path, caption, pos, calls, on=False):
    fields = {"isOn": on, "graphic": f"{path}/{name}/Check", "onValueChanged": calls}
    return obj(name, [box((0, 1), (130, 52), pos, (0, 1)), image(CHIP, 10), {"type": "Toggle", "fields": fields}],
               [obj("Frame", [box((0, 0.5), (26, 26), (22, 0)), image([0.05, 0.05, 0.07, 1], 6, raycast=False)]),
                obj("Check", [box((0, 0.5), (18, 18), (22, 0)), image(ACCENT, 4, raycast=False)]),
                label(caption, 18, WHITE, True, rect=box((0, 0), (-44, 0), (20, 0), anchor_max=(1, 1)))])


def _slider(name, path, caption, pos, lo, hi, value, calls):
    """A caption and a horizontal slider below it, 268 wide; the knob is 40 across for a thumb."""
    p = f"{path}/{name}"
    track = obj("Track", [box((0, 0.5), (-20, 10), (0, 0), anchor_max=(1, 0.5)), image([0.05, 0.05, 0.07, 1], 5, raycast=False)],
                [obj("Fill", [box((0, 0), (0, 0)), image(ACCENT, 5, raycast=False)])])
    handle_area = obj("HandleArea", [box((0, 0), (-20, 0), anchor_max=(1, 1))],
                      [obj("Handle", [box((0, 0), (40, 0)), image(WHITE, 20, raycast=False)])])
    slider = {"type": "Slider", "fields": {"minValue": lo, "maxValue": hi, "value": value, "fillRect": f"{p}/Bar/Track/Fill",
                                           "handleRect": f"{p}/Bar/HandleArea/Handle", "onValueChanged": calls}}
    return obj(name, [box((0, 1), (268, 64), pos, (0, 1)), image([0, 0, 0, 0], 0), slider],
               [obj("Caption", [box((0, 1), (268, 22), (0, 0), (0, 1)), text_comp(caption, 16, DIM, True, 3)]),
                obj("Bar", [box((0, 0), (0, 42), anchor_max=(1, 0), pivot=(0.5, 0))], [track, handle_area])])


def paint_surface():
    """The whole screen behind the panels: a press or drag on it aims the brush (the preview follows)."""
    aim = [call(CAMERA, BP, "UpdateBrushPosition")]
    return obj("Surface", [fill(), image([0, 0, 0, 0]),
                           {"type": "PointerEvents", "fields": {"onPointerDown": aim, "onDrag": aim}}])


def category_panel():
    buttons = []
    for i in range(CATEGORY_BUTTONS):
        x, y = 6 + (i % 2) * 138, -(i // 2) * 150
        buttons.append(obj("Category%d" % i, [box((0, 1), (128, 140), (x, y), (0, 1)), image(CHIP, 16),
                                               {"type": "Button", "fields": {"onClick": []}}],
                           [obj("Icon", [box((0.5, 1), (84, 84), (0, -12), (0.5, 1)), image(ACCENT, 0, raycast=False)]),
                            obj("Label", [box((0, 0), (-12, 40), (0, 8), (0.5, 0), anchor_max=(1, 0)),
                                          text_comp("", 16, WHITE, True, 7)])]))
    return obj("Categories", [fill()], [
        label("Brushes", 26, ACCENT, name="Title", rect=box((0.5, 1), (260, 40), (0, -14), (0.5, 1))),
        obj("List", [box((0, 1), (-20, -70), (10, -62), (0, 1), anchor_max=(1, 1))], buttons)])


def brush_panel():
    grid = []
    for i in range(BRUSH_BUTTONS):
        path = f"{CANVAS}/Panel/Brushes/Grid/Brush%d" % i
        x, y = 6 + (i % 3) * 92, -(i // 3) * 92
        grid.append(obj("Brush%d" % i, [
            box((0, 1), (84, 84), (x, y), (0, 1)), image(CHIP, 12), {"type": "Button", "fields": {"onClick": []}},
            {"type": "BrushButton", "fields": {"button": path, "image": f"{path}/Picture", "lockObject": f"{path}/Lock",
                                               "timeText": f"{path}/Time"}}],
            [obj("Picture", [box((0, 0), (-16, -16), anchor_max=(1, 1)), {"type": "RawImage", "fields": {"raycastTarget": False}}]),
             obj("Lock", [fill(), image([0, 0, 0, 0.6], 12, raycast=False)],
                 [obj("Badge", [box((1, 1), (30, 30), (-4, -4), (1, 1)), image(ACCENT, 15, raycast=False)],
                      [obj("Shackle", [box((0.5, 0.5), (12, 12), (0, 5)), image(INK, 6, raycast=False)],
                           [obj("Hole", [box((0.5, 0.5), (6, 8), (0, -1)), image(ACCENT, 3, raycast=False)])]),
                       obj("Body", [box((0.5, 0.5), (18, 12), (0, -4)), image(INK, 2, raycast=False)])]),
                  obj("Text", [box((0, 0), (0, 22), (0, 4), (0.5, 0), anchor_max=(1, 0)), text_comp("LOCKED", 14, WHITE, True, 7)])],
                 active=False),
             obj("Time", [box((0, 0), (0, 20), (0, 2), (0.5, 0), anchor_max=(1, 0)), text_comp("", 14, WHITE, True, 7)])]))
    back = _button("BtnBack", (0, 1), (120, 52), (10, -10), "Back", [call(f"{CANVAS}/Panel", PC, "OnBackPressed")],
                   pivot=(0, 1))
    return obj("Brushes", [fill()], [
        back, label("Pick a brush", 18, DIM, name="Hint", rect=box((1, 1), (150, 52), (-10, -10), (1, 1))),
        obj("Grid", [box((0, 1), (-20, -80), (10, -74), (0, 1), anchor_max=(1, 1))], grid)], active=False)


def left_panel():
    controller = {"painter": CAMERA, "paintButton": f"{CANVAS}/Bars/BtnPaint", "paintView": f"{CANVAS}/Panel/Brushes",
                  "categoriesView": f"{CANVAS}/Panel/Categories", "categoriesContainer": f"{CANVAS}/Panel/Categories/List",
                  "buttonsContainer": f"{CANVAS}/Panel/Brushes/Grid", "dialog": f"{CANVAS}/LockedBrush"}
    return obj("Panel", [box((0, 0.5), (300, 470), (16, -6), (0, 0.5)), image(GLASS, 20), {"type": PC, "fields": controller}],
               [category_panel(), brush_panel()])


def tool_panel():
    path = f"{CANVAS}/Tools"
    kids = [_caption("PaintCaption", "Paint colour", (0, 1), (16, -12))]
    for i, c in enumerate(BRUSH_COLOURS):
        x, y = 16 + (i % 4) * 68, -40 - (i // 4) * 62
        kids.append(_swatch("Paint%d" % i, (x, y), c, [call(CAMERA, BP, "SetBrushColor", c)]))
    kids.append(_caption("BodyCaption", "Body colour", (0, 1), (16, -170)))
    for n, (index, caption, c) in enumerate(BODY_COLOURS):
        b = _swatch("Body%d" % index, (16 + n * 68, -198), c, [call(f"{path}/Body%d" % index, "PaintButton", "DoPaint")], caption)
        b["components"].append({"type": "PaintButton", "fields": {"color": c, "index": index}})
        kids.append(b)
    kids.append(_slider("Size", path, "Brush size", (16, -266), 0.3, 3.0, 1.0, [call(CAMERA, BP, "SetBrushSize")]))
    kids.append(_slider("Angle", path, "Brush angle", (16, -338), 0.0, 1.0, 0.0, [call(CANVAS, TOOLS, "SetRotation")]))
    toggles = [("Erase", "Erase", call(CAMERA, BP, "SetErase")), ("Invert", "Flip", call(CAMERA, BP, "Invert")),
               ("Random", "Any angle", call(CANVAS, TOOLS, "SetRandomRotation")), ("Mirror", "Mirror", call(CANVAS, TOOLS, "SetMirror"))]
    for i, (name, caption, c) in enumerate(toggles):
        kids.append(_toggle(name, path, caption, (16 + (i % 2) * 138, -414 - (i // 2) * 60), [c]))
    return obj("Tools", [box((1, 0.5), (300, 540), (-16, -6), (1, 0.5)), image(GLASS, 20)], kids)


def top_bar(orbit):
    views = [("Front", "front"), ("Back", "back"), ("Left", "left"), ("Right", "right")]
    row = [_button("View" + caption, (0.5, 1), (110, 56), (-180 + i * 120, -14), caption,
                   [call(f"{CANVAS}/Bars/Views", "PaintCameraController", "OnCameraChange", key)], pivot=(0.5, 1))
           for i, (caption, key) in enumerate(views)]
    # Orbit angles as (yaw, pitch) in degrees; yaw 0 looks along the car from behind it.
    cam = {"front": [180, 12], "back": [0, 12], "left": [90, 12], "right": [-90, 12],
           "onCameraChanged": [call(orbit, "MouseOrbitImproved", "SetAngle")] if orbit else []}
    history = [_button("BtnUndo", (0, 1), (104, 56), (16, -14), "Undo", [call(CAMERA, BP, "Undo")], pivot=(0, 1)),
               _button("BtnRedo", (0, 1), (104, 56), (128, -14), "Redo", [call(CAMERA, BP, "Redo")], pivot=(0, 1))]
    files = [_button("BtnExport", (1, 1), (124, 56), (-16, -14), "Export", [call(CANVAS, TOOLS, "Export")], pivot=(1, 1)),
             _button("BtnImport", (1, 1), (124, 56), (-148, -14), "Import", [call(CANVAS, TOOLS, "Import")], pivot=(1, 1)),
             ]
    return [obj("Views", [box((0.5, 1), (480, 84), (0, 0), (0.5, 1)), {"type": "PaintCameraController", "fields": cam}], row)] + history + files


def bottom_bar(garage):
    g = "GarageController2"
    paint = obj("BtnPaint", [box((0.5, 0), (240, 76), (0, 16), (0.5, 0)), image(ACCENT, 38),
                             {"type": "Button", "fields": {"onClick": [call(CAMERA, BP, "DoPaint")]}}], [label("PAINT", 28, INK)])
    actions = [("BtnApply", "Apply", "OnApplyPainting", ACCENT), ("BtnClean", "Clean", "OnCleanPainting", QUIET),
               ("BtnCancel", "Cancel", "OnFinishPainting", QUIET)]
    row = [_button(name, (1, 0), (140, 60), (-16 - (2 - i) * 150, 16), caption, [call(garage, g, method)], color=c, pivot=(1, 0))
           for i, (name, caption, method, c) in enumerate(actions)]
    # What Import reads: a picture's name in the pictures folder, typed under the brush panel.
    name = obj("ImportName", [box((0, 0), (300, 48), (16, 52), (0, 0)), image([0.92, 0.92, 0.94, 1], 10),
                              {"type": "InputField", "fields": {"fontSize": 18, "placeholder": "picture.png to import",
                                                                "characterLimit": 120}}])
    # Two lines of small text: an import's error names the file it could not read.
    status = obj("Status", [box((0, 0), (480, 42), (16, 6), (0, 0)), text_comp("", 14, WHITE, False, 3)])
    return [paint] + row + [name, status]


def locked_dialog():
    name = "LockedBrush"
    close = [call(f"{CANVAS}/{name}", "DialogHolder", "Hide")]
    inner = [label("Locked brush", 30, ACCENT, name="Title", rect=box((0.5, 1), (480, 44), (0, -36))),
             obj("Picture", [box((0.5, 1), (150, 150), (0, -80), (0.5, 1)), image([1, 1, 1, 1], 0, raycast=False)]),
             label("Find this brush on the roads of the levels: drive through its sign to keep it.", 20, WHITE, False,
                   name="Message", rect=box((0.5, 1), (440, 60), (0, -244), (0.5, 1))),
             obj("BtnOk", [box((0.5, 0), (200, 64), (0, 24), (0.5, 0)), image(ACCENT, 14),
                           {"type": "Button", "fields": {"onClick": close, "selectOnShow": True}}], [label("OK", 24, INK)])]
    holder = {"type": "DialogHolder", "fields": {"image": f"{CANVAS}/{name}/Box/Picture"}}
    return obj(name, [fill(), image(SHADE), holder, {"type": "CanvasGroup"}, {"type": "StackedDialog", "fields": {"backButton": f"{CANVAS}/{name}/Box/BtnOk"}}],
               [obj("Box", [box((0.5, 0.5), (520, 400)), image(PANEL, 22)], inner)], active=False)


def paint_canvas(garage, orbit, active):
    # The bars' controls sit in one full-screen holder that takes no touches itself.
    bars = obj("Bars", [fill()], top_bar(orbit) + bottom_bar(garage))
    children = [paint_surface(), left_panel(), tool_panel(), bars, locked_dialog()]
    comps = [{"type": "RectBox"}, {"type": "Canvas", "fields": {"referenceResolution": [1280, 720], "matchWidthOrHeight": 1, "sortOrder": 1}},
             {"type": TOOLS, "fields": {"painter": CAMERA, "status": f"{CANVAS}/Bars/Status", "importName": f"{CANVAS}/Bars/ImportName"}},
             # The back key closes the locked-brush dialog, else goes back from the brushes to the categories.
             {"type": "DialogStack", "fields": {"onBack": [call(f"{CANVAS}/Panel", PC, "OnBackPressed")]}}]
    o = obj("PaintCanvas", comps, children)
    if not active:
        o["active"] = False
    return o


def paint_camera(position, euler, target=None, camera=True, camera_on=True):
    """The paint camera: the brush engine, its brush spot and the spot's preview projector (off until a
    category is open). `target` is the path of a PaintObject's object to paint from the start; with
    `camera_on` false its Camera starts disabled, for a scene whose own camera shows until painting."""
    preview = mat("Paint/BrushPreview", "Projector/Brush", [1, 0, 0, 1])
    projector = {"type": "Projector", "fields": {"orthographic": True, "orthographicSize": 0.2, "nearClipPlane": 0.1,
                                                 "farClipPlane": 20, "material": preview}}
    spot = {"name": "Brush", "children": [{"name": "Preview", "components": [projector]}]}
    # The first category's brushes until paint mode opens one, so the preparing stamp has a picture.
    first = catalogue()["fields"]["categories"][0]["brushes"]
    engine = {"brush": first, "Brush": f"{CAMERA}/Brush", "paintOnTouch": False}
    if target:
        engine["Obj"] = target
    view = {"type": "Camera", "fields": {"fieldOfView": 42, "farClipPlane": 60}}
    if not camera_on:
        view["enabled"] = False
    comps = [view] if camera else []
    comps.append({"type": BP, "fields": engine})
    return {"name": "PaintCamera", "position": list(position), "euler": list(euler), "components": comps, "children": [spot]}


def paint_mode_roots(garage="/Main", orbit=CAMERA, camera_position=(0, 1.9, -6.0), camera_euler=(12, 0, 0), target=None,
                     active=False, camera=True):
    """The garage's paint-mode roots, JSON-ready and in scene order: "PaintCamera" (the brush engine on
    the camera, its brush spot and preview projector) and "PaintCanvas" (the screen; hidden unless
    `active`, since the garage shows it when painting starts). The apply, clean and cancel buttons
    call the garage controller on `garage`; the view buttons turn the orbit camera on `orbit`
    (none: they raise their angles to nobody). The paint camera's own Camera (with `camera`) is on
    exactly when the canvas starts shown; the garage turns both on when painting starts."""
    return [paint_camera(camera_position, camera_euler, target, camera, active), paint_canvas(garage, orbit, active)]
